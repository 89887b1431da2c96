/*
 * Checks the main window's commands end to end: deleting a client with its related records,
 * changing the industry or salesman of the selected clients, help, F1, the about box, settings
 * windows and database compaction. Each test opens a Workspace on its own database and queues
 * answers in the fake prompter before triggering an action by its object name. It then reads the
 * prompter's messages, the fake desktop's recorded files and addresses, and row counts taken
 * straight from the tables. Helpers install and drop a trigger that refuses updates to one client,
 * on SQLite and PostgreSQL, so that all-or-nothing writing can be observed.
 */
#include "access/OperatorLogin.h"
#include "clients/AboutDialog.h"
#include "clients/ClientCommands.h"
#include "clients/ClientListPanel.h"
#include "clients/HelpCommands.h"
#include "clients/MainWindow.h"
#include "core/AppInfo.h"
#include "core/Backup.h"
#include "db/SqlExec.h"
#include "reference/NameDialog.h"
#include "support/ClientGenerator.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"
#include "widgets/ApplicationSetup.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Every table that keeps rows of clients, and which of them go with a deleted client.
const QStringList keptTables {"t_XSrec", "t_CJrec", "LdCltRec"};

// Clients 甲 (number 1) and 乙 (2), 丙 imported and still without a number (0) and 丁 with none at
// all; each numbered client and the number 0 have one row in every table of client records; 甲
// has a sales document with a line.
bool addFixture(DataServices &data)
{
    // Clients 1, 2 and 0 get their numbers explicitly; the fourth client is inserted without any
    // F_cltID.
    if (!data.RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_name) VALUES "
                                    "(1, '甲公司'), (2, '乙公司'), (0, '丙公司')"))
        || !data.RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES ('丁公司')")))
        return false;
    // Every table deleted with a client, plus the deal and caller tables, gets one row for each of
    // the numbers 1, 2 and 0, so each starts with three rows.
    for (const QString &table : ClientCommands::deletedWithClient() + QStringList {"t_CJrec", "LdCltRec"}) {
        if (!data.RunSQL(QStringLiteral("INSERT INTO %1 (F_cltID) VALUES (1), (2), (0)").arg(table)))
            return false;
    }
    // Sales documents for the three numbers, and one line under client 1's document, all of which
    // a deletion must leave in place.
    return data.RunSQL(
               QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code) VALUES (1, 'XS1'), (2, 'XS2'), (0, 'XS0')"))
        && data.RunSQL(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDname) VALUES ('XS1', '螺母')"));
}

// Counts the rows of table that match condition. The condition is spliced into the SQL while
// params are bound. A failed query returns -1, so it never equals an expected count.
int count(TestDatabase &db, const QString &table, const QString &condition = QStringLiteral("1=1"),
          const QVariantList &params = {})
{
    return int(db.data()
                   .GetIntValue(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, condition), params)
                   .value_or(-1));
}

// Runs DDL as it stands (PostgreSQL cannot prepare it).
bool runDdl(Database &database, const QString &sql)
{
    QSqlQuery query(database.connection());
    return query.exec(sql);
}

