#include "TextSearchStats.h"

#include "CharTokenizer.h"
#include "Database.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "SqlExec.h"

#include <QSqlQuery>

#include <algorithm>

namespace TextSearchStats {

namespace {

// The rows `search` finds for `phrase`, counted up to `limit`; nothing when that cannot be read.
std::optional<qint64> matches(Database &database, const TextSearchDef *search, const QString &phrase, qint64 limit)
{
    if (database.engine() != Engine::Sqlite || !search || phrase.isEmpty())
        return std::nullopt;

    // Matches come in row order and the count stops at the limit: a common text answers after a
    // few thousand rows, a rare one from the index's lists of its characters.
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!execBound(query,
                   QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM %1 WHERE %1 MATCH ? LIMIT ?) AS found")
                       .arg(search->name),
                   {phrase, limit})
        || !query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

bool isCommonPhrase(Database &database, const TextSearchDef *search, const QString &phrase, qint64 commonRows)
{
    const std::optional<qint64> found = matches(database, search, phrase, commonRows);
    return found && *found >= commonRows;
}

} // namespace

bool isCommon(Database &database, const QString &table, const QString &column, const QString &text, qint64 commonRows)
{
    return isCommonPhrase(database, Schema::textSearchOf(table, column), CharTokenizer::phrase(column, text),
                          commonRows);
}

bool isCommonNameOrPinyin(Database &database, const QString &table, const QString &column, const QString &pinyinColumn,
                          const QString &text, qint64 commonRows, const QStringList &alsoIn)
{
    const auto proposal = database.dialect().proposedByIndexes(table, column, pinyinColumn, text, alsoIn, true);
    if (!proposal)
        return false;
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    return execBound(query, QStringLiteral("SELECT count(*) FROM (%1 LIMIT ?) AS found").arg(proposal->sql),
                     proposal->params + QVariantList {commonRows})
        && query.next() && query.value(0).toLongLong() >= commonRows;
}

std::optional<RowsProbe> fewRowsProbe(Database &database, const QString &table, const QString &column,
                                      const QString &text, const QString &pinyinColumn)
{
    if (database.engine() != Engine::Sqlite || column.isEmpty())
        return std::nullopt;
    std::optional<SqlDialect::Proposal> proposal;
    if (!pinyinColumn.isEmpty()) {
        // As the search finds them: by the name and by the pinyin the text may stand for.
        proposal = database.dialect().proposedByIndexes(table, column, pinyinColumn, text, {}, true);
    } else if (const TextSearchDef *search = Schema::textSearchOf(table, column)) {
        const QString phrase = CharTokenizer::phrase(column, text);
        if (!phrase.isEmpty())
            proposal = SqlDialect::Proposal {QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?").arg(search->name),
                                             {phrase}};
    }
    if (!proposal)
        return std::nullopt;
    // The highest row number stands for the table's size: read from the end of its key at once.
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("SELECT max(rowid) FROM %1").arg(table)) || !query.next())
        return std::nullopt;
    const qint64 limit = std::max<qint64>(query.value(0).toLongLong() / FewRowsShare, CommonRows);
    return RowsProbe {QStringLiteral("SELECT count(*) FROM (%1 LIMIT ?) AS found").arg(proposal->sql),
                      proposal->params + QVariantList {limit}, limit};
}

} // namespace TextSearchStats
