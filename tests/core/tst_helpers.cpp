/*
 * Checks a set of small helpers that need no database: stepping a fixed-width digit string,
 * mapping a picture file's extension to a type number, the date-range caption, the quoted salesman
 * list, LIKE and digit patterns per engine, backup file names, and the choice of program home and
 * shared data folders. Each data-driven check pairs a `_data` slot, which declares columns and
 * rows, with the slot of the same name, which fetches one row per run. The last two slots build
 * folder trees in a QTemporaryDir to show how resolve, isInstalled and sharedDataFolder react to
 * what exists on disk.
 */
#include "core/Backup.h"
#include "core/DateRangeText.h"
#include "core/Numbering.h"
#include "core/PictureType.h"
#include "core/ProgramHome.h"
#include "core/Session.h"
#include "db/SqlDialect.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The small shared routines without a database.
class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void incrementDigits_data();
    void incrementDigits();
    void pictureType_data();
    void pictureType();
    void dateRangeText();
    void salesmanList_data();
    void salesmanList();
    void likePatterns();
    void backupFileName();
    void programHome();
    void installedProgramHome();
};

void TestHelpers::incrementDigits_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("expected"); // "-" for refused
    // The width is kept and a carry runs leftward, so "019" becomes "020" and "009999" becomes
    // "010000".
    QTest::newRow("simple") << "005"
                            << "006";
    QTest::newRow("zero") << "000"
                          << "001";
    QTest::newRow("carry") << "019"
                           << "020";
    QTest::newRow("six digits") << "009999"
                                << "010000";
    // A string of all nines has no successor of the same width, so an empty optional comes back.
    QTest::newRow("full") << "999"
                          << "-";
    QTest::newRow("not digits") << "0a1"
                                << "-";
    // Only ASCII digits count, so a full-width digit, which QChar also classes as a digit, is
    // refused like a letter.
    QTest::newRow("full-width digit") << "00１"
                                      << "-";
    QTest::newRow("empty") << ""
                           << "-";
}

void TestHelpers::incrementDigits()
{
    QFETCH(QString, digits);
    QFETCH(QString, expected);
    const auto next = Numbering::incrementDigits(digits);
    // value_or turns an empty optional into "-", so refused and accepted rows are compared through
    // the same string column.
    QCOMPARE(next.value_or(QStringLiteral("-")), expected);
}

void TestHelpers::pictureType_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    // The extension is matched without regard to case, and the folders before the name are
    // ignored.
    QTest::newRow("bmp") << "照片.BMP" << 1;
    QTest::newRow("jpg") << "/a/b.jpg" << 2;
    QTest::newRow("jpeg") << "b.JPeg" << 2;
    QTest::newRow("gif") << "x.gif" << 3;
    QTest::newRow("png") << "x.png" << 0;
    // A bare "gif" has no dot and so no extension, and it yields 0 even though it spells a known
    // type.
    QTest::newRow("none") << "gif" << 0;
}

void TestHelpers::pictureType()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    QCOMPARE(GetPictureType(file), type);
}

void TestHelpers::dateRangeText()
{
    QCOMPARE(MakeDateRangeText(QDate(2026, 1, 5), QDate(2026, 12, 31)),
             QStringLiteral("统计日期：自 2026年01月05日 至 2026年12月31日"));
    // A missing end of the range is replaced by fixed words instead of a date.
    QCOMPARE(MakeDateRangeText(std::nullopt, std::nullopt), QStringLiteral("统计日期：自 启用系统 至 记帐最后一天"));
}

void TestHelpers::salesmanList_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("names");
    // The stored form is comma-separated names, each in single quotes, with an apostrophe inside a
    // name doubled as in an SQL literal.
    QTest::newRow("two") << "'张三','李四'" << QStringList {"张三", "李四"};
    QTest::newRow("blanks") << " '张三' , '李四' " << QStringList {"张三", "李四"};
    QTest::newRow("apostrophe doubled") << "'O''Brien','王五'" << QStringList {"O'Brien", "王五"};
    // Quotes are optional on reading, and blanks around items are dropped, as the row above shows.
    QTest::newRow("unquoted") << "张三,李四" << QStringList {"张三", "李四"};
    QTest::newRow("empty") << "" << QStringList();
}