// Makes every update of the client `id` fail, as a lost connection would halfway through a batch.
bool refuseUpdatesOf(Database &database, qint64 id)
{
    // SQLite puts the client id in the trigger's WHEN clause and aborts with RAISE. PostgreSQL
    // needs a trigger function first, then a row trigger that calls it. Both create objects named
    // refuse_update, so allowUpdates must run before a second call.
    if (database.engine() == Engine::Sqlite)
        return runDdl(database,
                      QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON t_client "
                                     "WHEN NEW.F_ID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                          .arg(id));
    return runDdl(database,
                  QStringLiteral("CREATE FUNCTION refuse_update() RETURNS trigger AS $$ "
                                 "BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"))
        && runDdl(database,
                  QStringLiteral("CREATE TRIGGER refuse_update BEFORE UPDATE ON t_client FOR EACH ROW "
                                 "WHEN (NEW.F_ID = %1) EXECUTE FUNCTION refuse_update()")
                      .arg(id));
}

bool allowUpdates(Database &database)
{
    // PostgreSQL's DROP TRIGGER names the table; SQLite's does not.
    return runDdl(database,
                  database.engine() == Engine::Sqlite ? QStringLiteral("DROP TRIGGER refuse_update")
                                                      : QStringLiteral("DROP TRIGGER refuse_update ON t_client"));
}

// Answers the name dialog that the next command opens with `text`.
void answerNameDialog(const QString &text)
{
    // Deferred with a zero timer so that it runs once an event loop spins, which is inside the
    // modal dialog's own loop; it must be set up before the trigger. If the active modal widget is
    // not a NameDialog, it does nothing.
    QTimer::singleShot(0, [text] {
        auto *dialog = qobject_cast<NameDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->setText(text);
        dialog->tryAccept();
    });
}

struct Workspace : MainWindowFixture
{
    // Triggers a main-window action looked up by its object name.
    void trigger(const QString &action) { window->action(action)->trigger(); }
};

} // namespace

class TestMainCommands : public QObject
{
    Q_OBJECT
private slots:
    void commandsAreOffered();
    void deleteClient_data();
    void deleteClient();
    void deleteDeclinedOrFailedChangesNothing();
    void changeSelectedClients_data();
    void changeSelectedClients();
    void helpDocuments_data();
    void helpDocuments();
    void helpReportsWhatCannotBeOpened();
    void f1OpensTheGuideAtTheWindowInFront();
    void aboutBoxAndSettingsWindows();
    void compactionWithAnotherCopyConnected();
};

void TestMainCommands::commandsAreOffered()
{
    Workspace w;
    QVERIFY(w.open());
    // Each listed command must be visible and enabled and must carry a real tooltip rather than
    // the one for commands that are not built; its name is the failure message.
    for (const char *name : {"Action101", "Action106", "Action203", "Action208", "Action218", "Action504", "Action217",
                             "actQuickCall", "actHelpFile", "actReadme", "actWhatsNew", "actWebSite", "actAbout"}) {
        QAction *command = w.window->action(QString::fromLatin1(name));
        QVERIFY2(command->isVisible() && command->isEnabled() && command->toolTip() != MainWindow::notBuiltTip(), name);
    }
    QStringList help;
    for (QAction *item : w.window->menu(QStringLiteral("帮助"))->actions())
        if (!item->isSeparator())
            help.append(item->text());
    // Help menu entries in their order, with separators skipped.
    QCOMPARE(help, (QStringList {"帮助文件", "自述文件", "最新功能", "关于我们", "浏览作者的网站"}));
    // The list's context menu offers both bulk changes.
    const QList<QAction *> popup = w.view()->actions();
    QVERIFY(popup.contains(w.window->action(QStringLiteral("Action208"))));
    QVERIFY(popup.contains(w.window->action(QStringLiteral("Action218"))));
    w.close();
}

void TestMainCommands::deleteClient_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("recordsLeft"); // in each table of deletedWithClient()

    // Deleting client 1 leaves the rows of 2 and 0 in each table. Deleting client 0 or the client
    // without a number leaves all three, because rows numbered 0 are not removed with it.
    QTest::newRow("numbered client") << "甲公司" << 2;
    QTest::newRow("imported client, number 0") << "丙公司" << 3;
    QTest::newRow("client without a number") << "丁公司" << 3;
}

