/*
 * Drives the report preview dialog through its actions, widgets and injected choosers, and checks
 * its pages, caption, exports, printing, page setup and background layout. Each test gets a fresh
 * temporary home, a ScriptedPrompter that answers file dialogs from its files queue and records
 * messages, a FixedClock, and an AppContext built from these three. The shared Report holds 25
 * goods at ten rows a page, which makes three pages. The preview is built last over references to
 * that report and context, so it has to be destroyed before them. Widgets and actions are found by
 * object name, so renaming one in the dialog breaks these tests.
 */
#include "ReportFixtures.h"
#include "core/AppContext.h"
#include "core/Clock.h"
#include "reports/Report.h"
#include "reports/ReportPreview.h"
#include "reports/ShowTemplate.h"
#include "support/ScriptedPrompter.h"
#include "widgets/PageView.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A report whose every row copies a text of a million characters again and again: seconds of work
// for a few rows, each step within the limits on what a text may be.
std::unique_ptr<Report> slowReport()
{
    QString same;
    // Thirty comparisons joined by " and ": the first (i = 0) gets no prefix and reads Copy(Big,
    // 2, 999990) = Copy(Big, 1, 999990), and the last starts at 31, so each row evaluates sixty
    // copies of Big.
    for (int i = 0; i < 30; ++i)
        same += QStringLiteral("%1Copy(Big, %2, 999990) = Copy(Big, 1, 999990)")
                    .arg(i ? QStringLiteral(" and ") : QString())
                    .arg(i + 2);
    ReportTemplate slow = ReportFixtures::listReport();
    // Big is one million 'x' characters, so each copy moves close to a million characters.
    slow.variables.insert(QStringLiteral("Big"), QString(1000000, u'x'));
    // bands[3].objects[1] is the cell whose errors are listed under the name Name (see
    // listsErrorsUnderThePage). Wrapping the comparisons in IIF keeps the printed value F_name or
    // empty while the condition is still evaluated for each row.
    slow.bands[3].objects[1].text = QStringLiteral("[IIF(%1, F_name, '')]").arg(same);
    auto report = std::make_unique<Report>();
    report->setTemplate(slow);
    // 20000 rows under frxDM, the dataset name the listReport fixture is fed with in init as well.
    report->setDataset(QStringLiteral("frxDM"), ReportFixtures::goods(20000));
    return report;
}

} // namespace

using namespace ReportFixtures;

// Each private slot is a QtTest case; init and cleanup run around every one of them, so no test
// sees another's report, prompter messages or files.
class TestReportPreview : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensOnTheFirstPageAtFullSize();
    void navigates();
    void listsErrorsUnderThePage();
    void exports_data();
    void exports();
    void exportFailureIsShownInChinese();
    void proposesTheDocumentsName();
    void captionNamesTheReport_data();
    void captionNamesTheReport();
    void printsTheChosenPages();
    void pageSetupLaysTheReportOutAgain();
    void slowReportLeavesTheWindowUsableAndCancels();
    void slowReportStopsAtItsTimeLimit();

private:
    // Searches all of the preview's descendants for an action with this object name and gives null
    // when none carries it.
    QAction *action(const char *name) const { return m_preview->findChild<QAction *>(QLatin1String(name)); }

    // Declared in the order they depend on each other: the context refers to the home path,
    // prompter and clock, and the preview refers to the report and context.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<Report> m_report;
    std::unique_ptr<ReportPreview> m_preview;
};

void TestReportPreview::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    // A fixed clock makes values derived from the current day, such as the proposed document
    // names, the same on every run.
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
    m_context = std::make_unique<AppContext>(m_home->path(), *m_prompter, *m_clock);
    m_report = std::make_unique<Report>();
    // The template takes its rows per page from the PageMaxRow variable. Set to 10 below, the 25
    // goods give pages of 10, 10 and 5, the three pages the tests expect.
    m_report->setTemplate(listReport(QStringLiteral("PageMaxRow")));
    m_report->setDataset(QStringLiteral("frxDM"), goods(25));
    m_report->setVariable(QStringLiteral("PageMaxRow"), 10);
    // Built last because it holds references to the report and context. Constructing it already
    // starts the layout, as isLayingOut right after construction shows in the slow-report tests.
    m_preview = std::make_unique<ReportPreview>(*m_report, *m_context);
}

void TestReportPreview::cleanup()
{
    // The preview goes first because it refers to the report; the remaining members are replaced
    // by the next init.
    m_preview.reset();
    m_report.reset();
}

