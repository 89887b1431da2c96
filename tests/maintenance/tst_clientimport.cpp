/*
 * Checks ClientImport end to end. Rows come either from fixture files through SheetSource and
 * ClientImport::sheetFeed, or from in-memory lists through feedOf. ImportField lists pair them
 * with t_client columns, and options() supplies fixed run settings. Each test opens its own
 * TestDatabase and reads results through column(), which flattens each result row into one
 * "|"-joined string, so expectations are plain string lists. The tests cover refused values,
 * matching against stored clients and earlier rows of the file, numbering and codes, cancel,
 * database failures, the index rebuild of large imports, undo through ImportHistory, and the
 * pairing saved by ImportMapping.
 */
#include "db/SqlDialect.h"
#include "db/SqlExec.h"
#include "maintenance/ClientImport.h"
#include "maintenance/ImportHistory.h"
#include "maintenance/ImportMapping.h"
#include "maintenance/SheetSource.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {

QString fixture(const char *name)
{
    // VARNEL_IMPORT_FIXTURES is a string literal macro naming the fixture folder.
    return QStringLiteral(VARNEL_IMPORT_FIXTURES "/") + QString::fromUtf8(name);
}

// Rows held in memory as the wizard's preview holds them; the first row of the sheet is row 2.
ImportRowFeed feedOf(const QList<QStringList> &rows)
{
    // The feed ignores progress and error and reports success even when take stops it early with
    // false, since a stop asked for by the consumer is no failure.
    return [rows](const std::function<bool(int, const QStringList &)> &take, const SheetProgress &, QString *) {
        for (int i = 0; i < rows.size(); ++i)
            if (!take(i + 2, rows.at(i)))
                return true;
        return true;
    };
}

QList<ImportField> fieldsOf(const QStringList &columns)
{
    QList<ImportField> fields;
    for (const QString &column : columns)
        fields.append({column, column, column});
    return fields;
}

ImportOptions options(MatchKey key = MatchKey::Name, MatchAction action = MatchAction::Skip, bool dryRun = false)
{
    ImportOptions o;
    o.key = key;
    o.action = action;
    o.dryRun = dryRun;
    o.operatorName = QStringLiteral("张三");
    o.file = QStringLiteral("/tmp/客户.xlsx");
    // today and now are fixed, so that automatic codes and edit dates are predictable: expected
    // codes are built from this date followed by a three-digit sequence.
    o.today = QDate(2026, 12, 11);
    o.now = QDateTime(o.today, QTime(9, 30));
    return o;
}

QStringList column(Database &db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery query(db.connection());
    QStringList values;
    // A failed query gives a single marker entry, so it fails a comparison instead of looking like
    // an empty result.
    if (!execBound(query, sql, params))
        return {QStringLiteral("<failed>")};
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant v = query.value(i);
            // Dates are written in ISO form, the form the expected strings use.
            row.append(v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
        }
        values.append(row.join(u'|'));
    }
    return values;
}

int count(Database &db, const QString &table)
{
    return column(db, QStringLiteral("SELECT count(*) FROM %1").arg(table)).value(0).toInt();
}

bool addClient(Database &db, qint64 number, const QString &code, const QString &name, const QString &mobile = {})
{
    QSqlQuery query(db.connection());
    return execBound(query,
                     QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_movephone, F_address, F_useFlag) "
                                    "VALUES (?, ?, ?, ?, '', ?)"),
                     {number, code, name, mobile.isNull() ? QStringLiteral("") : mobile, false});
}

} // namespace

class TestClientImport : public QObject
{
    Q_OBJECT
private slots:
    void fixturesImportFieldByField_data();
    void fixturesImportFieldByField();
    void refusedValuesWriteNothing();
    void unknownPairingFailsTheFeed();
    void nulRefusesTheRowAndNumbersKeepFourDecimals();
    void dryRunCountsWhatARunWouldDo();
    void namesMatchWholeAndCreditCodesDecide_data();
    void namesMatchWholeAndCreditCodesDecide();
    void matchedRowsAreSkippedFilledOrOverwritten_data();
    void matchedRowsAreSkippedFilledOrOverwritten();
    void numbersAndCodesAreTakenInTheTransaction();
    void cancelWritesNothing();
    void newClientsAroundUpdatedOnesAreAllWritten_data();
    void newClientsAroundUpdatedOnesAreAllWritten();
    void aRowTheDatabaseRefusesIsNamedAndNothingIsWritten();
    void largeImportBuildsTheIndexesAtTheEnd_data();
    void largeImportBuildsTheIndexesAtTheEnd();
    void undoRemovesCreatedAndRestoresOverwritten();
    void mappingIsSavedAsDefault();
};

