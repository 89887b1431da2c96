#pragma once

#include "ReportPages.h"

#include <QList>
#include <QStringList>

// The texts of rendered pages read back as lines and columns, for the exports that have no
// positions (CSV, spreadsheet, plain text): texts whose tops are within a millimetre make a line,
// and texts starting at the same left edge anywhere in the report share a column.
namespace ReportTable {

struct Cell
{
    int column = 0;
    QString text;
    double left = 0; // millimetres
};
using Line = QList<Cell>;

// Every line of every page, in page order, top to bottom, cells left to right.
QList<Line> lines(const ReportPages &pages);
// The same as rows of a table: one string per column, empty where a line has nothing.
QList<QStringList> rows(const ReportPages &pages);

} // namespace ReportTable
