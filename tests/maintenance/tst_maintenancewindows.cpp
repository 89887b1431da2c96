/*
 * Exercises the maintenance windows for backup and restore, data clearing, e-mail export and the
 * last-backup label, against a TestDatabase or a full MainWindowFixture. User actions are
 * simulated by clicks and typing, and all questions and file choices go through a scripted
 * prompter. Its answers and files queues must be filled before the click that asks, and onModal
 * must be registered before the action that opens a modal dialog, because the handler runs inside
 * that dialog's own event loop. Results are checked through the prompter's recorded messages, SQL
 * counts and backup files on disk. Some steps differ between the SQLite and PostgreSQL engines.
 */
#include "access/OperatorLogin.h"
#include "core/Backup.h"
#include "core/BackupRestore.h"
#include "core/ConfigKeys.h"
#include "core/Passwords.h"
#include "core/ServerRoles.h"
#include "core/Session.h"
#include "maintenance/BackupViewWindow.h"
#include "maintenance/DataBackWindow.h"
#include "maintenance/DataClearWindow.h"
#include "maintenance/EmailExportWindow.h"
#include "maintenance/LastBackupLabel.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Stored by signIn as the operator's own password and typed into the restore password dialog.
const QString Password = QStringLiteral("Hf-7x!9q");

// -1 when the value cannot be read, so a failed query never matches an expected count.
qint64 count(TestDatabase &db, const QString &sql, const QVariantList &params = {})
{
    return db.data().GetIntValue(sql, params).value_or(-1);
}

// Logs the missing object name so a failing test points at it; the pointer returned is then null.
template<typename Widget = QWidget> Widget *child(QWidget &window, const QString &name)
{
    auto *widget = window.findChild<Widget *>(name);
    if (!widget)
        qWarning("no %s", qPrintable(name));
    return widget;
}

// Chinese arrives as an input method commits it.
void typeChinese(QWidget *widget, const QString &text)
{
    // The commit string is delivered straight to the widget as composed text, without any key
    // events.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget *widget)
{
    // QVERIFY returns from this void helper on a null widget, so no click is attempted.
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Signed in as the built-in operator with a password of his own.
bool signIn(TestDatabase &db, const QString &code = QStringLiteral("000"))
{
    // SavePass gives an optional stored form of the password. The session is set either way, but
    // the result is false if that form is missing or the UPDATE fails.
    const auto stored = Passwords::SavePass(Password);
    db.context().session().CurOperCode = code;
    db.context().session().CurOperName = QStringLiteral("系统管理员");
    return stored
        && db.data().RunSQL(QStringLiteral("UPDATE OperList SET F_PassWord = ? WHERE F_Code = ?"), {*stored, code});
}

// Answers the password dialog the next click opens by typing `typed`.
void typePassword(QObject *context, const QString &typed)
{
    // The handler is registered now and runs inside the dialog opened by the caller's next click;
    // it checks the dialog's name, types the password and presses OK.
    onModal(context, [typed](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("dlgRestorePassword"));
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edtPassWord"));
        QVERIFY(edit);
        QTest::keyClicks(edit, typed);
        click(dialog->findChild<QPushButton *>(QStringLiteral("btnOk")));
    });
}

} // namespace

class TestMaintenanceWindows : public QObject
{
    Q_OBJECT
private slots:
    void backupWindowStoresFolderAndChoice();
    void backupAndRestoreWithTheOperatorsPassword();
    void folderBackedUpIntoIsRemembered();
    void restoreRefusedWithoutPermission();
    void securedTeamDatabaseLeavesBackupToItsOwner();
    void viewBackupCopiesOneClientBack();
    void clearingBoxes();
    void clearingWithoutItsBackupClearsNothing();
    void duplicatesAskWithTheCount();
    void emailExport();
    void emailExportKeepsToTheOperatorsClients_data();
    void emailExportKeepsToTheOperatorsClients();
    void emailExportAtOnceUnderAChangedList();
    void commandsFromTheMainWindow();
    void lastBackupFollowsABackupIntoATypedFolder();
    void lastBackupFollowsTheCopyBeforeAClearing();
    void anotherCopysRestoreIsSaidOnActivation();
};

// The backup window stores the chosen folder and the at-exit choice only when 确定 (Button1) is
// pressed.
void TestMaintenanceWindows::backupWindowStoresFolderAndChoice()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("备份"));
    DataBackWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first choice is selected when the window opens.
    QCOMPARE(child<QRadioButton>(window, QStringLiteral("RadioGroup1_0"))->isChecked(), true);

    // The folder chooser's answer goes into the box.
    db.prompter().files.enqueue(folder);
    // SpeedButton1 asks the prompter for a folder and shows it with native separators.
    click(child(window, QStringLiteral("SpeedButton1")));
    QCOMPARE(child<QLineEdit>(window, QStringLiteral("edtBackPath"))->text(), QDir::toNativeSeparators(folder));
    click(child(window, QStringLiteral("RadioGroup1_2")));
    QVERIFY(child<QRadioButton>(window, QStringLiteral("RadioGroup1_2"))->isChecked());

    db.prompter().answers.enqueue(Prompter::Yes); // create the folder
    click(child(window, QStringLiteral("Button1")));
    QVERIFY(db.prompter().saw(QStringLiteral("当前软件设置更改成功！")));
    QVERIFY(!window.isVisible());
    QVERIFY(QFileInfo(folder).isDir());
    using ConfigKeys::BackupAtExit;
    // Choosing RadioGroup1_2 is stored as 2 under the BackupAtExit key.
    QCOMPARE(db.context().config().intValue(BackupAtExit.sectionName(), BackupAtExit.keyName(), 0), 2);
    QCOMPARE(db.data().GetFieldValue(QStringLiteral("SELECT F_BakPath FROM SysInfo")).value_or(QString()),
             QDir::toNativeSeparators(folder));
}

