#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class Database;

// The mark a restore leaves in the database (t_restorelog), by which other copies of the program
// connected to it learn that the data was replaced under them.
namespace RestoreStamp {

// The newest restore's stamp; empty text when the data was never restored; nothing when it
// cannot be read.
std::optional<QString> current(Database &database);
// The statement current() runs, for a reader of its own.
QString currentRead();
// The statement that reads the same inside a write transaction, which it keeps a restore out of
// until it ends; sent with the transaction's BEGIN.
QString heldRead(const Database &database);
// Records a restore of `file` with a new random stamp, in a transaction of its own; the stamp,
// or nothing (the reason in *error).
std::optional<QString> write(Database &database, const QString &file, const QDateTime &now, QString *error = nullptr);
// A new random stamp, and a restore's time as t_restorelog keeps it.
QString fresh();
QString timeText(const QDateTime &when);
// What a copy is told once another copy restored the data it shows.
QString restartMessage();

} // namespace RestoreStamp
