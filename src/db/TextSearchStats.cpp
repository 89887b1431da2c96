#include "TextSearchStats.h"

#include "CharTokenizer.h"
#include "Database.h"
#include "Pinyin.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "SqlExec.h"

#include <QSqlQuery>

namespace TextSearchStats {

namespace {

bool isCommonPhrase(Database &database, const TextSearchDef *search, const QString &phrase, qint64 commonRows)
{
    if (!search || phrase.isEmpty())
        return false;

    // Matches come in row order and the count stops at the limit: a common text answers after a
    // few thousand rows, a rare one from the index's lists of its characters.
    QSqlQuery query(database.connection());
    query.setForwardOnly(true);
    if (!execBound(query,
                   QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM %1 WHERE %1 MATCH ? LIMIT ?) AS found")
                       .arg(search->name),
                   {phrase, commonRows})
        || !query.next())
        return false;
    return query.value(0).toLongLong() >= commonRows;
}

} // namespace

bool isCommon(Database &database, const QString &table, const QString &column, const QString &text, qint64 commonRows)
{
    if (database.engine() != Engine::Sqlite)
        return false;
    return isCommonPhrase(database, Schema::textSearchOf(table, column), CharTokenizer::phrase(column, text),
                          commonRows);
}

bool isCommonNameOrPinyin(Database &database, const QString &table, const QString &column, const QString &pinyinColumn,
                          const QString &text, qint64 commonRows)
{
    if (isCommon(database, table, column, text, commonRows))
        return true;
    if (database.engine() != Engine::Sqlite)
        return false;
    QStringList phrases;
    for (const QString &pattern : Pinyin::queryOf(text).patterns)
        phrases.append(CharTokenizer::phrase(pinyinColumn, pattern));
    return isCommonPhrase(database, Schema::textSearchOf(table, pinyinColumn), phrases.join(QStringLiteral(" OR ")),
                          commonRows);
}

} // namespace TextSearchStats
