#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Database;
struct ColumnDef;

// One field the import offers (a row of cfg_import with F_iFlag = 1) and the sheet column paired
// with it, empty when none.
struct ImportField
{
    QString column; // S_Field, a column of the target table
    QString caption; // F_FieldName
    QString source; // F_Field: a title of the sheet's first row
};

// The pairing of a table's fields with sheet columns as cfg_import stores it.
namespace ImportMapping {

// The offered fields of `table` in the stored order, with their stored pairings; fields that are
// no column of the table are left out. Nothing and an error text when it cannot be read.
QList<ImportField> load(Database &database, const QString &table, QString *error = nullptr);

// Stores the pairings as the default for the next import, in one transaction.
bool save(Database &database, const QString &table, const QList<ImportField> &fields, QString *error = nullptr);

// For each field, the position of its paired column among `titles` (the sheet's first row,
// compared trimmed), -1 when it has none; a pairing that names no column of the sheet is listed
// in `unknown` by its title.
// Clears the pairings whose column the sheet does not have (a stored pairing made for another
// file) and returns the names of those columns.
QStringList fitToTitles(QList<ImportField> &fields, const QStringList &titles);
QList<int> sourceColumns(const QList<ImportField> &fields, const QStringList &titles, QStringList *unknown = nullptr);

} // namespace ImportMapping
