/*
 * Checks the database that Schema and Migrations build on whichever engine TestDatabase opens,
 * SQLite or PostgreSQL. The tests compare live tables and columns with Schema's definitions,
 * seeded reference rows with fixed counts and values, repeated migration on one connection and on
 * a second, single migration steps applied by hand in a Transaction, column defaults and unique
 * constraints, case-insensitive matching through the dialect, and sort indexes for the client
 * list. The helper column runs one bound query and returns its first column as strings.
 */
#include "clients/ClientQuery.h"
#include "core/Session.h"
#include "db/Migrations.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "support/TestDatabase.h"

#include <QSqlRecord>
#include <QTest>

namespace {

QStringList column(Database &db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery query(db.connection());
    QStringList values;
    // A failed query and a query with no rows both give an empty list.
    if (execBound(query, sql, params))
        while (query.next())
            values.append(query.value(0).toString());
    return values;
}

qint64 count(Database &db, const QString &table)
{
    const QStringList values = column(db, QStringLiteral("SELECT count(*) FROM ") + table);
    // -1 marks a failed count, which no real table can return.
    return values.isEmpty() ? -1 : values.front().toLongLong();
}

// Lower-cased and sorted, so name lists compare whatever case and order the engine reports them
// in.
QStringList lower(QStringList list)
{
    for (QString &s : list)
        s = s.toLower();
    list.sort();
    return list;
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void tablesAndColumns();
    void referenceRows();
    void migrateAgainChangesNothing();
    void earlierLayoutsGetNumberFormats();
    void defaultsAndUniqueNumbers();
    void namesMatchWithoutRegardToCase();
    void listIndexesReachExistingClients();
    void clientListColumnsHaveSortIndexes();
};

void TestSchema::tablesAndColumns()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const QStringList expected {
        "t_client",   "t_linkman",      "t_LXrec",      "t_BJrec",     "t_HTrec",  "t_XSrec",  "t_XSdetail",
        "t_HFrec",    "t_TSrec",        "t_GooDrec",    "t_TXrec",     "t_CJrec",  "LdCltRec", "t_goods",
        "t_employee", "t_code",         "t_treecode",   "OperList",    "PartList", "Limits",   "PartLimit",
        "SysInfo",    "KeyValue",       "cfg_Grid",     "cfg_import",  "LogRec",   "tempCode", "SchemaInfo",
        "t_import",   "t_importchange", "t_loginguard", "t_restorelog"};
    QStringList tables = db.database().connection().tables();
    // SQLite's own tables, and those SQLite keeps a search index in.
    tables.removeIf([](const QString &name) {
        return name.startsWith(QStringLiteral("sqlite_"))
            || std::any_of(Schema::textSearches().cbegin(), Schema::textSearches().cend(),
                           [&name](const TextSearchDef &search) { return name.startsWith(search.name); });
    });
    QCOMPARE(lower(tables), lower(expected));

    // Each declared table must have exactly the columns the engine reports, in any case and order.
    for (const TableDef &table : Schema::tables()) {
        // PostgreSQL folds unquoted names to lower case; its catalogue is asked in that spelling.
        const bool folded = db.database().engine() == Engine::Postgres;
        const QSqlRecord record = db.database().connection().record(folded ? table.name.toLower() : table.name);
        QStringList actual;
        for (int i = 0; i < record.count(); ++i)
            actual.append(record.fieldName(i));
        QStringList declared;
        for (const ColumnDef &c : table.columns)
            declared.append(c.name);
        QCOMPARE(lower(actual), lower(declared));
    }
    // A few columns checked against the data model by hand, so the table of tables itself is tested.
    QCOMPARE(Schema::table(QStringLiteral("t_client"))->columns.size(), 47); // with its names' pinyin
    // textSize finds table and column without regard to the case of either name.
    QCOMPARE(Schema::textSize(QStringLiteral("T_CLIENT"), QStringLiteral("f_name")), 100);
    QCOMPARE(Schema::textSize(QStringLiteral("SysInfo"), QStringLiteral("F_Name")), 10);
    QCOMPARE(Schema::table(QStringLiteral("t_BJrec"))->column(QStringLiteral("F_price"))->type, ColumnType::Currency);
    QCOMPARE(Schema::table(QStringLiteral("t_employee"))->column(QStringLiteral("F_birthday"))->type, ColumnType::Text);
}