// Backup, a refused restore, a successful restore, and a damaged backup, all in one window.
void TestMaintenanceWindows::backupAndRestoreWithTheOperatorsPassword()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(signIn(db));
    QTemporaryDir folder;
    // Backups go to the temporary folder, so the expected file name can be computed below.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE SysInfo SET F_BakPath = ?"), {folder.path()}));
    // Dated so that the SQLite restore summary can name the date range, 2026-12-01 to 2026-12-01.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name, F_date) VALUES (?, ?)"),
                             {QStringLiteral("备份时"), QDate(2026, 12, 1)}));
    DataBackWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Only SQLite is asked about compaction; the No is queued before the click that asks.
    if (db.database().engine() == Engine::Sqlite)
        db.prompter().answers.enqueue(Prompter::No); // no compaction, offered for a file only
    click(child(window, QStringLiteral("BackData")));
    QVERIFY2(db.prompter().saw(QStringLiteral("数据备份成功！")), qPrintable(db.prompter().messageTexts().join(u'|')));
    const QString file = Backup::backupFileName(folder.path(), db.clock().today());
    auto *list = child<QTreeWidget>(window, QStringLiteral("lvBackups"));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->topLevelItem(0)->text(0), QFileInfo(file).fileName());
    // Column 3 marks the new backup as verified.
    QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("已验证"));

    // A second client, added after the backup, shows whether a restore really replaced the data.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("备份后")}));

    // A wrong password: refused before any file is chosen.
    db.prompter().clear();
    // Refused before any file is chosen: no file is queued, and both clients remain.
    typePassword(&window, QStringLiteral("528364"));
    click(child(window, QStringLiteral("RecoverData")));
    QVERIFY(db.prompter().saw(QStringLiteral("对不起，密码错误，你没有恢复数据的权限！")));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 2);

    // The operator's own password, the file, the warning.
    db.prompter().clear();
    typePassword(&window, Password);
    db.prompter().files.enqueue(file);
    db.prompter().answers.enqueue(Prompter::Yes);
    click(child(window, QStringLiteral("RecoverData")));
    // A SQLite backup says what it holds before it replaces the data.
    const QString warning = QStringLiteral("此操作将使上次备份以来的所有数据丢失，是否继续？");
    // With one client dated 2026-12-01 in the backup, SQLite prefixes the warning with that
    // summary; PostgreSQL shows the warning alone.
    QVERIFY2(
        db.prompter().saw(db.database().engine() == Engine::Sqlite
                              ? QStringLiteral("备份中有客户 1 个，资料日期 2026-12-01 至 2026-12-01。\n") + warning
                              : warning),
        qPrintable(db.prompter().messageTexts().join(u'|')));
    QCOMPARE(db.prompter().messages.back().kind, MessageKind::Information);
    QVERIFY(window.restored());
    // Back to the single client that existed at backup time.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 1);
    QCOMPARE(db.data().GetFieldValue(QStringLiteral("SELECT F_name FROM t_client")).value_or(QString()),
             QStringLiteral("备份时"));
    QCOMPARE(window.windowTitle(), QStringLiteral("系统备份及恢复"));
    QVERIFY(child<QPushButton>(window, QStringLiteral("RecoverData"))->isEnabled());
    // The safety copy is listed beside the backup.
    QCOMPARE(list->topLevelItemCount(), 2);

    // A damaged file is said at once, with no warning of lost data, and nothing changes.
    QFile damaged(file);
    // 64 bytes in the middle of the file are overwritten, which must fail the check before
    // anything is asked.
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    damaged.seek(damaged.size() / 2);
    damaged.write(QByteArray(64, '\x5a'));
    damaged.close();
    db.prompter().clear();
    typePassword(&window, Password);
    db.prompter().files.enqueue(file);
    click(child(window, QStringLiteral("RecoverData")));
    // Exactly one message, the check failure; no data-loss warning is shown because no question is
    // reached.
    QCOMPARE(db.prompter().messages.size(), 1);
    QVERIFY2(db.prompter().messageTexts().constFirst().contains(QStringLiteral("校验值")),
             qPrintable(db.prompter().messageTexts().join(u'|')));
    QVERIFY(!db.prompter().messageTexts().constFirst().contains(warning));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 1);
}

