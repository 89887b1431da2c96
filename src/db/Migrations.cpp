#include "Migrations.h"

#include "CharTokenizer.h"
#include "ChineseCollation.h"
#include "Database.h"
#include "MoneySql.h"
#include "Pinyin.h"
#include "Schema.h"
#include "SchemaCheck.h"
#include "SeedData.h"
#include "SqlExec.h"
#include "Transaction.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <chrono>
#include <limits>
#include <optional>

namespace {

using Outcome = Migrations::Outcome;

// Counts the pieces of an upgrade (an index built, a block of rows taken into a search index) and
// tells the caller before each one. An index over a million rows takes a second or more, so the
// pieces are fine enough for a progress figure.
class UpgradeMeter
{
public:
    UpgradeMeter(const Migrations::ProgressReport &report, int total)
        : m_report(report)
        , m_total(std::max(1, total))
    {
    }
    void tell(bool waiting = false) const
    {
        if (m_report)
            m_report({std::min(99, m_done * 100 / m_total), waiting});
    }
    void advance(int pieces = 1)
    {
        m_done = std::min(m_total, m_done + pieces);
        tell();
    }

private:
    Migrations::ProgressReport m_report;
    int m_total;
    int m_done = 0;
};

// The meter of the upgrade running on this thread, if anyone watches it.
thread_local UpgradeMeter *activeMeter = nullptr;

void advanceMeter(int pieces = 1)
{
    if (activeMeter)
        activeMeter->advance(pieces);
}

// Rows a search index takes in at a time while it is filled, between two progress reports.
constexpr int TextSearchBlock = 100000;
constexpr int TextSearchPieces = 10;
// The step that builds SQLite's search index again by characters.
constexpr int CharacterIndexStep = 11;

bool createSchema(Transaction &transaction, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    for (const TableDef &table : Schema::tables()) {
        if (table.version == 1 && !execBound(query, dialect.createTable(table), {}, error))
            return false;
    }
    for (const IndexDef &index : Schema::indexes()) {
        if (index.version == 1 && !execBound(query, dialect.createIndex(index), {}, error))
            return false;
    }
    return SeedData::loadAll(transaction, error);
}

// Layouts saved before the designed money and quantity columns had display formats: those rows
// that still have none get the designed format and right alignment. A format a user chose stays.
bool formatDesignedNumberColumns(Transaction &transaction, QString *error)
{
    QFile file(QStringLiteral(":/seed/cfg_grid.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cfg_grid.json missing from the resources");
        return false;
    }
    const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray columns = seed.value(QStringLiteral("columns")).toArray();
    const auto position = [&columns](const char *name) {
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns.at(i).toString() == QLatin1String(name))
                return i;
        return qsizetype(-1);
    };
    const qsizetype layout = position("F_name"), field = position("F_fieldname"), format = position("F_DisplayFormat"),
                    alignment = position("F_Alignment");
    if (layout < 0 || field < 0 || format < 0 || alignment < 0) {
        if (error)
            *error = QStringLiteral("cfg_grid.json lacks the layout columns");
        return false;
    }
    QSqlQuery query(transaction.database().connection());
    for (const QJsonValue &value : seed.value(QStringLiteral("rows")).toArray()) {
        const QJsonArray row = value.toArray();
        if (row.at(format).toString().isEmpty())
            continue;
        if (!execBound(query,
                       QStringLiteral("UPDATE cfg_Grid SET F_DisplayFormat = ?, F_Alignment = ? WHERE F_name = ? "
                                      "AND F_fieldname = ? AND coalesce(F_DisplayFormat, '') = ''"),
                       {row.at(format).toString(), row.at(alignment).toInt(), row.at(layout).toString(),
                        row.at(field).toString()},
                       error))
            return false;
    }
    return true;
}

