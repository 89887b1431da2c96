#pragma once

#include "ReportPages.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariant>

// The texts of rendered pages read back as lines and columns, for the exports that have no
// positions (CSV, spreadsheet, plain text): texts whose tops are within a millimetre make a line,
// and texts starting at the same left edge anywhere in the report share a column. Read as data,
// the page's own texts (page headers and footers, headers repeated on each page) are left out,
// so each printed field comes once per row, with its typed value.
namespace ReportTable {

struct Cell
{
    int column = 0;
    QString text;
    double left = 0; // millimetres
    QVariant value; // the text's value when it is one expression alone; invalid otherwise
    QString format; // its display format
};

enum class Scope { Pages, Data };
using Line = QList<Cell>;

// Every line of every page, in page order, top to bottom, cells left to right.
QList<Line> lines(const ReportPages &pages, Scope scope = Scope::Pages);
// The same as rows of a table: one cell per column, empty where a line has nothing; cells that
// fall into one column are joined as text.
QList<Line> table(const ReportPages &pages, Scope scope);
QList<QStringList> rows(const ReportPages &pages, Scope scope = Scope::Pages);

// A cell's value as data: a number (also a number held as text under a number format), a date, or
// the text as shown (codes and telephone numbers keep their leading zeros).
struct Typed
{
    enum Kind { Text, Number, Date, DateTime };
    Kind kind = Text;
    double number = 0;
    QDateTime dateTime;
    // The number as plain text with the decimals shown ("2200642.98"), or the date "yyyy-MM-dd".
    QString plain;
};
Typed typed(const Cell &cell);

} // namespace ReportTable
