/*
 * Drives MainWindow over a TestDatabase whose context supplies the database, the config, a
 * settable clock and a scripted prompter. Each test builds its own database and window and checks
 * what the window exposes or does. Answers and file choices are queued on the prompter before the
 * action that asks for them, in the order they will be asked. Every test that closes a shown
 * window first queues a Yes, because closing asks the exit question before the window goes.
 */
#include "access/OperatorLogin.h"
#include "clients/ClientListPanel.h"
#include "clients/MainWindow.h"
#include "clients/RelatedRecordsPanel.h"
#include "core/ConfigKeys.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"
#include "widgets/WindowCommands.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void frame();
    void exitAnsweredNoKeepsRunning();
    void backupOfferedByDay_data();
    void backupOfferedByDay();
    void chooseDatabaseForNextStart();
    void compaction();
    void clearEmptyClients();
};

void TestMainWindow::frame()
{
    // VARNEL_REQUIRE stops the test when the database could not be set up. LoadOperatorState must
    // succeed before the window is built, so that applySignIn has operator state to apply.
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    MainWindow window(db.context());
    window.applySignIn();
    QCOMPARE(window.objectName(), QStringLiteral("FrmMain"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Varnel客户管理软件 v2.53(企业版) "));
    QStringList menus;
    for (QAction *action : window.menuBar()->actions())
        menus.append(action->text());
    // The menu bar's top-level texts are compared as an ordered list, so renaming, adding or
    // reordering a menu fails this test.
    QCOMPARE(menus, (QStringList {"文件", "编辑", "输出", "统计", "数据", "视图", "工具", "帮助"}));
    // The data menu's entry at index 1 is checked by its text, so inserting an action before it
    // breaks this check.
    QCOMPARE(window.menu(QStringLiteral("数据"))->actions().at(1)->text(), QStringLiteral("清除客户空行"));

    // A command whose window does not exist yet says so instead of doing nothing, in menus too,
    // and without a status tip that would cover the status bar's panels.
    for (QAction *unbuilt : window.findChildren<QAction *>()) {
        // Only actions that isNotBuilt reports are checked here. Each of them must be disabled,
        // show the same tooltip and have an empty status tip.
        if (!isNotBuilt(unbuilt))
            continue;
        QVERIFY(!unbuilt->isEnabled());
        QCOMPARE(unbuilt->toolTip(), QStringLiteral("尚未提供"));
        QVERIFY(unbuilt->statusTip().isEmpty());
    }
    // Unlike the unbuilt actions, this one must be enabled, and further down it must carry Ctrl+A.
    QAction *newClient = window.action(QStringLiteral("Action201"));
    QVERIFY(newClient->isEnabled());
    // Tooltips must be visible in the edit menu, so the tooltip of a disabled, unbuilt command is
    // shown there too.
    QVERIFY(window.menu(QStringLiteral("编辑"))->toolTipsVisible());
    // The quick-call button is shown and usable after sign-in, as are its two commands.
    QAction *quickCall = window.action(QStringLiteral("tbLDsj"));
    QVERIFY(quickCall->isVisible());
    // applySignIn runs a second time here, and the quick-call button must still be enabled
    // afterwards.
    window.applySignIn();
    QVERIFY(window.findChild<QToolButton *>(QStringLiteral("tbLDsj"))->isEnabled());
    // Each named action must be both enabled and not reported by isNotBuilt; QVERIFY2 prints the
    // failing name.
    for (const char *name : {"tbLDsj", "actQuickCall", "Action217"})
        QVERIFY2(window.action(QString::fromLatin1(name))->isEnabled()
                     && !isNotBuilt(window.action(QString::fromLatin1(name))),
                 name);
    // "排序..." keeps its dots on the tool bar, and the related pop-up offers both exports.
    QCOMPARE(window.action(QStringLiteral("Action904"))->iconText(), QStringLiteral("排序..."));
    // The pop-up actions are read from the view of the related panel's grid 1, and both export
    // actions must be among them.
    const QList<QAction *> popup = window.related()->grid(1)->view()->actions();
    QVERIFY(popup.contains(window.action(QStringLiteral("Action31"))));
    QVERIFY(popup.contains(window.action(QStringLiteral("Action301"))));
    QVERIFY(window.action(QStringLiteral("Action505"))->isEnabled());
    QCOMPARE(newClient->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));

    // The status bar clock follows the clock.
    db.clock().set(QDateTime(QDate(2026, 12, 11), QTime(10, 11, 12)));
    // The label updates on its own rather than on demand, so the comparison is retried for up to
    // 3000 ms. The expected text begins with a space.
    QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel *>(QStringLiteral("StatusPanel3"))->text(),
                              QStringLiteral(" 2026-12-11 10:11:12"), 3000);

    // The view menu hides and shows the tool bar and the status bar.
    window.show();
    // The geometry and visibility checks below need the window to be exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Shown in the middle of the screen, not in its corner, and never larger than the screen.
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY(window.width() <= screen.width() && window.height() <= screen.height());
    // The window's centre must be within 4 pixels of the available area's centre on each axis.
    QVERIFY(qAbs(window.geometry().center().x() - screen.center().x()) <= 4);
    QVERIFY(qAbs(window.geometry().center().y() - screen.center().y()) <= 4);
    // The same action is triggered twice: the first trigger hides the status bar and the second
    // shows it again.
    window.action(QStringLiteral("actViewStatusBar"))->trigger();
    QVERIFY(!window.statusBar()->isVisible());
    window.action(QStringLiteral("actViewStatusBar"))->trigger();
    QVERIFY(window.statusBar()->isVisible());
    // Without this queued Yes the exit question would be answered otherwise, and close would not
    // return true.
    db.prompter().answers.enqueue(Prompter::Yes);
    QVERIFY(window.close());
}