// SQLite's search index is filled block by block rather than by one 'rebuild', so a long fill
// reports its progress; the result is the same.
bool createTextSearch(Transaction &transaction, const TextSearchDef &search, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    QStringList statements = dialect.createTextSearch(search);
    const bool blocks = transaction.database().engine() == Engine::Sqlite;
    if (blocks)
        statements.removeLast(); // the 'rebuild'
    for (const QString &statement : std::as_const(statements)) {
        if (!execBound(query, statement, {}, error))
            return false;
        if (!blocks)
            advanceMeter();
    }
    if (!blocks)
        return true;
    // Blocks of the key's range: a counter's keys are dense enough for even blocks.
    if (!execBound(query, QStringLiteral("SELECT min(%1), max(%1) FROM %2").arg(search.key, search.table), {}, error)
        || !query.next())
        return false;
    const qint64 first = query.value(0).toLongLong();
    const qint64 last = query.value(1).toLongLong();
    const bool empty = query.value(0).isNull();
    query.finish();
    const QString columns = search.columns.join(QStringLiteral(", "));
    const QString fill
        = QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT %3, %2 FROM %4 WHERE %3 >= ? AND %3 < ? ORDER BY %3")
              .arg(search.name, columns, search.key, search.table);
    const qint64 count = empty ? 0 : (last - first) / TextSearchBlock + 1;
    int reported = 0;
    for (qint64 block = 0; block < count; ++block) {
        const qint64 from = first + block * TextSearchBlock;
        if (!execBound(query, fill, {from, from + TextSearchBlock}, error))
            return false;
        const int due = int((block + 1) * TextSearchPieces / count);
        advanceMeter(due - reported);
        reported = due;
    }
    advanceMeter(TextSearchPieces - reported);
    return true;
}

// Indexes for searching and sorting the client list at a million clients.
bool addListIndexes(Transaction &transaction, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    for (const IndexDef &index : Schema::indexes()) {
        if (index.version != 3)
            continue;
        if (!execBound(query, dialect.createIndex(index), {}, error))
            return false;
        advanceMeter();
    }
    // Without what PostgreSQL's trigram index needs, contains-searches keep scanning the table.
    const QString prerequisite = dialect.textSearchPrerequisite();
    if (!prerequisite.isEmpty()) {
        if (!execBound(query, QStringLiteral("SAVEPOINT text_search"), {}, error))
            return false;
        QString why;
        if (!execBound(query, prerequisite, {}, &why)) {
            qWarning().noquote() << "no trigram index, contains-searches scan:" << why;
            return execBound(query, QStringLiteral("ROLLBACK TO SAVEPOINT text_search"), {}, error);
        }
        if (!execBound(query, QStringLiteral("RELEASE SAVEPOINT text_search"), {}, error))
            return false;
    }
    for (const TextSearchDef &search : Schema::textSearches()) {
        if (search.version != 3)
            continue;
        if (!createTextSearch(transaction, search, error))
            return false;
    }
    return true;
}

// The indexes the schema adds at `version`.
bool addIndexesOf(int version, Transaction &transaction, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    for (const IndexDef &index : Schema::indexes()) {
        if (index.version != version)
            continue;
        if (!execBound(query, dialect.createIndex(index), {}, error))
            return false;
        advanceMeter();
    }
    return true;
}

// Indexes for the record managers' date ranges at a million records.
bool addRecordManagerIndexes(Transaction &transaction, QString *error)
{
    return addIndexesOf(4, transaction, error);
}

bool addSalesQueryIndexes(Transaction &transaction, QString *error)
{
    return addIndexesOf(5, transaction, error);
}

// The tables a step adds, with their indexes.
bool addTablesOf(int version, Transaction &transaction, QString *error)
{
    const SqlDialect &dialect = transaction.database().dialect();
    QSqlQuery query(transaction.database().connection());
    for (const TableDef &table : Schema::tables()) {
        if (table.version == version && !execBound(query, dialect.createTable(table), {}, error))
            return false;
    }
    return addIndexesOf(version, transaction, error);
}

bool addImportHistory(Transaction &transaction, QString *error)
{
    return addTablesOf(6, transaction, error);
}

