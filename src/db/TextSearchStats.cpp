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

// The sample of the texts of an index by pairs: 20 runs of 100 rows spread over the table's keys.
constexpr int SampleRuns = 20;
constexpr int SampleRun = 100;

// Samples the indexes by pairs of `table` again when none was taken, or the table has since grown
// or shrunk by half (another database, or an import): the search's choice of pairs follows it.
void refreshPairSamples(Database &database, const QString &table)
{
    if (database.engine() != Engine::Sqlite)
        return;
    for (const TextSearchDef &search : Schema::textSearches()) {
        if (!search.byPieces() || search.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        QSqlQuery query(database.connection());
        query.setForwardOnly(true);
        // Each read from one end of the key: both in one aggregate would read the whole table.
        if (!execBound(query,
                       QStringLiteral("SELECT (SELECT min(%1) FROM %2), (SELECT max(%1) FROM %2)")
                           .arg(search.key, search.table))
            || !query.next())
            continue;
        const qint64 first = query.value(0).toLongLong();
        const qint64 last = query.value(1).toLongLong();
        query.finish();
        const std::shared_ptr<const CharTokenizer::PairCounts> kept = CharTokenizer::pairSample(search.name);
        if (kept && last <= 2 * kept->lastKey + SampleRuns * SampleRun && last >= kept->lastKey / 2)
            continue;
        auto sample = std::make_shared<CharTokenizer::PairCounts>();
        sample->lastKey = last;
        const QString read = QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? ORDER BY %3 LIMIT %4")
                                 .arg(search.columns.join(QStringLiteral(", ")), search.table, search.key)
                                 .arg(SampleRun);
        qint64 from = first;
        for (int run = 0; run < SampleRuns && from <= last; ++run) {
            if (!execBound(query, read, {from}))
                break;
            while (query.next()) {
                QStringList texts;
                for (int column = 0; column < search.columns.size(); ++column)
                    texts.append(query.value(column).toString());
                CharTokenizer::countPairs(*sample, texts.join(u' '),
                                          search.tokens == TextSearchDef::Tokens::CharacterTriples);
            }
            query.finish();
            from = std::max(from + SampleRun, first + (last - first) * (run + 1) / SampleRuns);
        }
        CharTokenizer::keepPairSample(search.name, std::move(sample));
    }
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
    refreshPairSamples(database, table);
    const auto reachesLimit = [&](const SqlDialect::Proposal &proposal) {
        QSqlQuery query(database.connection());
        query.setForwardOnly(true);
        return execBound(query, QStringLiteral("SELECT count(*) FROM (%1 LIMIT ?) AS found").arg(proposal.sql),
                         proposal.params + QVariantList {commonRows})
            && query.next() && query.value(0).toLongLong() >= commonRows;
    };
    const SqlDialect &dialect = database.dialect();
    const auto proposal = dialect.proposedByIndexes(table, column, pinyinColumn, text, alsoIn, true);
    if (!proposal || !reachesLimit(*proposal))
        return false;
    // The rarest pairs of a long run of letters propose more rows than hold it: whether the text
    // is common, all its pairs tell. A common one finds its limit at once in either.
    const auto everyPair = dialect.proposedByIndexes(table, column, pinyinColumn, text, alsoIn, true, true);
    return !everyPair || everyPair->params == proposal->params || reachesLimit(*everyPair);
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
    RowsProbe probe {QStringLiteral("SELECT count(*) FROM (%1 LIMIT ?) AS found").arg(proposal->sql),
                     proposal->params + QVariantList {limit}, limit, std::nullopt};
    // One character is a token of the index by characters, and for the pinyin the start of a pair
    // or a word's last letter alone: the indexes hold exactly the rows LIKE finds.
    const QList<uint> characters = text.toUcs4();
    if (characters.size() == 1 && !QChar::isSpace(characters.first())) {
        if (pinyinColumn.isEmpty())
            probe.exact = proposal;
        else
            probe.exact = database.dialect().proposedByIndexes(table, column, pinyinColumn, text, {}, false);
    }
    return probe;
}

} // namespace TextSearchStats
