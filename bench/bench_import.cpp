// The client import of a generated 20-column .xlsx at 100,000 and 1,000,000 rows (or the sizes
// given): the file imported through ClientImport as 完成 and --import run it (sheet read, mapping,
// checks, matching, one transaction), beside the floor: the same file read by XlsxReader and
// inserted through the SQLite C API with one prepared statement in one transaction, each into a new
// database with the program's schema. With VARNEL_BENCH_ENGINE=postgres the database is a new one
// on the server libpq's environment names, and the floor loads the rows through libpq with COPY in
// one transaction. Then the wizard's preview of the largest file: the time to its first screen, the
// rows it holds and the memory it takes.
#include "core/AppContext.h"
#include "core/Clock.h"
#include "db/CharTokenizer.h"
#include "db/ChineseCollation.h"
#include "db/Pinyin.h"
#include "db/PostgresResult.h"
#include "db/Schema.h"
#include "maintenance/ClientImport.h"
#include "maintenance/ImportMapping.h"
#include "maintenance/ImportPreview.h"
#include "maintenance/ImportValues.h"
#include "maintenance/SheetSource.h"
#include "maintenance/XlsxReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "BenchTools.h"

#include <libpq-fe.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace BenchTools;

// The limit scales with the row count: `limit` in main is 60000 × rows / 1,000,000, so a
// 100,000-row file must import within 6000 ms, and the /limit column is the median divided by
// that.
constexpr double LimitPerMillion = 60000; // ms for 1,000,000 rows; smaller files pro rata
// Printed in the SQLite header as the allowed multiple of the floor; the table itself shows the
// plain ratio, median over the floor's median.
constexpr double RatioLimit = 1.5;
// Sizes up to this count also run the floor that keeps every index row by row; 1,000,000 rows skip
// it.
constexpr long long PlainFloorRows = 100000;
// The second table's /limit column is the wall ratio over this: an import taking 6600 ms with
// pinyin against 6000 ms without gives 1.10, which prints as 1.00.
constexpr double PinyinLimit = 1.10; // the import keeping the names' pinyin against one without

// The first twenty fields of the stored mapping, by the titles a client file has.
const char *const Titles[] = {"客户编号", "客户名称", "客户类型", "行业类别", "客户来源", "国家",    "省份",
                              "城市",     "地址",     "邮编",     "电话",     "传真",     "手机",    "网址",
                              "电子信箱", "法人代表", "开户银行", "银行帐号", "主营产品", "客户需求"};
// Titles, FileColumns and the cells rowCells makes must all hold this many entries, since loops
// index each of them up to Columns.
constexpr int Columns = 20;

// Provinces pairs with Cities by position: rowCells picks both with the same `city` index, so each
// row's province and city come from the same slot.
const char *const Cities[] = {"北京", "上海", "广州", "深圳", "杭州", "南京", "苏州", "成都", "武汉", "西安",
                              "重庆", "天津", "青岛", "厦门", "长沙", "郑州", "宁波", "无锡", "佛山", "东莞"};
const char *const Provinces[]
    = {"北京市", "上海市", "广东省", "广东省", "浙江省", "江苏省", "江苏省", "四川省", "湖北省", "陕西省",
       "重庆市", "天津市", "山东省", "福建省", "湖南省", "河南省", "浙江省", "江苏省", "广东省", "广东省"};
// Twenty-eight words: rowCells reads r as base-28 digits to pick them, which is why the loop there
// divides by 28.
const char *const Words[] = {"华", "信", "达", "恒", "泰", "盛", "源", "丰", "瑞", "鑫", "宏", "远", "通", "联",
                             "创", "新", "科", "技", "明", "德", "安", "康", "永", "福", "佳", "美", "金", "银"};
const char *const Trades[] = {"科技", "贸易", "电子", "机械", "化工", "物流", "食品", "服饰", "建材", "医药"};
const char *const Types[] = {"潜在客户", "意向客户", "成交客户", "重点客户", "合作伙伴"};
const char *const Sources[] = {"网络", "展会", "朋友介绍", "电话营销", "老客户"};
const char *const Surnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "徐", "孙", "马"};
const char *const Given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰"};
const char *const Roads[] = {"人民路", "解放路", "中山路", "建设路", "和平路", "新华路", "长江路", "黄河路"};
const char *const Banks[] = {"工商银行", "建设银行", "农业银行", "中国银行", "招商银行"};

// Picks an entry by `i` modulo the array's length: for example of(Types, 7) gives index 7 % 5 = 2.
// Callers pass non-negative values only.
template<std::size_t N> const char *of(const char *const (&list)[N], long long i)
{
    return list[std::size_t(i) % N];
}