// Employee numbers made unique: a number that an earlier row already has is given the next free
// one (older copies of the program could give a number twice), then the unique index.
bool addEmployeeCodeIndex(Transaction &transaction, QString *error)
{
    QSqlQuery query(transaction.database().connection());
    if (!execBound(query, QStringLiteral("SELECT F_ID, F_code FROM t_employee WHERE F_code <> '' ORDER BY F_ID"), {},
                   error))
        return false;
    QSet<QString> seen;
    QList<qint64> duplicates;
    qint64 largest = 0;
    while (query.next()) {
        const QString code = query.value(1).toString();
        bool numeric = false;
        const qint64 number = code.toLongLong(&numeric);
        if (numeric)
            largest = std::max(largest, number);
        if (seen.contains(code))
            duplicates.append(query.value(0).toLongLong());
        seen.insert(code);
    }
    query.finish();
    for (const qint64 id : std::as_const(duplicates)) {
        QString code;
        do
            code = QStringLiteral("%1").arg(++largest, 3, 10, QLatin1Char('0'));
        while (seen.contains(code));
        seen.insert(code);
        if (!execBound(query, QStringLiteral("UPDATE t_employee SET F_code = ? WHERE F_ID = ?"), {code, id}, error))
            return false;
    }
    return addIndexesOf(7, transaction, error);
}

bool addLoginGuard(Transaction &transaction, QString *error)
{
    return addTablesOf(8, transaction, error);
}

bool addRestoreLog(Transaction &transaction, QString *error)
{
    return addTablesOf(9, transaction, error);
}

// The columns a step adds to tables made before it.
bool addColumnsOf(int version, Transaction &transaction, QString *error)
{
    Database &database = transaction.database();
    const SqlDialect &dialect = database.dialect();
    QSqlQuery query(database.connection());
    for (const TableDef &table : Schema::tables()) {
        for (const ColumnDef &column : table.columns) {
            if (column.version != version)
                continue;
            // A database that has the column already (the step taken again) keeps it as it is.
            const QString name = database.engine() == Engine::Postgres ? table.name.toLower() : table.name;
            if (database.connection().record(name).indexOf(column.name) >= 0)
                continue;
            if (!execBound(query, dialect.addColumn(table.name, column), {}, error))
                return false;
        }
    }
    return true;
}

// Reminders get their 已完成 flag. Earlier releases listed a reminder only on its day and later
// ones, so those due before the upgrade were seen then: they start done rather than all coming
// back as overdue at once.
bool addReminderDone(Transaction &transaction, QString *error)
{
    if (!addColumnsOf(10, transaction, error))
        return false;
    QSqlQuery query(transaction.database().connection());
    return execBound(query, QStringLiteral("UPDATE t_TXrec SET F_Done = ? WHERE F_AwokeDate < ?"),
                     {true, QDate::currentDate()}, error);
}

bool addCodeListStamp(Transaction &transaction, QString *error)
{
    return addColumnsOf(19, transaction, error);
}

bool addPasswordChangeFlag(Transaction &transaction, QString *error)
{
    return addColumnsOf(17, transaction, error);
}

// SQLite's search index of the client columns was built from trigrams, which find nothing shorter
// than three characters: a search of one or two read every client. It is built again by
// characters. A file that skipped the trigrams (upgraded from before the index) keeps its index.
bool indexByCharacters(Transaction &transaction, QString *error)
{
    if (transaction.database().engine() != Engine::Sqlite)
        return true;
    QSqlQuery query(transaction.database().connection());
    for (const TextSearchDef &search : Schema::textSearches()) {
        if (search.version > CharacterIndexStep)
            continue; // made by its own later step
        if (!execBound(query, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                       {search.name}, error))
            return false;
        const bool made = query.next();
        const bool trigrams = made && query.value(0).toString().contains(QStringLiteral("trigram"));
        query.finish();
        if (made && !trigrams)
            continue;
        for (const QString &statement : transaction.database().dialect().dropTextSearch(search)) {
            if (!execBound(query, statement, {}, error))
                return false;
        }
        if (!createTextSearch(transaction, search, error))
            return false;
    }
    return true;
}