void TestClientImport::fixturesImportFieldByField_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QStringList>("clients");

    // Each expected string lists the selected columns of one client, "|"-joined, in F_cltID order.
    const QStringList basic {"F_code", "F_name", "F_movephone", "F_address", "F_mem"};
    QTest::newRow("GBK csv") << fixture("gbk.csv") << basic
                             << QStringList {
                                    "000123|北京恒泰贸易有限公司|13800138000|北京市海淀区中关村大街1号,3层|老客户",
                                    "000124|上海\"华信\"科技|13900139000|上海市|第一行\r\n第二行",
                                    "000125|广州华信电子||广州市|"};
    QTest::newRow("UTF-8 csv") << fixture("utf8-bom.csv")
                               << QStringList {"F_code", "F_name", "F_movephone", "F_address"}
                               << QStringList {"000201|深圳𠮷祥科技有限公司|13700137000|深圳市",
                                               "000202|杭州, 西湖贸易||杭州市"};
    QTest::newRow("xlsx with dates and numbers")
        << fixture("libreoffice-dates.xlsx") << QStringList {"F_code", "F_name", "F_movephone", "F_RQ1", "F_SZ1"}
        << QStringList {"A001|北京恒泰贸易有限公司|13800138000|2025-01-01|1234.5",
                        "A002|上海华信科技有限公司|13900139000|2024-01-01|0.25"};
    QTest::newRow("ID numbers") << fixture("ids.xlsx") << QStringList {"F_code", "F_name", "F_shuihao", "F_movephone"}
                                << QStringList {"000123|成都天府软件|91510100MA6C000001|13800138000",
                                                "000456|西安古城文化|110105199001011234|13900139000",
                                                "000007|南京钟山化工|11010519900101123X|"};
    QTest::newRow("xls") << fixture("chinese-dates.xls")
                         << QStringList {"F_code", "F_name", "F_movephone", "F_RQ1", "F_RQ2"}
                         << QStringList {"000301|苏州园林设计有限公司|13800138000|2025-01-01|2024-12-31",
                                         "000302|无锡太湖纺织|13900139000|1900-08-14|1900-08-14"};
    // An empty sheet imports zero clients, and the numbering checks below are skipped.
    QTest::newRow("empty sheet") << fixture("empty.xlsx") << QStringList {"F_name"} << QStringList {};
}

void TestClientImport::fixturesImportFieldByField()
{
    QFETCH(QString, file);
    QFETCH(QStringList, columns);
    QFETCH(QStringList, clients);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // The sheets' titles are those of the stored pairing; the dates and numbers are paired here.
    QList<ImportField> fields = ImportMapping::load(db.database(), QStringLiteral("t_client"));
    const QHash<QString, QString> extra {{"F_RQ1", "日期项一"}, {"F_RQ2", "日期项二"}, {"F_SZ1", "数值项一"}};
    for (const QString &c : columns)
        if (extra.contains(c))
            fields.append({c, extra.value(c), extra.value(c)});
    QString error;
    auto source = SheetSource::open(file, &error);
    QVERIFY2(source, qPrintable(error));
    ImportMapping::fitToTitles(fields, source->titles(0, &error));
    ClientImport import(db.database(), fields);
    // The feed reads sheet 0 with the fitted pairing.
    const ImportSummary summary = import.run(ClientImport::sheetFeed(*source, 0, fields), options());
    QVERIFY2(summary.ok(), qPrintable(summary.error));
    QCOMPARE(summary.written, true);
    QCOMPARE(summary.created, int(clients.size()));
    // The same columns that the expected strings list, in the same order.
    QCOMPARE(column(db.database(), QStringLiteral("SELECT %1 FROM t_client ORDER BY F_cltID").arg(columns.join(u','))),
             clients);
    if (!clients.isEmpty()) {
        // Numbered one after the other, enabled, dated today.
        QCOMPARE(column(db.database(), QStringLiteral("SELECT DISTINCT F_useFlag, F_editdate FROM t_client")).size(),
                 1);
        // With as many clients as rows, a minimum of 1 and a maximum of N mean the numbers 1..N.
        QCOMPARE(column(db.database(), QStringLiteral("SELECT min(F_cltID), max(F_cltID) FROM t_client")),
                 QStringList {QStringLiteral("1|%1").arg(clients.size())});
    }
}

