#pragma once

#include <QPageLayout>

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// A report template: page setup, bands and the objects on them. Every length is in millimetres,
// measured from the band's top-left corner (objects) or the paper's edge (margins). Saved as JSON
// by TemplateJson.

struct PageSetup
{
    double width = 210; // paper, portrait sides; A4 by default
    double height = 297;
    bool landscape = false;
    double leftMargin = 10;
    double topMargin = 10;
    double rightMargin = 10;
    double bottomMargin = 10;

    double pageWidth() const { return landscape ? height : width; }
    double pageHeight() const { return landscape ? width : height; }
    double printableWidth() const { return pageWidth() - leftMargin - rightMargin; }
    double printableHeight() const { return pageHeight() - topMargin - bottomMargin; }
    bool operator==(const PageSetup &) const = default;

    // As the printer dialogs take and give it.
    QPageLayout pageLayout() const;
    static PageSetup fromPageLayout(const QPageLayout &layout);
};

struct FontSpec
{
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;
    bool operator==(const FontSpec &) const = default;
};

// Which sides of an object's rectangle carry a line.
struct Frame
{
    enum Side { None = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
    int sides = None;
    double width = 0.2; // millimetres
    QColor color = Qt::black;
    bool operator==(const Frame &) const = default;
};

enum class ObjectKind { Text, Line, Rectangle, Image, CheckBox };

struct ReportObject
{
    ObjectKind kind = ObjectKind::Text;
    QString name; // memos are found by it ("MemoDate")
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    // Text: literal text with expressions in brackets, "合计：[SUM(F_money)]"; "[[" is a literal
    // "[". A check box's text is its expression ("F_flag"), ticked when true.
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    bool canGrow = false; // the text's height grows the object (and its band) to fit
    QString displayFormat; // numbers: "#,##0.00", "0.##"; dates: "yyyy-MM-dd"
    Frame frame;
    QColor fill; // invalid: transparent

    // Line: from (left, top) to (left + width, top + height); a rectangle's outline uses frame.
    QImage image; // Image: the picture, kept as PNG in the file
    // A picture the loader refused (over the pixel budget): its PNG as read, written back as it
    // was so that saving the template loses nothing. Empty otherwise.
    QByteArray refusedPng;

    bool operator==(const ReportObject &) const = default;
};

enum class BandType {
    ReportHeader, // once, at the top of the first page
    PageHeader, // at the top of every page
    Header, // above the rows of a data band; again on each page when repeatOnEveryPage
    GroupHeader, // when the group's key changes
    MasterData, // once per row of its dataset
    DetailData, // once per row of its dataset that belongs to the current row of its master
    GroupFooter,
    Footer, // under the rows of a data band
    PageFooter, // at the bottom of every page
    ReportFooter, // once, after the last row
};

struct Band
{
    BandType type = BandType::MasterData;
    QString name;
    double height = 10;
    bool canGrow = false;

    // Data bands: the dataset alias. A detail band names its master band and, when both are set,
    // shows only the detail rows whose detailKey field equals the master row's masterKey field;
    // without keys it shows all of its dataset's rows (the caller hands the master row's rows).
    QString dataset;
    QString master;
    QString masterKey;
    QString detailKey;
    // Rows per page of a data band: an expression ("PageMaxRow", "10"); empty or 0 means no
    // limit. After that many rows a new page starts, its headers repeated.
    QString rowsPerPage;

    // Header, footer and group bands: the data band they belong to.
    QString dataBand;
    // Group header: the key expression; a new group starts when its value changes.
    QString condition;
    bool repeatOnEveryPage = false; // Header bands
    bool startNewPage = false; // a group header starts a new page (not on the first group)

    QList<ReportObject> objects;

    bool operator==(const Band &) const = default;
};

QString bandTypeName(BandType type);
BandType bandTypeFromName(const QString &name, bool *ok = nullptr);

// What loading a template left out, and why (a picture over the pixel budget); listed among
// the errors of every render.
struct LoadNote
{
    QString objectName;
    QString message;
    bool operator==(const LoadNote &) const = default;
};

class ReportTemplate
{
public:
    PageSetup page;
    QList<Band> bands;
    // Named report variables ("PageMaxRow"); the program sets them before rendering.
    QMap<QString, QVariant> variables;
    QString fileName; // where it was loaded from; empty for a new or missing template
    QList<LoadNote> loadNotes;

    bool isEmpty() const { return bands.isEmpty(); }

    // Sets the text object of that name, in any band, to show `text` literally (brackets do not
    // start expressions). False, and nothing changed, when the template has no such object: a
    // program may set memos its template does not use.
    bool setMemoText(const QString &name, const QString &text);
    const ReportObject *findObject(const QString &name) const;

    Band *findBand(const QString &name);
    const Band *findBand(const QString &name) const;

    bool operator==(const ReportTemplate &) const = default;
};