// A sales document's total is the sum of its lines, each to the fen as it is shown and printed;
// earlier releases kept the sum of the four-place amounts, which could differ from the figures on
// the document by a fen or more.
bool totalSalesToTheFen(Transaction &transaction, QString *error)
{
    QSqlQuery query(transaction.database().connection());
    const QString fen = MoneySql::units(QStringLiteral("d.F_totalPrice"), 2);
    return execBound(query,
                     QStringLiteral("UPDATE t_XSrec SET F_totalPrice = (SELECT sum(%1) FROM t_XSdetail d "
                                    "WHERE d.F_code = t_XSrec.F_code) / 100.0 "
                                    "WHERE EXISTS (SELECT 1 FROM t_XSdetail d WHERE d.F_code = t_XSrec.F_code)")
                         .arg(fen),
                     {}, error);
}

// The import offers the clients' custom fields and their 编辑日期: a column of dates could only be
// paired with a text field before. Rows a user's database already has are left as they are.
bool offerCustomImportFields(Transaction &transaction, QString *error)
{
    QSqlQuery query(transaction.database().connection());
    struct Offered
    {
        const char *column;
        const char *caption;
    };
    static constexpr Offered offered[] = {
        {"F_ZF1", "字符项一"}, {"F_ZF2", "字符项二"}, {"F_ZF3", "字符项三"}, {"F_ZF4", "字符项四"},
        {"F_ZF5", "字符项五"}, {"F_SZ1", "数值项一"}, {"F_SZ2", "数值项二"}, {"F_SZ3", "数值项三"},
        {"F_RQ1", "日期项一"}, {"F_RQ2", "日期项二"}, {"F_RQ3", "日期项三"}, {"F_editdate", "编辑日期"},
    };
    const QString table = QStringLiteral("t_client");
    for (const Offered &field : offered) {
        const QString column = QString::fromLatin1(field.column);
        const QString caption = QString::fromUtf8(field.caption);
        if (!execBound(query, QStringLiteral("SELECT count(*) FROM cfg_import WHERE F_tablename = ? AND S_Field = ?"),
                       {table, column}, error)
            || !query.next())
            return false;
        const bool present = query.value(0).toInt() > 0;
        query.finish();
        const bool done = present
            ? execBound(query,
                        QStringLiteral("UPDATE cfg_import SET F_iFlag = 1 WHERE F_tablename = ? AND S_Field = ?"),
                        {table, column}, error)
            : execBound(query,
                        QStringLiteral("INSERT INTO cfg_import (F_tablename, F_iFlag, S_Field, F_FieldName, F_Field) "
                                       "VALUES (?, 1, ?, ?, ?)"),
                        {table, column, caption, caption}, error);
        if (!done)
            return false;
    }
    return true;
}

// Rows whose pinyin one statement writes while the names are given theirs.
constexpr int PinyinBatch = 500;

// The pinyin of every name already there (with `missing`, of the names without any), block by
// block of the key's range.
bool fillPinyinOf(Transaction &transaction, const QString &table, QString *error, bool missing = false)
{
    QSqlQuery query(transaction.database().connection());
    if (!execBound(query, QStringLiteral("SELECT min(F_ID), max(F_ID) FROM %1").arg(table), {}, error) || !query.next())
        return false;
    if (query.value(0).isNull())
        return true;
    const qint64 first = query.value(0).toLongLong();
    const qint64 last = query.value(1).toLongLong();
    query.finish();
    QSqlQuery update(transaction.database().connection());
    QVariantList pairs;
    auto flush = [&]() {
        if (pairs.isEmpty())
            return true;
        QStringList rows(pairs.size() / 2, QStringLiteral("(CAST(? AS bigint), ?)"));
        const bool done = execBound(update,
                                    QStringLiteral("WITH v(id, py) AS (VALUES %2) UPDATE %1 SET F_pinyin = v.py FROM v "
                                                   "WHERE %1.F_ID = v.id")
                                        .arg(table, rows.join(QStringLiteral(", "))),
                                    pairs, error);
        pairs.clear();
        return done;
    };
    for (qint64 from = first; from <= last; from += TextSearchBlock) {
        if (!execBound(query,
                       QStringLiteral("SELECT F_ID, F_name FROM %1 WHERE F_ID >= ? AND F_ID < ?%2")
                           .arg(table, missing ? QStringLiteral(" AND F_pinyin IS NULL") : QString()),
                       {from, from + TextSearchBlock}, error))
            return false;
        while (query.next()) {
            pairs << query.value(0).toLongLong() << Pinyin::keyOf(query.value(1).toString());
            if (pairs.size() >= 2 * PinyinBatch && !flush())
                return false;
        }
        query.finish();
        if (!flush())
            return false;
    }
    return true;
}

