#pragma once

#include "SheetSource.h"

// Reads `sheet` of `source` on a thread of its own while `sink` takes the rows on the caller's
// thread, a few hundred rows behind: unpacking and parsing a large workbook takes about as long
// as writing its rows, and the two then share the machine's cores. The same contract as
// SheetSource::readRows: the rows come in order, `sink` returns false to stop, and a file that
// cannot be read gives false with its reason after the rows read before it; `progress`, told on the
// caller's thread too, stops the reading when it returns false. `source` is used by nobody else
// until this returns.
bool readRowsAhead(SheetSource &source, int sheet, const SheetRowSink &sink, QString *error,
                   const SheetProgress &progress = {});