void TestHelpers::salesmanList()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, names);
    QCOMPARE(Session::parseSalesmanList(stored), names);
    // Formatting and then parsing must give back the same list, so the formatter must double every
    // apostrophe that the parser undoes.
    QCOMPARE(Session::parseSalesmanList(Session::formatSalesmanList(names)), names);
}

void TestHelpers::likePatterns()
{
    // The percent sign is escaped with a backslash before the pattern is wrapped in percent signs,
    // so "50%" gives "%50\%%".
    QCOMPARE(SqlDialect::likeContains(QStringLiteral("50%")), QStringLiteral("%50\\%%"));
    // Each backslash is doubled: the two in the input become four, and a single percent sign
    // follows.
    QCOMPARE(SqlDialect::likeStartsWith(QStringLiteral("\\\\工业")), QStringLiteral("\\\\\\\\工业%"));
    QCOMPARE(SqlDialect::escapeLike(QStringLiteral("a_b")), QStringLiteral("a\\_b"));
    const SqlDialect sqlite(Engine::Sqlite);
    const SqlDialect postgres(Engine::Postgres);
    // The SQLite form repeats the digit class once per digit and has no anchors, while the
    // Postgres form is a regular expression anchored at both ends with a repeat count.
    QCOMPARE(sqlite.digitsPattern(QStringLiteral("XS20261211"), 3), QStringLiteral("XS20261211[0-9][0-9][0-9]"));
    QCOMPARE(postgres.digitsPattern(QStringLiteral("XS20261211"), 3), QStringLiteral("^XS20261211[0-9]{3}$"));
}

void TestHelpers::backupFileName()
{
    const QDate day(2026, 3, 9);
    QCOMPARE(Backup::backupFileName(QStringLiteral("/srv/backup"), day), QStringLiteral("/srv/backup/dp20260309.back"));
    // A trailing separator and blank are trimmed from the folder, so the name is joined with one
    // slash.
    QCOMPARE(Backup::backupFileName(QStringLiteral("/srv/backup/ "), day),
             QStringLiteral("/srv/backup/dp20260309.back"));
}

void TestHelpers::programHome()
{
    QTemporaryDir dir;
    // resolve tries its arguments in order: the first non-empty one wins, and the program folder
    // is used only when both are empty.
    QCOMPARE(ProgramHome::resolve(QStringLiteral("/opt/a"), QStringLiteral("/opt/b"), dir.path()),
             QStringLiteral("/opt/a"));
    QCOMPARE(ProgramHome::resolve(QString(), QStringLiteral("/opt/b"), dir.path()), QStringLiteral("/opt/b"));
    QCOMPARE(ProgramHome::resolve(QString(), QString(), dir.path()), dir.path());
    // A program folder that cannot be used falls back to a data folder under the user's home.
    QVERIFY(ProgramHome::resolve(QString(), QString(), QStringLiteral("/proc/nonexistent"))
                .endsWith(QStringLiteral("/.local/share/varnel-crm")));
    // A build tree keeps the help beside the program.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("help")));
    // With a help folder beside the program, shared data is read from the program folder itself.
    QCOMPARE(ProgramHome::sharedDataFolder(dir.path()), dir.path());
}

// An installed program (bin/ beside share/varnel-crm) keeps no data in its own folder, even for
// a user, such as root, who may write there, and reads its help from the share folder.
void TestHelpers::installedProgramHome()
{
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    // A bin folder with no share folder beside it is not an installed program, so resolve keeps
    // it.
    QVERIFY(!ProgramHome::isInstalled(bin));
    QCOMPARE(ProgramHome::resolve(QString(), QString(), bin), bin);

    // Adding share/.../help beside bin is what makes isInstalled true.
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("share/varnel-crm/help")));
    QVERIFY(ProgramHome::isInstalled(bin));
    QCOMPARE(ProgramHome::resolve(QString(), QString(), bin),
             QDir::homePath() + QStringLiteral("/.local/share/varnel-crm"));
    // An explicit second argument still wins over the installed rule.
    QCOMPARE(ProgramHome::resolve(QString(), QStringLiteral("/opt/b"), bin), QStringLiteral("/opt/b"));
    QCOMPARE(ProgramHome::sharedDataFolder(bin), prefix.filePath(QStringLiteral("share/varnel-crm")));
}

QTEST_APPLESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