void TestReportPreview::opensOnTheFirstPageAtFullSize()
{
    QCOMPARE(m_preview->objectName(), QStringLiteral("frmReportPreview"));
    QVERIFY(m_preview->isModal());
    // Pages are counted from 0 here, while the page spin box counts from 1.
    QCOMPARE(m_preview->currentPage(), 0);
    QCOMPARE(m_preview->zoom(), 1.0);
    QCOMPARE(m_preview->findChild<QComboBox *>(QStringLiteral("cbbZoom"))->currentText(), QStringLiteral("100%"));
    QCOMPARE(m_preview->findChild<QLabel *>(QStringLiteral("lblPageCount"))->text(), QStringLiteral(" / 3 页 "));
    // On the first page there is nothing before it, so only forward navigation is enabled.
    QVERIFY(!action("actPriorPage")->isEnabled());
    QVERIFY(action("actNextPage")->isEnabled());
    // No errors: no error list.
    m_preview->show();
    // Visibility only reflects the layout once the dialog is shown, which is why the error list is
    // checked after show().
    QVERIFY(!m_preview->findChild<QListWidget *>(QStringLiteral("lstErrors"))->isVisible());
    QVERIFY(m_prompter->messages.isEmpty());
}

void TestReportPreview::navigates()
{
    action("actLastPage")->trigger();
    QCOMPARE(m_preview->currentPage(), 2);
    QVERIFY(!action("actNextPage")->isEnabled());
    action("actPriorPage")->trigger();
    QCOMPARE(m_preview->currentPage(), 1);
    // The spin box is one-based: the value 1 selects page index 0.
    m_preview->findChild<QSpinBox *>(QStringLiteral("spnPage"))->setValue(1);
    QCOMPARE(m_preview->currentPage(), 0);
    auto *zoom = m_preview->findChild<QComboBox *>(QStringLiteral("cbbZoom"));
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("200%")));
    QCOMPARE(m_preview->zoom(), 2.0);
    auto *view = m_preview->findChild<PageView *>();
    // At 200% the page view must be wider than twice a 210 mm page in pixels. At 96 dpi that is 2
    // × 210 × 96 / 25.4 ≈ 1587.
    QVERIFY(view->sizeHint().width() > 2 * 210 * view->logicalDpiX() / 25.4);
}

void TestReportPreview::listsErrorsUnderThePage()
{
    ReportTemplate broken = listReport();
    // An unknown field in the Name cell yields one error row, formatted as object name, expression
    // and message.
    broken.bands[3].objects[1].text = QStringLiteral("[F_nosuch]");
    Report report;
    report.setTemplate(broken);
    report.setDataset(QStringLiteral("frxDM"), goods(3));
    ReportPreview preview(report, *m_context);
    preview.show();
    auto *errors = preview.findChild<QListWidget *>(QStringLiteral("lstErrors"));
    QVERIFY(errors->isVisible());
    QCOMPARE(errors->count(), 1);
    QCOMPARE(errors->item(0)->text(), QStringLiteral("Name：[F_nosuch]  未知的字段或变量：F_nosuch"));
    // Render errors go to the list only; nothing is raised through the prompter.
    QVERIFY(m_prompter->messages.isEmpty());
}

void TestReportPreview::exports_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("start");
    // Each row gives the action to trigger, the name typed into the file dialog, and the bytes the
    // written file must start with.
    QTest::newRow("pdf") << "actExportPdf"
                         << "list" << QByteArray("%PDF");
    QTest::newRow("html") << "actExportHtml"
                          << "list.html" << QByteArray("<!DOCTYPE html>");
    // The CSV is expected to begin with the UTF-8 byte order mark.
    QTest::newRow("csv") << "actExportCsv"
                         << "list.csv" << QByteArray("\xEF\xBB\xBF");
    // An xlsx file is a zip archive, so it starts with PK.
    QTest::newRow("xlsx") << "actExportXlsx"
                          << "list.xlsx" << QByteArray("PK");
    QTest::newRow("text") << "actExportText"
                          << "list.txt" << QByteArray("商品清单");
    QTest::newRow("png") << "actExportPng"
                         << "list.png" << QByteArray("\x89PNG");
}

void TestReportPreview::exports()
{
    QFETCH(QString, actionName);
    QFETCH(QString, file);
    QFETCH(QByteArray, start);
    const QString path = m_home->filePath(file);
    // The prompter answers the next file dialog with this path.
    m_prompter->files.enqueue(path);
    action(actionName.toLatin1().constData())->trigger();
    QVERIFY(m_prompter->messages.isEmpty());
    // A name typed without its extension gets it.
    const QString written = file == QLatin1String("list") ? path + QStringLiteral(".pdf")
        : file == QLatin1String("list.png")               ? m_home->filePath(QStringLiteral("list-1.png"))
                                                          : path;
    // The PDF row typed no extension, so .pdf is added. The PNG export is read back from
    // list-1.png rather than the typed name, and every other format is read where it was typed.
    QFile in(written);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(written));
    // 64 bytes cover the longest start marker, the HTML doctype.
    const QByteArray head = in.read(64);
    QVERIFY2(head.startsWith(start), head.constData());
}

