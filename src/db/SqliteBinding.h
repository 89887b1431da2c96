#pragma once

#include <QSqlDatabase>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// SQLite's own handle under a Qt connection, for the few paths that step statements themselves,
// and values bound to such a statement exactly as Qt's SQLite driver binds them, so rows written
// either way read back the same.
namespace SqliteBinding {

// Null when the connection is not SQLite.
sqlite3 *handle(const QSqlDatabase &connection);

// A null string, date or byte array is NULL; integers and booleans are integers, doubles real,
// date-times ISO text with milliseconds, anything else its text. Text is copied unless `keep`
// says the variant outlives the statement's next step.
int bind(sqlite3_stmt *statement, int index, const QVariant &value, bool keep = false);

} // namespace SqliteBinding