// A folder typed and backed up into is the backup folder from then on, without 确定.
void TestMaintenanceWindows::folderBackedUpIntoIsRemembered()
{
    // The window lives in an inner scope so it is destroyed before the stored folder is read back.
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    {
        DataBackWindow window(db.context());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *path = child<QLineEdit>(window, QStringLiteral("edtBackPath"));
        QVERIFY(path);
        path->setFocus();
        // Ctrl+A then typing replaces the whole path in the box.
        QTest::keyClick(path, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(path, folder.path());
        if (db.database().engine() == Engine::Sqlite)
            db.prompter().answers.enqueue(Prompter::No); // no compaction
        // The copy is made beside the window: its events go on meanwhile, under the progress.
        bool progressShownWhileCopying = false;
        // Fires on the first pass of the event loop, which happens only if events are processed
        // during the backup. It records that the progress dialog exists before success is
        // reported.
        QTimer::singleShot(0, &window, [&] {
            progressShownWhileCopying = window.findChild<QProgressDialog *>(QStringLiteral("dlgBackupProgress"))
                && !db.prompter().saw(QStringLiteral("数据备份成功！"));
        });
        click(child(window, QStringLiteral("BackData")));
        QVERIFY2(db.prompter().saw(QStringLiteral("数据备份成功！")),
                 qPrintable(db.prompter().messageTexts().join(u'|')));
        QVERIFY(progressShownWhileCopying);
        // The progress dialog is deleted once the backup ends.
        QVERIFY(!window.findChild<QProgressDialog *>(QStringLiteral("dlgBackupProgress")));
        QTest::keyClick(&window, Qt::Key_Escape);
    }
    // Stored as typed, while the edit box of a new window shows it with native separators.
    QCOMPARE(db.data().GetFieldValue(QStringLiteral("SELECT F_BakPath FROM SysInfo")).value_or(QString()),
             folder.path());
    DataBackWindow again(db.context());
    QCOMPARE(child<QLineEdit>(again, QStringLiteral("edtBackPath"))->text(), QDir::toNativeSeparators(folder.path()));
}

// Operator 009 belongs to a new part 09 with no restore permission; the click gives only the
// refusal and never asks for a password.
void TestMaintenanceWindows::restoreRefusedWithoutPermission()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO PartList (F_Code, F_Name) VALUES ('09', '录入员')")));
    QVERIFY(db.data().RunSQL(QStringLiteral(
        "INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode) VALUES ('009', '录入员', '', '09')")));
    db.context().session().CurOperCode = QStringLiteral("009");
    db.context().session().CurPartCode = QStringLiteral("09");
    DataBackWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    click(child(window, QStringLiteral("RecoverData")));
    QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("对不起，你没有恢复数据的权限！")});
}

// Signed in as an operator of a team database whose server checks the operators, even the
// administrator finds backup and restore disabled, with the reason beside them; its owner does not.
void TestMaintenanceWindows::securedTeamDatabaseLeavesBackupToItsOwner()
{
    // Server-side operator checks exist only on PostgreSQL.
    if (TestDatabase::engineUnderTest() != Engine::Postgres)
        QSKIP("the server's own checks are PostgreSQL's");
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QString error;
    ServerRoles::InstallReport report;
    // Installs the server's operator roles with the administrator password used to sign in below.
    QVERIFY2(ServerRoles::install(db.database(), QStringLiteral("admin-pw"), &report, &error), qPrintable(error));
    db.context().expectOperatorSignIn();
    {
        // Before any operator has signed in, backup is still enabled and no owner note is shown.
        DataBackWindow window(db.context());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(child(window, QStringLiteral("BackData"))->isEnabled());
        QVERIFY(!window.findChild<QLabel *>(QStringLiteral("lblOwnerNote")));
    }
    OperatorLogin login(db.context(), false);
    // Signing in as the administrator with the server password is what switches the window to the
    // owner-only state.
    QCOMPARE(login.confirm(QStringLiteral("000"), QStringLiteral("系统管理员"), QStringLiteral("admin-pw")),
             OperatorLogin::Outcome::SignedIn);
    DataBackWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Both buttons are disabled; the clicks must produce no message at all.
    for (const char *name : {"BackData", "RecoverData"}) {
        QWidget *button = child(window, QLatin1String(name));
        QVERIFY(!button->isEnabled());
        click(button);
    }
    QVERIFY(db.prompter().messages.isEmpty());
    auto *note = window.findChild<QLabel *>(QStringLiteral("lblOwnerNote"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), ServerRoles::wholeDatabaseMessage());
}