void TestSchema::referenceRows()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    Database &d = db.database();

    QStringList codes;
    // Six blocks of codes, 56 in all; every code has three digits, so the database's text order
    // matches numeric order.
    const QList<QPair<int, int>> ranges {{101, 106}, {201, 218}, {301, 313}, {401, 408}, {501, 505}, {901, 906}};
    for (const auto &[first, last] : ranges)
        for (int code = first; code <= last; ++code)
            codes.append(QString::number(code));
    QCOMPARE(column(d, QStringLiteral("SELECT F_Code FROM Limits ORDER BY F_Code")), codes);
    const QStringList names = column(d, QStringLiteral("SELECT F_Name FROM Limits WHERE F_Code IN ('201', '901')"));
    QCOMPARE(names.size(), 2);
    QVERIFY(names.at(0) != names.at(1));
    // Role 001 holds every limit code, the same list as Limits.
    QCOMPARE(column(d, QStringLiteral("SELECT F_LmtCode FROM PartLimit WHERE F_PartCode = '001' ORDER BY F_LmtCode")),
             codes);

    const QStringList keyValues = column(d, QStringLiteral("SELECT F_Value FROM KeyValue ORDER BY F_ID"));
    // Fifteen rows; the checks take the first, the eleventh and the last four values.
    QCOMPARE(keyValues.size(), 15);
    QCOMPARE(keyValues.at(0), QStringLiteral("字符项一"));
    QCOMPARE(keyValues.at(10), QStringLiteral("日期项三"));
    QCOMPARE(keyValues.mid(11), (QStringList {"2", "2", "2", ""}));

    QStringList layouts {"clientmain",        "activityman", "baojiaman",  "hetongman",  "huifangman",
                         "tousuman",          "lxdetailtj",  "bjdetailtj", "htdetailtj", "xsdetailtj",
                         "hfdetailtj",        "tsdetailtj",  "awokegl1",   "cltldrecgl", "outxiaoshoudeptcx",
                         "outxiaoshoudeptgl", "dlgcltrecxz", "dlggoodxz",  "goodset",    "empman"};
    // detail2 to detail10 are added and the whole list sorted, to match the distinct names as the
    // database orders them.
    for (int i = 2; i <= 10; ++i)
        layouts.append(QStringLiteral("detail%1").arg(i));
    layouts.sort();
    QCOMPARE(column(d, QStringLiteral("SELECT DISTINCT F_name FROM cfg_Grid ORDER BY F_name")), layouts);
    // Exactly one clientmain column sits at order 0.
    QCOMPARE(column(d, QStringLiteral("SELECT count(*) FROM cfg_Grid WHERE F_name = 'clientmain' AND F_Order = 0")),
             QStringList {"1"});

    QVERIFY(column(d, QStringLiteral("SELECT S_Field FROM cfg_import WHERE F_tablename = 't_client' AND F_iFlag = 1"))
                .contains(QStringLiteral("F_name")));

    QStringList lists {"clttype", "laiyuan",   "country",   "province", "caption", "mode", "dept",   "duty",  "xueli",
                       "xuqiu",   "txcaption", "awoketime", "htstatus", "gdtype",  "unit", "ldtype", "cltype"};
    lists.sort();
    QCOMPARE(column(d, QStringLiteral("SELECT DISTINCT F_type FROM t_code ORDER BY F_type")), lists);
    // The province list has 34 rows.
    QCOMPARE(column(d, QStringLiteral("SELECT count(*) FROM t_code WHERE F_type = 'province'")), QStringList {"34"});
    QCOMPARE(column(d, QStringLiteral("SELECT F_name FROM t_code WHERE F_type = 'country' ORDER BY F_ID")).value(0),
             QStringLiteral("中国"));

    const QStringList topLevel = column(
        d, QStringLiteral("SELECT F_likecode FROM t_treecode WHERE F_flag = 'hangyetype' AND length(F_code) = 3"));
    QCOMPARE(topLevel.size(), 20);
    // The stored value begins with two backslashes before the name.
    QVERIFY(topLevel.contains(QStringLiteral("\\\\制造业")));

    QCOMPARE(count(d, QStringLiteral("SysInfo")), 1);
    // Operator 000 starts with an empty password, belongs to role 001, and that role's employee
    // flag is 0.
    QCOMPARE(column(d, QStringLiteral("SELECT F_PassWord FROM OperList WHERE F_Code = '000'")), QStringList {""});
    QCOMPARE(column(d, QStringLiteral("SELECT F_PartCode FROM OperList WHERE F_Code = '000'")), QStringList {"001"});
    QCOMPARE(column(d, QStringLiteral("SELECT F_empFlag FROM PartList WHERE F_Code = '001'")), QStringList {"0"});
}

void TestSchema::migrateAgainChangesNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Counted before migrating again, so the second migrate must add no layout rows and leave one
    // SchemaInfo row per step.
    const qint64 grids = count(db.database(), QStringLiteral("cfg_Grid"));
    Migrations::Outcome outcome = Migrations::migrate(db.database());
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
    QCOMPARE(Migrations::currentVersion(db.database()), Migrations::latestVersion());
    QCOMPARE(count(db.database(), QStringLiteral("cfg_Grid")), grids);
    QCOMPARE(count(db.database(), QStringLiteral("SchemaInfo")), qint64(Migrations::steps().size()));

    // A second copy of the program starting on the same database finds it ready.
    auto second = db.openSecond();
    QVERIFY(second);
    outcome = Migrations::migrate(*second);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
    QCOMPARE(count(*second, QStringLiteral("Limits")), count(db.database(), QStringLiteral("Limits")));
}