void TestClientImport::refusedValuesWriteNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const QList<ImportField> fields {
        {"F_code", "客户编号", "客户编号"}, {"F_name", "客户名称", "客户名称"}, {"F_RQ1", "日期项一", "日期项一"}};
    QString error;
    auto source = SheetSource::open(fixture("bad-values.xlsx"), &error);
    QVERIFY(source);
    ClientImport import(db.database(), fields);
    const ImportSummary summary = import.run(ClientImport::sheetFeed(*source, 0, fields), options());
    QVERIFY(!summary.written);
    // Two rows are refused: sheet row 2 for its date and row 3 for a 101-character name.
    QCOMPARE(summary.refusedRows, 2);
    QCOMPARE(summary.refusals.size(), 2);
    QCOMPARE(summary.refusals.at(0).text(), QStringLiteral("第2行 日期项一“2024-02-30”不是日期"));
    QCOMPARE(summary.refusals.at(1).row, 3);
    QCOMPARE(summary.refusals.at(1).field, QStringLiteral("客户名称"));
    QCOMPARE(summary.refusals.at(1).reason, QStringLiteral("有101个字，超过了100个字"));
    // A refused run writes neither clients nor an entry in the import history.
    QCOMPARE(count(db.database(), "t_client"), 0);
    QCOMPARE(count(db.database(), "t_import"), 0);

    // A number that is no number, a name left empty, a code another client has.
    QVERIFY(addClient(db.database(), 1, "K1", "已有客户"));
    ClientImport more(db.database(), fieldsOf({"F_code", "F_name", "F_SZ1"}));
    // Rows 2 to 4 are each refused for one reason. The last row's "1,234.5" passes, its comma read
    // as a grouping separator, and is stored later as 1234.5.
    const ImportSummary second = more.run(
        feedOf({{"X1", "甲", "12元"}, {"X2", "", "1"}, {"K1", "乙", "2"}, {"X3", "丙", "1,234.5"}}), options());
    QStringList texts;
    for (const ImportRefusal &r : second.refusals)
        texts.append(r.text());
    QCOMPARE(texts,
             (QStringList {"第2行 F_SZ1“12元”不是数字", "第3行 F_name“”不能为空", "第4行 F_code“K1”已被其他客户使用"}));
    // Without skipRefused, a single refusal keeps every row out: only the client added above
    // remains.
    QCOMPARE(count(db.database(), "t_client"), 1);

    // Skipping the refused rows writes the others, and keeps the refused rows as the file had them.
    ImportOptions skipping = options();
    skipping.skipRefused = true;
    const ImportSummary third = more.run(
        feedOf({{"X1", "甲", "12元"}, {"X2", "", "1"}, {"K1", "乙", "2"}, {"X3", "丙", "1,234.5"}}), skipping);
    QVERIFY(third.written);
    QCOMPARE(third.refusedRows, 3);
    QCOMPARE(third.created, 1);
    // refusedCells is keyed by sheet row and keeps each refused row's cells as read.
    QCOMPARE(third.refusedCells.keys(), (QList<int> {2, 3, 4}));
    QCOMPARE(third.refusedCells.value(4), (QStringList {"K1", "乙", "2"}));
    // The stored client has no F_SZ1 of its own, so it reads as 0.
    QCOMPARE(column(db.database(), "SELECT F_code, F_name, F_SZ1 FROM t_client ORDER BY F_ID"),
             (QStringList {"K1|已有客户|0", "X3|丙|1234.5"}));
    // The history records 4 rows read, 1 created and 3 skipped.
    QCOMPARE(column(db.database(), "SELECT F_read, F_created, F_skipped FROM t_import"), QStringList {"4|1|3"});
}

void TestClientImport::unknownPairingFailsTheFeed()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // The field's source, its third value, is a title the feed cannot pair, so the whole feed
    // fails; the error names that source and nothing is written.
    const QList<ImportField> fields {{"F_name", "客户名称", "公司全称"}};
    QString error;
    auto source = SheetSource::open(fixture("inline-shared.xlsx"), &error);
    ClientImport import(db.database(), fields);
    const ImportSummary summary = import.run(ClientImport::sheetFeed(*source, 0, fields), options());
    QCOMPARE(summary.error, QStringLiteral("字段“公司全称”出错，导入失败！"));
    QCOMPARE(count(db.database(), "t_client"), 0);
}

// A NUL character refuses its row on both engines (PostgreSQL cannot store it); numbers arrive
// rounded to the column's four decimals as amounts round (ties to even), never as 6e-05.
void TestClientImport::nulRefusesTheRowAndNumbersKeepFourDecimals()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    ClientImport import(db.database(), fieldsOf({"F_name", "F_mem", "F_SZ1", "F_SZ2"}));
    const QString nul(QChar(0));
    const ImportSummary refused
        = import.run(feedOf({{"甲" + nul + "乙", "", "1", "1"}, {"丙", "备注" + nul, "1", "1"}}), options());
    QCOMPARE(refused.refusedRows, 2);
    QStringList reasons;
    for (const ImportRefusal &r : refused.refusals)
        reasons.append(QStringLiteral("%1 %2 %3").arg(r.row).arg(r.field, r.reason));
    QVERIFY2(reasons.contains(QStringLiteral("2 F_name 含有空字符")), qPrintable(reasons.join(u';')));
    QVERIFY2(reasons.contains(QStringLiteral("3 F_mem 含有空字符")), qPrintable(reasons.join(u';')));
    QCOMPARE(count(db.database(), "t_client"), 0);

    const ImportSummary numbers
        = import.run(feedOf({{"丁", "", "0.00006", "-2.00015"}, {"戊", "", "0.00005", "6e-05"}}), options());
    QVERIFY2(numbers.error.isEmpty(), qPrintable(numbers.error));
    QVERIFY(numbers.refusals.isEmpty());
    QSqlQuery stored(db.database().connection());
    QVERIFY(execBound(stored, QStringLiteral("SELECT F_SZ1, F_SZ2 FROM t_client ORDER BY F_ID")));
    QList<double> values;
    while (stored.next())
        values << stored.value(0).toDouble() << stored.value(1).toDouble();
    QCOMPARE(values, (QList<double> {0.0001, -2.0002, 0.0, 0.0001}));
}

