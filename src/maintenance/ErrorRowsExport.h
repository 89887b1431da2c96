#pragma once

#include "ImportMapping.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The refused rows as a workbook the user can mend in Excel and import again: the given titles
// (writeWholeRows: every column of the sheet), then "错误原因".
class SheetSource;

namespace ErrorRowsExport {

struct Row
{
    QStringList cells;
    QString reason;
};

bool write(const QString &file, const QStringList &titles, const QList<Row> &rows, QString *error);

// The refused rows whole, as the sheet has them: every column of `sheet` under its own title, the
// paired columns with the values the import took (`taken`, by sheet row, in the order of `fields`:
// the preview's edits), then the reasons (`reasons`, by sheet row). The rows written, -1 on failure.
int writeWholeRows(SheetSource &source, int sheet, const QList<ImportField> &fields,
                   const QMap<int, QStringList> &taken, const QMap<int, QString> &reasons, const QString &file,
                   QString *error);

} // namespace ErrorRowsExport
