#pragma once

#include <QList>
#include <QStringList>

class XlsxReader;

// The cells of a sheet as the reader gives them, each described with its number format:
// "text:…", "number:3|General", "date:2026-03-09|yyyy-mm-dd", "bool:true", "" where there is no
// cell. Rows run from the first to the last that holds a cell, each at least `width` long. A sheet
// that cannot be read gives no rows and a warning.
QList<QStringList> readBackSheet(const XlsxReader &reader, int sheet, int width = 0);
