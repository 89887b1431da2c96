/*
 * Exercises IniConfig, an INI file reader and writer whose section and key names match without
 * regard to case, and connectionFromConfig, which turns such a file into ConnectionSettings. Each
 * check writes raw bytes to a file in a temporary folder, opens IniConfig on it and compares the
 * values read back or the bytes left on disk. Together they show that every setValue rewrites the
 * file at once from its current content, changing only its own key's line and skipping a write
 * that would change nothing. They also show that values are trimmed on reading, that GB18030 files
 * are read and written back as UTF-8, and that a failed write is reported once through
 * takeUnreportedFailure.
 */
#include "core/ConfigKeys.h"
#include "core/ConnectionConfig.h"
#include "core/IniConfig.h"
#include "core/ProgramHome.h"
#include "db/ConnectionSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniConfig : public QObject
{
    Q_OBJECT
private slots:
    void readsWithoutRegardToCase();
    void writesAtOnceKeepingOtherLines();
    void fileCreatedOnlyOnWrite();
    void keepsWhatOthersWroteMeanwhile();
    void numbersAndBooleans();
    void databaseFolder_data();
    void databaseFolder();
    void postgresSettings();
    void earlierProgramsFileInGb18030();
    void unwritableFileReportedOnce();

private:
    // Replaces the file's whole content with the given bytes, creating the file if needed.
    static void write(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // An unreadable or missing file reads as empty, so tests compare bytes without checking for
    // errors first.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

void TestIniConfig::readsWithoutRegardToCase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    // A byte-order mark, a comment line, CRLF endings and blanks around the key, the equals sign
    // and the value must all be skipped on reading.
    write(path, "\xEF\xBB\xBF; comment\r\n[CONFIG]\r\nDS = D:\\共享\\数据\\ \r\n[Sys]\r\nbzdcode=1\r\n");
    IniConfig config(path);
    QCOMPARE(config.value(QStringLiteral("config"), QStringLiteral("ds")), QStringLiteral("D:\\共享\\数据\\"));
    QCOMPARE(config.value(QStringLiteral("Config"), QStringLiteral("Ds")), QStringLiteral("D:\\共享\\数据\\"));
    QVERIFY(config.boolValue(QStringLiteral("sys"), QStringLiteral("bZDcode"), false));
    // Keys do not leak between sections: ds lives only in [CONFIG].
    QVERIFY(!config.contains(QStringLiteral("sys"), QStringLiteral("ds")));
    // A section that does not exist yields the given default.
    QCOMPARE(config.value(QStringLiteral("set"), QStringLiteral("awokeday"), QStringLiteral("x")), QStringLiteral("x"));
}

void TestIniConfig::writesAtOnceKeepingOtherLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    write(path, "; 注释\n[Config]\nCurOperCode=001\n\n[other]\nkey=value\n");
    IniConfig config(path);
    // The value is written with its blanks, as the text check below shows, but read back trimmed.
    QVERIFY(config.setValue(QStringLiteral("config"), QStringLiteral("curopercode"), QStringLiteral(" 002 ")));
    QVERIFY(config.setValue(QStringLiteral("config"), QStringLiteral("ibak"), 2));
    // No [set] section exists yet, so this write has to add one.
    QVERIFY(config.setValue(QStringLiteral("set"), QStringLiteral("awokeflag"), QStringLiteral("1")));

    // Another reader sees every write at once, spelled as first written.
    IniConfig again(path);
    QCOMPARE(again.value(QStringLiteral("Config"), QStringLiteral("CurOperCode")), QStringLiteral("002"));
    QCOMPARE(again.intValue(QStringLiteral("CONFIG"), QStringLiteral("IBAK"), 0), 2);
    QVERIFY(again.boolValue(QStringLiteral("set"), QStringLiteral("awokeflag"), false));
    const QString text = QString::fromUtf8(read(path));
    // The existing key keeps its first spelling, and the new key is written as passed, right after
    // the section's last key and before the blank line.
    QVERIFY(text.startsWith(QStringLiteral("; 注释\n[Config]\nCurOperCode= 002 \nibak=2\n")));
    QVERIFY(text.contains(QStringLiteral("[other]\nkey=value\n")));
    // The new key joins the existing section instead of opening a second header with the same
    // name.
    QCOMPARE(text.count(QStringLiteral("[Config]")), 1);
}