void TestMainCommands::deleteClient()
{
    QFETCH(QString, name);
    QFETCH(int, recordsLeft);
    Workspace w;
    QVERIFY(addFixture(w.db.data()));
    QVERIFY(w.open());
    QCOMPARE(w.model()->rowCount(), 4);
    const int row = w.rowOf(name);
    QVERIFY(row >= 0);
    w.view()->setCurrentIndex(w.model()->index(row, 0));

    // The Yes is queued before the trigger so that the confirmation is answered when it is asked.
    w.db.prompter().answers.enqueue(Prompter::Yes);
    w.trigger(QStringLiteral("Action203"));
    QCOMPARE(w.db.prompter().messageTexts(),
             QStringList {QStringLiteral("删除当前客户，将删除当前客户所有相关记录，\n真的要删除当前客户") + name
                          + QStringLiteral("吗？")});
    QCOMPARE(w.db.prompter().messages.front().kind, MessageKind::Confirm);

    QCOMPARE(count(w.db, QStringLiteral("t_client"), QStringLiteral("F_name = ?"), {name}), 0);
    QCOMPARE(count(w.db, QStringLiteral("t_client")), 3);
    for (const QString &table : ClientCommands::deletedWithClient()) {
        QCOMPARE(count(w.db, table), recordsLeft);
        QCOMPARE(count(w.db, table, QStringLiteral("F_cltID = 2")), 1); // another client's
    }
    // Sales documents with their lines, deals and caller records stay.
    for (const QString &table : keptTables)
        QCOMPARE(count(w.db, table), 3);
    QCOMPARE(count(w.db, QStringLiteral("t_XSdetail")), 1);

    // The list shows what the database holds, and a client stays current.
    QCOMPARE(w.model()->rowCount(), 3);
    QCOMPARE(w.rowOf(name), -1);
    QVERIFY(w.view()->currentIndex().isValid());
    w.close();
}

void TestMainCommands::deleteDeclinedOrFailedChangesNothing()
{
    Workspace w;
    QVERIFY(addFixture(w.db.data()));
    QVERIFY(w.open());
    w.view()->setCurrentIndex(w.model()->index(w.rowOf(QStringLiteral("甲公司")), 0));
    // Nothing deleted means four clients, three rows each in t_linkman and t_GooDrec, and four
    // rows in the list.
    auto nothingDeleted = [&w] {
        return count(w.db, QStringLiteral("t_client")) == 4 && count(w.db, QStringLiteral("t_linkman")) == 3
            && count(w.db, QStringLiteral("t_GooDrec")) == 3 && w.model()->rowCount() == 4;
    };

    // Declining raises only the question.
    w.db.prompter().answers.enqueue(Prompter::No);
    w.trigger(QStringLiteral("Action203"));
    QVERIFY(nothingDeleted());
    QCOMPARE(w.db.prompter().messages.size(), 1);

    // The last table cannot be written: every deletion before it is undone.
    QVERIFY(runDdl(w.db.database(), QStringLiteral("DROP TABLE t_TXrec")));
    // The two messages expected next are the question and the connection error; the counts prove
    // the partial deletion was rolled back.
    w.db.prompter().clear();
    w.db.prompter().answers.enqueue(Prompter::Yes);
    w.trigger(QStringLiteral("Action203"));
    QCOMPARE(w.db.prompter().messages.size(), 2);
    QCOMPARE(w.db.prompter().messages.back().text, QStringLiteral("操作失败，请检查连接..."));
    QCOMPARE(w.db.prompter().messages.back().kind, MessageKind::Error);
    QVERIFY(nothingDeleted());
    w.close();
}

void TestMainCommands::changeSelectedClients_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("noSelection");

    QTest::newRow("industry") << "Action208"
                              << "F_hangye"
                              << "\\\\制造业\\食品制造业"
                              << "请选择需要更改行业类型的客户资料！";
    QTest::newRow("salesman") << "Action218"
                              << "F_empName"
                              << "张三"
                              << "请选择需要更改业务员的客户资料！";
}

