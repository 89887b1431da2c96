#pragma once

#include "XlsxPart.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

struct zip;

// A cell that holds a value. Column 0 is A.
struct XlsxCell
{
    int column = 0;
    int style = 0; // for XlsxReader::numberFormatOfStyle()
    QVariant value;
};

// A row that holds at least one cell. Row 0 is the sheet's row 1; cells ascend by column.
struct XlsxRow
{
    int row = 0;
    QList<XlsxCell> cells;

    // The cell at `column`, or null where the row has none.
    const XlsxCell *cell(int column) const;
    // Its value, an invalid QVariant where the row has no cell.
    QVariant value(int column) const;
};

// Takes the rows of a sheet one at a time; returns false to stop reading.
using XlsxRowSink = std::function<bool(XlsxRow &&row)>;

// Reads the cell values of an .xlsx workbook: enough for importing rows from a sheet and for
// checking what an export wrote. Formulas give their cached result; charts, comments and layout
// are ignored.
//
// Files come from anywhere, so nothing in them is trusted: each part is inflated as it is parsed,
// never held whole, and a file past the limits below, or malformed in a way that could cost memory
// or time, is refused with a Chinese reason. The limits (XlsxLimits in XlsxPart.h) are far above
// any real client list:
//   - 256 MB of XML inflated for one sheet (workbook, shared strings, styles and the sheet itself),
//     and no part may inflate to more than its directory entry says;
//   - 2,000,000 shared strings, 100,000 styles, 1,000 sheets, 10,000 relationships in a part,
//     5,000,000 cells kept per sheet;
//   - XML in UTF-8, nested 256 deep, 64 attributes on an element, 64 namespace declarations in
//     scope, 16 MB in one piece of text or one tag, no document type definitions;
//   - 120,000,000 XML elements for a sheet with the parts open() reads: a file of tiny tags
//     inflates to little, yet each tag costs what a few hundred bytes of text do;
//   - number-format codes of at most 255 characters, as Excel allows.
// Rows and cells must ascend and their references must be exact ("B12", never "b12", "B012" or
// "B+12"); a sheet that breaks this is refused rather than half read.
class XlsxReader
{
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;

    XlsxReader();
    ~XlsxReader();
    XlsxReader(const XlsxReader &) = delete;
    XlsxReader &operator=(const XlsxReader &) = delete;

    // Reads the workbook's sheet list, shared strings and styles; the sheets are read on demand.
    bool open(const QString &file, QString *error);
    // The same for a workbook held in memory (a Qt resource, a download).
    bool openData(const QByteArray &data, QString *error);
    void close();
    bool isOpen() const { return m_archive != nullptr; }

    // In the workbook's order.
    QStringList sheetNames() const;

    // The rows of a sheet that hold values, ascending. Cells at column `columnLimit` and beyond are
    // checked but not kept, so a caller that maps a few columns pays only for those. Numbers are
    // doubles (dates too, see dateTime()), booleans bool, text QString.
    std::optional<QList<XlsxRow>> readSheet(int index, QString *error, int columnLimit = MaxColumns) const;

    // The same, handing each row to `sink` as it is read and keeping none: the way through a sheet
    // of any length (the sheet's XML may then inflate to StreamedBytes, as nothing is held). True
    // when the sheet was read to its end or the sink stopped it; false with a reason otherwise.
    // `progress` is told the sheet's inflated bytes read about ten times a second, also where no
    // row comes; when it returns false reading stops, as when the sink stops it.
    bool streamSheet(int index, const XlsxRowSink &sink, QString *error, int columnLimit = MaxColumns,
                     const XlsxProgress &progress = {}) const;

    // The elements a sheet may hold with the parts open() reads (XlsxLimits::Elements). Tests lower
    // it, as they cannot wait for a hundred million; it takes effect at the next open.
    void setElementLimit(qint64 limit) { m_elementLimit = limit; }

    // The number-format code of a cell style ("General", "0.00", "yyyy-mm-dd" ...).
    QString numberFormatOfStyle(int style) const;

    // Whether a number-format code shows a date or time.
    static bool isDateFormat(const QString &code);
    // A date cell's value as a moment, in the workbook's date system.
    QDateTime dateTime(double serial) const;

private:
    struct ArchiveCloser
    {
        void operator()(zip *archive) const;
    };
    bool openArchive(zip *archive, QString *error);
    bool hasPart(const QString &name) const;
    bool readRelationships(const QString &part, QHash<QString, QString> *targets, QHash<QString, QString> *types,
                           QString *why);
    bool readWorkbook(const QString &part, QString *why);
    bool readSharedStrings(const QString &part, QString *why);
    bool readStyles(const QString &part, QString *why);

    std::unique_ptr<zip, ArchiveCloser> m_archive;
    QByteArray m_data; // what openData() was given; the archive reads from it
    XlsxAllowance m_allowance; // what a sheet may still cost after what open() read
    qint64 m_elementLimit = XlsxLimits::Elements;
    QStringList m_sheetNames;
    QStringList m_sheetParts;
    QStringList m_sharedStrings;
    QList<int> m_styleFormats; // cellXfs index -> numFmtId
    QHash<int, QString> m_numFormats; // numFmtId -> formatCode of the workbook's own formats
    bool m_date1904 = false;
};