void TestMainWindow::exitAnsweredNoKeepsRunning()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    MainWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    db.prompter().answers.enqueue(Prompter::No);
    // Escape asks the exit question. The queued No keeps the window open, and the prompt must have
    // been shown exactly once with this text.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QCOMPARE(db.prompter().messageTexts(), QStringList {"真的要退出“Varnel客户管理软件 ”软件吗？"});
    db.prompter().answers.enqueue(Prompter::Yes);
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
}

void TestMainWindow::backupOfferedByDay_data()
{
    // mode is the BackupAtExit setting and offered tells whether the backup question must appear
    // at exit on that day.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("offered");
    QTest::newRow("never") << 0 << QDate(2026, 12, 14) << false;
    QTest::newRow("always") << 1 << QDate(2026, 12, 15) << true;
    // Per the row names, 2026-12-14 is a Monday and 2026-12-15 a Tuesday, so mode 2 offers a
    // backup only on the first of them.
    QTest::newRow("Mondays, on a Monday") << 2 << QDate(2026, 12, 14) << true;
    QTest::newRow("Mondays, on a Tuesday") << 2 << QDate(2026, 12, 15) << false;
    QTest::newRow("first of month") << 3 << QDate(2027, 1, 1) << true;
    QTest::newRow("first of month, on the 2nd") << 3 << QDate(2027, 1, 2) << false;
}