// Whether PostgreSQL's trigram extension is installed; nothing when that cannot be read.
std::optional<bool> hasTrigrams(QSqlQuery &query, QString *error)
{
    if (!execBound(query, QStringLiteral("SELECT count(*) FROM pg_extension WHERE extname = 'pg_trgm'"), {}, error)
        || !query.next())
        return std::nullopt;
    const bool installed = query.value(0).toInt() > 0;
    query.finish();
    return installed;
}

// Whether text searches can be built: always on SQLite; on PostgreSQL only with pg_trgm (refused
// when the list's indexes were made), the names being scanned without. Nothing when not known.
std::optional<bool> textSearchesBuildable(Transaction &transaction, QString *error)
{
    if (transaction.database().engine() != Engine::Postgres)
        return true;
    QSqlQuery query(transaction.database().connection());
    return hasTrigrams(query, error);
}

// A text search dropped where it is and made anew, so a step taken again builds it again.
bool rebuildTextSearch(Transaction &transaction, const TextSearchDef &search, QString *error)
{
    QSqlQuery query(transaction.database().connection());
    for (const QString &statement : transaction.database().dialect().dropTextSearch(search)) {
        if (!execBound(query, statement, {}, error))
            return false;
    }
    return createTextSearch(transaction, search, error);
}

// Names are found by their pinyin: the column beside the names of clients, contacts, goods and
// employees, filled for the rows there are, and the clients' indexed as their names are.
bool addPinyin(Transaction &transaction, QString *error)
{
    Database &database = transaction.database();
    QSqlQuery query(database.connection());
    for (const TableDef &table : Schema::tables()) {
        for (const ColumnDef &column : table.columns) {
            if (column.version != 14)
                continue;
            // Taken again on a database that has it, the step leaves the column and fills it anew.
            const QString name = database.engine() == Engine::Postgres ? table.name.toLower() : table.name;
            if (database.connection().record(name).indexOf(column.name) < 0
                && !execBound(query, database.dialect().addColumn(table.name, column), {}, error))
                return false;
            if (!fillPinyinOf(transaction, table.name, error))
                return false;
        }
    }
    const std::optional<bool> buildable = textSearchesBuildable(transaction, error);
    if (!buildable)
        return false;
    for (const TextSearchDef &search : Schema::textSearches()) {
        if (*buildable && search.version == 14 && !rebuildTextSearch(transaction, search, error))
            return false;
    }
    return true;
}

// The clients' pinyin was indexed by single letters, which nearly every key holds, so a search of
// two letters or more walked most of the index: it is built again by pairs of letters. The goods
// get the search indexes and the order of codes their picker reads at a million goods. Taken again,
// the step builds what it makes anew.
bool indexGoodsAndPinyinPairs(Transaction &transaction, QString *error)
{
    Database &database = transaction.database();
    QSqlQuery query(database.connection());
    for (const IndexDef &index : Schema::indexes()) {
        if (index.version != Schema::GoodsSearchStep)
            continue;
        if (!execBound(query, QStringLiteral("DROP INDEX IF EXISTS %1").arg(index.name), {}, error)
            || !execBound(query, database.dialect().createIndex(index), {}, error))
            return false;
        advanceMeter();
    }
    const std::optional<bool> buildable = textSearchesBuildable(transaction, error);
    if (!buildable)
        return false;
    if (!*buildable)
        return true;
    for (const TextSearchDef &search : Schema::textSearches()) {
        bool build = search.version == Schema::GoodsSearchStep;
        if (database.engine() == Engine::Sqlite && search.version < Schema::GoodsSearchStep
            && search.tokens == TextSearchDef::Tokens::CharacterPairs) {
            if (!execBound(query, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                           {search.name}, error))
                return false;
            build = !query.next() || !query.value(0).toString().contains(QLatin1String(CharTokenizer::PairsName));
            query.finish();
        }
        if (build && !rebuildTextSearch(transaction, search, error))
            return false;
    }
    return true;
}