// The file is edited by hand while the program runs: a write changes its own key's line only.
void TestIniConfig::keepsWhatOthersWroteMeanwhile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    write(path, "[Config]\nCurOperCode=001\nds=D:\\data\\\n");
    IniConfig config(path);
    const QByteArray byHand = "; 手工加的\n[Config]\nCurOperCode=001\nds=E:\\共享\\\n\n[sys]\n; 自动编号\nbZDcode=1\n"
                              "iPrintNum=3\n";
    // The file is replaced after config was opened, so the writes and reads below must use this
    // text instead of what config saw first.
    write(path, byHand);
    // A key already holding the value is not written: the file stays as it is, byte for byte.
    QVERIFY(config.setValue(QStringLiteral("config"), QStringLiteral("CurOperCode"), QStringLiteral("001")));
    QCOMPARE(read(path), byHand);
    // Only the value on that key's line changes, and "=001" occurs once in the hand-written text,
    // so a plain replace gives the expected bytes.
    QVERIFY(config.setValue(QStringLiteral("config"), QStringLiteral("CurOperCode"), QStringLiteral("002")));
    QCOMPARE(QString::fromUtf8(read(path)),
             QString::fromUtf8(byHand).replace(QStringLiteral("=001"), QStringLiteral("=002")));
    // Reads also follow the file on disk: ds now gives the hand-edited folder.
    QCOMPARE(config.value(QStringLiteral("config"), QStringLiteral("ds")), QStringLiteral("E:\\共享\\"));
    QCOMPARE(config.intValue(QStringLiteral("sys"), QStringLiteral("iPrintNum"), 0), 3);
}

void TestIniConfig::fileCreatedOnlyOnWrite()
{
    QTemporaryDir dir;
    // The sub folder does not exist yet.
    const QString path = dir.filePath(QStringLiteral("sub/config.ini"));
    IniConfig config(path);
    // A read of a missing file yields the default and leaves the file uncreated.
    QCOMPARE(config.intValue(QStringLiteral("sys"), QStringLiteral("iPrintNum"), 10), 10);
    QVERIFY(!QFile::exists(path));
    QVERIFY(config.setValue(QStringLiteral("config"), QStringLiteral("ds"), QStringLiteral("C:\\a\\b\\")));
    // The first write creates the folder and the file, with the section spelled as passed and
    // plain newline endings.
    QCOMPARE(QString::fromUtf8(read(path)), QStringLiteral("[config]\nds=C:\\a\\b\\\n"));
}

void TestIniConfig::numbersAndBooleans()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    // intValue falls back to its default on text that is not a number, and boolValue reads "2" as
    // true, "0" as false and an empty value as the default.
    write(path, "[sys]\niPrintNum=abc\nbZDcode=2\nempty=\n[set]\nawokeflag=0\n");
    IniConfig config(path);
    QCOMPARE(config.intValue(QStringLiteral("sys"), QStringLiteral("iPrintNum"), 10), 10);
    QVERIFY(config.boolValue(QStringLiteral("sys"), QStringLiteral("bZDcode"), false));
    QVERIFY(!config.boolValue(QStringLiteral("set"), QStringLiteral("awokeflag"), true));
    QVERIFY(config.boolValue(QStringLiteral("sys"), QStringLiteral("empty"), true));
}

void TestIniConfig::databaseFolder_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("isDefault");
    QTest::addColumn<QString>("file");
    // "HOME" in the expected file stands for home.folder() and is replaced before the comparison.
    QTest::newRow("no file") << QByteArray() << true << QStringLiteral("HOME/data/client.db");
    // A ds made only of blanks counts as missing, so the default location under the home folder is
    // used.
    QTest::newRow("blank ds") << QByteArray("[config]\nds=   \n") << true << QStringLiteral("HOME/data/client.db");
    // Section and key are found whatever their case, and the folder is joined to the file name as
    // it stands.
    QTest::newRow("folder") << QByteArray("[Config]\nDS=/srv/crm/\n") << false << QStringLiteral("/srv/crm/client.db");
    // Used as written: without its separator the file name runs on and the database is not found.
    QTest::newRow("no separator") << QByteArray("[config]\nds=/srv/crm\n") << false
                                  << QStringLiteral("/srv/crmclient.db");
}