void TestClientImport::dryRunCountsWhatARunWouldDo()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db.database(), 1, "K1", "北京恒泰贸易有限公司"));
    const QList<QStringList> rows {
        {"", "北京 恒泰贸易有限公司"}, // the existing client, spelt otherwise
        {"", "ＡＢＣ科技有限公司"}, // new
        {"", ""}, // blank
        {"", "abc科技有限公司"}, // the row above again
        {"", "上海华信"}, // new
    };
    ClientImport import(db.database(), fieldsOf({"F_code", "F_name"}));
    const ImportSummary dry = import.run(feedOf(rows), options(MatchKey::Name, MatchAction::Skip, true));
    QVERIFY(dry.ok());
    QVERIFY(!dry.written);
    // Five rows, one blank: the blank is not counted as read, so 4.
    QCOMPARE(dry.read, 4);
    QCOMPARE(dry.blank, 1);
    // Two new names. The row that matches the stored client despite a different spelling is
    // matched, not created, and the row that repeats an earlier one is repeated.
    QCOMPARE(dry.created, 2);
    QCOMPARE(dry.matched, 1);
    QCOMPARE(dry.repeated, 1);
    // The repeated row is the fourth entry, sheet row 5. Full-width capitals and lower-case
    // letters compare alike.
    QCOMPARE(dry.repeatedRows, QList<int> {5});
    // A dry run writes neither clients nor history.
    QCOMPARE(count(db.database(), "t_client"), 1);
    QCOMPARE(count(db.database(), "t_import"), 0);

    const ImportSummary real = import.run(feedOf(rows), options());
    QVERIFY(real.written);
    // The real run creates exactly what the dry run predicted, giving 1 + 2 clients.
    QCOMPARE(real.created, dry.created);
    QCOMPARE(count(db.database(), "t_client"), 3);
}

void TestClientImport::namesMatchWholeAndCreditCodesDecide_data()
{
    // In the file, the first client is sheet row 2 and the tested row is row 3; stored, the first
    // client is number 1 and the tested row is row 2.
    QTest::addColumn<bool>("inFile"); // the first client is an earlier row of the file, not stored
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("firstCode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("same");
    QTest::addColumn<bool>("near");
    const QString a = QStringLiteral("91110108MA01ABCD1X");
    const QString b = QStringLiteral("91110108MA01WXYZ2K");
    for (const bool inFile : {false, true}) {
        const char *where = inFile ? "file" : "stored";
        // Every case is added twice, its name prefixed by where the first client is and inFile fed
        // first.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s: %s", where, name) << inFile;
        };
        row("legal forms differ") << "北京卓越软件有限责任公司"
                                  << ""
                                  << "北京卓越软件股份有限公司"
                                  << "" << false << true;
        row("limited and joint-stock") << "卓越软件有限公司"
                                       << ""
                                       << "卓越软件股份有限公司"
                                       << "" << false << true;
        row("same name") << "北京卓越软件有限公司"
                         << ""
                         << "北京卓越软件有限公司"
                         << "" << true << false;
        row("width and spaces") << "ＡＢＣ科技有限公司"
                                << ""
                                << "abc 科技有限公司"
                                << "" << true << false;
        row("full and half brackets") << "华信科技（上海）有限公司"
                                      << ""
                                      << "华信科技(上海)有限公司"
                                      << "" << true << false;
        row("bracketed part missing") << "华信科技（上海）有限公司"
                                      << ""
                                      << "华信科技有限公司"
                                      << "" << false << true;
        row("codes differ") << "卓越软件有限公司" << a << "卓越软件有限公司" << b << false << true;
        // Codes compare regardless of letter case, so the lower-cased code still decides for the
        // same client.
        row("codes agree, names differ") << "卓越软件有限公司" << a << "北京卓越软件有限公司" << a.toLower() << true
                                         << false;
        row("only the first has a code") << "卓越软件有限公司" << a << "卓越软件有限公司"
                                         << "" << true << false;
        row("only the row has a code") << "卓越软件有限公司"
                                       << ""
                                       << "卓越软件有限公司" << b << true << false;
        row("unrelated") << "上海华信"
                         << ""
                         << "北京恒泰"
                         << "" << false << false;
    }
}