// Two clients and a contact are backed up, then client 1 and its contact are deleted and copied
// back from the backup.
void TestMaintenanceWindows::viewBackupCopiesOneClientBack()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE SysInfo SET F_BakPath = ?"), {folder.path()}));
    QVERIFY(db.data().RunSQL(
        QStringLiteral(
            "INSERT INTO t_client (F_cltID, F_code, F_name, F_date) VALUES (1, 'C1', ?, ?), (2, 'C2', ?, ?)"),
        {QStringLiteral("华东机械"), QDate(2025, 3, 1), QStringLiteral("华南贸易"), QDate(2026, 6, 30)}));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name) VALUES (1, '张三')")));
    QString error;
    const QString file = Backup::backupFileName(folder.path(), db.clock().today());
    QVERIFY2(Backup::writeCopy(db.database(), file, &error), qPrintable(error));
    DataBackWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = child<QPushButton>(window, QStringLiteral("btnViewBackup"));
    // Disabled until a backup in the list is selected.
    QVERIFY(!view->isEnabled());
    // On PostgreSQL the backup is a pg_dump archive, so the view stays disabled and a note
    // explains why; the test ends there.
    if (db.database().engine() == Engine::Postgres) {
        // An archive of pg_dump cannot be opened read-only: the window says so instead.
        auto *list = child<QTreeWidget>(window, QStringLiteral("lvBackups"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        QVERIFY(!view->isEnabled());
        QVERIFY(child<QLabel>(window, QStringLiteral("lblViewNote"))->text().contains(QStringLiteral("pg_dump")));
        return;
    }
    // The lost client: deleted with its contact after the backup.
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_client WHERE F_cltID = 1")));
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM t_linkman WHERE F_cltID = 1")));

    auto *list = child<QTreeWidget>(window, QStringLiteral("lvBackups"));
    // Selecting the first backup enables the view button.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    QVERIFY(view->isEnabled());
    bool shown = false;
    onModal(&window, [&](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("FrmBackupView"));
        shown = true;
        const QString summary = dialog->findChild<QLabel *>(QStringLiteral("lblSummary"))->text();
        // The summary spans both clients: earliest date 2025-03-01, latest 2026-06-30.
        QVERIFY2(summary.contains(QStringLiteral("共有客户 2 个，资料日期 2025-03-01 至 2026-06-30")),
                 qPrintable(summary));
        auto *clients = dialog->findChild<QTreeWidget *>(QStringLiteral("lvClients"));
        QCOMPARE(clients->topLevelItemCount(), 2);
        auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("edtSearch"));
        search->setFocus();
        // Typed as composed text, then Return applies the filter, leaving only the one matching
        // client.
        typeChinese(search, QStringLiteral("机械"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(clients->topLevelItemCount(), 1);
        QCOMPARE(clients->topLevelItem(0)->text(2), QStringLiteral("华东机械"));
        QTest::mouseClick(clients->viewport(), Qt::LeftButton, {},
                          clients->visualItemRect(clients->topLevelItem(0)).center());
        // Yes to copying the client back.
        db.prompter().answers.enqueue(Prompter::Yes);
        click(dialog->findChild<QPushButton *>(QStringLiteral("btnCopyClient")));
        QVERIFY2(db.prompter().messages.back().text.startsWith(
                     QStringLiteral("已从备份恢复客户“华东机械”（编号 1，编码 C1）")),
                 qPrintable(db.prompter().messageTexts().join(u'|')));
        // Again: the client is there now, so only a copy under a new number and code is offered.
        db.prompter().clear();
        // Two answers queued, Yes then No: the second question offers a copy under a new number
        // and code, and declining it writes nothing.
        db.prompter().answers.enqueue(Prompter::Yes);
        db.prompter().answers.enqueue(Prompter::No);
        click(dialog->findChild<QPushButton *>(QStringLiteral("btnCopyClient")));
        QCOMPARE(db.prompter().messages.size(), 2);
        QVERIFY(
            db.prompter().messages.back().text.contains(QStringLiteral("已有编号为 1 或编码为“C1”的客户“华东机械”")));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    click(view);
    QVERIFY(shown);
    // The window reports that data was brought back.
    QVERIFY(window.restored());
    // Client 1 and its contact are back once each; 2 clients in total shows that the declined copy
    // was not written.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client WHERE F_cltID = 1 AND F_code = 'C1'")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman WHERE F_cltID = 1 AND F_name = '张三'")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 2);
}

// Checks how the clearing check boxes depend on each other, the confirmation text and its counts,
// and the automatic backup made before clearing.
void TestMaintenanceWindows::clearingBoxes()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_name) VALUES (1, '甲')")));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name) VALUES (1, '张')")));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID) VALUES (1)")));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name) VALUES ('000001', '货')")));
    DataClearWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The boxes are named CheckBox1 to CheckBox15.
    auto box = [&window](int n) {
        return child<QCheckBox>(window, QStringLiteral("CheckBox%1").arg(n));
    };

    // 客户档案 ticks its nine record boxes and holds them.
    click(box(1));
    // Boxes 2 to 10 are ticked and locked while box 1 is ticked.
    for (int n = 2; n <= 10; ++n) {
        QVERIFY(box(n)->isChecked());
        QVERIFY(!box(n)->isEnabled());
    }
    // A click on a locked box leaves it ticked, and box 11 stays apart from the group.
    click(box(3));
    QVERIFY(box(3)->isChecked());
    QVERIFY(!box(11)->isChecked());

    // Unticked, it lets them go one by one.
    click(box(1));
    QVERIFY(box(3)->isEnabled());
    click(box(3));
    QVERIFY(!box(3)->isChecked());
    QVERIFY(box(2)->isChecked());

    // Button3 ticks all fifteen boxes.
    click(child(window, QStringLiteral("Button3"))); // 全选
    for (int n = 1; n <= 15; ++n)
        QVERIFY(box(n)->isChecked());
    // Button4 unticks all of them and unlocks them again.
    click(child(window, QStringLiteral("Button4"))); // 不选
    for (int n = 1; n <= 15; ++n) {
        QVERIFY(!box(n)->isChecked());
        QVERIFY(box(n)->isEnabled());
    }

    // Nothing ticked: nothing asked.
    click(child(window, QStringLiteral("Button1")));
    // Nothing is ticked, so only this message appears and no question is asked.
    QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("请先选择要清理的数据。")});
    db.prompter().clear();

    // Asked first, with what goes, 否 being the default: No leaves everything and backs nothing up.
    const QString folder = Backup::folderOf(db.data(), db.context().home());
    click(box(1));
    // The answers queue is empty, so the question gets the default answer: No.
    click(child(window, QStringLiteral("Button1")));
    QCOMPARE(db.prompter().messages.size(), 1);
    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Confirm);
    const QString question = db.prompter().messages.front().text;
    // 3 = 1 client + 1 contact + 1 record; categories with no rows are listed with 0, and goods
    // are not named because box 11 is off.
    QVERIFY2(question.contains(QStringLiteral("共3条")), qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("客户档案 1条、业务联系 1条、客户联系人 1条、商品报价 0条")),
             qPrintable(question));
    QVERIFY(!question.contains(QStringLiteral("货品资料")));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 1);
    // Answering No also means no backup was made.
    QVERIFY(Backup::list(folder).isEmpty());

    // Yes: a verified backup first, named in the message, and restoring it undoes the clearing.
    db.prompter().clear();
    db.prompter().answers.enqueue(Prompter::Yes);
    click(child(window, QStringLiteral("Button1")));
    // Yes clears the client records but not the goods, after a verified backup whose name starts
    // with 清理前自动备份.
    QVERIFY(window.changed());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_linkman")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_goods")), 1);
    const QList<Backup::Entry> copies = Backup::list(folder);
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies.front().verified);
    QVERIFY(QFileInfo(copies.front().file).fileName().startsWith(QStringLiteral("清理前自动备份")));
    // Message 0 is the question and message 1 is the result, which names the backup file.
    const QString told = db.prompter().messageTexts().value(1);
    QVERIFY2(told.startsWith(QStringLiteral("数据清理成功！")), qPrintable(told));
    QVERIFY2(told.contains(QDir::toNativeSeparators(copies.front().file)), qPrintable(told));
    // Restoring the automatic backup brings the cleared rows back.
    const Backup::RestoreResult undone
        = Backup::restore(db.database(), copies.front().file, folder, QDateTime::currentDateTime());
    QVERIFY2(undone.ok(), qPrintable(undone.message));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec")), 1);
}