// The client list's 主联系人 search finds contacts by their pinyin too: the contacts' pinyin gets
// its search index. Rows an earlier import of an old database wrote without pinyin get theirs.
// Taken again, the step builds the index anew.
bool indexContactPinyin(Transaction &transaction, QString *error)
{
    for (const TableDef &table : Schema::tables()) {
        if (Pinyin::keptIn(table.name) && !fillPinyinOf(transaction, table.name, error, true))
            return false;
    }
    const std::optional<bool> buildable = textSearchesBuildable(transaction, error);
    if (!buildable)
        return false;
    for (const TextSearchDef &search : Schema::textSearches()) {
        if (*buildable && search.version == Schema::ContactPinyinStep && !rebuildTextSearch(transaction, search, error))
            return false;
    }
    return true;
}

// PostgreSQL only: `statements` run in order; nothing on SQLite.
bool runOnPostgres(Transaction &transaction, const QStringList &statements, QString *error)
{
    if (transaction.database().engine() != Engine::Postgres)
        return true;
    QSqlQuery query(transaction.database().connection());
    for (const QString &statement : statements) {
        if (!execBound(query, statement, {}, error))
            return false;
    }
    return true;
}

// PostgreSQL: two letters typed in the client list are looked for through an index of the letter
// pairs of the names and their pinyin (a trigram index holds none of two letters).
bool indexLetterPairs(Transaction &transaction, QString *error)
{
    return runOnPostgres(transaction, Schema::letterPairsStatements(), error);
}

// SQLite: the goods' codes share their digit pairs across the table, so a search of a few digits
// read most of it; their index is built again by runs of three characters too. Where an earlier
// step already made it so, the step leaves it.
bool indexGoodsByTriples(Transaction &transaction, QString *error)
{
    Database &database = transaction.database();
    if (database.engine() != Engine::Sqlite)
        return true;
    QSqlQuery query(database.connection());
    for (const TextSearchDef &search : Schema::textSearches()) {
        if (search.tokens != TextSearchDef::Tokens::CharacterTriples)
            continue;
        if (!execBound(query, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"),
                       {search.name}, error))
            return false;
        const bool made = query.next()
            && query.value(0).toString().contains(
                QStringLiteral("tokenize='%1'").arg(QLatin1String(CharTokenizer::TriplesName)));
        query.finish();
        if (!made && !rebuildTextSearch(transaction, search, error))
            return false;
    }
    return true;
}

// PostgreSQL: one or two characters typed in the goods picker are looked for through an index of
// the characters and pairs of the goods' codes, names and pinyin (a trigram index holds none).
bool indexGoodsTextPairs(Transaction &transaction, QString *error)
{
    return runOnPostgres(transaction, Schema::textPairsStatements(), error);
}

// Inside the step's transaction and under its lock, so a copy that loses the race to create it
// finds it made, and a failed first step leaves no SchemaInfo behind.
bool ensureSchemaInfo(Database &database, QString *error)
{
    QSqlQuery query(database.connection());
    return execBound(query,
                     QStringLiteral("CREATE TABLE IF NOT EXISTS SchemaInfo (F_Version integer NOT NULL PRIMARY KEY, "
                                    "F_Description varchar(255), F_AppliedAt varchar(50))"),
                     {}, error);
}

int readVersion(Database &database)
{
    QSqlQuery query(database.connection());
    if (!execBound(query, QStringLiteral("SELECT max(F_Version) FROM SchemaInfo")))
        return -1;
    return query.next() ? query.value(0).toInt() : 0;
}