// Row r's cells (r from 1): every name and code its own, so every row makes a client.
std::vector<std::string> rowCells(long long r)
{
    // One scratch buffer for every formatted cell; `add` copies each one out before the next
    // snprintf reuses it.
    char buffer[128];
    std::vector<std::string> cells;
    cells.reserve(Columns);
    // Takes snprintf's returned length, so the copied cell holds just the formatted text and not
    // the rest of the buffer.
    const auto add = [&cells, &buffer](int length) {
        cells.emplace_back(buffer, std::size_t(length));
    };
    // The city index cycles through 0..19: r = 3 gives 21 % 20 = 1. It also picks the province and
    // the phone area prefix.
    const long long city = (r * 7) % 20;
    add(std::snprintf(buffer, sizeof buffer, "K%08lld", r));
    std::string name = Cities[city];
    // Five base-28 digits of r choose the words, least significant first: r = 29 gives digits 1,
    // 1, 0, 0, 0. Different r below 28^5 (17,210,368) give different digit runs, so the names stay
    // distinct and matching by name skips none.
    for (long long rest = r, i = 0; i < 5; ++i, rest /= 28)
        name += of(Words, rest % 28);
    // The trade changes every third row, so neighbouring rows share a trade but never a name.
    name += of(Trades, r / 3);
    name += "有限公司";
    cells.push_back(name);
    cells.emplace_back(of(Types, r));
    cells.emplace_back(of(Trades, r / 11));
    cells.emplace_back(of(Sources, r / 5));
    cells.emplace_back("中国");
    cells.emplace_back(Provinces[city]);
    cells.emplace_back(Cities[city]);
    // The road changes every 13 rows and the house number runs 1..997.
    add(std::snprintf(buffer, sizeof buffer, "%s市%s%lld号", Cities[city], of(Roads, r / 13), r % 997 + 1));
    // A six-digit postcode, zero-padded: r = 1 gives "000037".
    add(std::snprintf(buffer, sizeof buffer, "%06lld", (r * 37) % 1000000));
    // Phone and fax share the area prefix "0" plus 10 + city (city 1 gives "011-") and differ only
    // by their multipliers, 7919 against 7927.
    add(std::snprintf(buffer, sizeof buffer, "0%lld-%08lld", 10 + city, (r * 7919) % 100000000));
    add(std::snprintf(buffer, sizeof buffer, "0%lld-%08lld", 10 + city, (r * 7927) % 100000000));
    // "13" plus nine digits makes an eleven-character mobile number.
    add(std::snprintf(buffer, sizeof buffer, "13%09lld", (r * 104729) % 1000000000));
    // Homepage and e-mail carry the same eight-digit code as the first column, so they are unique
    // per row too.
    add(std::snprintf(buffer, sizeof buffer, "www.k%08lld.com.cn", r));
    add(std::snprintf(buffer, sizeof buffer, "info@k%08lld.com.cn", r));
    // Surname by r mod 13, then given names by r / 13 and r / 169 (13 squared), so the three
    // change at different rates.
    add(std::snprintf(buffer, sizeof buffer, "%s%s%s", of(Surnames, r), of(Given, r / 13), of(Given, r / 169)));
    add(std::snprintf(buffer, sizeof buffer, "%s%s%s支行", of(Banks, r), Cities[city], of(Roads, r / 3)));
    // r × 9973 stays within the fifteen digits: at r = 1,000,000 it is 9,973,000,000.
    add(std::snprintf(buffer, sizeof buffer, "6222%015lld", r * 9973));
    add(std::snprintf(buffer, sizeof buffer, "%s产品及配件", of(Trades, r / 3)));
    // The delivery city is the row's city shifted by three places, wrapping past 19.
    add(std::snprintf(buffer, sizeof buffer, "每月采购%lld批，%s交货", r % 9 + 1, Cities[(city + 3) % 20]));
    return cells;
}

// The workbook of `rows` clients, written once and kept: strings inline, as a writer that streams
// its rows saves them (a million rows of distinct texts are past the shared-string table's limit).
bool makeWorkbook(const QString &file, long long rows)
{
    // Any file already at this path counts as finished. Writing goes to a ".part" file that is
    // renamed only on success, so an interrupted run never leaves a half file under this name.
    if (QFileInfo::exists(file))
        return true;
    std::printf("writing %s ...\n", qPrintable(file));
    std::fflush(stdout);
    const QString partial = file + QStringLiteral(".part");
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    lxw_workbook_options options {};
    // In libxlsxwriter's constant-memory mode each row is flushed as it is written, so rows must
    // come in ascending order; the loops below write the title row 0 and then rows 1..rows in
    // order.
    options.constant_memory = LXW_TRUE;
    // Temporary files go beside the workbook. `folder` owns the text and lives until the function
    // returns, past workbook_close.
    options.tmpdir = const_cast<char *>(folder.constData());
    // Zip64 lets the archive grow past the plain zip format's 4 GB limits, which a million-row
    // sheet can reach.
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(partial).constData(), &options);
    if (!workbook)
        return false;
    // One worksheet; both the import and the floors read sheet index 0.
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "客户资料");
    for (int c = 0; c < Columns; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), Titles[c], nullptr);
    for (long long r = 1; r <= rows; ++r) {
        const std::vector<std::string> cells = rowCells(r);
        for (int c = 0; c < Columns; ++c)
            worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cells[std::size_t(c)].c_str(), nullptr);
    }
    // workbook_close writes the archive and frees the workbook. On failure the ".part" file stays,
    // and the next run writes it again.
    if (workbook_close(workbook) != LXW_NO_ERROR)
        return false;
    // Only after the rename does the exists check at the top treat the workbook as made.
    return QFile::rename(partial, file);
}