// A safety copy that cannot be made leaves the data as it was.
void TestMaintenanceWindows::clearingWithoutItsBackupClearsNothing()
{
    // If the safety copy cannot be made, nothing is cleared and the window reports no change.
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_name) VALUES (1, '甲')")));
    QTemporaryDir blocked;
    QFile file(blocked.filePath(QStringLiteral("file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // The backup folder is a path under a file: no folder can be made there.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE SysInfo SET F_BakPath = ?"),
                             {QVariant(file.fileName() + QStringLiteral("/backup"))}));
    DataClearWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    click(child<QCheckBox>(window, QStringLiteral("CheckBox1")));
    db.prompter().answers.enqueue(Prompter::Yes);
    click(child(window, QStringLiteral("Button1")));
    // Message 1, after the question, says the backup failed and nothing was cleared.
    QVERIFY2(db.prompter().messageTexts().value(1).startsWith(
                 QStringLiteral("清理之前的自动备份没有成功，没有清理任何数据。")),
             qPrintable(db.prompter().messageTexts().join(u'|')));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 1);
    QVERIFY(!window.changed());
}

// Three clients share one code and name; a contact record belongs to client 3.
void TestMaintenanceWindows::duplicatesAskWithTheCount()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    for (int number : {1, 2, 3})
        QVERIFY(db.data().RunSQL(
            QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) VALUES (?, 'C1', '甲')"), {number}));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_LXrec (F_cltID) VALUES (3)")));
    DataClearWindow window(db.context());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The first click has no answer queued: it asks, giving the 2 surplus clients, and deletes
    // nothing.
    click(child(window, QStringLiteral("Button5")));
    QCOMPARE(db.prompter().messages.size(), 1);
    QVERIFY(db.prompter().messages.front().text.contains(QStringLiteral("有 2 个客户")));
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 3);

    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Confirm);

    // Messages so far: 0 is the first question, 1 the second question, 2 the result with the
    // backup folder.
    db.prompter().answers.enqueue(Prompter::Yes);
    click(child(window, QStringLiteral("Button5")));
    QVERIFY2(db.prompter().messageTexts().value(2).startsWith(
                 QStringLiteral("已清除 2 个重复名称的客户。\r清理之前的数据已备份到：")),
             qPrintable(db.prompter().messageTexts().join(u'|')));
    QCOMPARE(Backup::list(Backup::folderOf(db.data(), db.context().home())).size(), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_client")), 1);
    // The surviving client is 1, and client 3's record now points to it.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM t_LXrec WHERE F_cltID = 1")), 1);
}