void TestMainCommands::changeSelectedClients()
{
    QFETCH(QString, action);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, noSelection);
    Workspace w;
    VARNEL_REQUIRE(w.db);
    QString error;
    // Generates 1000 clients and shows the generator's error text if that fails.
    QVERIFY2(generatePlainClients(w.db.database(), 1000, &error), qPrintable(error));
    // The employee that the salesman change assigns must exist in t_employee.
    QVERIFY(w.db.data().RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name) VALUES ('001', '张三')")));
    QVERIFY(w.open());
    QVERIFY(w.window->clients()->refreshTotals());
    QCOMPARE(w.model()->rowCount(), 1000);
    const QString changed = column + QStringLiteral(" = ?");
    // Each ask starts from an empty prompter, queues the answer to the question, sets the name
    // dialog to answer with value, and then triggers the command.
    auto ask = [&w, &action, &value](int answer) {
        w.db.prompter().clear();
        w.db.prompter().answers.enqueue(answer);
        answerNameDialog(value);
        w.trigger(action);
    };

    // Nothing selected: said once the value is chosen, and nothing changes.
    w.view()->clearSelection();
    // With nothing selected, two messages are raised, the last one saying that nothing is
    // selected, and no row takes the value.
    ask(Prompter::Yes);
    QCOMPARE(w.db.prompter().messages.size(), 2);
    QCOMPARE(w.db.prompter().messages.back().text, noSelection);
    QCOMPARE(w.db.prompter().messages.back().kind, MessageKind::Information);
    QCOMPARE(count(w.db, QStringLiteral("t_client"), changed, {value}), 0);

    // The first ten clients and the second half of the list, most of them never read by the view.
    QItemSelection selection;
    // Rows 0 to 9 and 500 to 999 make 10 + 500 = 510 selected rows.
    selection.select(w.model()->index(0, 0), w.model()->index(9, 0));
    selection.select(w.model()->index(500, 0), w.model()->index(999, 0));
    w.view()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // readSelectedIds returns the ids of all 510 selected rows, including those the view never
    // loaded.
    const auto ids = w.window->clients()->grid()->readSelectedIds();
    QVERIFY(ids);
    QCOMPARE(ids->size(), 510);

    // A No to the question asks for nothing.
    ask(Prompter::No);
    // The deferred name-dialog answer finds no dialog, and none is left open.
    QCOMPARE(w.db.prompter().messages.size(), 1);
    QVERIFY(!QApplication::activeModalWidget());

    // One client that cannot be written keeps all of them as they were.
    QVERIFY(refuseUpdatesOf(w.db.database(), ids->back()));
    ask(Prompter::Yes);
    QCOMPARE(w.db.prompter().messages.back().text, QStringLiteral("操作失败，请检查连接..."));
    QCOMPARE(count(w.db, QStringLiteral("t_client"), changed, {value}), 0);

    QVERIFY(allowUpdates(w.db.database()));
    ask(Prompter::Yes);
    QCOMPARE(w.db.prompter().messages.size(), 1);
    // With the trigger dropped, exactly 510 rows hold the value, and the count over the selected
    // ids below shows that those are the 510.
    QCOMPARE(count(w.db, QStringLiteral("t_client"), changed, {value}), 510);
    QCOMPARE(count(
                 w.db, QStringLiteral("t_client"),
                 QStringLiteral("%1 = ? AND F_ID IN (%2)").arg(column, placeholders(ids->size())),
                 QVariantList {value} +
                     [&ids] {
                         QVariantList list;
                         for (qint64 id : *ids)
                             list.append(id);
                         return list;
                     }()),
             510);
    // The list was read again and still shows the first selected rows selected.
    QCOMPARE(w.model()->value(0, column).toString(), value);
    QVERIFY(w.view()->selectionModel()->isRowSelected(0));
    w.close();
}

void TestMainCommands::helpDocuments_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::newRow("帮助文件") << "actHelpFile"
                              << "help.html";
    QTest::newRow("自述文件") << "actReadme"
                              << "readme.txt";
    QTest::newRow("最新功能") << "actWhatsNew"
                              << "whatisnew.txt";
}

void TestMainCommands::helpDocuments()
{
    QFETCH(QString, action);
    QFETCH(QString, file);
    Workspace w;
    QVERIFY(w.open());
    w.trigger(action);
    // The fake desktop records each file it is asked to open; exactly one is expected.
    QCOMPARE(w.db.desktop().files.size(), 1);
    const QFileInfo opened(w.db.desktop().files.front());
    QCOMPARE(opened.fileName(), file);
    QVERIFY(opened.isAbsolute());
    QVERIFY(opened.isFile());
    QVERIFY(opened.size() > 0);
    // The file must come from the default help folder, as an absolute path to a non-empty file.
    QCOMPARE(opened.absolutePath(), QFileInfo(HelpCommands::defaultFolder()).absoluteFilePath());

    // The web site command hands one address to the desktop and raises no message.
    w.trigger(QStringLiteral("actWebSite"));
    QCOMPARE(w.db.desktop().urls, QStringList {"https://www.varnel.cn"});
    QVERIFY(w.db.prompter().messages.isEmpty());
    w.close();
}