// The columns of the generated file as the stored mapping pairs them, in the order of Titles.
const char *const FileColumns[]
    = {"F_code",  "F_name",    "F_type",     "F_hangye",   "F_laiyuan", "F_country",   "F_province",
       "F_city",  "F_address", "F_postcode", "F_phone",    "F_fax",     "F_movephone", "F_homepage",
       "F_email", "F_enrol",   "F_khbank",   "F_bankcode", "F_good",    "F_xuqiu"};

// On PostgreSQL the database file's name names a database on the server instead.
QString postgresName(const QString &file)
{
    // The server name comes from the file's base name with hyphens turned into underscores, so it
    // can stand unquoted in CREATE and DROP DATABASE: "import-100000.db" becomes
    // varnel_bench_import_100000.
    return QStringLiteral("varnel_bench_") + QFileInfo(file).completeBaseName().replace(u'-', u'_');
}

// One place chooses the engine, so newDatabase opens the same database for both engines while
// removeDatabase handles each in its own way.
ConnectionSettings settingsOf(const QString &file)
{
    return onPostgres() ? ConnectionSettings::postgres(postgresName(file)) : ConnectionSettings::sqlite(file);
}

// Runs one statement on the server's maintenance database (CREATE and DROP DATABASE).
bool onServer(const QString &sql)
{
    // A named connection of its own leaves the program's default connection untouched.
    const QString connection = QStringLiteral("bench-admin");
    bool ok = false;
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        // The maintenance database comes from PGDATABASE or "postgres". CREATE DATABASE cannot run
        // while connected to the database it creates or drops.
        admin.setDatabaseName(qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres")));
        QSqlQuery query(admin);
        ok = admin.open() && query.exec(sql);
        if (!ok)
            std::fprintf(stderr, "%s: %s %s\n", qPrintable(sql), qPrintable(admin.lastError().text()),
                         qPrintable(query.lastError().text()));
        // The query and the handle are finished and closed inside the block, so no QSqlDatabase
        // copy is alive when removeDatabase runs; Qt warns of a connection still in use otherwise.
        query.finish();
        admin.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

void removeDatabase(const QString &file)
{
    if (onPostgres()) {
        // IF EXISTS makes the first run quiet, and FORCE ends sessions still attached, so a failed
        // earlier run cannot block the drop.
        onServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(postgresName(file)));
        return;
    }
    // The database file together with SQLite's write-ahead log and shared-memory companions; a
    // stale log beside a fresh file would be read as its own.
    for (const QString &part : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + part);
}

// A new database with the program's schema and reference rows, as a first start makes it.
bool newDatabase(Database &database, const QString &file)
{
    // Each measured run starts from an empty database, so every run inserts the same number of
    // rows into the same state.
    removeDatabase(file);
    // template0 lets UTF8 be chosen whatever encoding template1 has.
    if (onPostgres()
        && !onServer(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(postgresName(file))))
        return false;
    // Missing::Create makes the file, and the migrations lay down the schema and reference rows.
    // Either failing prints the database's last error.
    if (!database.open(settingsOf(file), Database::Missing::Create) || !Migrations::migrate(database).ok()) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(database.lastError()));
        return false;
    }
    return true;
}

// Declared here and defined below, so importOnce and the floors can record CPU time into lastCpu.
double cpuMs();
extern double lastCpu;

// Ours: what `varnel-crm --import` does after opening the database.
// Without `pinyin`, the names' pinyin is neither written nor indexed, for what keeping it costs.
double importOnce(const QString &workbook, const QString &databaseFile, long long rows, bool pinyin = true)
{
    // Local to the call: its connection closes on return, before the next run removes the
    // database.
    Database database;
    if (!newDatabase(database, databaseFile))
        return -1;
    // Without pinyin, every text search that covers the pinyin key column is dropped, so nothing
    // indexes it. Statements that fail are not checked.
    if (!pinyin) {
        QSqlQuery query(database.connection());
        for (const TextSearchDef &search : Schema::textSearches()) {
            if (!search.columns.contains(QLatin1String(Pinyin::KeyColumn)))
                continue;
            for (const QString &statement : database.dialect().dropTextSearch(search))
                query.exec(statement);
        }
    }
    // Timing starts after the database exists, so only the sheet opening, mapping and import are
    // measured.
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuMs();
    QString error;
    std::unique_ptr<SheetSource> source = SheetSource::open(workbook, &error);
    // The mapping stored in the new database for t_client; an empty list counts as failure
    // together with an unopened sheet.
    QList<ImportField> fields = ImportMapping::load(database, QStringLiteral("t_client"), &error);
    if (!source || fields.isEmpty()) {
        std::fprintf(stderr, "import setup failed: %s\n", qPrintable(error));
        return -1;
    }
    // Adjusts the stored fields to the first sheet's titles before the import reads any row.
    ImportMapping::fitToTitles(fields, source->titles(0, &error));
    ImportOptions options;
    // Matching by name with Skip: every generated name is distinct, so no row is skipped and
    // `created` must equal `rows`.
    options.key = MatchKey::Name;
    options.action = MatchAction::Skip;
    options.file = workbook;
    options.operatorName = QStringLiteral("bench");
    // Fixed dates make every run write the same values; postgresFloorOnce stamps the same day.
    options.today = QDate(2026, 12, 13);
    options.now = QDateTime(options.today, QTime(9, 30));
    options.keepPinyin = pinyin;
    ClientImport import(database, fields);
    const ImportSummary summary = import.run(ClientImport::sheetFeed(*source, 0, fields), options);
    // Wall time is read before CPU time, so the CPU figure covers the same span.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    lastCpu = cpuMs() - cpu;
    // An unwritten import, or any count other than `rows`, returns -1, which makes main exit with
    // 1.
    if (!summary.written || summary.created != rows) {
        std::fprintf(stderr, "import wrote %d of %lld rows: %s %s\n", summary.created, rows, qPrintable(summary.error),
                     qPrintable(summary.refusals.value(0).text()));
        return -1;
    }
    return ms;
}