void TestMainWindow::backupOfferedByDay()
{
    QFETCH(int, mode);
    QFETCH(QDate, today);
    QFETCH(bool, offered);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir backups;
    // Backups are written into a temporary directory, so the files written can be counted and are
    // removed afterwards.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE SysInfo SET F_BakPath = ?"), {backups.path()}));
    db.context().config().setValue(ConfigKeys::BackupAtExit.sectionName(), ConfigKeys::BackupAtExit.keyName(), mode);
    db.clock().set(QDateTime(today, QTime(18, 0)));

    MainWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Two Yes answers are queued: the first for the exit question, the second for the backup
    // question. When no backup is offered, the second answer is never taken.
    db.prompter().answers.enqueue(Prompter::Yes); // exit
    db.prompter().answers.enqueue(Prompter::Yes); // backup
    QVERIFY(window.close());
    // saw reports whether this prompt was shown. With mode 0 on 2026-12-14, the expected result is
    // false.
    QCOMPARE(db.prompter().saw(QStringLiteral("软件关闭，要备份当前数据吗？")), offered);
    // Written backups are recognised only by the dp*.back name pattern, so a file named otherwise
    // would make this false.
    const bool written = !QDir(backups.path()).entryList({QStringLiteral("dp*.back")}, QDir::Files).isEmpty();
    QCOMPARE(written, offered); // both engines: a PostgreSQL database is dumped
}

void TestMainWindow::chooseDatabaseForNextStart()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    MainWindow window(db.context());
    // The connection's description is captured before the command, so it can be compared after the
    // new choice is stored.
    const QString before = db.database().settings().describe();
    QTemporaryDir other;
    // The queued path is what the file dialog returns: a file in a fresh temporary directory.
    db.prompter().files.enqueue(other.filePath(QStringLiteral("client.db")));
    window.action(QStringLiteral("Action505"))->trigger();
    IniConfig reread(db.context().config().path());
    // A new IniConfig reads the file from disk, so the test checks what was saved. The key must
    // hold the chosen file's directory with a trailing slash.
    QCOMPARE(reread.value(QStringLiteral("config"), QStringLiteral("ds")), other.path() + u'/');
    // The open connection is not changed.
    QVERIFY(db.database().isOpen());
    QCOMPARE(db.database().settings().describe(), before);
    // Choosing the next database shows no message.
    QVERIFY(db.prompter().messages.isEmpty());
}

void TestMainWindow::compaction()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    MainWindow window(db.context());
    window.action(QStringLiteral("Action504"))->trigger();
    // Exactly one message appears on either engine, but only on SQLite does it report a successful
    // compaction.
    const bool sqlite = db.database().engine() == Engine::Sqlite;
    QCOMPARE(db.prompter().messages.size(), 1);
    QCOMPARE(db.prompter().messages.front().text.contains(QStringLiteral("压缩数据库成功！")), sqlite);
    // SysInfo still holds its single row, so compacting kept the data.
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM SysInfo")), 1);
}

void TestMainWindow::clearEmptyClients()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // The three rows have both fields empty, only a code, and only a name.
    QVERIFY(db.data().RunSQL(
        QStringLiteral("INSERT INTO t_client (F_code, F_name) VALUES ('', ''), ('1', ''), ('', '甲')")));
    // This row sets only F_cltID, so its code and name stay null.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID) VALUES (5)"))); // never filled: null
    // The blank client's records go with it; a named client's stay.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_name) VALUES (6, '乙')")));
    QVERIFY(
        db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_caption) VALUES (5, '拜访'), (6, '拜访')")));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name) VALUES (5, '王五')")));
    MainWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // All five rows are listed before clearing: the three above plus clients 5 and 6.
    QCOMPARE(window.clients()->model()->rowCount(), 5);
    window.action(QStringLiteral("actClearEmptyClients"))->trigger();
    // 3 remain: the row with both fields empty and the null row 5 are removed. A client with text
    // in either its code or its name is kept.
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")), 3);
    // Client 5's visit record and contact are removed with it, while client 6's visit record
    // stays.
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_LXrec WHERE F_cltID = 5")), 0);
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_linkman")), 0);
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_LXrec WHERE F_cltID = 6")), 1);
    // The list is read again: it shows what the database holds.
    QCOMPARE(window.clients()->model()->rowCount(), 3);
    QVERIFY(db.prompter().messages.isEmpty());
    db.prompter().answers.enqueue(Prompter::Yes);
    QVERIFY(window.close());
}

// QTEST_MAIN builds main() to run each private slot in declaration order. The moc include supplies
// the meta-object for the Q_OBJECT class in this .cpp.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