// The pieces the steps after `version` report: one per step, per index and per block of a
// trigram index.
int piecesAfter(const Database &database, int version)
{
    int pieces = 0;
    for (const Migration &step : Migrations::steps()) {
        if (step.version <= version)
            continue;
        ++pieces;
        for (const IndexDef &index : Schema::indexes())
            pieces += index.version == step.version && step.version > 1 ? 1 : 0;
        for (const TextSearchDef &search : Schema::textSearches()) {
            if (search.version == step.version)
                pieces += database.engine() == Engine::Sqlite ? TextSearchPieces : int(search.columns.size());
            // Built again from the trigrams an earlier step made.
            if (step.version == CharacterIndexStep && version >= search.version && search.version < CharacterIndexStep
                && database.engine() == Engine::Sqlite)
                pieces += TextSearchPieces;
            // The pinyin built again by pairs of letters.
            if (step.version == Schema::GoodsSearchStep && version >= search.version
                && search.version < Schema::GoodsSearchStep && search.tokens == TextSearchDef::Tokens::CharacterPairs
                && database.engine() == Engine::Sqlite)
                pieces += TextSearchPieces;
            // The goods built again by runs of three.
            if (step.version == Schema::GoodsTriplesStep && version >= search.version
                && search.tokens == TextSearchDef::Tokens::CharacterTriples && database.engine() == Engine::Sqlite)
                pieces += TextSearchPieces;
        }
    }
    return pieces;
}

// What rebuilding the indexes in the lists' sort order weighs: one piece per index.
int chineseIndexesUpTo(int version)
{
    int pieces = 0;
    for (const IndexDef &index : Schema::indexes())
        pieces += index.version <= version && index.order == IndexDef::Order::Chinese ? 1 : 0;
    return pieces;
}

struct MeterScope
{
    explicit MeterScope(UpgradeMeter *meter) { activeMeter = meter; }
    ~MeterScope() { activeMeter = nullptr; }
    MeterScope(const MeterScope &) = delete;
    MeterScope &operator=(const MeterScope &) = delete;
};

Outcome failed(const QString &why)
{
    return {Outcome::Kind::Failed, {why}};
}

Outcome applyStep(Database &database, const Migration &step)
{
    Transaction transaction(database);
    if (!transaction.isActive())
        return {transaction.isBusy() ? Outcome::Kind::Busy : Outcome::Kind::Failed, {transaction.error()}};
    QString error;
    if (database.engine() == Engine::Postgres) {
        // PostgreSQL lets two transactions create the same table at once and fails the later one.
        QSqlQuery lock(database.connection());
        if (!execBound(lock, database.dialect().lockSeriesStatement(), {QStringLiteral("SchemaInfo")}, &error))
            return failed(error);
    }
    if (!ensureSchemaInfo(database, &error))
        return failed(error);
    const int version = readVersion(database);
    if (version < 0)
        return failed(QStringLiteral("SchemaInfo cannot be read"));
    if (version >= step.version)
        return {};
    if (!step.apply(transaction, &error))
        return failed(error);
    QSqlQuery record(database.connection());
    if (!execBound(record,
                   QStringLiteral("INSERT INTO SchemaInfo (F_Version, F_Description, F_AppliedAt) VALUES (?, ?, ?)"),
                   {step.version, QString::fromUtf8(step.description),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                   &error))
        return failed(error);
    if (!transaction.commit())
        return {transaction.isBusy() ? Outcome::Kind::Busy : Outcome::Kind::Failed, {transaction.error()}};
    return {};
}

} // namespace

