#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class Database;

// What a database holds, compared with the program's schema, before the program writes to it.
// Each check only reads; failures come back as plain text for the caller to word.
namespace SchemaCheck {

enum class Contents {
    Empty, // no tables: a new database, the schema may be created
    Program, // SchemaInfo is there: the program's own database
    Foreign, // tables without SchemaInfo: another program's, never to be written to
};

// Nothing (the reason in *error) when the table list cannot be read.
std::optional<Contents> contents(Database &database, QString *error = nullptr);

// The tables ("t_client") and columns ("OperList.F_Name") of the schema the database lacks; empty
// when it is complete. Nothing (the reason in *error) when it cannot be read.
std::optional<QStringList> missingParts(Database &database, QString *error = nullptr);

// The damage SQLite's quick_check finds, in its words; empty for a sound file and on PostgreSQL,
// whose pages are the server's business.
QStringList damage(Database &database);

} // namespace SchemaCheck
