#pragma once

#include "XlsxReader.h"

#include <functional>

class XlsxPart;

// The text of the <si> or <is> just started: its <t> directly or the <t> of its runs, without
// phonetic guides. Reads past its end.
QString readXlsxRichText(XlsxPart &part);

// The rows of a worksheet part's <sheetData>, cells at `columnLimit` and beyond left out. A sheet
// that breaks the rules on references (see XlsxReader) stops `part` with the reason.
QList<XlsxRow> readXlsxSheetData(XlsxPart &part, const QStringList &sharedStrings, int columnLimit);

// The same row by row as they are read, none kept: `sink` returns false to stop. False when the
// sink or the part's progress stopped the reading.
bool scanXlsxSheetData(XlsxPart &part, const QStringList &sharedStrings, int columnLimit, const XlsxRowSink &sink);