namespace Migrations {

const QList<Migration> &steps()
{
    static const QList<Migration> all {
        {1, "tables, indexes and reference rows", createSchema},
        {2, "display formats of the designed number columns", formatDesignedNumberColumns},
        {3, "indexes for searching and sorting the client list", addListIndexes},
        {4, "indexes for the date ranges of the record managers", addRecordManagerIndexes},
        {5, "index for the shipping dates of the sales query", addSalesQueryIndexes},
        {6, "history of client imports, for undoing them", addImportHistory},
        {7, "unique employee numbers", addEmployeeCodeIndex},
        {8, "wrong passwords per operator code, for the wait before the next try", addLoginGuard},
        {9, "a stamp of each restore, so other copies of the program know to restart", addRestoreLog},
        {10, "reminders marked done, so the overdue ones are listed until they are", addReminderDone},
        {CharacterIndexStep, "the clients' search index by characters, for searches of one or two", indexByCharacters},
        {12, "sales documents' totals as the sum of their lines to the fen", totalSalesToTheFen},
        {13, "the clients' custom fields and 编辑日期 offered by the import", offerCustomImportFields},
        {14, "pinyin beside the names of clients, contacts, goods and employees, to find them by", addPinyin},
        {17, "operators who must set a password at their next sign-in", addPasswordChangeFlag},
        {Schema::GoodsSearchStep, "the goods' search indexes and the clients' pinyin indexed by pairs of letters",
         indexGoodsAndPinyinPairs},
        // Numbered after every step already taken by databases in use: a step numbered below the
        // version a database has reached is never taken there.
        {19, "a stamp of the code lists, raised by each change, so copies keep them until then", addCodeListStamp},
        {Schema::ContactPinyinStep, "the contacts' pinyin indexed, to find clients by their contacts' pinyin",
         indexContactPinyin},
        {Schema::LetterPairsStep, "the clients' names and pinyin indexed by pairs of letters on PostgreSQL",
         indexLetterPairs},
        {Schema::GoodsTriplesStep, "the goods' codes and names indexed by runs of three characters too",
         indexGoodsByTriples},
        {Schema::GoodsTextPairsStep, "the goods' characters and pairs of them indexed on PostgreSQL",
         indexGoodsTextPairs},
    };
    return all;
}

int latestVersion()
{
    return steps().constLast().version;
}

int currentVersion(Database &database)
{
    const auto contents = SchemaCheck::contents(database);
    if (!contents)
        return -1;
    return *contents == SchemaCheck::Contents::Program ? readVersion(database) : 0;
}

Outcome migrate(Database &database, const ProgressReport &report, int patienceSeconds)
{
    QString error;
    const auto contents = SchemaCheck::contents(database, &error);
    if (!contents)
        return failed(error);
    if (*contents == SchemaCheck::Contents::Foreign)
        return {Outcome::Kind::Foreign, {}};

    const int version = *contents == SchemaCheck::Contents::Program ? readVersion(database) : 0;
    if (version < 0)
        return failed(QStringLiteral("SchemaInfo cannot be read"));
    // An existing database whose sort rules changed is rebuilt before the steps add indexes, which
    // are then built once with the new rules.
    const bool reindex
        = version > 0 && database.engine() == Engine::Sqlite && ChineseCollation::rulesChanged(database.connection());
    const bool upgrade = version > 0 && version < latestVersion();
    std::optional<UpgradeMeter> meter;
    if (report && (upgrade || reindex))
        meter.emplace(report, piecesAfter(database, version) + (reindex ? chineseIndexesUpTo(version) : 0));
    const MeterScope scope(meter ? &*meter : nullptr);
    if (meter)
        meter->tell();
    if (reindex) {
        ChineseCollation::reindexWhenRulesChanged(database.connection());
        advanceMeter(chineseIndexesUpTo(version));
    }
    if (version < latestVersion()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(patienceSeconds);
        for (const Migration &step : steps()) {
            if (step.version <= version)
                continue;
            Outcome outcome = applyStep(database, step);
            // Another copy is upgrading: its work is ours, so wait for it rather than give up.
            while (meter && outcome.kind == Outcome::Kind::Busy && std::chrono::steady_clock::now() < deadline) {
                meter->tell(true);
                QThread::msleep(200);
                outcome = applyStep(database, step);
            }
            if (!outcome.ok())
                return outcome;
            advanceMeter();
        }
    }

    const auto missing = SchemaCheck::missingParts(database, &error);
    if (!missing)
        return failed(error);
    if (!missing->isEmpty())
        return {Outcome::Kind::Incomplete, *missing};
    // Only now is the file known to be the program's; its header may be written.
    bool busy = false;
    if (!database.enableWriteAheadLog(&error, &busy))
        return {busy ? Outcome::Kind::Busy : Outcome::Kind::Failed, {error}};
    if (database.engine() == Engine::Sqlite)
        ChineseCollation::reindexWhenRulesChanged(database.connection());
    return {};
}

} // namespace Migrations
