/*
 * Tests the grid-to-Excel export from its pure helpers up to the dialog-driven command.
 * GridExporter turns grid display formats into Excel number formats and titles into sheet names.
 * It writes a GridSource to an xlsx file, which is then read back cell by cell with XlsxReader and
 * reports progress through a callback that can cancel. ExportGridToExcel names a file in the
 * AppContext's exports folder from the title and the clock, then opens it through the Desktop or
 * reports its path through the prompter. NumberedSource and RecordingDesktop let a test act in the
 * middle of an export and see what would have been opened.
 */
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "maintenance/XlsxReader.h"
#include "support/ScriptedPrompter.h"
#include "support/XlsxReadBack.h"
#include "widgets/GridExport.h"
#include "widgets/GridExporter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Builds a column whose field name is "F_" plus the caption, so each caption gives a distinct
// field; the format is empty and the column visible unless given.
GridColumn column(const QString &caption, ColumnKind kind, const QString &format = {}, bool visible = true)
{
    GridColumn c;
    c.fieldName = QStringLiteral("F_") + caption;
    c.caption = caption;
    c.kind = kind;
    c.displayFormat = format;
    c.visible = visible;
    return c;
}

// A list of `rows` numbered rows that runs `hook` when it reaches row `hookRow`.
class NumberedSource final : public GridSource
{
public:
    // The default hookRow of -1 never equals a row index, so without arguments the hook never
    // runs; when set, it runs just before that row is visited.
    NumberedSource(qint64 rows, qint64 hookRow = -1, std::function<void()> hook = {})
        : m_rows(rows)
        , m_hookRow(hookRow)
        , m_hook(std::move(hook))
    {
    }
    // One text column; each row's single value is its index as a string, e.g. row 7 gives "7".
    QList<GridColumn> columns() const override { return {column(QStringLiteral("序号"), ColumnKind::Text)}; }
    qint64 rowCount() override { return m_rows; }
    bool forEachRow(const std::function<bool(const QVariantList &)> &visit) override
    {
        for (qint64 i = 0; i < m_rows; ++i) {
            if (i == m_hookRow && m_hook)
                m_hook();
            // A false return from the visitor is how the exporter stops early; the loop then ends,
            // but the source still reports success because nothing failed to read.
            if (!visit({QString::number(i)}))
                break;
        }
        return true;
    }
    QString footerText(int) override { return {}; }
    QString lastError() const override { return {}; }

private:
    qint64 m_rows;
    qint64 m_hookRow;
    std::function<void()> m_hook;
};

// Records every path passed to openFile and answers with the result given at construction; every
// other desktop action fails.
class RecordingDesktop final : public Desktop
{
public:
    explicit RecordingDesktop(bool opens)
        : m_opens(opens)
    {
    }
    bool openUrl(const QString &) override { return false; }
    bool openFile(const QString &path) override
    {
        opened.append(path);
        return m_opens;
    }
    bool mailTo(const QString &) override { return false; }
    bool startCalculator() override { return false; }
    bool startEditor() override { return false; }

    QStringList opened;

private:
    bool m_opens;
};

// Hidden files are listed too, so a leftover temporary file would show up; sorting makes the
// comparison independent of directory order.
QStringList filesIn(const QString &folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

} // namespace

class TestGridExport : public QObject
{
    Q_OBJECT
private slots:
    void excelNumberFormat_data();
    void excelNumberFormat();
    void sheetName_data();
    void sheetName();
    void cellsReadBack_data();
    void cellsReadBack();
    void progressAndCancel();
    void exportToHome_data();
    void exportToHome();
    void exportFailureShown();
    void progressDialogCancels();
};

