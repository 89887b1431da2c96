/*
 * Drives the client reports through the real main window on a test database: two clients with
 * three contracts between them are inserted, a client is selected, and report actions or the
 * report manager dialog are triggered. Each check arms readPreview before the statement that opens
 * a modal preview, so a zero timer reads the preview's file name, template state and page texts
 * from inside its modal loop and then rejects it. The cases cover the current client's contracts
 * and list, a deleted template, the manager's list, designer and preview, an empty client list,
 * and cancelling a slow layout.
 */
#include "access/OperatorLogin.h"
#include "clients/ClientListPanel.h"
#include "clients/MainWindow.h"
#include "clients/ReportManagerDialog.h"
#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportPreview.h"
#include "reports/ShowTemplate.h"
#include "reports/TemplateJson.h"
#include "support/MainWindowFixture.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

// What the preview the next statement opens showed; `opened` stays false when none opened.
struct Shown
{
    bool opened = false;
    QString fileName;
    // True when the preview's report has an empty template, as the deleted-template case expects.
    bool empty = false;
    // Texts of every page, in page order, so a check can find a value wherever it was printed.
    QStringList texts;
};

// Reads the report preview that the next statement opens, then closes it. A modal dialog
// that is no preview (the report manager) is left open and recorded as nothing shown.
void readPreview(Shown &shown)
{
    // A zero timer runs only when an event loop next turns; for a modal preview that is its own
    // exec loop, so the lambda sees the preview while the opening statement is still blocked.
    // shown is held by reference and must outlive that moment.
    QTimer::singleShot(0, [&shown] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        shown.opened = true;
        shown.fileName = preview->report().fileName();
        shown.empty = preview->report().reportTemplate().isEmpty();
        const ReportPages &pages = preview->report().pages();
        for (int page = 0; page < pages.pageCount(); ++page)
            shown.texts += pages.texts(page);
        // Rejecting ends the modal loop, which lets the statement that opened the preview return.
        preview->reject();
    });
}

// MainWindowFixture that adds trigger(): run one main-window action and report what preview it
// opened.
struct Workspace : MainWindowFixture
{
    Shown trigger(const QString &action)
    {
        Shown shown;
        // Armed before the trigger, because a modal preview blocks inside trigger() until it is
        // closed.
        readPreview(shown);
        window->action(action)->trigger();
        // Lets the armed timer run before shown is returned even when nothing modal opened;
        // without it the lambda would fire later and write to a local that no longer exists.
        QCoreApplication::processEvents();
        return shown;
    }
};

// Client 1 gets HT-1 (1000) and HT-3 (250), client 2 gets HT-2 (500); && stops at the first
// statement that fails and returns false.
bool addClients(DataServices &data)
{
    return data.RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) VALUES "
                                      "(1, 'K001', '甲公司'), (2, 'K002', '乙公司')"))
        && data.RunSQL(QStringLiteral("INSERT INTO t_HTrec (F_cltID, F_HTcode, F_HTname, F_HTprice) VALUES "
                                      "(1, 'HT-1', '甲的供货合同', 1000), (2, 'HT-2', '乙的维保合同', 500), "
                                      "(1, 'HT-3', '甲的服务合同', 250)"));
}

} // namespace

class TestClientReports : public QObject
{
    Q_OBJECT
private slots:
    void reportsOfTheCurrentClient();
    void deletedTemplatePreviewsEmpty();
    void reportManager();
    void emptyClientListPrintsNothing();
    void slowReplacedTemplateCanBeCancelled();
};

void TestClientReports::reportsOfTheCurrentClient()
{
    Workspace w;
    QVERIFY(w.open());
    QVERIFY(addClients(w.db.data()));
    QVERIFY(w.window->clients()->RefreshClientList());
    // Each of Action302 to Action312 must be enabled and must not carry the tooltip the window
    // gives unbuilt commands.
    for (int code = 302; code <= 312; ++code) {
        QAction *command = w.window->action(QStringLiteral("Action%1").arg(code));
        QVERIFY(command->isEnabled() && command->toolTip() != MainWindow::notBuiltTip());
    }
    QVERIFY(w.select(QStringLiteral("甲公司")));
    // The contract page was never opened: the report reads the client's contracts itself.
    const Shown contracts = w.trigger(QStringLiteral("Action306"));
    QVERIFY(contracts.opened);
    QVERIFY(contracts.fileName.endsWith(QStringLiteral("/Qr/frCltDetail3.fr3")));
    QVERIFY(contracts.texts.contains(QStringLiteral("甲公司")));
    QVERIFY(contracts.texts.contains(QStringLiteral("甲的供货合同")));
    QVERIFY(contracts.texts.contains(QStringLiteral("甲的服务合同")));
    QVERIFY(!contracts.texts.contains(QStringLiteral("乙的维保合同")));
    // The client's total: HT-1 1000 + HT-3 250 = 1,250.00; HT-2's 500 belongs to the other client
    // and stays out.
    QVERIFY(contracts.texts.contains(QStringLiteral("1,250.00")));

    // The statistics list prints every client of the list, in its order.
    const Shown list = w.trigger(QStringLiteral("Action310"));
    // Both client names must appear, whichever client is selected.
    QVERIFY(list.texts.contains(QStringLiteral("甲公司")) && list.texts.contains(QStringLiteral("乙公司")));
    w.close();
}

