#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "SqlDialect.h"

#include <optional>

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
// `alsoIn`: further columns searched for the text itself, as containsNameOrPinyin's.
bool isCommonNameOrPinyin(Database &database, const QString &table, const QString &column, const QString &pinyinColumn,
                          const QString &text, qint64 commonRows = CommonRows, const QStringList &alsoIn = {});

// A text in fewer than this share of a table's rows is counted sooner by looking up each row the
// search index finds than by reading the table through (at a million clients: a lookup costs
// about three times what reading a row in order does; the share leaves room for the probe).
inline constexpr qint64 FewRowsShare = 8;

// A statement of one number that tells whether `text` is in few rows of table.column: the rows
// the index finds, counted up to `limit` (the table's rows / FewRowsShare); fewer than `limit` is
// few. It walks up to `limit` entries of the index, so it is for a background reader, not for a
// keystroke. Nothing on PostgreSQL and for a text the index cannot look for.
struct RowsProbe
{
    QString sql;
    QVariantList params;
    qint64 limit = 0;
    // For a text of one character, which the indexes find exactly (each row that holds it, and no
    // other): the statement of its rows, each once, to be counted without reading a row.
    std::optional<SqlDialect::Proposal> exact;
};
// With `pinyinColumn`, the rows whose pinyin the text may stand for are counted too, as a search of
// containsNameOrPinyin finds them.
std::optional<RowsProbe> fewRowsProbe(Database &database, const QString &table, const QString &column,
                                      const QString &text, const QString &pinyinColumn = {});

} // namespace TextSearchStats
