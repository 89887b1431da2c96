#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The refused rows as a workbook the user can mend in Excel and import again: the titles of the
// sheet's paired columns, then "错误原因".
namespace ErrorRowsExport {

struct Row
{
    QStringList cells;
    QString reason;
};

bool write(const QString &file, const QStringList &titles, const QList<Row> &rows, QString *error);

} // namespace ErrorRowsExport
