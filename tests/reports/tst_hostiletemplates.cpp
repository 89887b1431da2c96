// Templates crafted to hang or exhaust the program (made by tests/fixtures/make-hostile-templates.py)
// are each refused or stopped with a message in the error list. Each renders in a child process
// under an address-space limit, so one that took the memory would fail there, not here.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Address space of the child: the program's own libraries and fonts take a few hundred MB of it.
constexpr qint64 AddressSpace = qint64(1536) << 20;
// A child still running after this long hangs.
constexpr int HangMs = 90000;

struct Outcome
{
    int exitCode = -1;
    bool finished = false;
    QStringList errors;
    int pages = 0;
    qint64 peakKb = 0;
    qint64 renderMs = -1;
};

Outcome renderInChild(const QString &file, int rows, double seconds, int megabytes)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral("prlimit"),
                {QStringLiteral("--as=%1").arg(AddressSpace), QStringLiteral("--"), QStringLiteral(RENDER_CHILD), file,
                 QString::number(rows), QString::number(seconds), QString::number(megabytes)});
    Outcome outcome;
    outcome.finished = child.waitForFinished(HangMs);
    if (!outcome.finished) {
        child.kill();
        child.waitForFinished();
        return outcome;
    }
    outcome.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("pages ")))
            outcome.pages = line.mid(6).toInt();
        else if (line.startsWith(QLatin1String("peak KB ")))
            outcome.peakKb = line.mid(8).toLongLong();
        else if (line.startsWith(QLatin1String("render ms ")))
            outcome.renderMs = line.mid(10).toLongLong();
        else
            outcome.errors.append(line);
    }
    if (outcome.exitCode != 0)
        qWarning("%s", child.readAllStandardError().constData());
    return outcome;
}

} // namespace

class TestHostileTemplates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedOrStopped_data();
    void refusedOrStopped();
    void stoppedWithinASecondOfTheTimeLimit_data();
    void stoppedWithinASecondOfTheTimeLimit();

private:
    QTemporaryDir m_folder;
};

void TestHostileTemplates::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QProcess script;
    script.start(QStringLiteral("python3"), {QStringLiteral(HOSTILE_SCRIPT), m_folder.path()});
    QVERIFY(script.waitForFinished(120000));
    QCOMPARE(script.exitCode(), 0);
}

void TestHostileTemplates::refusedOrStopped_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<QString>("message"); // a pattern every listed failure of the kind matches
    QTest::addColumn<int>("failures"); // how many errors match it

    QTest::newRow("constructor reached through a computed key")
        << "constructor.fr3" << 1000 << 60.0 << 384 << "Loop\t表达式中不能使用“\\[”" << 1;
    QTest::newRow("a string repeated 2**29 times")
        << "repeat.fr3" << 1000 << 60.0 << 384 << "Huge\t表达式有语法错误" << 1;
    QTest::newRow("nesting deep enough to break the stack")
        << "nested.fr3" << 10 << 60.0 << 384 << "Deep\t表达式过长" << 1;
    QTest::newRow("a text doubled at each step") << "doubling.fr3" << 10 << 60.0 << 384 << "Doubling\t表达式过长" << 1;
    QTest::newRow("a pipe") << "fifo.fr3" << 10 << 60.0 << 384 << "\t报表模板 fifo.fr3 不是普通文件" << 1;
    QTest::newRow("a link to /dev/zero") << "zero.fr3" << 10 << 60.0 << 384 << "\t报表模板 zero.fr3 不是普通文件" << 1;
    QTest::newRow("a 17 MB template") << "big.fr3" << 10 << 60.0 << 384
                                      << "\t报表模板 big.fr3 过大（17.0 MB，最多 16 MB）" << 1;
    QTest::newRow("40 pictures of 5600×5600")
        << "pictures.fr3" << 10 << 60.0 << 384 << "Picture\\d+\t图片 5600×5600 像素超出限制" << 40;
    QTest::newRow("pictures over the budget together")
        << "manypictures.fr3" << 10 << 60.0 << 384 << "Picture\\d+\t图片 4000×4000 像素超出限制" << 6;
    QTest::newRow("a band of 4,000 objects: size budget")
        << "wideband.fr3" << 100000 << 600.0 << 64 << "\t报表内容过多（超过 64 MB），已停止" << 1;
    // Half a second, with the size budget out of the way: on an idle machine two seconds of this
    // band outgrew the child's address space before the time budget could stop it.
    QTest::newRow("a band of 4,000 objects: time budget")
        << "wideband.fr3" << 100000 << 0.5 << 100000 << "\t报表生成超过 0.5 秒，已停止" << 1;
    // Each object read the variable into a text of its own, measured and kept it: seconds each.
    QTest::newRow("60 objects printing a variable of 7 MB")
        << "bigvariable60.fr3" << 1 << 60.0 << 384 << "Copy\\d+\t“Big”的值过长（2446676 个字符，最多 1048576 个）"
        << 60;
    QTest::newRow("500 objects printing a variable of 7 MB")
        << "bigvariable500.fr3" << 1 << 60.0 << 384 << "Copy\\d+\t“Big”的值过长（2446676 个字符，最多 1048576 个）"
        << 500;
}

void TestHostileTemplates::refusedOrStopped()
{
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(double, seconds);
    QFETCH(int, megabytes);
    QFETCH(QString, message);
    QFETCH(int, failures);

    const Outcome outcome = renderInChild(m_folder.filePath(file), rows, seconds, megabytes);
    QVERIFY2(outcome.finished, "the render did not end");
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(outcome.pages >= 1);
    const QRegularExpression pattern(u'^' + message);
    QCOMPARE(outcome.errors.filter(pattern).size(), failures);
    qInfo("%s: %d pages, peak %lld MB", qPrintable(file), outcome.pages, outcome.peakKb / 1024);
}

// Whatever a template does within its objects and expressions, the render looks at the time often
// enough to stop within a second of its limit.
void TestHostileTemplates::stoppedWithinASecondOfTheTimeLimit_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("seconds");

    QTest::newRow("60 objects printing a variable of 7 MB") << "bigvariable60.fr3" << 100000 << 0.5;
    QTest::newRow("500 objects printing a variable of 7 MB") << "bigvariable500.fr3" << 100000 << 0.5;
    QTest::newRow("60 objects growing to hold a million characters") << "growing.fr3" << 100000 << 0.5;
    QTest::newRow("500 objects each copying a million characters") << "heavyobjects.fr3" << 100000 << 0.5;
    QTest::newRow("the longest expression copying a million characters") << "heavyexpression.fr3" << 100000 << 0.5;
}

void TestHostileTemplates::stoppedWithinASecondOfTheTimeLimit()
{
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(double, seconds);

    const Outcome outcome = renderInChild(m_folder.filePath(file), rows, seconds, 100000);
    QVERIFY2(outcome.finished, "the render did not end");
    QCOMPARE(outcome.exitCode, 0);
    const QRegularExpression stopped(QStringLiteral("^\t报表生成超过 %1 秒，已停止").arg(seconds));
    QCOMPARE(outcome.errors.filter(stopped).size(), 1);
    // The bound the program promises, not a measure of speed.
    QVERIFY2(outcome.renderMs < qint64(seconds * 1000) + 1000, qPrintable(QString::number(outcome.renderMs)));
    qInfo("%s: stopped after %lld ms, %d pages", qPrintable(file), outcome.renderMs, outcome.pages);
}

QTEST_GUILESS_MAIN(TestHostileTemplates)
#include "tst_hostiletemplates.moc"
