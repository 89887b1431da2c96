#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The maintenance verbs of the program itself, on the database the home's config.ini names.
class TestMaintenanceCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void backupChangeRestore();
    void restoreAsksUnlessYes();
    void exportEmails();
    void importClients();

private:
    static int run(const QStringList &arguments, QByteArray *output = nullptr, const QByteArray &input = {})
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(VARNEL_CRM_BINARY), arguments);
        if (!process.waitForStarted())
            return -1;
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(120000))
            return -1;
        if (output)
            *output = process.readAllStandardOutput() + process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    static QStringList names(TestDatabase &db)
    {
        QStringList list;
        QSqlQuery query(db.database().connection());
        if (query.exec(QStringLiteral("SELECT F_name FROM t_client ORDER BY F_ID")))
            while (query.next())
                list.append(query.value(0).toString());
        return list;
    }
};

void TestMaintenanceCommandLine::backupChangeRestore()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("备份时")}));
    QTemporaryDir folder;
    const QString home = db.homeFolder();

    QByteArray output;
    QCOMPARE(run({QStringLiteral("--home"), home, QStringLiteral("--backup"), folder.path()}, &output), 0);
    const QString file = QString::fromLocal8Bit(output).trimmed();
    QVERIFY2(QFileInfo(file).absolutePath() == QFileInfo(folder.path()).absoluteFilePath(), output.constData());
    QVERIFY(QFileInfo::exists(file + QStringLiteral(".sha256")));

    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("备份后")}));
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_client SET F_name = ? WHERE F_name = ?"),
                             {QStringLiteral("改过"), QStringLiteral("备份时")}));

    QCOMPARE(run({QStringLiteral("--home"), home, QStringLiteral("--restore"), file, QStringLiteral("--yes")}, &output),
             0);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("数据恢复成功")), output.constData());
    QCOMPARE(names(db), QStringList {QStringLiteral("备份时")});
    // The data replaced went to a safety copy in the backup folder (the home's, none being set).
    const QStringList safety
        = QDir(home + QStringLiteral("/backup")).entryList({QStringLiteral("恢复前自动备份*.back")});
    QCOMPARE(safety.size(), 1);

    // A file that is no backup is refused and changes nothing.
    QFile text(folder.filePath(QStringLiteral("notes.back")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a database\n");
    text.close();
    QCOMPARE(
        run({QStringLiteral("--home"), home, QStringLiteral("--restore"), text.fileName(), QStringLiteral("--yes")},
            &output),
        1);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("当前数据没有任何改动")), output.constData());
    QCOMPARE(names(db), QStringList {QStringLiteral("备份时")});
}

void TestMaintenanceCommandLine::restoreAsksUnlessYes()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    QByteArray output;
    QCOMPARE(run({QStringLiteral("--home"), db.homeFolder(), QStringLiteral("--backup"), folder.path()}, &output), 0);
    const QString file = QString::fromLocal8Bit(output).trimmed();
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("留下")}));

    QCOMPARE(run({QStringLiteral("--home"), db.homeFolder(), QStringLiteral("--restore"), file}, &output, "n\n"), 1);
    QVERIFY(QString::fromLocal8Bit(output).contains(QStringLiteral("确定要恢复吗")));
    QCOMPARE(names(db), QStringList {QStringLiteral("留下")});

    QCOMPARE(run({QStringLiteral("--home"), db.homeFolder(), QStringLiteral("--restore"), file}, &output, "y\n"), 0);
    QCOMPARE(names(db), QStringList {});
}