// Exports the e-mail addresses of the listed clients to a text file in the exports folder and
// checks the name rules and the file content.
void TestMaintenanceWindows::emailExport()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Three 上海 clients, one with a blank address and one with surrounding spaces, plus one 北京
    // client.
    const QList<std::pair<QString, QString>> clients {{QStringLiteral("上海"), QStringLiteral("a@example.com")},
                                                      {QStringLiteral("上海"), QStringLiteral("   ")},
                                                      {QStringLiteral("上海"), QStringLiteral(" 王@例子.中国 ")},
                                                      {QStringLiteral("北京"), QStringLiteral("b@example.com")}};
    for (const auto &[city, mail] : clients)
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_city, F_email) VALUES (?, ?)"), {city, mail}));
    // The main window lists the clients of 上海.
    const EmailExport::Source listed {QStringLiteral("SELECT * FROM t_client WHERE F_city = ? ORDER BY F_ID"),
                                      {QStringLiteral("上海")}};
    EmailExportWindow window(db.context(), listed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *name = child<QLineEdit>(window, QStringLiteral("edtFilename"));
    QCOMPARE(name->text(), QStringLiteral("2026121109"));
    QVERIFY(child<QRadioButton>(window, QStringLiteral("rbCurrent"))->isChecked());

    // A name that leaves the export folder is refused; nothing is written.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("../"));
    typeChinese(name, QStringLiteral("名单"));
    click(child(window, QStringLiteral("btnExport")));
    QVERIFY(db.prompter().saw(QStringLiteral("文件名不能包含目录或“..”，请只输入文件的名字！")));
    QVERIFY(!QDir(db.context().home().exportsFolder()).exists() || QDir(db.context().home().exportsFolder()).isEmpty());
    QCOMPARE(name->text(), QStringLiteral("../名单"));

    name->selectAll();
    typeChinese(name, QStringLiteral("名单"));
    click(child(window, QStringLiteral("btnExport")));
    const QString file = db.context().home().exportsFolder() + QStringLiteral("/名单.txt");
    // The finished file is handed to the desktop to open.
    QCOMPARE(db.desktop().files, QStringList {file});
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The blank address is skipped and the spaced one is written as it is, each line ending in
    // CRLF.
    QCOMPARE(written.readAll(), QStringLiteral("a@example.com\r\n 王@例子.中国 \r\n").toUtf8());
    written.close();
    // The bar counts the 3 listed rows read, not the 2 lines written.
    QCOMPARE(child<QProgressBar>(window, QStringLiteral("ProgressBar1"))->value(), 3);

    // rbAll adds the 北京 client; the same file is overwritten, so the folder still holds one file.
    click(child(window, QStringLiteral("rbAll")));
    click(child(window, QStringLiteral("btnExport")));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QStringLiteral("a@example.com\r\n 王@例子.中国 \r\nb@example.com\r\n").toUtf8());
    QCOMPARE(QDir(db.context().home().exportsFolder()).entryList(QDir::Files), QStringList {"名单.txt"});
}

// scope is the operator's range, salesmen the allowed names, expected the exact file bytes; an
// empty name list must produce an empty file.
void TestMaintenanceWindows::emailExportKeepsToTheOperatorsClients_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QStringList>("salesmen");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("own clients") << 1 << QStringList() << QByteArray("zhang@example.com\r\n");
    QTest::newRow("listed salesmen") << 2 << QStringList {"李四", "O'Neil"}
                                     << QByteArray("li@example.com\r\noneil@example.com\r\n");
    QTest::newRow("no salesman listed") << 2 << QStringList() << QByteArray();
}

// Whichever range is chosen, the file holds only the clients the operator's own list may show.
void TestMaintenanceWindows::emailExportKeepsToTheOperatorsClients()
{
    QFETCH(int, scope);
    QFETCH(QStringList, salesmen);
    QFETCH(QByteArray, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const QList<std::pair<QString, QString>> clients {{QStringLiteral("张三"), QStringLiteral("zhang@example.com")},
                                                      {QStringLiteral("李四"), QStringLiteral("li@example.com")},
                                                      {QStringLiteral("王五"), QStringLiteral("wang@example.com")},
                                                      {QStringLiteral("O'Neil"), QStringLiteral("oneil@example.com")},
                                                      {QStringLiteral(""), QStringLiteral("nobody@example.com")}};
    for (const auto &[salesman, mail] : clients)
        QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_empName, F_email) VALUES (?, ?)"),
                                 {salesman, mail}));
    // The operator 张三, limited by CurEmpFlag and CurEmpNames.
    Session &session = db.context().session();
    session.CurOperName = QStringLiteral("张三");
    session.CurEmpFlag = scope;
    session.CurEmpNames = salesmen;

    // A list handed over without the restriction still exports only the operator's clients.
    const EmailExport::Source listed {QStringLiteral("SELECT * FROM t_client ORDER BY F_ID"), {}};
    EmailExportWindow window(db.context(), listed);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString file = db.context().home().exportsFolder() + QStringLiteral("/2026121109.txt");
    for (const char *range : {"rbCurrent", "rbAll"}) {
        click(child(window, QString::fromLatin1(range)));
        // Removed before each export so content from the previous range cannot pass.
        QFile::remove(file);
        click(child(window, QStringLiteral("btnExport")));
        QFile written(file);
        QVERIFY2(written.open(QIODevice::ReadOnly), range);
        QCOMPARE(written.readAll(), expected);
    }
    // No message, even when the export is empty.
    QVERIFY(db.prompter().messages.isEmpty());
}

// 导出 pressed while the list under the window is about to read again (its search timer has run
// out): the list reads on the same connection, which must not cut the export short on PostgreSQL.
void TestMaintenanceWindows::emailExportAtOnceUnderAChangedList()
{
    // Thirty clients in the main window's list, exported while that list reloads.
    MainWindowFixture f;
    QVERIFY(f.db.isReady());
    for (int i = 0; i < 30; ++i)
        QVERIFY(f.db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name, F_email) VALUES (?, ?)"),
                                   {QStringLiteral("客户%1").arg(i), QStringLiteral("c%1@example.com").arg(i)}));
    QVERIFY(f.open());
    bool exported = false;
    onModal(f.window.get(), [&](QWidget *dialog) {
        // Queued on the main window, the refresh runs the next time events are processed, during
        // the export, so both read on the one connection.
        QTimer::singleShot(0, f.window.get(), [&f] { f.window->clients()->RefreshClientList(); });
        click(dialog->findChild<QPushButton *>(QStringLiteral("btnExport")));
        exported = true;
        click(dialog->findChild<QPushButton *>(QStringLiteral("btnClose")));
    });
    f.window->action(QStringLiteral("Action313"))->trigger();
    QVERIFY(exported);
    QCOMPARE(f.db.prompter().messageTexts(), QStringList());
    QCOMPARE(f.db.desktop().files.size(), 1);
    QFile written(f.db.desktop().files.front());
    QVERIFY(written.open(QIODevice::ReadOnly));
    // All 30 addresses are written despite the reload.
    QCOMPARE(written.readAll().count("@example.com\r\n"), 30);
    f.close();
}