// Each row maps a grid display format to the Excel format expected. A comma anywhere in the
// integer part becomes thousands grouping ("0,.00" gives "#,##0.00"), a bare trailing point is
// dropped, and ",00000" keeps five fixed digits as "00,000".
void TestGridExport::excelNumberFormat_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("excel");
    QTest::newRow("general") << ""
                             << "";
    QTest::newRow("blank") << "  "
                           << "";
    QTest::newRow("quantity") << "0.##"
                              << "0.##";
    QTest::newRow("no decimals") << "0."
                                 << "0";
    QTest::newRow("three places") << "0.###"
                                  << "0.###";
    QTest::newRow("money") << "￥,0.00"
                           << "￥#,##0.00";
    QTest::newRow("price") << "￥,0.00##"
                           << "￥#,##0.00##";
    QTest::newRow("negative section") << ",0.00##;-,0.00##"
                                      << "#,##0.00##;-#,##0.00##";
    QTest::newRow("comma late in number") << "0,.00"
                                          << "#,##0.00";
    QTest::newRow("fixed integer digits") << ",00000"
                                          << "00,000";
    QTest::newRow("no integer digit") << "#.##"
                                      << "#.##";
    // Literals Excel would read as codes stay literal.
    QTest::newRow("unit suffix") << "0.00元"
                                 << "0.00\"元\"";
    QTest::newRow("percent sign") << "0.0%"
                                  << "0.0\"%\"";
    QTest::newRow("quoted digits") << "0 \"pcs 2\""
                                   << "0 \"pcs\" \"2\"";
    QTest::newRow("quote character") << "0'\"'"
                                     << "0\\\"";
    // Where the grid falls back to the first section, Excel would leave the cell blank.
    QTest::newRow("empty negative") << "0.00;;零"
                                    << "0.00;-0.00;\"零\"";
    // An empty zero section is filled with the first section, just as the empty negative section
    // above is filled with the first section after a minus sign.
    QTest::newRow("empty zero") << "0.00;(0.00);"
                                << "0.00;(0.00);0.00";
    QTest::newRow("fourth section dropped") << "0;-0;0;@"
                                            << "0;-0;0";
}

void TestGridExport::excelNumberFormat()
{
    QFETCH(QString, display);
    QFETCH(QString, excel);
    // Called on the class, so the conversion needs no exporter instance.
    QCOMPARE(GridExporter::excelNumberFormat(display), excel);
}

// Forbidden characters and line breaks each become one underscore, surrounding apostrophes are
// removed, and an empty or blank title falls back to "Sheet1".
void TestGridExport::sheetName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "客户列表"
                           << "客户列表";
    QTest::newRow("forbidden") << "客户[重点]:*?/\\列表"
                               << "客户_重点______列表";
    QTest::newRow("empty") << ""
                           << "Sheet1";
    QTest::newRow("blank") << "  "
                           << "Sheet1";
    QTest::newRow("apostrophes") << "'报价'"
                                 << "报价";
    QTest::newRow("line break") << "销售\n明细"
                                << "销售_明细";
    // Names are cut to 31 UTF-16 units: 40 characters give 31.
    QTest::newRow("long") << QString(40, u'客') << QString(31, u'客');
    // Cut inside a character made of two UTF-16 units, the whole character goes.
    QTest::newRow("surrogate at the cut") << QString(30, u'a') + QStringLiteral("😀b") << QString(30, u'a');
}

void TestGridExport::sheetName()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(GridExporter::sheetName(title), name);
}

// With four data rows, a threshold of 1000 keeps the shared-strings path, while 0 forces the
// streamed-rows path; both must produce the same cells.
void TestGridExport::cellsReadBack_data()
{
    QTest::addColumn<qint64>("streamingThreshold");
    QTest::newRow("shared strings") << qint64(1000);
    QTest::newRow("streamed rows") << qint64(0);
}