// Matched by name, the legal form and brackets are part of the name; where both carry a credit
// code, the code decides; names that agree but for the legal form or brackets are imported and
// named as possible duplicates.
void TestClientImport::namesMatchWholeAndCreditCodesDecide()
{
    QFETCH(bool, inFile);
    QFETCH(QString, firstName);
    QFETCH(QString, firstCode);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(bool, same);
    QFETCH(bool, near);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QList<QStringList> rows;
    if (inFile) {
        rows.append({firstName, firstCode});
    } else {
        QVERIFY(addClient(db.database(), 1, "K1", firstName));
        QSqlQuery query(db.database().connection());
        // Sets the credit code of the only stored client, empty in the cases without one.
        QVERIFY(execBound(query, "UPDATE t_client SET F_shuihao = ?", {firstCode}));
    }
    rows.append({name, code});
    ClientImport import(db.database(), fieldsOf({"F_name", "F_shuihao"}));
    const ImportSummary summary = import.run(feedOf(rows), options());
    QVERIFY2(summary.written, qPrintable(summary.error));
    // A same client counts as repeated when it is an earlier row and as matched when it is stored;
    // either way it is not written again, so the table holds 1 client rather than 2.
    QCOMPARE(inFile ? summary.repeated : summary.matched, same ? 1 : 0);
    QCOMPARE(count(db.database(), "t_client"), same ? 1 : 2);
    QCOMPARE(summary.possibleDuplicates.size(), near ? 1 : 0);
    if (near) {
        const PossibleDuplicate &found = summary.possibleDuplicates.constFirst();
        const int row = inFile ? 3 : 2;
        QCOMPARE(found.row, row);
        QCOMPARE(found.name, name);
        QCOMPARE(found.other, firstName);
        // 0 stands for a stored client, which has no row in the file.
        QCOMPARE(found.otherRow, inFile ? 2 : 0);
        QCOMPARE(found.text(),
                 QStringLiteral("第%1行“%2”与%3“%4”可能重复")
                     .arg(row)
                     .arg(name, inFile ? QStringLiteral("第2行") : QStringLiteral("已有客户"), firstName));
    }
}

void TestClientImport::matchedRowsAreSkippedFilledOrOverwritten_data()
{
    QTest::addColumn<MatchKey>("key");
    QTest::addColumn<MatchAction>("action");
    QTest::addColumn<QString>("stored");
    // Skip changes nothing, and the stored credit code stays empty.
    QTest::newRow("skip") << MatchKey::Mobile << MatchAction::Skip << "老名称|13800138000|旧地址|";
    // FillEmpty writes only the empty credit code and leaves the name and address.
    QTest::newRow("fill empty") << MatchKey::Mobile << MatchAction::FillEmpty << "老名称|13800138000|旧地址|新税号";
    // Matched by mobile, the mobile stays as stored even under overwrite; "+86 138-0013-8000"
    // matches "13800138000", so the prefix, spaces and dashes are ignored in matching.
    QTest::newRow("overwrite") << MatchKey::Mobile << MatchAction::Overwrite << "新名称|13800138000|新地址|新税号";
    // Matched by code, the mobile is overwritten too, with the file's text as written.
    QTest::newRow("by code") << MatchKey::Code << MatchAction::Overwrite << "新名称|+86 138-0013-8000|新地址|新税号";
}

void TestClientImport::matchedRowsAreSkippedFilledOrOverwritten()
{
    QFETCH(MatchKey, key);
    QFETCH(MatchAction, action);
    QFETCH(QString, stored);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QSqlQuery query(db.database().connection());
    QVERIFY(addClient(db.database(), 1, "K1", "老名称", "138 0013 8000"));
    // The stored mobile becomes plain digits, and an old address is added to be overwritten or
    // kept.
    QVERIFY(execBound(query, "UPDATE t_client SET F_movephone = '13800138000', F_address = '旧地址'"));
    ClientImport import(db.database(), fieldsOf({"F_code", "F_name", "F_movephone", "F_address", "F_shuihao"}));
    const ImportSummary summary
        = import.run(feedOf({{"K1", "新名称", "+86 138-0013-8000", "新地址", "新税号"}}), options(key, action));
    QVERIFY(summary.written);
    QCOMPARE(summary.matched, 1);
    QCOMPARE(summary.created, 0);
    QCOMPARE(column(db.database(), "SELECT F_name, F_movephone, F_address, F_shuihao FROM t_client"),
             QStringList {stored});
}