void TestClientReports::deletedTemplatePreviewsEmpty()
{
    Workspace w;
    QVERIFY(w.open());
    QVERIFY(addClients(w.db.data()));
    QVERIFY(w.window->clients()->RefreshClientList());
    QVERIFY(w.select(QStringLiteral("乙公司")));
    // Proves the template prints before its file is removed.
    QVERIFY(w.trigger(QStringLiteral("Action310")).texts.contains(QStringLiteral("乙公司")));

    // Deletes the list template from disk while the window is open.
    QVERIFY(QFile::remove(templatePath(w.db.context(), QStringLiteral("frCltList.fr3"))));
    const Shown shown = w.trigger(QStringLiteral("Action310"));
    QVERIFY(shown.opened);
    // The preview still opens, with an empty template, no file name and no texts, and the prompter
    // records no message.
    QVERIFY(shown.empty);
    QVERIFY(shown.fileName.isEmpty());
    QVERIFY(shown.texts.isEmpty());
    QVERIFY(w.db.prompter().messages.isEmpty());
    w.close();
}

void TestClientReports::reportManager()
{
    Workspace w;
    QVERIFY(w.open());
    QVERIFY(addClients(w.db.data()));
    QVERIFY(w.window->clients()->RefreshClientList());
    QVERIFY(w.select(QStringLiteral("甲公司")));

    // Built directly on the window's client panel so its selection is the one the report reads.
    ReportManagerDialog manager(w.db.context(), *w.window->clients(), w.window.get());
    QCOMPARE(manager.windowTitle(), QStringLiteral("报表管理器"));
    QStringList titles;
    for (int row = 0; row < manager.list()->count(); ++row)
        titles.append(manager.list()->item(row)->text());
    // Ten entries in this exact order; row 0 and row 3 are used below.
    QCOMPARE(titles,
             (QStringList {"当前客户详细报表", "当前客户业务活动", "当前客户商品报价", "当前客户合同管理",
                           "当前客户销售管理", "当前客户售后回访", "当前客户投诉反馈", "当前客户统计列表",
                           "当前客户信封打印", "客户信封标签打印"}));
    // Equal minimum and maximum size mean the dialog cannot be resized.
    QCOMPARE(manager.minimumSize(), manager.maximumSize());

    // 设计 opens the chosen template in the designer.
    QVERIFY(!manager.designSelected()); // nothing chosen yet
    manager.list()->setCurrentRow(0);
    QString designer;
    // Clicking design may block in the designer's own loop, so a 20 ms poll looks for the visible
    // top-level widget named frmReportDesigner, records its name and title, and closes it.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &manager, [&designer, &poll] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QStringLiteral("frmReportDesigner") && window->isVisible()) {
                designer = window->objectName() + u' ' + window->windowTitle();
                poll.stop();
                window->close();
            }
        }
    });
    poll.start(20);
    manager.designButton()->click();
    // Stops the poll if the designer never appeared, so it cannot fire into later steps.
    poll.stop();
    QVERIFY2(designer.startsWith(QStringLiteral("frmReportDesigner")), qPrintable(designer));
    // Row 0 opens frCltXianqing.fr3 in the designer.
    QVERIFY2(designer.contains(QStringLiteral("frCltXianqing.fr3")), qPrintable(designer));

    // With no item selected the manager must refuse to preview.
    manager.list()->clearSelection();
    QVERIFY(!manager.previewSelected()); // nothing chosen
    manager.list()->setCurrentRow(3);
    Shown shown;
    readPreview(shown);
    manager.previewButton()->click();
    QVERIFY(shown.opened);
    // Row 3 previews the same contracts template as Action306, filled for the selected client.
    QVERIFY(shown.fileName.endsWith(QStringLiteral("frCltDetail3.fr3")));
    QVERIFY(shown.texts.contains(QStringLiteral("甲的供货合同")));
    w.close();
}