// The floor: the sheet parsed by XlsxReader and inserted with one prepared statement in one
// transaction. `bulk`: as a bulk load does it, a large page cache and the secondary indexes dropped
// first and created again before the commit; otherwise every index kept up row by row.
double postgresFloorOnce(const QString &workbook, const QString &databaseFile, long long rows, bool copy);

// Returns the wall milliseconds, or -1 on any failure. lastCpu holds the CPU milliseconds of the
// same span.
double floorOnce(const QString &workbook, const QString &databaseFile, long long rows, bool bulk)
{
    if (onPostgres())
        return postgresFloorOnce(workbook, databaseFile, rows, bulk);
    {
        Database database;
        if (!newDatabase(database, databaseFile))
            return -1;
    }
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuMs();
    sqlite3 *raw = nullptr;
    // The program's collation and tokenizer are registered on the raw connection as well; SQLite
    // refuses to write through an index or text search whose collation or tokenizer the connection
    // lacks.
    if (sqlite3_open_v2(databaseFile.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || !ChineseCollation::registerOn(raw) || !CharTokenizer::registerOn(raw)) {
        std::fprintf(stderr, "raw connection failed\n");
        sqlite3_close(raw);
        return -1;
    }
    // The row number goes into F_cltID, and the 20 file columns follow in the order of FileColumns
    // and the sheet.
    const char *insertSql
        = "INSERT INTO t_client (F_cltID, F_code, F_name, F_type, F_hangye, F_laiyuan, F_country, F_province, F_city, "
          "F_address, F_postcode, F_phone, F_fax, F_movephone, F_homepage, F_email, F_enrol, F_khbank, F_bankcode, "
          "F_good, F_xuqiu) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    sqlite3_stmt *insert = nullptr;
    // IMMEDIATE takes the write lock at once; every row and the index rebuild share this one
    // transaction.
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::vector<std::string> deferred;
    if (bulk) {
        // A negative cache_size counts in KiB: 262,144 KiB is a 256 MiB page cache.
        sqlite3_exec(raw, "PRAGMA cache_size = -262144", nullptr, nullptr, nullptr);
        sqlite3_stmt *list = nullptr;
        // Lists the table's indexes with stored SQL that are not unique. Unique indexes stay, so
        // their constraints are still checked, and automatic indexes have NULL sql and are
        // skipped.
        sqlite3_prepare_v2(raw,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 't_client' "
                           "AND sql IS NOT NULL AND sql NOT LIKE 'CREATE UNIQUE%'",
                           -1, &list, nullptr);
        // Names are collected first and dropped only after the listing is finalized, so
        // sqlite_master does not change under an open read.
        std::vector<std::string> names;
        while (sqlite3_step(list) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(list, 0)));
            deferred.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(list, 1)));
        }
        sqlite3_finalize(list);
        for (const std::string &name : names)
            sqlite3_exec(raw, ("DROP INDEX " + name).c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_prepare_v2(raw, insertSql, -1, &insert, nullptr);
    XlsxReader reader;
    QString error;
    long long written = 0;
    const bool read = reader.open(workbook, &error)
        && reader.streamSheet(
            0,
            [&](XlsxRow &&row) {
                // Row 0 holds the titles.
                if (row.row == 0)
                    return true;
                // The sheet's row index becomes the client number: data rows run 1..rows.
                sqlite3_bind_int64(insert, 1, row.row);
                for (int c = 0; c < Columns; ++c) {
                    const QByteArray text = row.value(c).toString().toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `text` is destroyed at
                    // the end of each column's iteration.
                    sqlite3_bind_text(insert, c + 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
                // Returning false stops the stream, so `read` is false and the commit below is
                // never attempted.
                if (sqlite3_step(insert) != SQLITE_DONE)
                    return false;
                // Reset keeps the prepared statement for the next row; every parameter is bound
                // again before the next step.
                sqlite3_reset(insert);
                ++written;
                return true;
            },
            &error);
    sqlite3_finalize(insert);
    // The dropped indexes are recreated inside the transaction and before the commit, so their
    // build time counts in the floor.
    for (const std::string &sql : deferred)
        sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr);
    // Without a successful read there is no COMMIT; closing the connection with the transaction
    // open rolls it back.
    const bool committed = read && sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    lastCpu = cpuMs() - cpu;
    // A short count fails like an error, for example a file holding fewer data rows than `rows`.
    if (!committed || written != rows) {
        std::fprintf(stderr, "floor wrote %lld of %lld rows: %s %s\n", written, rows, qPrintable(error),
                     sqlite3_errmsg(raw));
        sqlite3_close(raw);
        return -1;
    }
    sqlite3_close(raw);
    return ms;
}

// A statement through libpq that must succeed; false with the reason printed.
bool pgRun(PGconn *connection, const char *sql, ExecStatusType expected = PGRES_COMMAND_OK)
{
    // PQexec returns a result even on failure; its status is compared against the one the caller
    // expects, and the result is always cleared.
    PGresult *result = PQexec(connection, sql);
    const bool ok = PQresultStatus(result) == expected;
    if (!ok)
        std::fprintf(stderr, "%s: %s\n", sql, PQresultErrorMessage(result));
    PQclear(result);
    return ok;
}

// The floor on PostgreSQL: the sheet parsed by XlsxReader and every column the import writes
// (the file's, the number, the names' pinyin, the day's dates and the empty values of the rest)
// loaded through libpq in one transaction, every index kept. `copy`: with COPY ... FROM STDIN, the
// fastest plain way; otherwise one prepared INSERT per row.
double postgresFloorOnce(const QString &workbook, const QString &databaseFile, long long rows, bool copy)
{
    {
        Database database;
        if (!newDatabase(database, databaseFile))
            return -1;
    }
    // Each column of the table and where its value comes from: a cell of the file, or one value for
    // every row.
    const TableDef *table = Schema::table(QStringLiteral("t_client"));
    // The same day as importOnce's `today`, so both sides write the same stamped dates.
    const QVariant today = QDate(2026, 12, 13);
    QStringList names;
    QList<int> cellOf;
    QVariantList constant;
    int numberColumn = -1;
    int pinyinColumn = -1;
    // Builds three parallel lists, one entry per written column: its name, its sheet cell or -1,
    // and the value used when there is no cell. Counter columns are left out, so the server fills
    // them.
    for (const ColumnDef &column : table->columns) {
        if (column.type == ColumnType::Counter)
            continue;
        int cell = -1;
        // Case is ignored, and a column with no counterpart in FileColumns keeps -1 and takes its
        // constant.
        for (int c = 0; c < Columns; ++c)
            if (column.name.compare(QLatin1String(FileColumns[c]), Qt::CaseInsensitive) == 0)
                cell = c;
        // Positions are taken before the append, so each one is this column's index in `names`.
        if (column.name == u"F_cltID")
            numberColumn = int(names.size());
        if (column.name == QLatin1String(Pinyin::KeyColumn))
            pinyinColumn = int(names.size());
        names.append(column.name);
        cellOf.append(cell);
        // The edit and creation dates get the day; every other column without a cell gets
        // ImportValues' empty value for its definition.
        const bool stamped = column.name == u"F_editdate" || column.name == u"F_date";
        constant.append(stamped ? today : ImportValues::emptyValue(column));
    }

    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuMs();
    // Only the database name is given; host, user and the rest come from libpq's environment
    // variables.
    const QByteArray conninfo = "dbname=" + postgresName(databaseFile).toUtf8();
    PGconn *connection = PQconnectdb(conninfo.constData());
    // Prints libpq's message and closes the connection. An open transaction ends with it, so
    // nothing partial remains.
    const auto failed = [&connection](const char *what) {
        std::fprintf(stderr, "floor: %s %s\n", what, PQerrorMessage(connection));
        PQfinish(connection);
        return -1;
    };
    if (PQstatus(connection) != CONNECTION_OK)
        return failed("no connection");
    if (!pgRun(connection, "BEGIN"))
        return failed("BEGIN");
    const QByteArray columnList = names.join(QStringLiteral(", ")).toUtf8();
    if (copy) {
        const QByteArray sql = "COPY t_client (" + columnList + ") FROM STDIN";
        // A COPY that starts successfully answers with PGRES_COPY_IN, not COMMAND_OK.
        if (!pgRun(connection, sql.constData(), PGRES_COPY_IN))
            return failed("COPY");
    } else {
        QStringList marks;
        // Numbered placeholders $1..$n, one per name, in the same order as `names`.
        for (qsizetype i = 1; i <= names.size(); ++i)
            marks.append(QStringLiteral("$%1").arg(i));
        const QByteArray sql
            = "INSERT INTO t_client (" + columnList + ") VALUES (" + marks.join(QStringLiteral(", ")).toUtf8() + ")";
        // Zero parameter types lets the server infer each one from its column.
        PGresult *prepared = PQprepare(connection, "row", sql.constData(), 0, nullptr);
        const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        PQclear(prepared);
        if (!ok)
            return failed("PREPARE");
    }
    XlsxReader reader;
    QString error;
    long long written = 0;
    QByteArray buffer;
    // These buffers are sized once and reused for every row, so the per-row callback allocates as
    // little as it can.
    QVariantList values(names.size());
    std::vector<QByteArray> texts(std::size_t(names.size()));
    std::vector<const char *> pointers(std::size_t(names.size()));
    const bool read = reader.open(workbook, &error)
        && reader.streamSheet(
            0,
            [&](XlsxRow &&row) {
                if (row.row == 0)
                    return true;
                for (qsizetype c = 0; c < names.size(); ++c)
                    values[c] = cellOf.at(c) >= 0 ? QVariant(row.value(cellOf.at(c)).toString()) : constant.at(c);
                // The number column is overwritten with the sheet row, 1 for the first data row,
                // as the SQLite floor binds it.
                values[numberColumn] = qint64(row.row);
                if (pinyinColumn >= 0)
                    values[pinyinColumn] = Pinyin::keyOf(row.value(1).toString());
                ++written;
                if (copy) {
                    for (qsizetype c = 0; c < names.size(); ++c) {
                        if (c > 0)
                            buffer += '\t';
                        // Each value is written in COPY's text form, with tabs between columns and
                        // a newline ending the row.
                        PostgresResult::appendCopyText(buffer, values.at(c));
                    }
                    buffer += '\n';
                    // Rows pile up until the buffer reaches 256 KiB (262,144 bytes) and are then
                    // sent in one call; a result of 1 means libpq queued the data.
                    if (buffer.size() < 256 * 1024)
                        return true;
                    const bool sent = PQputCopyData(connection, buffer.constData(), int(buffer.size())) == 1;
                    buffer.clear();
                    return sent;
                }
                for (qsizetype c = 0; c < names.size(); ++c) {
                    texts[std::size_t(c)].clear();
                    PostgresResult::appendCopyText(texts[std::size_t(c)],
                                                   values.at(c)); // plain text: no separator in it
                    // A null value goes as a null pointer, which libpq sends as SQL NULL; every
                    // other value goes as its text.
                    pointers[std::size_t(c)] = values.at(c).isNull() ? nullptr : texts[std::size_t(c)].constData();
                }
                PGresult *result
                    = PQexecPrepared(connection, "row", int(names.size()), pointers.data(), nullptr, nullptr, 0);
                const bool inserted = PQresultStatus(result) == PGRES_COMMAND_OK;
                if (!inserted)
                    std::fprintf(stderr, "floor insert: %s\n", PQresultErrorMessage(result));
                PQclear(result);
                return inserted;
            },
            &error);
    if (copy) {
        // Sends what is left in the buffer after the last row, which is less than 256 KiB.
        if (read && !buffer.isEmpty() && PQputCopyData(connection, buffer.constData(), int(buffer.size())) != 1)
            return failed("COPY data");
        // A non-null message makes the server fail the COPY, so a sheet that was not fully read
        // keeps none of its rows.
        if (PQputCopyEnd(connection, read ? nullptr : "file not read") != 1)
            return failed("COPY end");
        bool copied = true;
        // Results are drained until libpq returns null; any one that is not COMMAND_OK marks the
        // COPY failed.
        while (PGresult *result = PQgetResult(connection)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK) {
                std::fprintf(stderr, "floor COPY: %s\n", PQresultErrorMessage(result));
                copied = false;
            }
            PQclear(result);
        }
        if (!copied)
            return failed("COPY");
    }
    // The commit is attempted only when the whole sheet was read.
    const bool committed = read && pgRun(connection, "COMMIT");
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    lastCpu = cpuMs() - cpu;
    PQfinish(connection);
    // Reached after PQfinish, so it only reports; the connection is already closed.
    if (!committed || written != rows) {
        std::fprintf(stderr, "floor wrote %lld of %lld rows: %s\n", written, rows, qPrintable(error));
        return -1;
    }
    return ms;
}

