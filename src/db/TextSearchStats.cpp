#include "TextSearchStats.h"

#include "CharTokenizer.h"
#include "Database.h"
#include "Pinyin.h"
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
    if (database.engine() != Engine::Sqlite)
        return false;
    if (const TextSearchDef *names = Schema::textSearchOf(table, column); names
        && isCommonPhrase(database, names, SqlDialect::searchQuery(*names, QStringList {column} + alsoIn, text),
                          commonRows))
        return true;
    const TextSearchDef *pinyins = Schema::textSearchOf(table, pinyinColumn);
    if (!pinyins)
        return false;
    QStringList queries;
    for (const QString &pattern : Pinyin::queryOf(text).patterns)
        queries.append(QStringLiteral("(%1)").arg(SqlDialect::searchQuery(*pinyins, {pinyinColumn}, pattern)));
    return isCommonPhrase(database, pinyins, queries.join(QStringLiteral(" OR ")), commonRows);
}

std::optional<RowsProbe> fewRowsProbe(Database &database, const QString &table, const QString &column,
                                      const QString &text, const QString &pinyinColumn)
{
    const TextSearchDef *search = Schema::textSearchOf(table, column);
    const QString phrase = CharTokenizer::phrase(column, text);
    if (database.engine() != Engine::Sqlite || !search || phrase.isEmpty())
        return std::nullopt;
    // A name's search proposes the rows of the pinyin's index too.
    QString proposed = QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?").arg(search->name);
    QVariantList params {phrase};
    const TextSearchDef *pinyins = pinyinColumn.isEmpty() ? nullptr : Schema::textSearchOf(table, pinyinColumn);
    if (const QStringList patterns = Pinyin::queryOf(text).patterns; pinyins && !patterns.isEmpty()) {
        QStringList queries;
        for (const QString &pattern : patterns)
            queries.append(QStringLiteral("(%1)").arg(SqlDialect::searchQuery(*pinyins, {pinyinColumn}, pattern)));
        proposed += QStringLiteral(" UNION SELECT rowid FROM %1 WHERE %1 MATCH ?").arg(pinyins->name);
        params.append(queries.join(QStringLiteral(" OR ")));
    }
    // The highest row number stands for the table's size: read from the end of its key at once.
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!execBound(query, QStringLiteral("SELECT max(rowid) FROM %1").arg(table)) || !query.next())
        return std::nullopt;
    const qint64 limit = std::max<qint64>(query.value(0).toLongLong() / FewRowsShare, CommonRows);
    params.append(limit);
    return RowsProbe {QStringLiteral("SELECT count(*) FROM (%1 LIMIT ?) AS found").arg(proposed), params, limit};
}

} // namespace TextSearchStats