void TestClientReports::emptyClientListPrintsNothing()
{
    Workspace w;
    QVERIFY(w.open());
    // No clients are inserted here, so the list stays empty.
    QVERIFY(w.window->clients()->isEmpty());
    // With no current client the contracts action opens no preview.
    QVERIFY(!w.trigger(QStringLiteral("Action306")).opened);

    ReportManagerDialog manager(w.db.context(), *w.window->clients(), w.window.get());
    manager.list()->setCurrentRow(0);
    Shown shown;
    readPreview(shown);
    QVERIFY(!manager.previewSelected());
    QVERIFY(!manager.designSelected());
    // Row 0 is current, yet with no client the click must open nothing.
    manager.previewButton()->click();
    // Flushes the armed timer, which finds no modal widget and leaves shown untouched.
    QCoreApplication::processEvents();
    QVERIFY(!shown.opened);
    QVERIFY(w.db.prompter().messages.isEmpty());
    w.close();
}

void TestClientReports::slowReplacedTemplateCanBeCancelled()
{
    Workspace w;
    QVERIFY(w.open());
    QVERIFY(addClients(w.db.data()));
    QVERIFY(w.window->clients()->RefreshClientList());
    QVERIFY(w.select(QStringLiteral("甲公司")));

    // Someone replaced the contracts report with one whose objects each copy a text of a million
    // characters again and again: a minute of work for the one client.
    const QString file = templatePath(w.db.context(), QStringLiteral("frCltDetail3.fr3"));
    ReportTemplate slow;
    QString error;
    QVERIFY2(TemplateJson::load(file, slow, &error), qPrintable(error));
    // A template variable of 1,000,000 'x' characters, the text every comparison copies.
    slow.variables.insert(QStringLiteral("Big"), QString(1000000, u'x'));
    QString same;
    // Builds 30 comparisons joined by " and ": i = 0 gives "Copy(Big, 2, 999990) = Copy(Big, 1,
    // 999990)", i = 1 starts at 3, up to 31. Every copy is all 'x', so each holds.
    for (int i = 0; i < 30; ++i)
        same += QStringLiteral("%1Copy(Big, %2, 999990) = Copy(Big, 1, 999990)")
                    .arg(i ? QStringLiteral(" and ") : QString())
                    .arg(i + 2);
    for (Band &band : slow.bands) {
        if (band.type != BandType::MasterData)
            continue;
        // 2000 copies of the band's first object, each renamed and given an IIF over those 30
        // comparisons, so a single client row needs 60,000 large copies.
        for (int i = 0; i < 2000; ++i) {
            ReportObject copy = band.objects.constFirst();
            copy.name = QStringLiteral("Slow%1").arg(i);
            copy.text = QStringLiteral("[IIF(%1, '同', '异')]").arg(same);
            band.objects.append(copy);
        }
    }
    QVERIFY2(TemplateJson::save(slow, file, &error), qPrintable(error));

    bool laidOut = false;
    bool ticked = false;
    // Fires inside the preview's modal loop, which shows the window keeps taking events while
    // layout runs.
    QTimer::singleShot(0, [&] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        QVERIFY(preview);
        // True means the preview is still laying the report out when its window is already up.
        laidOut = preview->isLayingOut();
        // The window's events go on while the report is made; 取消 ends it.
        QTimer::singleShot(100, preview, [&ticked, preview] {
            ticked = true;
            QTest::mouseClick(preview->findChild<QPushButton *>(QStringLiteral("btnCancelLayout")), Qt::LeftButton);
        });
    });
    // Returns only after the cancelled preview has closed its modal loop.
    w.window->action(QStringLiteral("Action306"))->trigger();
    QVERIFY(laidOut);
    QVERIFY(ticked);
    // Cancelling leaves no modal dialog open and no message in the prompter.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(w.db.prompter().messages.isEmpty());

    // The program goes on: the next report prints as before.
    const Shown list = w.trigger(QStringLiteral("Action310"));
    QVERIFY(list.opened);
    QVERIFY(list.texts.contains(QStringLiteral("甲公司")));
    w.close();
}

QTEST_MAIN(TestClientReports)
#include "tst_clientreports.moc"