// Opens the restore, clearing and e-mail windows through the main window's commands and checks
// their effect on the list and on the last-backup label.
void TestMaintenanceWindows::commandsFromTheMainWindow()
{
    MainWindowFixture f;
    QVERIFY(f.db.isReady());
    QVERIFY(f.db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name, F_email) VALUES (?, ?), (?, ?)"),
                               {QStringLiteral("甲"), QStringLiteral("jia@example.com"), QStringLiteral("乙"),
                                QStringLiteral("yi@example.com")}));
    QVERIFY(f.open());
    auto *lastBackup = f.window->findChild<LastBackupLabel *>(QStringLiteral("lblLastBackup"));
    QVERIFY(lastBackup);
    QVERIFY(lastBackup->isStale());
    QVERIFY(lastBackup->text().contains(QStringLiteral("尚无已验证的备份")));
    int opened = 0;
    // Registers a handler that checks the dialog's name, runs `work`, and closes the dialog if it
    // is still open (btnClose for the export, Button2 otherwise), then triggers the command.
    auto opens = [&](const QString &action, const QString &window, const std::function<void(QWidget *)> &work = {}) {
        QAction *command = f.window->action(action);
        QVERIFY(command && command->isEnabled());
        onModal(f.window.get(), [&, window, work](QWidget *dialog) {
            QCOMPARE(dialog->objectName(), window);
            ++opened;
            if (work)
                work(dialog);
            if (dialog->isVisible())
                click(dialog->findChild<QPushButton *>(window == QLatin1String("frmExportEmail")
                                                           ? QStringLiteral("btnClose")
                                                           : QStringLiteral("Button2")));
        });
        command->trigger();
    };
    // A restore under the open lists: they show the restored clients afterwards.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("dp20261210.back"));
    QString error;
    QVERIFY2(Backup::writeCopy(f.db.database(), file, &error), qPrintable(error));
    // 丙 is added after the copy, so the restore must remove it: 3 rows before, 2 after.
    QVERIFY(f.db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("丙")}));
    f.window->clients()->RefreshClientList();
    QCOMPARE(f.model()->rowCount(), 3);
    opens(QStringLiteral("Action503"), QStringLiteral("FrmDataBack"), [&](QWidget *dialog) {
        f.db.prompter().files.enqueue(file);
        f.db.prompter().answers.enqueue(Prompter::Yes);
        // The empty string is the built-in operator's password on a fresh database.
        typePassword(dialog, QString()); // the built-in operator's empty password
        click(dialog->findChild<QPushButton *>(QStringLiteral("RecoverData")));
        QCOMPARE(f.db.prompter().messages.back().kind, MessageKind::Information);
    });
    // The list reloads asynchronously, so the test waits up to 5 s for it.
    QVERIFY(QTest::qWaitFor([&f] { return f.model()->rowCount() == 2; }, 5000));
    // The safety copy of the restore is the newest verified backup now; a week later it is old.
    const QString safety = Backup::lastVerified(f.db.homeFolder() + QStringLiteral("/backup"))->file;
    QVERIFY(!lastBackup->isStale());
    QVERIFY(lastBackup->text().contains(QFileInfo(safety).lastModified().toString(QStringLiteral("yyyy-MM-dd"))));
    QFile old(safety);
    QVERIFY(old.open(QIODevice::ReadWrite));
    // Dated 8 days back, older than a week, so refresh() must show the label as stale.
    QVERIFY(
        old.setFileTime(QDateTime(f.db.clock().today().addDays(-8), QTime(12, 0)), QFileDevice::FileModificationTime));
    old.close();
    lastBackup->refresh();
    QVERIFY(lastBackup->isStale());
    QCOMPARE(f.rowOf(QStringLiteral("丙")), -1);
    // The clearing window only opens and closes here.
    opens(QStringLiteral("Action502"), QStringLiteral("FrmDataClear"));
    // The e-mail export takes the clients the list shows.
    opens(QStringLiteral("Action313"), QStringLiteral("frmExportEmail"), [](QWidget *dialog) {
        QVERIFY(dialog->findChild<QRadioButton *>(QStringLiteral("rbCurrent"))->isChecked());
        click(dialog->findChild<QPushButton *>(QStringLiteral("btnExport")));
    });
    // All three commands opened their dialogs, and only the e-mail export handed a file to the
    // desktop.
    QCOMPARE(opened, 3);
    QCOMPARE(f.db.desktop().files.size(), 1);
    QFile written(f.db.desktop().files.front());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    QVERIFY(content.contains("jia@example.com\r\n") && content.contains("yi@example.com\r\n"));
    f.close();
}

