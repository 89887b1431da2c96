#pragma once

#include "ReportTemplate.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

// A rendered report: pages of primitives placed in millimetres from the paper's top-left corner.
// Laid out once by ReportRenderer; painted or exported any number of times.
struct Primitive
{
    enum Kind { Text, Line, Rect, Image, CheckBox };
    Kind kind = Text;
    QRectF rect; // a line runs from rect.topLeft() to rect.bottomRight()
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool wordWrap = false;
    Frame frame; // also the pen of lines and rectangles
    QColor fill;
    QImage image;
    bool checked = false;
    bool error = false; // an expression failed: painted with a visible mark
    QString objectName; // the template object it came from
    // For the exports of data: the typed value of a text that is one expression alone (invalid
    // otherwise) and its display format; and whether it belongs to the page rather than the data
    // (page header and footer, a header printed again at the top of a page).
    QVariant value;
    QString displayFormat;
    bool pageOnly = false;
};

struct ReportPage
{
    double width = 210;
    double height = 297;
    QList<Primitive> primitives;
};

// One failed expression: where, what was written, and why. Listed once per object and message,
// however many rows it failed on.
struct ReportError
{
    QString objectName;
    QString expression;
    QString message;
    bool operator==(const ReportError &) const = default;
};

struct ReportPages
{
    QList<ReportPage> pages;
    QList<ReportError> errors;

    int pageCount() const { return int(pages.size()); }
    // The texts of every text primitive of a page, in the order they were placed.
    QStringList texts(int page) const;
    // The texts of the primitives that came from the object of that name, on every page.
    QStringList textsOf(const QString &objectName) const;
};