void TestSchema::earlierLayoutsGetNumberFormats()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    // As a database made before the formats were designed, where the user set one format himself.
    QVERIFY(data.RunSQL(QStringLiteral("UPDATE cfg_Grid SET F_DisplayFormat = '', F_Alignment = 0")));
    QVERIFY(data.RunSQL(QStringLiteral("UPDATE cfg_Grid SET F_DisplayFormat = '0.0' "
                                       "WHERE F_name = 'detail4' AND F_fieldname = 'F_price'")));
    {
        Transaction transaction(db.database());
        QString error;
        // Only step index 1 is applied, in a committed transaction; the results show it fills the
        // blank F_totalPrice format with alignment 2, keeps the set '0.0' with alignment 0, and
        // leaves F_GDname blank.
        QVERIFY2(Migrations::steps().at(1).apply(transaction, &error), qPrintable(error));
        QVERIFY(transaction.commit());
    }
    // Format and alignment are joined by a space into one text, so a blank format shows as a
    // leading space.
    const QString format = QStringLiteral("SELECT F_DisplayFormat || ' ' || CAST(F_Alignment AS varchar(10)) "
                                          "FROM cfg_Grid WHERE F_name = 'detail4' AND F_fieldname = ?");
    QCOMPARE(column(db.database(), format, {QStringLiteral("F_totalPrice")}), QStringList {"#,##0.00 2"});
    QCOMPARE(column(db.database(), format, {QStringLiteral("F_price")}), QStringList {"0.0 0"});
    QCOMPARE(column(db.database(), format, {QStringLiteral("F_GDname")}), QStringList {" 0"});
}

void TestSchema::defaultsAndUniqueNumbers()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QSqlQuery query(db.database().connection());
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("甲")}));
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("乙")}));
    // Inserted without F_cltID or F_useFlag, the first client takes 0 and false from the column
    // defaults.
    QVERIFY(execBound(query, QStringLiteral("SELECT F_cltID, F_useFlag FROM t_client ORDER BY F_ID")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 0);
    QCOMPARE(query.value(1).toBool(), false);
    // Ends the open result before the query object is reused.
    query.finish();

    // Client numbers other than 0, sales document numbers and goods codes are unique.
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client (F_cltID, F_name) VALUES (7, 'a')")));
    QVERIFY(!execBound(query, QStringLiteral("INSERT INTO t_client (F_cltID, F_name) VALUES (7, 'b')")));
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_XSrec (F_code) VALUES ('XS20261211001')")));
    QVERIFY(!execBound(query, QStringLiteral("INSERT INTO t_XSrec (F_code) VALUES ('XS20261211001')")));
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_goods (F_code) VALUES ('000001')")));
    QVERIFY(!execBound(query, QStringLiteral("INSERT INTO t_goods (F_code) VALUES ('000001')")));

    // A text longer than its column is refused on PostgreSQL; SQLite keeps sizes as data for editors.
    const bool refused = !execBound(query, QStringLiteral("UPDATE SysInfo SET F_Name = ?"), {QString(11, u'址')});
    QCOMPARE(refused, db.database().engine() == Engine::Postgres);
}

void TestSchema::namesMatchWithoutRegardToCase()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const SqlDialect &dialect = db.database().dialect();
    QSqlQuery query(db.database().connection());
    QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES (?, ?)"),
                      {QStringLiteral("empname"), QStringLiteral("张三")}));
    // Table and column named in other cases, and 'empName' against the stored 'empname', still
    // match through equalsIgnoreCase with one bound parameter.
    QCOMPARE(column(db.database(),
                    QStringLiteral("SELECT F_name FROM T_CODE WHERE ") + dialect.equalsIgnoreCase("f_Type"),
                    {QStringLiteral("empName")}),
             QStringList {"张三"});
    QCOMPARE(column(db.database(),
                    QStringLiteral("SELECT count(*) FROM cfg_grid WHERE ") + dialect.equalsIgnoreCase("F_name"),
                    {QStringLiteral("ActivityMan")})
                     .value(0)
                     .toInt()
                 > 0,
             true);
}