void TestGridExport::cellsReadBack()
{
    QFETCH(qint64, streamingThreshold);
    // The rows mix value types on purpose: numbers given as strings, an unparsable amount, nulls,
    // dates as QDate and as strings, 1 and true for yes, and a memo that looks like an xlsx escape
    // sequence.
    MemoryGridSource source(
        {
            column(QStringLiteral("客户名称"), ColumnKind::Text),
            column(QStringLiteral("内部编号"), ColumnKind::Text, {}, false),
            column(QStringLiteral("电话"), ColumnKind::Text),
            column(QStringLiteral("金额"), ColumnKind::Number, QStringLiteral("￥,0.00")),
            column(QStringLiteral("数量"), ColumnKind::Number),
            column(QStringLiteral("签约日期"), ColumnKind::Date),
            column(QStringLiteral("重点客户"), ColumnKind::YesNo),
            column(QStringLiteral("备注"), ColumnKind::Memo),
        },
        {
            {QStringLiteral("甲公司"), QStringLiteral("K-1"), QStringLiteral("010123"), 1234.5, 3, QDate(2026, 3, 9),
             true, QStringLiteral("第一行\n第二行")},
            {QStringLiteral("乙公司"), QStringLiteral("K-2"), QStringLiteral("13800138000"), QStringLiteral("88.25"),
             QVariant(), QStringLiteral("1900-08-14"), false, QStringLiteral("_x0041_ 原样")},
            {QStringLiteral("丙公司"), QStringLiteral("K-3"), QVariant(), -5, 2.5, QDate(1900, 8, 14), QVariant(),
             QString()},
            {QStringLiteral("丁公司"), QStringLiteral("K-4"), 0, QStringLiteral("待定"), QVariant(),
             QStringLiteral("2026-03-09"), 1, QStringLiteral("  前后空格  ")},
        });

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("客户.xlsx"));
    GridExporter exporter;
    exporter.setStreamingThreshold(streamingThreshold);
    QString error;
    // An empty progress callback is passed, so the write runs without progress reports.
    QVERIFY2(exporter.write(source, QStringLiteral("客户列表"), file, {}, &error), qPrintable(error));

    XlsxReader reader;
    QVERIFY2(reader.open(file, &error), qPrintable(error));
    QCOMPARE(reader.sheetNames(), QStringList {QStringLiteral("客户列表")});
    // Read-back cells are "kind:value|format". The hidden column keeps its position but stays
    // empty, even in the header row. Numbers in a column without a display format get "General",
    // and an unparsable amount such as "待定" stays text.
    const QString money = QStringLiteral("|￥#,##0.00");
    const QString date = QStringLiteral("date:2026-03-09|yyyy-mm-dd");
    const QList<QStringList> expected {
        {"text:客户名称", "", "text:电话", "text:金额", "text:数量", "text:签约日期", "text:重点客户", "text:备注"},
        {"text:甲公司", "", "text:010123", "number:1234.5" + money, "number:3|General", date, "text:是",
         "text:第一行\n第二行"},
        {"text:乙公司", "", "text:13800138000", "number:88.25" + money, "", "", "", "text:_x0041_ 原样"},
        {"text:丙公司", "", "", "number:-5" + money, "number:2.5|General", "", "", ""},
        {"text:丁公司", "", "text:0", "text:待定", "", date, "text:是", "text:  前后空格  "},
    };
    // Reads the first sheet over eight columns, the hidden one included.
    const QList<QStringList> cells = readBackSheet(reader, 0, 8);
    QCOMPARE(cells.size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r)
        QCOMPARE(cells.at(r), expected.at(r));

    // Only one sheet was written, so reading a second one fails with the reader's error prefix.
    QVERIFY(!reader.readSheet(1, &error));
    QVERIFY(error.startsWith(QStringLiteral("无法读取Excel文件：")));
}

void TestGridExport::progressAndCancel()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.xlsx"));
    NumberedSource source(1000);
    GridExporter exporter;
    QString error;

    // Collects every (done, total) pair the exporter reports.
    QList<std::pair<qint64, qint64>> calls;
    QVERIFY(exporter.write(
        source, QStringLiteral("列表"), file,
        [&](qint64 done, qint64 total) {
            calls.append({done, total});
            return true;
        },
        &error));
    QVERIFY2(calls.size() > 1, "progress is reported while rows are written");
    QCOMPARE(calls.back(), (std::pair<qint64, qint64>(1000, 1000)));
    // Pairs compare by done first, so sorted means the reported progress never goes back.
    QVERIFY(std::is_sorted(calls.cbegin(), calls.cend()));

    // Cancelled, an earlier file under the name stays as it was and nothing else is left.
    QFile earlier(file);
    // A file already stands at the target name before the cancelled write.
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    // The callback refuses at its first report, cancelling the export.
    QVERIFY(!exporter.write(
        source, QStringLiteral("列表"), file, [](qint64, qint64) { return false; }, &error));
    QCOMPARE(error, QStringLiteral("已取消"));
    // The cancelled write left no temporary file beside the target and did not replace the earlier
    // content.
    QCOMPARE(filesIn(dir.path()), QStringList {QStringLiteral("list.xlsx")});
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    earlier.close();

    // A file that cannot be written is reported in Chinese, with its name and the reason.
    error.clear();
    // The parent folder does not exist, so the exporter cannot even create its file.
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/list.xlsx"));
    QVERIFY(!exporter.write(source, QStringLiteral("列表"), unwritable, {}, &error));
    // The message carries the path in native separators and the reason in parentheses.
    QCOMPARE(error, QStringLiteral("无法创建文件 %1（目录不存在）").arg(QDir::toNativeSeparators(unwritable)));
    QVERIFY(!QFileInfo::exists(unwritable));
}

// With no desktop at all, the export behaves as if the desktop had refused to open the file.
void TestGridExport::exportToHome_data()
{
    QTest::addColumn<bool>("hasDesktop");
    QTest::addColumn<bool>("desktopOpens");
    QTest::newRow("opened") << true << true;
    QTest::newRow("desktop refuses") << true << false;
    QTest::newRow("no desktop") << false << false;
}

