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

QTEST_GUILESS_MAIN(TestMaintenanceCommandLine)
#include "tst_maintenancecli.moc"