// The backup made before clearing (only box 11 ticked) updates the label while the dialog is still
// open.
void TestMaintenanceWindows::lastBackupFollowsTheCopyBeforeAClearing()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    auto *lastBackup = f.window->findChild<LastBackupLabel *>(QStringLiteral("lblLastBackup"));
    QVERIFY(lastBackup && lastBackup->isStale());
    bool shown = false;
    onModal(f.window.get(), [&](QWidget *dialog) {
        shown = true;
        click(dialog->findChild<QCheckBox *>(QStringLiteral("CheckBox11"))); // 货品资料
        f.db.prompter().answers.enqueue(Prompter::Yes);
        click(dialog->findChild<QPushButton *>(QStringLiteral("Button1")));
        QVERIFY(!lastBackup->isStale());
        QVERIFY(lastBackup->toolTip().contains(QStringLiteral("清理前自动备份")));
        click(dialog->findChild<QPushButton *>(QStringLiteral("Button2")));
    });
    f.window->action(QStringLiteral("Action502"))->trigger();
    QVERIFY(shown);
    f.close();
}

// A backup into a typed folder updates the label at once, and the folder is stored although the
// dialog is closed without 确定.
void TestMaintenanceWindows::lastBackupFollowsABackupIntoATypedFolder()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    auto *lastBackup = f.window->findChild<LastBackupLabel *>(QStringLiteral("lblLastBackup"));
    QVERIFY(lastBackup && lastBackup->isStale());
    QTemporaryDir folder;
    const QString file = Backup::backupFileName(folder.path(), f.db.clock().today());
    bool shown = false;
    onModal(f.window.get(), [&](QWidget *dialog) {
        shown = true;
        // A folder typed but not stored with 确定.
        auto *path = dialog->findChild<QLineEdit *>(QStringLiteral("edtBackPath"));
        path->setFocus();
        path->selectAll();
        QTest::keyClicks(path, folder.path());
        // Only SQLite asks about compaction.
        if (f.db.database().engine() == Engine::Sqlite)
            f.db.prompter().answers.enqueue(Prompter::No); // no compaction
        click(dialog->findChild<QPushButton *>(QStringLiteral("BackData")));
        QVERIFY2(f.db.prompter().saw(QStringLiteral("数据备份成功！")),
                 qPrintable(f.db.prompter().messageTexts().join(u'|')));
        // Seen while the window is still open.
        QVERIFY(!lastBackup->isStale());
        QVERIFY(lastBackup->text().contains(QFileInfo(file).lastModified().toString(QStringLiteral("yyyy-MM-dd"))));
        QCOMPARE(lastBackup->toolTip(), QDir::toNativeSeparators(file));
        click(dialog->findChild<QPushButton *>(QStringLiteral("Button2"))); // 关闭 without 确定
    });
    f.window->action(QStringLiteral("Action503"))->trigger();
    QVERIFY(shown);
    // The folder backed up into is kept all the same.
    QCOMPARE(f.db.data().GetFieldValue(QStringLiteral("SELECT F_BakPath FROM SysInfo")).value_or(QString()),
             folder.path());
    QVERIFY(!lastBackup->isStale());
    QCOMPARE(lastBackup->toolTip(), QDir::toNativeSeparators(file));
    f.close();
}

// A second AppContext on the same home folder stands for another running copy of the program.
void TestMaintenanceWindows::anotherCopysRestoreIsSaidOnActivation()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    // Another copy of the program backs up and restores the same database.
    ScriptedPrompter otherPrompter;
    AppContext other(f.db.homeFolder(), otherPrompter, f.db.clock());
    QString error;
    QVERIFY2(other.connect(&error), qPrintable(error));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("dp20261211.back"));
    QVERIFY2(Backup::writeCopy(other.database(), file, &error), qPrintable(error));
    // Connected, this copy would keep the restore out: its link is down while the other restores.
    const ConnectionSettings settings = f.db.database().settings();
    // This copy's connection is closed during the restore and reopened afterwards with the same
    // settings.
    f.db.database().close();
    const Backup::RestoreResult result = Backup::restore(other.database(), file, folder.path(), f.db.clock().now());
    QVERIFY2(result.ok(), qPrintable(result.message));
    QVERIFY(f.db.database().open(settings));
    // Nothing is said until a window is activated.
    QVERIFY(f.db.prompter().messages.isEmpty());

    // The next window this copy opens tells the user, and nothing can be saved any more.
    bool shown = false;
    onModal(f.window.get(), [&](QWidget *dialog) {
        shown = true;
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // QTRY because the message can appear only after the dialog becomes active.
        QTRY_VERIFY(f.db.prompter().saw(QStringLiteral("数据已被恢复，请重新启动程序")));
        click(dialog->findChild<QPushButton *>(QStringLiteral("Button2")));
    });
    f.window->action(QStringLiteral("Action502"))->trigger();
    QVERIFY(shown);
    QCOMPARE(f.db.prompter().messageTexts(), QStringList {QStringLiteral("数据已被恢复，请重新启动程序")});
    // Writing is refused after the restore, while the other copy reads the restored data, which
    // holds no clients.
    QVERIFY(
        !f.db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"), {QStringLiteral("旧数据")}));
    QCOMPARE(other.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")).value_or(-1), 0);
    f.close();
}

QTEST_MAIN(TestMaintenanceWindows)
#include "tst_maintenancewindows.moc"