void TestMainCommands::helpReportsWhatCannotBeOpened()
{
    Workspace w;
    QVERIFY(w.open());
    // A help folder without its files: said, and nothing is handed to the desktop.
    QTemporaryDir empty;
    // openDocument returns false when the folder lacks the file and reports the missing file by
    // name.
    QVERIFY(!HelpCommands::openDocument(w.db.context(), HelpCommands::Document::Readme, empty.path()));
    QVERIFY(w.db.desktop().files.isEmpty());
    QCOMPARE(w.db.prompter().messages.size(), 1);
    QVERIFY(w.db.prompter().messages.front().text.contains(QStringLiteral("readme.txt")));

    // A desktop that cannot open the file or the address.
    w.db.desktop().works = false;
    w.db.prompter().clear();
    w.trigger(QStringLiteral("actHelpFile"));
    w.trigger(QStringLiteral("actWebSite"));
    QCOMPARE(w.db.prompter().messages.size(), 2);
    QVERIFY(w.db.prompter().messages.at(0).text.contains(QStringLiteral("help.html")));
    QVERIFY(w.db.prompter().messages.at(1).text.contains(QStringLiteral("https://www.varnel.cn")));
    for (const auto &message : w.db.prompter().messages)
        QCOMPARE(message.kind, MessageKind::Warning);
    w.close();
}

// F1 opens the chapter of the window it is pressed in: the main window's, a dialog's in front of
// it, and the window's behind a box that has no chapter of its own.
void TestMainCommands::f1OpensTheGuideAtTheWindowInFront()
{
    Workspace w;
    QVERIFY(w.open());
    QTest::keyClick(w.view(), Qt::Key_F1);
    QCOMPARE(w.db.desktop().files.size(), 1);
    QCOMPARE(QFileInfo(w.db.desktop().files.back()).fileName(), QStringLiteral("clients.html"));
    QVERIFY(QFileInfo(w.db.desktop().files.back()).isFile());

    // Presses F1 in the dialog's focused child, or in the dialog itself, then rejects the dialog
    // so that the command returns.
    const auto pressF1 = [](QWidget *dialog) {
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_F1);
        qobject_cast<QDialog *>(dialog)->reject();
    };
    // onModal runs pressF1 on the next modal dialog, here the options window, whose chapter is the
    // reference one.
    onModal(w.window.get(), pressF1);
    w.trigger(QStringLiteral("Action104")); // 选项...
    QCOMPARE(w.db.desktop().files.size(), 2);
    QCOMPARE(QFileInfo(w.db.desktop().files.back()).fileName(), QStringLiteral("reference.html"));

    // A bare QDialog has no chapter of its own, so F1 falls back to the chapter of the main window
    // behind it.
    QDialog box(w.window.get());
    QTimer::singleShot(0, &box, [&box, pressF1] { pressF1(&box); });
    box.exec();
    QCOMPARE(w.db.desktop().files.size(), 3);
    QCOMPARE(QFileInfo(w.db.desktop().files.back()).fileName(), QStringLiteral("clients.html"));

    // Every chapter the key can open is in the help folder.
    for (const char *page : {"start.html", "clients.html", "records.html", "sales.html", "reports.html",
                             "statistics.html", "import.html", "backup.html", "operators.html", "reference.html"})
        QVERIFY2(QFileInfo(QDir(HelpCommands::defaultFolder()).filePath(QString::fromLatin1(page))).isFile(), page);
    QVERIFY(w.db.prompter().messages.isEmpty());
    w.close();
}