void TestIniConfig::databaseFolder()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, isDefault);
    QFETCH(QString, file);
    QTemporaryDir dir;
    // For the "no file" row nothing is written, so IniConfig sees no file at all.
    if (!ini.isEmpty())
        write(dir.filePath(QStringLiteral("config.ini")), ini);
    const ProgramHome home(dir.path());
    const IniConfig config(home.configFile());
    const ConnectionSettings settings = connectionFromConfig(config, home);
    // None of these files names a driver, and each yields SQLite.
    QCOMPARE(settings.engine, Engine::Sqlite);
    QCOMPARE(settings.isDefaultLocation, isDefault);
    QCOMPARE(settings.sqliteFile, QString(file).replace(QStringLiteral("HOME"), home.folder()));
}

void TestIniConfig::postgresSettings()
{
    QTemporaryDir dir;
    // A [DB] section with Driver=PostgreSQL selects the Postgres engine and supplies host, port
    // and database name.
    write(dir.filePath(QStringLiteral("config.ini")), "[DB]\nDriver=PostgreSQL\nhost=db.local\nport=5433\nname=crm\n");
    const ProgramHome home(dir.path());
    const ConnectionSettings settings = connectionFromConfig(IniConfig(home.configFile()), home);
    QCOMPARE(settings.engine, Engine::Postgres);
    QCOMPARE(settings.host, QStringLiteral("db.local"));
    QCOMPARE(settings.port, 5433);
    QCOMPARE(settings.databaseName, QStringLiteral("crm"));
    // describe joins host, port and database name as host:port/name.
    QVERIFY(settings.describe().contains(QStringLiteral("db.local:5433/crm")));
}

void TestIniConfig::earlierProgramsFileInGb18030()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    // "[config]\nds=D:\客户\\n" as the earlier Windows program wrote it.
    write(path, QByteArray("[config]\r\nds=D:\\\xbf\xcd\xbb\xa7\\\r\n"));
    IniConfig config(path);
    QCOMPARE(config.value(QStringLiteral("config"), QStringLiteral("ds")), QStringLiteral("D:\\客户\\"));
    // Written back as UTF-8, the rest kept.
    QVERIFY(config.setValue(QStringLiteral("config"), QStringLiteral("last"), QStringLiteral("张三")));
    IniConfig reread(path);
    QCOMPARE(reread.value(QStringLiteral("config"), QStringLiteral("ds")), QStringLiteral("D:\\客户\\"));
    QCOMPARE(reread.value(QStringLiteral("config"), QStringLiteral("last")), QStringLiteral("张三"));
}

void TestIniConfig::unwritableFileReportedOnce()
{
    QTemporaryDir dir;
    // A folder where the file should be: no write can succeed, whoever runs the test.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config.ini")));
    IniConfig config(dir.filePath(QStringLiteral("config.ini")));
    // No failure is pending before any write.
    QVERIFY(!config.takeUnreportedFailure());
    QVERIFY(!config.setValue(QStringLiteral("config"), QStringLiteral("a"), QStringLiteral("1")));
    // A failed write sets lastError and makes setValue return false.
    QVERIFY(!config.lastError().isEmpty());
    // takeUnreportedFailure returns true once and clears the flag, so the caller can show the
    // failure a single time.
    QVERIFY(config.takeUnreportedFailure());
    QVERIFY(!config.setValue(QStringLiteral("config"), QStringLiteral("a"), QStringLiteral("2")));
    // A later failure with the same cause is not flagged again, so the user is not told twice.
    QVERIFY(!config.takeUnreportedFailure());
    QVERIFY(!config.contains(QStringLiteral("config"), QStringLiteral("a"))); // not kept either
}

QTEST_APPLESS_MAIN(TestIniConfig)
#include "tst_iniconfig.moc"
