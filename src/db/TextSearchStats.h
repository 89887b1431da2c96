#pragma once

#include <QString>

class Database;

namespace TextSearchStats {

// A contains-search matching at least this many rows fills the list's first screen sooner by
// reading the table in the list's order than by collecting every match through the search index.
inline constexpr qint64 CommonRows = 5000;

// Whether `text` is so common in table.column that the search should scan instead of using the
// search index: the index finds at least `commonRows` rows for it. Always false on PostgreSQL,
// whose planner chooses from its statistics, for a text of white space only, and when the counts
// cannot be read.
bool isCommon(Database &database, const QString &table, const QString &column, const QString &text,
              qint64 commonRows = CommonRows);

// isCommon for a search of a name that also finds it by its pinyin (SqlDialect::containsNameOrPinyin):
// the text in the name, or the pinyin it stands for in `pinyinColumn`.
bool isCommonNameOrPinyin(Database &database, const QString &table, const QString &column, const QString &pinyinColumn,
                          const QString &text, qint64 commonRows = CommonRows);

} // namespace TextSearchStats