void TestReportPreview::exportFailureIsShownInChinese()
{
    // A path under folders that do not exist in the temporary home makes the write fail.
    m_prompter->files.enqueue(m_home->filePath(QStringLiteral("no/such/folder/list.xlsx")));
    // On failure exportTo returns false and reports one error message through the prompter. Its
    // text starts with the write failure and ends with the missing-directory note.
    QVERIFY(!m_preview->exportTo(ReportPreview::Format::Xlsx));
    QCOMPARE(m_prompter->messages.size(), 1);
    QCOMPARE(m_prompter->messages.at(0).kind, MessageKind::Error);
    QVERIFY2(m_prompter->messages.at(0).text.startsWith(QStringLiteral("导出失败：无法写入文件"))
                 && m_prompter->messages.at(0).text.endsWith(QStringLiteral("（目录不存在）")),
             qPrintable(m_prompter->messages.at(0).text));
    // Cancelling the file dialog writes nothing and says nothing.
    m_prompter->files.enqueue(QString());
    // An empty path from the prompter counts as a cancelled dialog: exportTo returns false and the
    // message count stays at one.
    QVERIFY(!m_preview->exportTo(ReportPreview::Format::Pdf));
    QCOMPARE(m_prompter->messages.size(), 1);
}

void TestReportPreview::proposesTheDocumentsName()
{
    // A client's name may hold what a file name cannot.
    m_report->setDocumentName(QStringLiteral("XS20261211001 华信/科技"));
    // The document name holds a slash, which a file name cannot; the dialog offered must show it
    // replaced by an underscore, with .pdf appended. The dialog is then cancelled, since only the
    // offered name matters.
    m_prompter->files.enqueue(QString());
    QVERIFY(!m_preview->exportTo(ReportPreview::Format::Pdf));
    // proposedFiles records what each file dialog was offered; value(0) gives an empty string if
    // nothing was recorded, which fails the comparison.
    QCOMPARE(QFileInfo(m_prompter->proposedFiles.value(0)).fileName(), QStringLiteral("XS20261211001 华信_科技.pdf"));

    // The catalogue's title and the day when the window names nothing.
    QDir(m_home->path()).mkpath(QStringLiteral("Qr"));
    Report listed;
    // With no document name of its own, the prepared catalogue report is named by its catalogue
    // title followed by the fixed clock's day.
    prepareTemplate(listed, *m_context, QStringLiteral("frGoodSet.fr3"), {});
    QCOMPARE(listed.documentName(), QStringLiteral("货品资料 2026-12-11"));
}

void TestReportPreview::captionNamesTheReport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("documentName");
    QTest::addColumn<QString>("caption");
    // A catalogue file keeps its catalogue title whatever the document name or the letter case of
    // the file name. A file outside the catalogue shows its document name, or its base name when
    // that name is empty.
    QTest::newRow("a list") << "Qr/frGoodSet.fr3"
                            << "货品资料 2026-12-11"
                            << "打印预览 - 货品资料";
    QTest::newRow("letter case of the file") << "Qr/FRGOODSET.FR3"
                                             << ""
                                             << "打印预览 - 货品资料";
    QTest::newRow("a sales document") << "Qr/frXiaoshouOutDept.fr3"
                                      << "XS20261211001 华信科技"
                                      << "打印预览 - 销售出库单";
    QTest::newRow("the user's own, named") << "Qr/frMine.fr3"
                                           << "本月清单"
                                           << "打印预览 - 本月清单";
    QTest::newRow("the user's own, unnamed") << "Qr/月报.fr3"
                                             << ""
                                             << "打印预览 - 月报";
}

void TestReportPreview::captionNamesTheReport()
{
    QFETCH(QString, file);
    QFETCH(QString, documentName);
    QFETCH(QString, caption);
    ReportTemplate named = listReport(QStringLiteral("PageMaxRow"));
    // Only the template's file name and the document name vary between rows, so the caption
    // depends on these two alone.
    named.fileName = m_home->filePath(file);
    Report report;
    report.setTemplate(named);
    report.setDocumentName(documentName);
    ReportPreview preview(report, *m_context);
    QCOMPARE(preview.windowTitle(), caption);
}