void TestClientImport::numbersAndCodesAreTakenInTheTransaction()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // A sales document of a deleted client still holds number 7: nobody takes it over.
    QVERIFY(addClient(db.database(), 5, "20261211001", "已有"));
    QSqlQuery query(db.database().connection());
    QVERIFY(execBound(query, "INSERT INTO t_XSrec (F_code, F_cltID) VALUES ('XS1', 7)"));
    ImportOptions o = options();
    o.autoCode = true;
    ClientImport import(db.database(), fieldsOf({"F_code", "F_name"}));
    // The second row brings its own code, and the two rows without one get automatic codes.
    const ImportSummary summary = import.run(feedOf({{"", "甲"}, {"自编", "乙"}, {"", "丙"}}), o);
    QVERIFY(summary.written);
    QCOMPARE(column(db.database(), "SELECT F_cltID, F_code, F_name FROM t_client ORDER BY F_cltID"),
             (QStringList {"5|20261211001|已有", "8|20261211002|甲", "9|自编|乙", "10|20261211003|丙"}));
    // The history records the first and last number created, the count and the operator.
    QCOMPARE(column(db.database(), "SELECT F_firstCltID, F_lastCltID, F_created, F_OperName FROM t_import"),
             QStringList {"8|10|3|张三"});
}

void TestClientImport::cancelWritesNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QList<QStringList> rows;
    for (int i = 0; i < 2000; ++i)
        rows.append({QStringLiteral("客户%1").arg(i)});
    ClientImport import(db.database(), fieldsOf({"F_name"}));
    int told = 0;
    // The callback answers true the first time and false the second, so the run cancels at its
    // second progress report; the 2000 rows give it more than one report before the end.
    const ImportSummary summary
        = import.run(feedOf(rows), options(), [&told](const ImportProgress &) { return ++told < 2; });
    QVERIFY(summary.cancelled);
    QVERIFY(!summary.written);
    QCOMPARE(count(db.database(), "t_client"), 0);
    QCOMPARE(count(db.database(), "t_import"), 0);
}

void TestClientImport::newClientsAroundUpdatedOnesAreAllWritten_data()
{
    QTest::addColumn<QList<QStringList>>("rows");
    // 老客户 is stored; its row overwrites the address. Rows without a code are numbered.
    QTest::newRow("updated between new") << QList<QStringList> {
        {"K7", "新甲", "地址甲"}, {"", "老客户", "新地址"}, {"", "新乙", "地址乙"}, {"", "新丙", ""}};
    // The stored client appears twice. The second row repeats the first within the file and is not
    // applied, so its address ends as the first row sets it.
    QTest::newRow("updated first and last") << QList<QStringList> {{"", "老客户", "新地址"},
                                                                   {"", "新乙", "地址乙"},
                                                                   {"K7", "新甲", "地址甲"},
                                                                   {"", "新丙", ""},
                                                                   {"", "老客户", "再次"}};
    QTest::newRow("numbered after a new one") << QList<QStringList> {
        {"K7", "新甲", "地址甲"}, {"", "新乙", "地址乙"}, {"", "老客户", "新地址"}, {"", "新丙", ""}};
}

// New clients and changes to stored ones in any order: every one lands, numbered and coded as
// the file has them, the changes recorded for undo.
void TestClientImport::newClientsAroundUpdatedOnesAreAllWritten()
{
    QFETCH(QList<QStringList>, rows);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db.database(), 1, "K1", "老客户"));
    ImportOptions o = options(MatchKey::Name, MatchAction::Overwrite);
    o.autoCode = true;
    ClientImport import(db.database(), fieldsOf({"F_code", "F_name", "F_address"}));
    const ImportSummary summary = import.run(feedOf(rows), o);
    QVERIFY2(summary.written, qPrintable(summary.error));
    QCOMPARE(summary.created, 3);
    QCOMPARE(summary.updated, 1);
    // Only the stored client's address changes.
    QStringList expected {QStringLiteral("1|K1|老客户|新地址")};
    int number = 2;
    int code = 1;
    // New clients are numbered from 2 in file order. Those without a code take today's digits and
    // a three-digit sequence starting at 1, and a given code such as K7 does not use a sequence
    // value.
    for (const QStringList &row : std::as_const(rows)) {
        if (row.at(1) == u"老客户")
            continue;
        const QString given
            = row.at(0).isEmpty() ? QStringLiteral("20261211%1").arg(code++, 3, 10, QLatin1Char('0')) : row.at(0);
        expected.append(QStringLiteral("%1|%2|%3|%4").arg(number++).arg(given, row.at(1), row.at(2)));
    }
    QCOMPARE(column(db.database(), "SELECT F_cltID, F_code, F_name, F_address FROM t_client ORDER BY F_cltID"),
             expected);
    // One change is recorded, the address from empty to the new one; the name, unchanged, gives no
    // row.
    QCOMPARE(column(db.database(), "SELECT F_cltID, F_field, F_old, F_new FROM t_importchange"),
             QStringList {"1|F_address||新地址"});
}

