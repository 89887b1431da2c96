#include "TextSearchStats.h"

#include "CharTokenizer.h"
#include "Database.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "SqlExec.h"

#include <QSqlQuery>

namespace TextSearchStats {

bool isCommon(Database &database, const QString &table, const QString &column, const QString &text, qint64 commonRows)
{
    if (database.engine() != Engine::Sqlite)
        return false;
    const TextSearchDef *search = Schema::textSearchOf(table, column);
    const QString phrase = CharTokenizer::phrase(column, text);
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

} // namespace TextSearchStats