void TestMaintenanceCommandLine::exportEmails()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_email) VALUES (?), (?)"),
                             {QStringLiteral("a@example.com"), QStringLiteral("")}));
    QByteArray output;
    QCOMPARE(
        run({QStringLiteral("--home"), db.homeFolder(), QStringLiteral("--export-emails"), QStringLiteral("名单.txt")},
            &output),
        0);
    QFile file(db.homeFolder() + QStringLiteral("/exports/名单.txt"));
    QVERIFY2(file.open(QIODevice::ReadOnly), output.constData());
    QCOMPARE(file.readAll(), QByteArray("a@example.com\r\n"));

    QCOMPARE(
        run({QStringLiteral("--home"), db.homeFolder(), QStringLiteral("--export-emails"), QStringLiteral("../名单")},
            &output),
        1);
    QVERIFY(!QFileInfo::exists(db.homeFolder() + QStringLiteral("/名单.txt")));
}

// --import with the stored pairing: the counts printed, a dry run and a refusal write nothing.
void TestMaintenanceCommandLine::importClients()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const QString home = db.homeFolder();
    const QString ids = QStringLiteral(VARNEL_IMPORT_FIXTURES "/ids.xlsx");
    const auto importing = [&home](const QString &file, const QStringList &more = {}) {
        return QStringList {QStringLiteral("--home"), home, QStringLiteral("--import"), file} + more;
    };
    QByteArray output;

    // A sheet the workbook does not have.
    QCOMPARE(run(importing(ids, {QStringLiteral("--sheet"), QStringLiteral("Sheet9")}), &output), 1);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("文件中没有工作表“Sheet9”；工作表有：证件")),
             output.constData());

    QCOMPARE(
        run(importing(ids, {QStringLiteral("--sheet"), QStringLiteral("证件"), QStringLiteral("--dry-run")}), &output),
        0);
    QString said = QString::fromLocal8Bit(output);
    QVERIFY2(
        said.contains(QStringLiteral("读入3行，可新增3个客户，已有客户0个（跳过），文件中重复0行，空行0行，拒绝0行")),
        output.constData());
    QVERIFY(said.contains(QStringLiteral("试运行：没有写入任何资料。")));
    QCOMPARE(names(db), QStringList {});

    QCOMPARE(run(importing(ids, {QStringLiteral("--sheet"), QStringLiteral("证件")}), &output), 0);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("读入3行，新增3个客户")), output.constData());
    QCOMPARE(names(db), (QStringList {"成都天府软件", "西安古城文化", "南京钟山化工"}));
    QSqlQuery codes(db.database().connection());
    QVERIFY(codes.exec(QStringLiteral("SELECT F_code FROM t_client ORDER BY F_ID")));
    QStringList kept;
    while (codes.next())
        kept.append(codes.value(0).toString());
    QCOMPARE(kept, (QStringList {"000123", "000456", "000007"})); // leading zeros kept

    // One good row and one too long for its column: refused with its row and field, nothing written.
    QTemporaryDir folder;
    QFile csv(folder.filePath(QStringLiteral("新客户.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(
        QStringLiteral("客户编号,客户名称\r\n000900,杭州西湖茶业\r\n000901,%1\r\n").arg(QString(101, u'名')).toUtf8());
    csv.close();
    QCOMPARE(run(importing(csv.fileName()), &output), 1);
    said = QString::fromLocal8Bit(output);
    QVERIFY2(said.contains(QStringLiteral("拒绝：第3行 客户名称")), output.constData());
    QVERIFY(
        said.contains(QStringLiteral("读入2行，新增1个客户，已有客户0个（跳过），文件中重复0行，空行0行，拒绝1行")));
    QVERIFY(said.contains(QStringLiteral("有被拒绝的行，没有写入任何资料。")));
    QCOMPARE(names(db).size(), 3);

    // The same file again: the three clients there are matched by name and skipped.
    QCOMPARE(run(importing(ids), &output), 0);
    QVERIFY2(QString::fromLocal8Bit(output).contains(QStringLiteral("新增0个客户，已有客户3个（跳过）")),
             output.constData());
    QCOMPARE(names(db).size(), 3);
}

QTEST_GUILESS_MAIN(TestMaintenanceCommandLine)
#include "tst_maintenancecli.moc"