// A new client the database itself refuses (here a trigger of the test's) fails the import with
// its row named, after new clients before it and a change to a stored one: nothing stays.
void TestClientImport::aRowTheDatabaseRefusesIsNamedAndNothingIsWritten()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db.database(), 1, "K1", "老客户"));
    QSqlQuery query(db.database().connection());
    // The trigger refuses a client named "拒收", written in each engine's own trigger syntax.
    if (db.database().engine() == Engine::Sqlite) {
        QVERIFY(execBound(query,
                          "CREATE TRIGGER refuse_test BEFORE INSERT ON t_client WHEN NEW.F_name = '拒收' "
                          "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    } else {
        QVERIFY(execBound(query,
                          "CREATE FUNCTION refuse_test() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                          "IF NEW.F_name = '拒收' THEN RAISE EXCEPTION 'refused by the test'; END IF; "
                          "RETURN NEW; END $$"));
        QVERIFY(execBound(query,
                          "CREATE TRIGGER refuse_test BEFORE INSERT ON t_client FOR EACH ROW "
                          "EXECUTE FUNCTION refuse_test()"));
    }
    ClientImport import(db.database(), fieldsOf({"F_code", "F_name", "F_address"}));
    const ImportSummary summary = import.run(
        feedOf(
            {{"K2", "新甲", ""}, {"", "老客户", "新地址"}, {"K3", "新乙", ""}, {"K4", "拒收", ""}, {"K5", "新丙", ""}}),
        options(MatchKey::Name, MatchAction::Overwrite));
    QVERIFY(!summary.written);
    // The refused client is the fourth entry, sheet row 5, and the error carries the database's
    // own text.
    QVERIFY2(summary.error.contains(QStringLiteral("第5行："))
                 && summary.error.contains(QStringLiteral("refused by the test")),
             qPrintable(summary.error));
    // The overwrite and the clients created before the refused row are all gone.
    QCOMPARE(column(db.database(), "SELECT F_cltID, F_name, F_address FROM t_client"), QStringList {"1|老客户|"});
    QCOMPARE(count(db.database(), "t_import"), 0);
    QCOMPARE(count(db.database(), "t_importchange"), 0);
}

void TestClientImport::largeImportBuildsTheIndexesAtTheEnd_data()
{
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<bool>("refuseLast");
    QTest::addColumn<int>("clients");
    // The stored client plus 6 written; a dry run, or a refused last row without skipRefused,
    // leaves only the stored one.
    QTest::newRow("written") << false << false << 7;
    QTest::newRow("dry run") << true << false << 1;
    QTest::newRow("refused last row") << false << true << 1;
}

// Past options.bulkRows new clients the indexes are dropped and built again before the commit:
// whatever the end, the table has every index it had, and the rows are all there or none.
void TestClientImport::largeImportBuildsTheIndexesAtTheEnd()
{
    QFETCH(bool, dryRun);
    QFETCH(bool, refuseLast);
    QFETCH(int, clients);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db.database(), 1, "K1", "已有客户"));
    const bool sqlite = db.database().engine() == Engine::Sqlite;
    const QString indexes = sqlite ? QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND "
                                                    "tbl_name = 't_client' ORDER BY name")
                                   : QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE tablename = "
                                                    "'t_client' ORDER BY indexname");
    const QStringList before = column(db.database(), indexes);
    // With more than ten indexes, one lost in the rebuild would show in the comparison below.
    QVERIFY(before.size() > 10);
    const QString cacheBefore
        = sqlite ? column(db.database(), QStringLiteral("PRAGMA cache_size")).value(0) : QString();

    QList<QStringList> rows;
    for (int i = 1; i <= 6; ++i)
        rows.append({QStringLiteral("B%1").arg(i), QStringLiteral("批量客户%1").arg(i)});
    // A 101-character name refuses the last row, after the first five were taken.
    if (refuseLast)
        rows.last()[1] = QString(101, u'名');
    ImportOptions o = options(MatchKey::Name, MatchAction::Skip, dryRun);
    // Six new clients pass 2, so the drop-and-rebuild path runs on a small table.
    o.bulkRows = 2;
    ClientImport import(db.database(), fieldsOf({"F_code", "F_name"}));
    const ImportSummary summary = import.run(feedOf(rows), o);
    QVERIFY2(summary.error.isEmpty(), qPrintable(summary.error));
    QCOMPARE(summary.written, !dryRun && !refuseLast);
    // created counts the clients the run would make even when nothing is written.
    QCOMPARE(summary.created, refuseLast ? 5 : 6);
    QCOMPARE(count(db.database(), "t_client"), clients);
    QCOMPARE(column(db.database(), indexes), before);
    if (sqlite) {
        QCOMPARE(column(db.database(), QStringLiteral("PRAGMA cache_size")).value(0), cacheBefore);
        // Every index holds every row: those built again, those kept up meanwhile, the search index.
        QCOMPARE(column(db.database(), QStringLiteral("PRAGMA integrity_check")), QStringList {"ok"});
        QSqlQuery check(db.database().connection());
        for (const char *search : {"t_client_fts", "t_client_pyfts"}) {
            // FTS5's integrity-check command, with rank 1, also checks the search index against
            // its table and fails the statement on a mismatch.
            QVERIFY2(check.exec(QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('integrity-check', 1)")
                                    .arg(QLatin1String(search))),
                     qPrintable(check.lastError().text()));
        }
        // INDEXED BY forces the edit-date index. The stored client, added without an edit date, is
        // not counted, hence clients - 1.
        QCOMPARE(column(db.database(),
                        QStringLiteral("SELECT count(*) FROM t_client INDEXED BY ix_t_client_f_editdate "
                                       "WHERE F_editdate = ?"),
                        {options().today})
                     .value(0),
                 QString::number(clients - 1));
    }
    // The rebuilt name index finds a client written before it was dropped and one after, and so
    // does the search by part of the name.
    QCOMPARE(column(db.database(), QStringLiteral("SELECT F_code FROM t_client WHERE F_name IN (?, ?) ORDER BY F_code"),
                    {QStringLiteral("批量客户1"), QStringLiteral("批量客户5")}),
             (clients == 7 ? QStringList {"B1", "B5"} : QStringList {}));
    QVariantList params;
    // The dialect builds the condition and appends its bound values to params.
    const QString contains = db.database().dialect().containsIgnoreCase(
        QStringLiteral("t_client"), QStringLiteral("F_name"), QStringLiteral("量客户"), &params);
    QCOMPARE(column(db.database(), QStringLiteral("SELECT F_code FROM t_client WHERE %1 ORDER BY F_code").arg(contains),
                    params),
             (clients == 7 ? QStringList {"B1", "B2", "B3", "B4", "B5", "B6"} : QStringList {}));
}