void TestReportPreview::printsTheChosenPages()
{
    const QString file = m_home->filePath(QStringLiteral("printed.pdf"));
    // The chooser replaces the print dialog: it sends the printout to a PDF file and picks pages 2
    // to 3, and returning true confirms the print.
    m_preview->setPrinterChooser([&](QPrinter &printer, QWidget *) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    });
    action("actPrint")->trigger();
    QVERIFY(m_prompter->messages.isEmpty());
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QString pdf = QString::fromLatin1(in.readAll());
    // Counts page objects in the PDF. The lookahead skips /Type /Pages, the page tree node, so two
    // printed pages give exactly 2.
    QCOMPARE(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))), 2);
}

void TestReportPreview::pageSetupLaysTheReportOutAgain()
{
    QVERIFY(action("actPageSetup")->isEnabled());
    // Replaces the page setup dialog: it switches to landscape and confirms.
    m_preview->setPageSetupChooser([](PageSetup &page, QWidget *) {
        page.landscape = true;
        return true;
    });
    // Moving to the last page first shows that the current page survives the new layout.
    action("actLastPage")->trigger();
    action("actPageSetup")->trigger();
    // Landscape turns the page 297 mm wide.
    QCOMPARE(m_report->pages().pages.at(0).width, 297.0);
    // Ten rows a page still: three pages; the page shown is kept.
    QCOMPARE(m_report->pageCount(), 3);
    QCOMPARE(m_preview->currentPage(), 2);

    // Margins that leave no room are refused with a message; the report stays as it was.
    PageSetup tooWide = m_report->pageSetup();
    // 200 mm on each side leaves no printable width on either a 210 mm or a 297 mm page.
    tooWide.leftMargin = tooWide.rightMargin = 200;
    m_preview->applyPageSetup(tooWide);
    QCOMPARE(m_prompter->messages.size(), 1);
    // 10.0 is the left margin the report already had; the refused setup changes nothing.
    QCOMPARE(m_report->pageSetup().leftMargin, 10.0);
}

void TestReportPreview::slowReportLeavesTheWindowUsableAndCancels()
{
    const std::unique_ptr<Report> report = slowReport();
    ReportPreview preview(*report, *m_context);
    // The constructor has started the layout, and it is still running.
    QVERIFY(preview.isLayingOut());
    // open() shows the dialog window-modally and returns at once, unlike exec(), so the test keeps
    // control while the layout goes on.
    preview.open();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *cancel = preview.findChild<QPushButton *>(QStringLiteral("btnCancelLayout"));
    // While the slow report is laid out, the dialog offers cancel, keeps the stop button hidden
    // and disables printing.
    QVERIFY(cancel && cancel->isVisible());
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QVERIFY(!preview.findChild<QPushButton *>(QStringLiteral("btnStopLayout"))->isVisible());
    QVERIFY(!preview.findChild<QAction *>(QStringLiteral("actPrint"))->isEnabled());
    QVERIFY(
        preview.findChild<QLabel *>(QStringLiteral("lblLayout"))->text().startsWith(QStringLiteral("正在生成报表")));

    // The window's events go on while the report is made.
    bool ticked = false;
    // A timer that fires shows the event loop keeps turning during layout; QTRY_VERIFY spins the
    // loop until the flag is set.
    QTimer::singleShot(100, &preview, [&ticked] { ticked = true; });
    QTRY_VERIFY(ticked);
    QVERIFY(preview.isLayingOut());

    // Cancelling ends the layout at once, hides the dialog and rejects it.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!preview.isLayingOut());
    QVERIFY(!preview.isVisible());
    QCOMPARE(preview.result(), int(QDialog::Rejected));
    // Nothing half made stays behind.
    QCOMPARE(report->pageCount(), 0);
    QVERIFY(m_prompter->messages.isEmpty());
}

void TestReportPreview::slowReportStopsAtItsTimeLimit()
{
    const std::unique_ptr<Report> report = slowReport();
    // The first limit is in milliseconds, 500 giving the 0.5 s in the message; the second is
    // qint64(256) << 20, that is 268435456.
    report->setLimits({500, qint64(256) << 20});
    ReportPreview preview(*report, *m_context);
    // The layout runs without the window being shown; QTRY_VERIFY processes events until the time
    // limit stops it.
    QTRY_VERIFY(!preview.isLayingOut());
    preview.show();
    auto *errors = preview.findChild<QListWidget *>(QStringLiteral("lstErrors"));
    QVERIFY(errors->isVisible());
    // The time-limit notice is the last row of the error list.
    QVERIFY2(errors->item(errors->count() - 1)->text().startsWith(QStringLiteral("报表生成超过 0.5 秒，已停止")),
             qPrintable(errors->item(errors->count() - 1)->text()));
    // Pages made before the limit are kept, and they can be printed.
    QVERIFY(report->pageCount() >= 1);
    QVERIFY(preview.findChild<QAction *>(QStringLiteral("actPrint"))->isEnabled());
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
