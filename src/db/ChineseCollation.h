#pragma once

#include <QString>

class QSqlDatabase;
struct sqlite3;

// SQLite's "zh" collation: Chinese in pinyin order by ICU's rules for zh, the order PostgreSQL's
// "zh-x-icu" gives, ties broken by the bytes so distinct texts never compare equal. SQLite keeps no
// collations in the file: every connection that sorts or writes through an index in it must have
// it registered. Without it a file still opens and reads; those statements fail with "no such
// collation sequence".
namespace ChineseCollation {

inline constexpr char Name[] = "zh";

bool registerOn(sqlite3 *connection, QString *error = nullptr);

// Registers it on a QSQLITE connection. Nothing is written: a file refused at start stays as it was.
bool attach(const QSqlDatabase &connection, QString *error = nullptr);

// Rebuilds the indexes in that collation when the file was last indexed under other ICU rules (an
// upgraded system may order some texts differently, and an index in the old order would return
// wrong rows). The rules' version is kept in the file's user_version. Only for a file known to be
// the program's.
void reindexWhenRulesChanged(const QSqlDatabase &connection);

// Whether the file's indexes were built with other sort rules than this machine's (false when
// that cannot be read).
bool rulesChanged(const QSqlDatabase &connection);

// ICU's version of the rules, packed into one number; 0 when ICU cannot give a collator.
int rulesVersion();

} // namespace ChineseCollation