void TestClientImport::undoRemovesCreatedAndRestoresOverwritten()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClient(db.database(), 1, "K1", "老客户"));
    ClientImport import(db.database(), fieldsOf({"F_code", "F_name", "F_address"}));
    const ImportSummary summary
        = import.run(feedOf({{"K1", "老客户", "新地址"}, {"N1", "新甲", ""}, {"N2", "新乙", ""}}),
                     options(MatchKey::Code, MatchAction::Overwrite));
    QVERIFY(summary.written);
    QCOMPARE(count(db.database(), "t_client"), 3);
    // 新乙 has had a contact activity since: it stays.
    QSqlQuery query(db.database().connection());
    QVERIFY(execBound(query, "INSERT INTO t_LXrec (F_cltID) SELECT F_cltID FROM t_client WHERE F_code = 'N2'"));

    const std::optional<ImportRecord> last = ImportHistory::latest(db.database());
    QVERIFY(last);
    QCOMPARE(last->id, summary.importId);
    QVERIFY(last->text().contains(QStringLiteral("张三 导入 客户.xlsx：读入3行，新增2个客户，更新1个")));
    // Undo removes N1, restores K1's empty address, and keeps N2 because of its activity, which it
    // names by code and name.
    const UndoOutcome undone = ImportHistory::undo(db.database(), last->id);
    QVERIFY2(undone.error.isEmpty(), qPrintable(undone.error));
    QCOMPARE(undone.removed, 1);
    QCOMPARE(undone.restored, 1);
    QCOMPARE(undone.kept, QStringList {"N2 新乙"});
    QCOMPARE(column(db.database(), "SELECT F_code, F_address FROM t_client ORDER BY F_cltID"),
             (QStringList {"K1|", "N2|"}));
    // Once undone, the import is no longer the latest, and undoing it again gives an error.
    QVERIFY(!ImportHistory::latest(db.database()));
    QVERIFY(!ImportHistory::undo(db.database(), last->id).error.isEmpty());
}

void TestClientImport::mappingIsSavedAsDefault()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QList<ImportField> fields = ImportMapping::load(db.database(), QStringLiteral("t_client"));
    QVERIFY(fields.size() > 10);
    QCOMPARE(fields.constFirst().column, QStringLiteral("F_code"));
    // An apostrophe in the source must survive the save and load, and a cleared source must stay
    // empty.
    fields[1].source = QStringLiteral("公司's 名称");
    fields[0].source.clear();
    QVERIFY(ImportMapping::save(db.database(), QStringLiteral("t_client"), fields));
    const QList<ImportField> again = ImportMapping::load(db.database(), QStringLiteral("t_client"));
    QCOMPARE(again.at(1).source, QStringLiteral("公司's 名称"));
    QCOMPARE(again.at(0).source, QString());
    QStringList unknown;
    // Each of the first three fields maps to the index of its source among the titles, compared
    // after trimming spaces: no source gives -1, the edited source matches the padded title at 0,
    // and the third field's stored source is the title at 1.
    QCOMPARE(ImportMapping::sourceColumns(again.mid(0, 3), {" 公司's 名称 ", "客户类型"}, &unknown),
             (QList<int> {-1, 0, 1}));
    QVERIFY(unknown.isEmpty());
}

QTEST_MAIN(TestClientImport)
#include "tst_clientimport.moc"
