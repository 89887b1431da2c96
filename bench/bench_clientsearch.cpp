// The client list's searches and sorts at 1,000,000 clients (or the count given): the first
// screen and the count of each, beside the same statement run directly through the SQLite C API,
// with the plan SQLite chose; then what the list's indexes cost a bulk insert.
#include "clients/ClientQuery.h"
#include "core/Session.h"
#include "db/CharTokenizer.h"
#include "db/ChineseCollation.h"
#include "db/Pinyin.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/TextSearchStats.h"
#include "db/Transaction.h"
#include "widgets/SqlListModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>

#include "BenchTools.h"

#include <sqlite3.h>

#include <cstdio>

namespace {

using BenchTools::medianMs;
using BenchTools::rawRun;

// Asks SQLite for the plan by preparing "EXPLAIN QUERY PLAN" in front of the statement, binding
// the same values, and printing one detail line per plan row, indented by its depth. If the
// statement does not prepare, it prints SQLite's message in place of the plan and returns.
void printPlan(sqlite3 *raw, const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = QByteArray("EXPLAIN QUERY PLAN ") + sql.toUtf8();
    if (sqlite3_prepare_v2(raw, text.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        std::printf("    plan: %s\n", sqlite3_errmsg(raw));
        return;
    }
    // Parameters are numbered from 1. A QString is bound as UTF-8 text, and SQLITE_TRANSIENT makes
    // SQLite take its own copy. Every other value is bound as a 64-bit integer.
    QList<QByteArray> values;
    for (int i = 0; i < int(params.size()); ++i) {
        const QVariant &value = params.at(i);
        if (value.metaType().id() == QMetaType::QString) {
            values.append(value.toString().toUtf8());
            sqlite3_bind_text(statement, i + 1, values.last().constData(), int(values.last().size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_int64(statement, i + 1, value.toLongLong());
        }
    }
    // Maps a plan row's id to its nesting level. A parent id not seen yet, such as 0 for top-level
    // rows, counts as level 0, so a top-level row gets level 1 and its child gets level 2.
    QHash<int, int> depth;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const int id = sqlite3_column_int(statement, 0);
        const int level = depth.value(sqlite3_column_int(statement, 1), 0) + 1;
        depth.insert(id, level);
        // Column 3 is the plan's detail text. The %*s with width 2 * level pads it with spaces: 2
        // for level 1, 4 for level 2.
        std::printf("    %*s%s\n", 2 * level, "", reinterpret_cast<const char *>(sqlite3_column_text(statement, 3)));
    }
    sqlite3_finalize(statement);
}

// One row of the result table: its label, the ClientFilter search field, the typed text, and the
// sort keys. An empty sort leaves the list in its default order.
struct Case
{
    const char *what;
    int field;
    const char *text;
    QList<SortKey> sort;
};

// Joins the keys for the table's sort column, marking descending ones. For example, name ascending
// then city descending gives "F_name,F_city desc", and no keys give an empty string.
QString sortText(const QList<SortKey> &keys)
{
    QStringList parts;
    for (const SortKey &key : keys)
        parts.append(key.field + (key.ascending ? QString() : QStringLiteral(" desc")));
    return parts.join(u',');
}

// The step that adds the client list's indexes and its search index.
constexpr int ListIndexStep = 3;

// Drops what that step added: its indexes, the search index's triggers and, with `table`, the
// search index itself.
bool dropListIndexes(QSqlQuery &query, bool table, QString *error = nullptr)
{
    // Only indexes tagged with ListIndexStep are dropped. The first statement that fails stops
    // everything and returns false, with the driver's message in error.
    for (const IndexDef &index : Schema::indexes())
        if (index.version == ListIndexStep && !execBound(query, QStringLiteral("DROP INDEX ") + index.name, {}, error))
            return false;
    // Each text search has three triggers, named by its name plus _ai, _ad and _au. They are
    // dropped before the search table itself.
    for (const TextSearchDef &search : Schema::textSearches()) {
        for (const char *trigger : {"_ai", "_ad", "_au"})
            if (!execBound(query, QStringLiteral("DROP TRIGGER ") + search.name + QLatin1String(trigger), {}, error))
                return false;
        // With table false the search table stays and only its triggers go. timedInsert uses this
        // so that inserted rows do not feed the search index.
        if (table && !execBound(query, QStringLiteral("DROP TABLE ") + search.name, {}, error))
            return false;
    }
    return true;
}

// Builds again what withoutListIndexes dropped, over the clients now in the table, as the upgrade
// of an existing database builds it.
bool buildListIndexes(Database &database, QString *error)
{
    // All statements run inside one transaction. Success is reported only if the commit succeeds.
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    // Builds the indexes through the dialect's statements. A text search may need several
    // statements, and they run in the order the dialect returns them.
    for (const IndexDef &index : Schema::indexes())
        if (index.version == ListIndexStep && !execBound(query, database.dialect().createIndex(index), {}, error))
            return false;
    for (const TextSearchDef &search : Schema::textSearches())
        for (const QString &statement : database.dialect().createTextSearch(search))
            if (!execBound(query, statement, {}, error))
                return false;
    return transaction.commit();
}

// Takes the database back to the schema before step 2, as a database of an earlier release.
bool withoutListIndexes(Database &database, QString *error)
{
    // Drops the list's indexes, the search triggers and the search tables themselves, and commits.
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    return dropListIndexes(query, true, error) && transaction.commit();
}

double fileMegabytes(Database &database)
{
    QSqlQuery query(database.connection());
    execBound(query, QStringLiteral("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"));
    return query.next() ? query.value(0).toDouble() / 1e6 : 0;
}

// `count` clients like the generator's, in one transaction; rolled back so the file stays as it was.
double timedInsert(Database &database, int count, bool withListIndexes)
{
    // The transaction opens before any indexes are dropped. SQLite's schema changes are
    // transactional, so the rollback at the end brings the dropped indexes and triggers back along
    // with removing the rows.
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    if (!withListIndexes)
        dropListIndexes(query, false);
    // The timer starts after the drops, so only the prepare and the inserts are counted.
    QElapsedTimer timer;
    timer.start();
    query.prepare(
        QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_type, F_province, F_city, F_address, "
                       "F_phone, F_empName, F_LXRname, F_useFlag, F_editdate, F_SZ1, F_hangye) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The fixed seed makes every timed run insert the same rows, so the runs with and without
    // indexes compare like for like.
    QRandomGenerator random(7);
    const QStringList cities {"北京", "上海", "广州", "深圳", "杭州", "南京", "苏州", "成都", "武汉", "西安"};
    const QStringList words {"华", "信", "达", "恒", "泰", "盛", "源", "丰", "瑞", "鑫", "宏", "远", "通", "联"};
    for (int i = 0; i < count; ++i) {
        const QString city = cities.at(int(random.bounded(quint32(cities.size()))));
        const QString word = words.at(int(random.bounded(quint32(words.size()))));
        // Ids run from 2000000000 to 2000009999 for a count of 10,000.
        query.bindValue(0, 2000000000 + i);
        query.bindValue(1, QStringLiteral("X%1").arg(random.bounded(100000000)));
        // A name is a city, one word twice, then the company suffix. For example, 杭州 and 华 give
        // 杭州华华贸易有限公司.
        query.bindValue(2, QString(city + word + word + QStringLiteral("贸易有限公司")));
        query.bindValue(3, QStringLiteral("潜在客户"));
        query.bindValue(4, QString(city + QStringLiteral("省")));
        query.bindValue(5, city);
        // An address is the city, 市, the word, 路, a number from 1 to 998, and 号.
        query.bindValue(6, QString(city + QStringLiteral("市%1路%2号").arg(word).arg(random.bounded(1, 999))));
        // A phone is 0, an area number from 10 to 998, a dash, and eight digits.
        query.bindValue(7,
                        QStringLiteral("0%1-%2").arg(random.bounded(10, 999)).arg(random.bounded(10000000, 99999999)));
        query.bindValue(8, QStringLiteral("王伟"));
        query.bindValue(9, QStringLiteral("李静"));
        query.bindValue(10, false);
        // Edit dates fall between 2024-01-01 and 899 days after it, because bounded(900) gives 0
        // to 899.
        query.bindValue(11, QDate(2024, 1, 1).addDays(random.bounded(900)));
        // An amount of 0 to 99,999 hundredths, which is 0.00 to 999.99.
        query.bindValue(12, double(random.bounded(100000)) / 100.0);
        query.bindValue(13, QStringLiteral("\\\\制造业"));
        // Prints the driver's error and returns -1 in place of a time.
        if (!query.exec()) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(query.lastError().text()));
            return -1;
        }
    }
    // The time is read before the rollback, so undoing the rows is not counted.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    transaction.rollback();
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The client count comes from the first argument and defaults to 1,000,000. toLongLong gives 0
    // for text that is not a number.
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;

    // Made once per size and schema version and kept beside the benchmark: a million clients take
    // minutes to generate. The benchmark never changes it.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/cache");
    QDir().mkpath(folder);
    // The name carries both the size and the latest migration version. A run at another size or
    // schema version finds no file and builds a new one.
    const QString file = folder + QStringLiteral("/clients-%1-v%2.db").arg(size).arg(Migrations::latestVersion());
    Database database;
    sqlite3 *raw = nullptr;
    // A cached file is opened and migrated through Database, then opened again read-only through
    // the C API for the raw yardstick. upgraded is declared outside the condition so its details
    // can be printed whichever step failed.
    if (QFileInfo::exists(file)) {
        Migrations::Outcome upgraded;
        if (!database.open(ConnectionSettings::sqlite(file)) || !(upgraded = Migrations::migrate(database)).ok()
            || sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cached database unusable: %s %s\n", qPrintable(database.lastError()),
                         qPrintable(upgraded.details.join(u' ')));
            return 1;
        }
    } else {
        // Made the way an existing database meets the list's indexes: the clients first, then the
        // indexes are built over them.
        const QString part = file + QStringLiteral(".part");
        QString error;
        QElapsedTimer timer;
        timer.start();
        // Migrates to the full schema, drops the list's indexes, and generates the clients with a
        // fixed seed. The index build is timed on its own afterwards, over rows already present.
        if (!database.open(ConnectionSettings::sqlite(part), Database::Missing::Create)
            || !Migrations::migrate(database).ok() || !withoutListIndexes(database, &error)
            || !generateClients(database, size, 20261211, &error)) {
            std::fprintf(stderr, "setup failed: %s %s\n", qPrintable(database.lastError()), qPrintable(error));
            return 1;
        }
        std::printf("%lld clients generated in %.0f s, file %.0f MB\n", static_cast<long long>(size),
                    double(timer.elapsed()) / 1000, fileMegabytes(database));
        timer.restart();
        if (!buildListIndexes(database, &error)) {
            std::fprintf(stderr, "building the list's indexes failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("building the list's indexes took %.0f s, file %.0f MB\n", double(timer.elapsed()) / 1000,
                    fileMegabytes(database));
        // Closed before the rename. The -wal and -shm files named after the part file are removed
        // because SQLite looks for them beside the database's new name.
        database.close();
        QFile::rename(part, file);
        for (const char *suffix : {"-wal", "-shm"})
            QFile::remove(part + QLatin1String(suffix));
        // Reopened without migrating, since the file was just built at the latest version.
        if (!database.open(ConnectionSettings::sqlite(file))
            || sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return 1;
    }
    // The yardstick runs the same statements, so it needs the same collation.
    if (!ChineseCollation::registerOn(raw) || !CharTokenizer::registerOn(raw))
        return 1;

    // Shared by several cases below, alone and after a search.
    const SortKey byName {QStringLiteral("F_name"), true};
    const SortKey byCity {QStringLiteral("F_city"), true};
    // Labels double as keys in keystrokes. "name contains, 1 char" appears twice, so the later
    // case (华) is the one the pairs read.
    const QList<Case> cases {
        {"default list", ClientFilter::NoSearch, "", {}},
        {"code starts with", ClientFilter::Code, "20190315", {}},
        {"phone starts with", ClientFilter::Phone, "0571", {}},
        {"city starts with", ClientFilter::City, "杭州", {}},
        {"postcode starts with (none)", ClientFilter::PostCode, "3100", {}},
        {"name contains, 1 char", ClientFilter::Name, "信", {}},
        {"name contains, 1 char (more)", ClientFilter::Name, "华", {}},
        {"name contains, 2 chars", ClientFilter::Name, "华信", {}},
        {"name contains, 3 chars", ClientFilter::Name, "华信科", {}},
        {"name contains, rare", ClientFilter::Name, "鑫鑫医药", {}},
        {"name contains, absent", ClientFilter::Name, "不存在的", {}},
        {"name contains, every row", ClientFilter::Name, "有限公司", {}},
        {"address contains", ClientFilter::Address, "市华路12", {}},
        {"sorted by name", ClientFilter::NoSearch, "", {byName}},
        {"sorted by name, descending", ClientFilter::NoSearch, "", {{QStringLiteral("F_name"), false}}},
        {"sorted by city", ClientFilter::NoSearch, "", {byCity}},
        {"sorted by city, descending", ClientFilter::NoSearch, "", {{QStringLiteral("F_city"), false}}},
        {"sorted by code", ClientFilter::NoSearch, "", {{QStringLiteral("F_code"), true}}},
        {"sorted by edit date", ClientFilter::NoSearch, "", {{QStringLiteral("F_editdate"), true}}},
        {"sorted by number 1", ClientFilter::NoSearch, "", {{QStringLiteral("F_SZ1"), true}}},
        {"code starts with, by name", ClientFilter::Code, "20190315", {byName}},
        {"name contains 3, by city", ClientFilter::Name, "华信科", {byCity}},
        // Each keystroke typed as pinyin, beside the Chinese one it stands for.
        {"pinyin, 1 letter", ClientFilter::Name, "h", {}},
        {"name contains, 1 char", ClientFilter::Name, "华", {}},
        {"pinyin, 2 letters", ClientFilter::Name, "hx", {}},
        {"pinyin, 3 letters", ClientFilter::Name, "hxk", {}},
        {"pinyin, full", ClientFilter::Name, "huaxinke", {}},
        {"pinyin, mixed", ClientFilter::Name, "华信k", {}},
        {"pinyin, rare", ClientFilter::Name, "xxyy", {}},
        {"pinyin, absent", ClientFilter::Name, "qqqq", {}},
        {"pinyin, 3 letters, by city", ClientFilter::Name, "hxk", {byCity}},
    };
    // The pinyin keystroke and the Chinese one it stands for, compared in the end.
    const QList<std::pair<const char *, const char *>> pairs {
        {"pinyin, 1 letter", "name contains, 1 char"},   {"pinyin, 2 letters", "name contains, 2 chars"},
        {"pinyin, 3 letters", "name contains, 3 chars"}, {"pinyin, full", "name contains, 3 chars"},
        {"pinyin, mixed", "name contains, 3 chars"},     {"pinyin, rare", "name contains, rare"},
        {"pinyin, absent", "name contains, absent"},     {"pinyin, 3 letters, by city", "name contains 3, by city"},
    };
    // Per case: the choice of index or scan, and the first screen.
    QHash<QString, std::pair<double, double>> keystrokes;

    // One model serves every case. Its table and columns are set once, and only the statement,
    // totals and sort change per case.
    Session session;
    SqlListModel model(database);
    model.setTable(QStringLiteral("t_client"));
    model.setGridColumns({{QStringLiteral("F_code"), QStringLiteral("客户编号")},
                          {QStringLiteral("F_name"), QStringLiteral("客户名称")}});
    std::printf("%lld clients; times in ms, medians; raw = the same statement through the SQLite C API\n\n",
                static_cast<long long>(size));
    std::printf(
        "A common text (TextSearchStats) is read in the list's order for the first screen and counted "
        "through the search index, as the list does; 'scan count' is its count by the list's own statement.\n\n");
    std::printf("| %-31s | %-12s | %8s | %8s | %5s | %8s | %8s | %5s | %20s |\n", "first screen of", "sort", "ours",
                "raw", "ratio", "count", "raw", "ratio", "scan count (chosen)");
    std::printf("|---------------------------------|--------------|----------|----------|-------|----------|----------|"
                "-------|----------------------|\n");
    // A case's first-screen statement and values, kept so the plans print after the table.
    struct Shown
    {
        const char *what;
        QString sql;
        QVariantList params;
    };
    QList<Shown> shown;
    for (const Case &c : cases) {
        ClientFilter filter;
        filter.searchField = c.field;
        filter.searchText = QString::fromUtf8(c.text);
        // As the list decides it for each keystroke, and timed with it.
        const QString column = ClientQuery::containsColumnOf(filter.searchField);
        // The name search asks whether the text is common in the name or in its pinyin key column.
        // Other fields with a contains column ask about that column alone.
        const auto decide = [&] {
            if (c.field == ClientFilter::Name)
                filter.commonText = TextSearchStats::isCommonNameOrPinyin(
                    database, QStringLiteral("t_client"), QStringLiteral("F_name"), QLatin1String(Pinyin::KeyColumn),
                    filter.searchText);
            else if (!column.isEmpty())
                filter.commonText
                    = TextSearchStats::isCommon(database, QStringLiteral("t_client"), column, filter.searchText);
        };
        // Run once untimed so that filter.commonText is set before the statement is built from it.
        // The timed runs then repeat the same decision.
        decide();
        const double decideMs = medianMs(decide);
        const SqlCondition statement = ClientQuery::RefreshClientList(database.dialect(), session, filter);
        const std::optional<SqlCondition> countedBy
            = ClientQuery::CountedClientList(database.dialect(), session, filter);
        model.setStatement(statement.sql, statement.params);
        // A probe is made only when CountedClientList offers a count statement. The pinyin key
        // column is passed only for name searches.
        std::optional<TextSearchStats::RowsProbe> probe;
        if (countedBy) {
            probe = TextSearchStats::fewRowsProbe(
                database, QStringLiteral("t_client"), column, filter.searchText.trimmed(),
                c.field == ClientFilter::Name ? QLatin1String(Pinyin::KeyColumn) : QLatin1String());
            model.setTotalsStatement(
                countedBy->sql, countedBy->params,
                probe ? std::optional(SqlListModel::TotalsChoice {probe->sql, probe->params, probe->limit, {}, {}})
                      : std::nullopt);
        }
        model.setSort(c.sort);
        // The first refresh is untimed, and an error there stops the benchmark with the model's
        // message.
        if (!model.refresh()) {
            std::fprintf(stderr, "%s: %s\n", c.what, qPrintable(model.lastError()));
            return 1;
        }
        // The raw first screen is the model's ordered statement limited to 200 rows, run with the
        // statement's own values.
        const QString page = model.orderedStatement() + QStringLiteral(" LIMIT 200 OFFSET 0");
        const double first = medianMs([&] { model.refresh(); });
        const double firstRaw = medianMs([&] { rawRun(raw, page, statement.params); });
        // The count as the list makes it: a common text's probe, then the statement it chose.
        bool throughIndex = false;
        // Repeats the list's choice: the index count is used only if the probe returns a row whose
        // first value is below probe->limit. For example, with a limit of 5,000, a probe of 1,200
        // picks the index and 8,000 keeps the scan.
        if (probe) {
            QSqlQuery probed(database.connection());
            throughIndex = execBound(probed, probe->sql, probe->params) && probed.next()
                && probed.value(0).toLongLong() < probe->limit;
        }
        const SqlCondition &countStatement = throughIndex ? *countedBy : statement;
        const QString counted = QStringLiteral("SELECT count(*) FROM (%1) AS list_rows").arg(countStatement.sql);
        // The raw count runs the probe first when there is one, since the list pays for the probe
        // too, and then runs the chosen count.
        const double count = medianMs([&] { model.refreshTotals(); }, 3);
        const double countRaw = medianMs(
            [&] {
                if (probe)
                    rawRun(raw, probe->sql, probe->params);
                rawRun(raw, counted, countStatement.params);
            },
            3);
        // Only for cases with an index count: the raw time of counting through the list's own
        // statement, tagged with which way the list chose.
        QString scanCount = QStringLiteral("-");
        if (countedBy) {
            const QString scanned = QStringLiteral("SELECT count(*) FROM (%1) AS list_rows").arg(statement.sql);
            scanCount = QString::number(medianMs([&] { rawRun(raw, scanned, statement.params); }, 3), 'f', 2)
                + (throughIndex ? QStringLiteral(" (index)") : QStringLiteral(" (scan)"));
        }
        // Ratios divide by at least 0.001 ms, so a raw time of zero cannot divide by zero.
        std::printf("| %-31s | %-12s | %8.2f | %8.2f | %5.2f | %8.2f | %8.2f | %5.2f | %20s |\n", c.what,
                    qPrintable(sortText(c.sort)), first, firstRaw, first / std::max(firstRaw, 0.001), count, countRaw,
                    count / std::max(countRaw, 0.001), qPrintable(scanCount));
        std::fflush(stdout);
        shown.append({c.what, page, statement.params});
        if (throughIndex)
            shown.append({"  its count, through the search index", counted, countStatement.params});
        // Keeps the decision time and the first-screen time under the case's label for the pinyin
        // comparison.
        keystrokes.insert(QString::fromUtf8(c.what), {decideMs, first});
    }

    std::printf("\nA keystroke typed as pinyin beside the Chinese one: the list's choice of index or scan "
                "(decision) and its first screen, ms, medians\n\n");
    std::printf("| %-27s | %8s | %8s | %8s | %-29s | %8s | %8s | %8s | %5s |\n", "pinyin", "decision", "screen", "sum",
                "Chinese", "decision", "screen", "sum", "ratio");
    std::printf("|-----------------------------|----------|----------|----------|-------------------------------|"
                "----------|----------|----------|-------|\n");
    // A label missing from keystrokes reads as zeros. The ratio compares the sums, for example (3
    // + 9) / (2 + 4) = 2.00.
    for (const auto &[pinyin, chinese] : pairs) {
        const auto [pd, pf] = keystrokes.value(QString::fromUtf8(pinyin));
        const auto [zd, zf] = keystrokes.value(QString::fromUtf8(chinese));
        std::printf("| %-27s | %8.2f | %8.2f | %8.2f | %-29s | %8.2f | %8.2f | %8.2f | %5.2f |\n", pinyin, pd, pf,
                    pd + pf, chinese, zd, zf, zd + zf, (pd + pf) / std::max(zd + zf, 0.001));
    }

    std::printf("\nPlans of the first screens\n");
    for (const Shown &s : shown) {
        // Values are printed as text only for reading. The plan is still bound from the original
        // variants.
        QStringList values;
        for (const QVariant &value : s.params)
            values.append(value.toString());
        std::printf("\n%s\n  %s\n  values: %s\n", s.what, qPrintable(s.sql),
                    qPrintable(values.join(QStringLiteral(" | "))));
        printPlan(raw, s.sql, s.params);
    }
    // The read-only C connection is closed before the inserts write to the file.
    sqlite3_close(raw);

    // A bulk insert (an import) into this file, with the list's indexes and trigram index and
    // without them, each rolled back.
    const int inserted = 10000;
    // Three rolled-back runs of 10,000 rows each way. The ratio is with over without, so 900 ms
    // against 300 ms prints 3.0x.
    const double with = medianMs([&] { timedInsert(database, inserted, true); }, 3);
    const double without = medianMs([&] { timedInsert(database, inserted, false); }, 3);
    std::printf("\nInserting %d clients in one transaction: %.0f ms with the list's indexes, %.0f ms without "
                "(%.1fx)\n",
                inserted, with, without, with / std::max(without, 0.001));
    return 0;
}