void TestMainCommands::compactionWithAnotherCopyConnected()
{
    Workspace w;
    VARNEL_REQUIRE(w.db);
    QString error;
    // More clients than one page: the list counts them on its background reader.
    QVERIFY2(generatePlainClients(w.db.database(), 300, &error), qPrintable(error));
    QVERIFY(w.open());
    // Compaction is not offered on PostgreSQL; the test checks only that message and stops.
    if (w.db.database().engine() == Engine::Postgres) {
        w.trigger(QStringLiteral("Action504"));
        QCOMPARE(w.db.prompter().messageTexts(), QStringList {Backup::notAvailableMessage()});
        w.close();
        return;
    }
    // The count was read on the window's own background reader, which stays open meanwhile.
    QTRY_VERIFY(w.model()->totalsKnown());
    QCOMPARE(w.model()->totalCount(), 300);
    // A second connection to the same database keeps compaction from running.
    auto other = w.db.openSecond();
    QVERIFY(other);

    w.trigger(QStringLiteral("Action504"));
    QCOMPARE(w.db.prompter().messages.size(), 1);
    // A single Busy warning is raised; the journal mode stays WAL and no client row is lost.
    QCOMPARE(w.db.prompter().messages.front().text, Backup::compactionMessage(Backup::Compaction::Busy));
    QCOMPARE(w.db.prompter().messages.front().kind, MessageKind::Warning);
    QCOMPARE(w.db.data().GetFieldValue(QStringLiteral("PRAGMA journal_mode")).value_or(QString()),
             QStringLiteral("wal"));
    QCOMPARE(count(w.db, QStringLiteral("t_client")), 300);

    // Closing the second connection lets compaction run and report success.
    other.reset();
    w.db.prompter().clear();
    w.trigger(QStringLiteral("Action504"));
    QCOMPARE(w.db.prompter().messageTexts(), QStringList {"压缩数据库成功！"});
    QCOMPARE(w.db.data().GetFieldValue(QStringLiteral("PRAGMA journal_mode")).value_or(QString()),
             QStringLiteral("wal"));
    // The list and its count go on working.
    QTRY_VERIFY(w.model()->totalsKnown());
    QCOMPARE(w.model()->totalCount(), 300);
    QCOMPARE(w.model()->rowCount(), 300);
    w.close();
}

void TestMainCommands::aboutBoxAndSettingsWindows()
{
    Workspace w;
    QVERIFY(w.open());
    bool shown = false;
    whenShown<AboutDialog>([&w, &shown](AboutDialog &about) {
        shown = true;
        QCOMPARE(about.windowTitle(), QStringLiteral("关于我们"));
        // The title label carries the program version.
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblTitle"))->text(),
                 QStringLiteral("Varnel客户管理软件 v%1(企业版) ").arg(AppInfo::Version));
        // The image must equal the program icon rendered at 64 by 64.
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().toImage(),
                 programIcon().pixmap(64, 64).toImage());
        // A click on either link hands it to the desktop.
        for (const char *name : {"lblWeb", "lblEmail"}) {
            auto *link = about.findChild<QLabel *>(QString::fromLatin1(name));
            // Clicked six pixels in from the left so that the press lands on the link text.
            QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(6, link->height() / 2));
        }
        QCOMPARE(w.db.desktop().urls, QStringList {"https://www.varnel.cn"});
        QCOMPARE(w.db.desktop().mails, QStringList {AboutDialog::mailAddress()});
        QTest::mouseClick(about.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        QVERIFY(!about.isVisible());
    });
    w.trigger(QStringLiteral("actAbout"));
    QVERIFY(shown);

    QStringList opened;
    // Each whenShown handler is registered just before the trigger it answers and records the
    // dialog's object name.
    whenShown<QDialog>([&opened](QDialog &window) { opened << window.objectName(); });
    w.trigger(QStringLiteral("Action101"));
    whenShown<QDialog>([&opened](QDialog &window) { opened << window.objectName(); });
    w.trigger(QStringLiteral("Action106"));
    // The two windows opened in the order they were triggered.
    QCOMPARE(opened, (QStringList {"FrmUserInfo", "frmZDYset"}));
    QVERIFY(w.db.prompter().messages.isEmpty());
    w.close();
}

QTEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