// A line of /proc/self/status in KiB ("VmHWM", "VmRSS").
long long statusKiB(const char *field)
{
    // Linux's per-process status file; any other system gives -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon stops one field name from matching another that begins with it. The line "VmHWM:
    // 123456 kB" yields 123456.
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The wizard's 结果预览 of the workbook: the first screen's rows, the whole file counted, a row near
// the end looked at; the rows held and the memory the process grew by at its peak.
bool measurePreview(const QString &workbook, long long rows)
{
    // On Linux, writing "5" to clear_refs resets the peak resident size, so VmHWM afterwards
    // reflects the preview alone. If that fails, the report says "(not reset)".
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    const bool peakReset = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
    reset.close();
    // Resident size before the sheet is opened: the baseline the peak is measured against.
    const long long before = statusKiB("VmRSS");
    QString error;
    std::unique_ptr<SheetSource> source = SheetSource::open(workbook, &error);
    if (!source)
        return false;
    QList<ImportField> fields;
    // One field per title, in the file's order, built here rather than read from a database.
    for (const char *title : Titles)
        fields.append({QString(), QString::fromUtf8(title), QString::fromUtf8(title)});
    ImportPreview preview;
    QElapsedTimer timer;
    timer.start();
    double firstScreen = -1;
    int mostHeld = 0;
    const bool built = preview.build(
        *source, 0, fields,
        [&](const ImportProgress &progress) {
            if (firstScreen < 0 && progress.rows > 0)
                firstScreen = double(timer.nsecsElapsed()) / 1e6;
            mostHeld = std::max(mostHeld, preview.rowsHeld());
            return true;
        },
        &error);
    const double counted = double(timer.nsecsElapsed()) / 1e6;
    if (!built || preview.rowCount() != rows) {
        std::fprintf(stderr, "preview failed: %s\n", qPrintable(error));
        return false;
    }
    // A row far down shows "…" at once and then itself, read beside the window's thread.
    timer.restart();
    // A zero-based row nine tenths of the way down: 100,000 rows gives index 90,000, printed as
    // row 90,001.
    const QModelIndex farIndex = preview.index(int(rows * 9 / 10), 1);
    QString far = farIndex.data().toString();
    const double placeholder = double(timer.nsecsElapsed()) / 1e6;
    // Polls until the cell no longer shows the pending text, so `farRow` covers the background
    // read of that row.
    waitUntil([&] {
        far = farIndex.data().toString();
        return far != ImportPreview::pendingText();
    });
    const double farRow = double(timer.nsecsElapsed()) / 1e6;
    mostHeld = std::max(mostHeld, preview.rowsHeld());
    // The high-water mark since the reset; the difference from `before` is what the preview grew
    // by.
    const long long peak = statusKiB("VmHWM");
    std::printf("\npreview of %lld rows: first screen %.0f ms, file counted %.0f ms, row %lld shown as … in %.1f ms "
                "and read in %.0f ms (%s); rows held at most %d; peak memory %s%.1f MB over the %.1f MB before\n",
                rows, firstScreen, counted, rows * 9 / 10 + 1, placeholder, farRow, far.isEmpty() ? "empty!" : "read",
                mostHeld, peakReset ? "" : "(not reset) ", double(peak - before) / 1024, double(before) / 1024);
    std::fflush(stdout);
    return true;
}

// CPU time of the process so far, in ms: beside the wall clock, as the machine is shared.
double cpuMs()
{
    // User plus system time, so time spent in the kernel counts too: 1 s and 500,000 µs make 1500
    // ms.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Overwritten by every importOnce or floorOnce, so main reads it straight after each call.
double lastCpu = 0; // CPU ms of the last importOnce() or floorOnce()

struct Spread
{
    double min = 0, median = 0, max = 0;
};

// Takes a copy, sorts it and returns the ends and the middle element: index 1 of 3, or the upper
// middle of an even count. The vector must not be empty; every repeat count here is at least 1.
Spread spread(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), times.at(times.size() / 2), times.back()};
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A core application is enough: nothing here makes widgets, and the offscreen platform keeps
    // the process off any display.
    QCoreApplication app(argc, argv);
    // bench_import [--preview] [--repeats N] [rows ...]; --preview measures the preview alone
    QList<long long> sizes;
    int repeatsGiven = 0;
    bool previewOnly = false;
    // Flags may come in any order; anything that is not a flag is read as a row count.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--preview")
            previewOnly = true;
        else if (QByteArray(argv[i]) == "--repeats" && i + 1 < argc)
            repeatsGiven = QByteArray(argv[++i]).toInt();
        else
            sizes.append(QString::fromLatin1(argv[i]).toLongLong());
    }
    // Without sizes, both default files are measured, and the preview later uses the last, larger
    // one.
    if (sizes.isEmpty())
        sizes = {100000, 1000000};

    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/cache");
    QDir().mkpath(cache);
    const auto workbookOf = [&cache](long long rows) -> QString {
        return cache + QStringLiteral("/import-%1.xlsx").arg(rows);
    };
    // With --preview, only the workbooks are made and previewed; no database is created.
    if (previewOnly) {
        for (const long long rows : std::as_const(sizes))
            if (!makeWorkbook(workbookOf(rows), rows) || !measurePreview(workbookOf(rows), rows))
                return 1;
        return 0;
    }
    if (onPostgres())
        std::printf("client import of a 20-column .xlsx into a new PostgreSQL database, ms; floor = XlsxReader + "
                    "libpq, every column the import writes loaded with COPY ... FROM STDIN in one transaction, every "
                    "index kept; floor, plain = the same with one prepared INSERT per row; ratio = median / floor's "
                    "median, goal 1.0; limit %.0f ms per 1,000,000 rows (pro rata); cpu = this process's CPU time "
                    "(median; the server's is not in it)\n\n",
                    LimitPerMillion);
    else
        std::printf(
            "client import of a 20-column .xlsx into a new database, ms; floor = XlsxReader + SQLite C API, one "
            "prepared insert in one transaction, page cache raised and the secondary indexes built at the end; "
            "floor, plain = the same keeping every index row by row; ratio = median / floor's median; limit "
            "%.0f ms per 1,000,000 rows (pro rata), and %.1fx the floor; cpu = the process's CPU time (median), as "
            "the machine is shared\n\n",
            LimitPerMillion, RatioLimit);
    std::printf("| %-9s | %-15s | %9s | %9s | %9s | %9s | %5s | %6s |\n", "rows", "what", "min", "median", "max", "cpu",
                "ratio", "/limit");
    std::printf("|-----------|-----------------|-----------|-----------|-----------|-----------|-------|--------|\n");
    std::fflush(stdout);
    struct PinyinCost
    {
        long long rows;
        double wall, cpu;
    };
    QList<PinyinCost> pinyinCosts;
    for (const long long rows : std::as_const(sizes)) {
        const QString workbook = workbookOf(rows);
        if (!makeWorkbook(workbook, rows)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(workbook));
            return 1;
        }
        const QString databaseFile = cache + QStringLiteral("/import-%1.db").arg(rows);
        // An explicit --repeats wins; otherwise 3 runs at a million rows or more and 5 below.
        const int repeats = repeatsGiven > 0 ? repeatsGiven : (rows >= 1000000 ? 3 : 5);
        std::vector<double> ours;
        std::vector<double> noPinyin;
        std::vector<double> noPinyinCpu;
        std::vector<double> floor;
        std::vector<double> plain;
        std::vector<double> oursCpu;
        std::vector<double> floorCpu;
        std::vector<double> plainCpu;
        // The floor that keeps every index row by row takes many minutes at a million rows: shown
        // for the smaller files only.
        const bool withPlain = rows <= PlainFloorRows;
        for (int i = 0; i < repeats; ++i) {
            // Alternated, so neither side has the warmer machine.
            ours.push_back(importOnce(workbook, databaseFile, rows));
            oursCpu.push_back(lastCpu);
            // The same import with pinyin neither written nor indexed, as the denominator of the
            // pinyin cost.
            noPinyin.push_back(importOnce(workbook, databaseFile, rows, false));
            noPinyinCpu.push_back(lastCpu);
            // The bulk floor: the secondary indexes are dropped and rebuilt on SQLite, or loaded
            // with COPY on PostgreSQL.
            floor.push_back(floorOnce(workbook, databaseFile, rows, true));
            floorCpu.push_back(lastCpu);
            if (withPlain) {
                plain.push_back(floorOnce(workbook, databaseFile, rows, false));
                plainCpu.push_back(lastCpu);
            }
            // Any -1 from a run ends the program with status 1 before a table line is printed for
            // this size.
            if (ours.back() < 0 || noPinyin.back() < 0 || floor.back() < 0 || (withPlain && plain.back() < 0))
                return 1;
        }
        // The floor's median is every line's ratio denominator, so the floor line itself always
        // shows 1.00.
        const Spread f = spread(floor);
        const double limit = LimitPerMillion * double(rows) / 1e6;
        const auto line
            = [rows, &f, limit](const char *what, const std::vector<double> &times, const std::vector<double> &cpu) {
                  const Spread t = spread(times);
                  // Ratio against the floor and against the pro-rata limit: a 9000 ms median over
                  // a 6000 ms floor at 100,000 rows prints 1.50 and 1.50.
                  std::printf("| %9lld | %-15s | %9.0f | %9.0f | %9.0f | %9.0f | %5.2f | %6.2f |\n", rows, what, t.min,
                              t.median, t.max, spread(cpu).median, t.median / f.median, t.median / limit);
              };
        line("ours", ours, oursCpu);
        line("ours, no pinyin", noPinyin, noPinyinCpu);
        line("floor", floor, floorCpu);
        if (withPlain)
            line("floor, plain", plain, plainCpu);
        std::fflush(stdout);
        // Each ratio comes from medians of their own: median wall with pinyin over median wall
        // without, and the same for CPU.
        pinyinCosts.append(
            {rows, spread(ours).median / spread(noPinyin).median, spread(oursCpu).median / spread(noPinyinCpu).median});
        // Each size's database is removed once its runs are done; the workbooks stay in the cache
        // for later runs.
        removeDatabase(databaseFile);
    }
    std::printf("\nKeeping the names' pinyin (written and indexed) against none, medians; limit %.2fx\n\n",
                PinyinLimit);
    std::printf("| %-9s | %10s | %10s | %6s |\n", "rows", "wall ratio", "cpu ratio", "/limit");
    std::printf("|-----------|------------|------------|--------|\n");
    for (const PinyinCost &cost : std::as_const(pinyinCosts))
        std::printf("| %9lld | %10.3f | %10.3f | %6.2f |\n", cost.rows, cost.wall, cost.cpu, cost.wall / PinyinLimit);
    // The pinyin table is flushed before the preview starts, so its output comes first.
    std::fflush(stdout);
    // The preview last, as it resets the peak the imports reached.
    return measurePreview(workbookOf(sizes.constLast()), sizes.constLast()) ? 0 : 1;
}
