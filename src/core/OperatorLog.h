#pragma once

#include <QString>

class Clock;
class Database;
struct Session;

// Adds a LogRec row for the signed-in operator. The log must never stop what it records, so a
// failure is only written to the program's own warnings.
void WriteLog(Database &database, const Session &session, const Clock &clock, const QString &operation);
// The same with `who` in the operator column: a sign-in that failed has no operator yet, only the
// code that was tried. Text longer than the column is cut, so the row is always written.
void WriteLog(Database &database, const QString &who, const Clock &clock, const QString &operation);