void TestGridExport::exportToHome()
{
    QFETCH(bool, hasDesktop);
    QFETCH(bool, desktopOpens);
    QTemporaryDir home;
    ScriptedPrompter prompter;
    // A fixed clock makes the timestamp in the file name predictable: 2026-03-09 14:05:30 gives
    // "-20260309-140530".
    FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 30)));
    RecordingDesktop desktop(desktopOpens);
    AppContext context(home.path(), prompter, clock, hasDesktop ? &desktop : nullptr);
    MemoryGridSource source({column(QStringLiteral("客户名称"), ColumnKind::Text)}, {{QStringLiteral("甲公司")}});

    // The slash in the title becomes an underscore in both the file name and the sheet name.
    QVERIFY(ExportGridToExcel(nullptr, source, QStringLiteral("客户/列表"), context));
    const QString file = context.home().exportsFolder() + QStringLiteral("/客户_列表-20260309-140530.xlsx");
    QVERIFY(QFileInfo::exists(file));
    // A successful open needs no message; otherwise the user is told where the file went, as
    // information rather than as an error.
    if (desktopOpens) {
        QCOMPARE(desktop.opened, QStringList {file});
        QVERIFY(prompter.messages.isEmpty());
    } else {
        QCOMPARE(prompter.messageTexts(),
                 QStringList {QStringLiteral("Excel文件已导出到：") + QDir::toNativeSeparators(file)});
        QCOMPARE(prompter.messages.front().kind, MessageKind::Information);
    }
    XlsxReader reader;
    QString error;
    QVERIFY2(reader.open(file, &error), qPrintable(error));
    QCOMPARE(reader.sheetNames(), QStringList {QStringLiteral("客户_列表")});

    // A second export in the same second keeps the first.
    QVERIFY(ExportGridToExcel(nullptr, source, QStringLiteral("客户/列表"), context));
    // Sorted, "-2.xlsx" comes first because '-' sorts before '.'.
    QCOMPARE(filesIn(context.home().exportsFolder()),
             (QStringList {QStringLiteral("客户_列表-20260309-140530-2.xlsx"),
                           QStringLiteral("客户_列表-20260309-140530.xlsx")}));
}

void TestGridExport::exportFailureShown()
{
    QTemporaryDir home;
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 30)));
    RecordingDesktop desktop(true);
    AppContext context(home.path(), prompter, clock, &desktop);
    // A file where the exports folder belongs.
    QFile blocker(context.home().exportsFolder());
    // Creating a plain file at the exports folder's path keeps the folder from being created.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MemoryGridSource source({column(QStringLiteral("客户名称"), ColumnKind::Text)}, {{QStringLiteral("甲公司")}});

    // The failure is reported once as an error, and nothing is handed to the desktop.
    QVERIFY(!ExportGridToExcel(nullptr, source, QStringLiteral("客户列表"), context));
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(prompter.messages.front().kind, MessageKind::Error);
    QVERIFY(prompter.messages.front().text.startsWith(QStringLiteral("导出Excel文件失败：")));
    QVERIFY(desktop.opened.isEmpty());
}

void TestGridExport::progressDialogCancels()
{
    QTemporaryDir home;
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 30)));
    RecordingDesktop desktop(true);
    AppContext context(home.path(), prompter, clock, &desktop);

    QProgressDialog *seen = nullptr;
    // 2500 rows; at row 1000 the hook looks for a visible progress dialog among the top-level
    // widgets and clicks its cancel button. A failed QCOMPARE or QVERIFY inside the lambda only
    // returns from the lambda, so the export goes on and the failure is still recorded.
    NumberedSource source(2500, 1000, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
                seen = dialog;
        }
        // No visible dialog means nothing to cancel; seen stays null and the check after the
        // export fails.
        if (!seen)
            return;
        QCOMPARE(seen->labelText(), QStringLiteral("正在导出Excel文件..."));
        auto *cancel = seen->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("取消"));
        cancel->click();
    });

    // Cancelling through the dialog makes the export return false without an error message,
    // without opening anything and without leaving any file in the exports folder.
    QVERIFY(!ExportGridToExcel(nullptr, source, QStringLiteral("客户列表"), context));
    QVERIFY2(seen, "a long list shows its progress");
    QVERIFY(prompter.messages.isEmpty()); // cancelling is not a failure
    QVERIFY(desktop.opened.isEmpty());
    QVERIFY(filesIn(context.home().exportsFolder()).isEmpty());
}

// QTEST_MAIN provides the application object that the widget tests need.
QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