void TestSchema::listIndexesReachExistingClients()
{
    // A database of an earlier release: step 1 only, with clients in it.
    TestDatabase db(TestDatabase::Start::Opened);
    VARNEL_REQUIRE(db);
    Database &d = db.database();
    // Guards the index: the step at position 2 must be version 3, and the later checks do the same
    // for positions 3 and 4.
    QCOMPARE(Migrations::steps().at(2).version, 3);
    QString error;
    {
        Transaction transaction(d);
        QVERIFY2(Migrations::steps().at(0).apply(transaction, &error), qPrintable(error));
        QVERIFY(transaction.commit());
    }
    QSqlQuery query(d.connection());
    // Clients go in before step 3 runs, so the indexes that step builds must cover rows already
    // present.
    for (const char *name : {"上海华信科技有限公司", "北京恒泰贸易有限公司", "广州华信电子"})
        QVERIFY(
            execBound(query, QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QString::fromUtf8(name)}));
    {
        Transaction transaction(d);
        QVERIFY2(Migrations::steps().at(2).apply(transaction, &error), qPrintable(error));
        QVERIFY(transaction.commit());
    }

    ClientFilter filter;
    filter.searchField = ClientFilter::Name;
    // Only the first name contains 华信科; 广州华信电子 has 华信 without 科, so a plain match on 华信 would not
    // pass.
    filter.searchText = QStringLiteral("华信科");
    const SqlCondition search = ClientQuery::RefreshClientList(d.dialect(), Session(), filter);
    // The search condition is wrapped as a subquery and run with its own parameters.
    QCOMPARE(column(d, QStringLiteral("SELECT F_name FROM (%1) AS found").arg(search.sql), search.params),
             QStringList {"上海华信科技有限公司"});
    // orderByText gives the dialect's Chinese order, expected here as 北京, then 广州, then 上海.
    QCOMPARE(column(d, QStringLiteral("SELECT F_name FROM t_client ORDER BY ") + d.dialect().orderByText("F_name")),
             (QStringList {"北京恒泰贸易有限公司", "广州华信电子", "上海华信科技有限公司"}));
    // On SQLite the full-text table's integrity-check command must succeed once step 3 has filled
    // it from the existing clients.
    if (d.engine() == Engine::Sqlite)
        QVERIFY(execBound(query, QStringLiteral("INSERT INTO t_client_fts (t_client_fts) VALUES ('integrity-check')")));

    // The next step gives the same database the record managers' date indexes.
    QCOMPARE(Migrations::steps().at(3).version, 4);
    {
        Transaction transaction(d);
        QVERIFY2(Migrations::steps().at(3).apply(transaction, &error), qPrintable(error));
        QVERIFY(transaction.commit());
    }
    const QString indexes = d.engine() == Engine::Sqlite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'ix_t_%_f_date_id_cltid'")
        : QStringLiteral("SELECT indexname FROM pg_indexes WHERE indexname LIKE 'ix_t_%_f_date_id_cltid'");
    // Step 4 must leave five indexes whose names end in f_date_id_cltid.
    QCOMPARE(column(d, indexes).size(), 5);

    // And the next one the sales query's index of shipping dates.
    QCOMPARE(Migrations::steps().at(4).version, 5);
    {
        Transaction transaction(d);
        QVERIFY2(Migrations::steps().at(4).apply(transaction, &error), qPrintable(error));
        QVERIFY(transaction.commit());
    }
    const QString shipped = d.engine() == Engine::Sqlite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'ix_t_xsrec_f_fhdate'")
        : QStringLiteral("SELECT indexname FROM pg_indexes WHERE indexname = 'ix_t_xsrec_f_fhdate'");
    // Step 5 must leave exactly one index of that name.
    QCOMPARE(column(d, shipped).size(), 1);
}

void TestSchema::clientListColumnsHaveSortIndexes()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const TableDef *client = Schema::table(QStringLiteral("t_client"));
    const QStringList layout
        = column(db.database(),
                 QStringLiteral("SELECT F_fieldname FROM cfg_Grid WHERE F_name = 'clientmain' AND F_fieldname <> ''"));
    // The clientmain layout must name more than 30 columns, so the loop checks a real list.
    QVERIFY(layout.size() > 30);
    for (const QString &field : layout) {
        // Each layout field must be a declared t_client column, found without regard to case.
        const ColumnDef *c = client->column(field);
        QVERIFY2(c, qPrintable(field));
        if (c->type == ColumnType::Memo)
            continue; // not sortable
        // A text column needs an index in Chinese order whose first column is the field; other
        // types accept any index that starts with the field.
        const bool text = c->type == ColumnType::Text;
        const bool indexed = std::any_of(Schema::indexes().cbegin(), Schema::indexes().cend(), [&](const IndexDef &i) {
            return i.table == client->name && i.columns.front().compare(field, Qt::CaseInsensitive) == 0
                && (!text || i.order == IndexDef::Order::Chinese);
        });
        QVERIFY2(indexed, qPrintable(field));
    }
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
