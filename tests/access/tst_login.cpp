#include "access/LoginDialog.h"
#include "access/SignInGuard.h"
#include "clients/MainWindow.h"
#include "clients/RelatedKinds.h"
#include "clients/RelatedRecordsPanel.h"
#include "core/ConfigKeys.h"
#include "core/IniConfig.h"
#include "core/Passwords.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <latch>
#include <thread>
#include <vector>

namespace {

bool addOperator(DataServices &data, const QString &code, const QString &name, const QString &password,
                 const QString &role, bool disabled = false)
{
    return data.RunSQL(
        QStringLiteral("INSERT INTO OperList (F_Code, F_Name, F_PassWord, F_PartCode, F_Flag) VALUES (?, ?, ?, ?, ?)"),
        {code, name, password.isEmpty() ? QString() : Passwords::SavePass(password).value_or(QString()), role,
         disabled});
}

bool addRole(DataServices &data, const QString &code, const QStringList &permissions, bool disabled = false,
             int scope = 0, const QString &salesmen = {})
{
    if (!data.RunSQL(QStringLiteral(
                         "INSERT INTO PartList (F_Code, F_Name, F_Flag, F_empFlag, F_empName) VALUES (?, ?, ?, ?, ?)"),
                     {code, code, disabled, scope, salesmen}))
        return false;
    for (const QString &permission : permissions)
        if (!data.RunSQL(QStringLiteral("INSERT INTO PartLimit (F_PartCode, F_LmtCode) VALUES (?, ?)"),
                         {code, permission}))
            return false;
    return true;
}

// Types into the dialog as a user would and presses 确定.
void signIn(LoginDialog &dialog, const QString &code, const QString &password)
{
    auto *codeEdit = dialog.findChild<QLineEdit *>(QStringLiteral("edtOperCode"));
    auto *passwordEdit = dialog.findChild<QLineEdit *>(QStringLiteral("edtPassWord"));
    codeEdit->setText(code);
    emit codeEdit->editingFinished();
    passwordEdit->setText(password);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
}

// The dialog on screen with the focus in the code box, as a user meets it.
bool showWithCodeFocused(LoginDialog &dialog)
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    dialog.findChild<QLineEdit *>(QStringLiteral("edtOperCode"))->setFocus();
    return true;
}

// Types code and password with the keyboard and presses Enter in the password box.
void typeSignIn(LoginDialog &dialog, const QString &code, const QString &password)
{
    auto *codeEdit = dialog.findChild<QLineEdit *>(QStringLiteral("edtOperCode"));
    auto *passwordEdit = dialog.findChild<QLineEdit *>(QStringLiteral("edtPassWord"));
    QTest::mouseClick(codeEdit, Qt::LeftButton);
    QTest::keyClick(codeEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(codeEdit, code);
    QTest::mouseClick(passwordEdit, Qt::LeftButton);
    QTest::keyClick(passwordEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(passwordEdit, password);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
}

qint64 logRows(DataServices &data, const QString &who, const QString &operation)
{
    return data
        .GetIntValue(QStringLiteral("SELECT count(*) FROM LogRec WHERE F_EmpName = ? AND F_OperType = ?"),
                     {who, operation})
        .value_or(-1);
}

QStringList visibleGoverned(const MainWindow &window)
{
    QStringList names;
    for (QAction *action : window.findChildren<QAction *>())
        if (action->objectName().startsWith(QStringLiteral("Action")) && action->isVisible())
            names.append(action->objectName());
    names.sort();
    return names;
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void superUserSeesEverything();
    void unknownOperator();
    void wrongPasswords_data();
    void wrongPasswords();
    void failedAttemptsAreLogged_data();
    void failedAttemptsAreLogged();
    void roleWithOnePermission();
    void relatedKindsFollowEachSignIn();
    void reLoginKeepsKeysAfterWrongPasswords();
    void disabledOperatorAndRole_data();
    void disabledOperatorAndRole();
    void operatorState();
    void keys();
    void nameAfterFailedSignIn();
    void unwritableConfigSaidOnce();
    void signInKeepsLinesAddedByHand();
    void waitsGrowAfterFiveWrongPasswords();
    void guessingWaitsAcrossRestarts();
    void oneLogRowPerBurst();
    void burstOfCopiesChecksOnlyAllowedTries_data();
    void burstOfCopiesChecksOnlyAllowedTries();
    void newPasswordBeforeTheFirstSignIn();
};

void TestLogin::superUserSeesEverything()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    LoginDialog dialog(db.context(), false);
    QCOMPARE(dialog.objectName(), QStringLiteral("frmOperLogin"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("登录窗口"));
    signIn(dialog, QStringLiteral("000"), QString());
    QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::SignedIn);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(db.prompter().messages.isEmpty());

    MainWindow window(db.context());
    window.applySignIn();
    QCOMPARE(visibleGoverned(window).size(), 57); // 56 permissions and Action31
    for (const char *caption : {"文件", "编辑", "输出", "统计", "数据"})
        QVERIFY(window.menu(QString::fromUtf8(caption))->menuAction()->isVisible());
    QVERIFY(window.action(QStringLiteral("tbLDsj"))->isVisible());
    QVERIFY(window.action(QStringLiteral("tbXSgl"))->isVisible());
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("系统管理员"));
    QCOMPARE(db.data().GetFieldValue(QStringLiteral("SELECT F_OperType FROM LogRec")), QStringLiteral("登录成功！"));
    QCOMPARE(db.context().config().value(QStringLiteral("Config"), QStringLiteral("CurOperCode")),
             QStringLiteral("000"));
}

void TestLogin::unknownOperator()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    LoginDialog dialog(db.context(), false);
    signIn(dialog, QStringLiteral("999"), QString());
    QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::Stay);
    signIn(dialog, QStringLiteral("  "), QString());
    QCOMPARE(db.prompter().messageTexts(), (QStringList {"此操作员并不存在，请重新选择操作员！", "请选择用户！"}));
    QCOMPARE(dialog.login().failCount(), 0);
}

void TestLogin::wrongPasswords_data()
{
    QTest::addColumn<bool>("reLogin");
    QTest::newRow("first login") << false;
    QTest::newRow("change of operator") << true;
}

void TestLogin::wrongPasswords()
{
    QFETCH(bool, reLogin);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addOperator(db.data(), QStringLiteral("007"), QStringLiteral("李四"), QStringLiteral("pw7"),
                        QStringLiteral("001")));
    if (reLogin)
        QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));

    LoginDialog dialog(db.context(), reLogin);
    for (int i = 0; i < 3; ++i) {
        signIn(dialog, QStringLiteral("007"), QStringLiteral("PW7"));
        QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::Stay);
    }
    QCOMPARE(db.prompter().messageTexts(), QStringList(3, QStringLiteral("用户名或密码不正确，请重新输入！")));
    signIn(dialog, QStringLiteral("007"), QStringLiteral("wrong"));
    const auto last = db.prompter().messages.back();
    if (reLogin) {
        // A change of operator stays open for another try or 取消; the main window waits behind it.
        QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::Stay);
        QCOMPARE(last.text, QStringLiteral("用户名或密码不正确，请重新输入！"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
        QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::Cancelled);
        QCOMPARE(db.context().session().CurOperName, QStringLiteral("系统管理员")); // still signed in
        QVERIFY(
            db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM LogRec WHERE F_OperType = ? AND F_EmpName = ?"),
                                  {QStringLiteral("更换操作员失败！"), QStringLiteral("系统管理员")})
            == 1);
    } else {
        QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::EndProgram);
        QCOMPARE(last.kind, MessageKind::Error);
        QCOMPARE(last.text, QStringLiteral("非法操作员!"));
        QVERIFY(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM LogRec WHERE F_OperType = ?"),
                                      {QStringLiteral("登录失败！")})
                == 1);
    }
}

void TestLogin::failedAttemptsAreLogged_data()
{
    QTest::addColumn<bool>("reLogin");
    QTest::addColumn<QString>("failed");
    QTest::newRow("first login") << false << QStringLiteral("登录失败");
    QTest::newRow("change of operator") << true << QStringLiteral("更换操作员失败");
}

void TestLogin::failedAttemptsAreLogged()
{
    QFETCH(bool, reLogin);
    QFETCH(QString, failed);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addOperator(db.data(), QStringLiteral("007"), QStringLiteral("李四"), QStringLiteral("pw7"),
                        QStringLiteral("001")));
    QVERIFY(addOperator(db.data(), QStringLiteral("020"), QStringLiteral("停用者"), QStringLiteral("a"),
                        QStringLiteral("001"), true));
    if (reLogin)
        QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM LogRec")));

    // Someone guessing: an unknown code, a disabled operator, then passwords until refused.
    LoginDialog dialog(db.context(), reLogin);
    signIn(dialog, QStringLiteral(" 999 "), QStringLiteral("guess0"));
    signIn(dialog, QStringLiteral("020"), QStringLiteral("a"));
    for (int i = 1; i <= 4; ++i)
        signIn(dialog, QStringLiteral("007"), QStringLiteral("guess%1").arg(i));
    if (reLogin)
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    QVERIFY(dialog.outcome() != OperatorLogin::Outcome::Stay);

    QStringList expected {QStringLiteral("999|%1：操作员不存在").arg(failed),
                          QStringLiteral("020|%1：操作员已禁用").arg(failed)};
    // Four wrong passwords in a row are one burst: one row.
    expected.append(QStringLiteral("007|%1：密码错误").arg(failed));
    expected.append((reLogin ? QStringLiteral("系统管理员|") : QStringLiteral("|")) + failed + u'！');
    QSqlQuery query(db.database().connection());
    QVERIFY(
        db.data().OpenQuery(query, QStringLiteral("SELECT F_EmpName, F_OperType, F_OperDate, F_OperTime FROM LogRec")));
    QStringList logged;
    while (query.next()) {
        logged.append(query.value(0).toString() + u'|' + query.value(1).toString());
        QCOMPARE(query.value(2).toString(), QStringLiteral("2026-12-11"));
        QCOMPARE(query.value(3).toString(), QStringLiteral("09:30:00"));
        for (int column = 0; column < 4; ++column)
            QVERIFY(!query.value(column).toString().contains(QStringLiteral("guess")));
    }
    // LogRec has no key to order by; its date and time are what an administrator sorts on.
    logged.sort();
    expected.sort();
    QCOMPARE(logged, expected);
}

void TestLogin::roleWithOnePermission()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addRole(db.data(), QStringLiteral("005"), {QStringLiteral("408")}));
    QVERIFY(addOperator(db.data(), QStringLiteral("010"), QStringLiteral("统计员"), QString(), QStringLiteral("005")));
    LoginDialog dialog(db.context(), false);
    signIn(dialog, QStringLiteral("010"), QString());
    QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::SignedIn);

    MainWindow window(db.context());
    window.applySignIn();
    QCOMPARE(visibleGoverned(window), QStringList {"Action408"});
    QVERIFY(window.menu(QStringLiteral("统计"))->menuAction()->isVisible());
    for (const char *caption : {"文件", "编辑", "输出", "数据"})
        QVERIFY2(!window.menu(QString::fromUtf8(caption))->menuAction()->isVisible(), caption);
    // The commands that no permission governs stay.
    QVERIFY(window.menu(QStringLiteral("视图"))->menuAction()->isVisible());
    QVERIFY(window.action(QStringLiteral("actReLogin"))->isVisible());
    QVERIFY(!window.action(QStringLiteral("tbLDsj"))->isVisible());
    QVERIFY(!window.action(QStringLiteral("Action31"))->isVisible());

    // Only 重新登录 and 关闭 are left on the tool bar: one separator between them, none piled up.
    QStringList bar;
    for (QAction *item : window.findChild<QToolBar *>(QStringLiteral("ToolBar1"))->actions()) {
        if (item->isVisible())
            bar.append(item->isSeparator() ? QStringLiteral("|") : item->text());
    }
    QCOMPARE(bar, (QStringList {"重新登录", "|", "关闭"}));
}

// 重新登录 as an operator of another role: the record kinds below the client list are that role's,
// each way round.
void TestLogin::relatedKindsFollowEachSignIn()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addRole(db.data(), QStringLiteral("006"), {QStringLiteral("211"), QStringLiteral("213")}));
    QVERIFY(addOperator(db.data(), QStringLiteral("011"), QStringLiteral("业务员"), QString(), QStringLiteral("006")));
    QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    MainWindow window(db.context());
    window.applySignIn();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RelatedRecordsPanel *related = window.related();
    QVERIFY(related->kinds().contains(RelatedKinds::Sales));
    related->chooseKind(RelatedKinds::Sales);

    const auto signInAs = [&](const QString &code) {
        QTimer::singleShot(0, &window, [code] {
            auto *dialog = qobject_cast<LoginDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            typeSignIn(*dialog, code, QString());
        });
        window.action(QStringLiteral("actReLogin"))->trigger();
    };
    signInAs(QStringLiteral("011"));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("StatusPanel1"))->text(), QStringLiteral("业务员"));
    QList<int> granted;
    for (const RelatedKind &kind : RelatedKinds::all()) {
        if (kind.actionCode.isEmpty() || kind.actionCode == u"211" || kind.actionCode == u"213")
            granted.append(kind.number);
    }
    QCOMPARE(related->kinds(), granted);
    QVERIFY(!granted.contains(RelatedKinds::Sales));
    // The kind shown was taken away: the first the role has is shown instead.
    QCOMPARE(related->currentKind(), granted.constFirst());
    QCOMPARE(window.findChild<QListWidget *>(QStringLiteral("lstKind"))->count(), granted.size());

    related->chooseKind(3);
    signInAs(QStringLiteral("000"));
    QCOMPARE(related->kinds().size(), RelatedKinds::all().size());
    QVERIFY(related->kinds().contains(RelatedKinds::Sales));
    QCOMPARE(related->currentKind(), 3); // kept, as the role has it
    db.prompter().answers.enqueue(Prompter::Yes);
    window.close();
}

// 重新登录 with wrong passwords past the wait: the dialog stays open and says the wait, and the
// keys typed next (Ctrl+A is 新增客户) reach the dialog, never the main window behind it.
void TestLogin::reLoginKeepsKeysAfterWrongPasswords()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addOperator(db.data(), QStringLiteral("007"), QStringLiteral("李四"), QStringLiteral("pw7"),
                        QStringLiteral("001")));
    QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    MainWindow window(db.context());
    window.applySignIn();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const int wrongPasswords = SignInGuard::FreeFailures + 1;
    bool typed = false;
    bool openAfterWrongPasswords = false;
    QString waitShown;
    QStringList opened; // modal windows other than the sign-in dialog that the keys opened
    bool keysDone = false;
    bool activated = true;
    QTimer::singleShot(0, &window, [&] {
        auto *dialog = qobject_cast<LoginDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (int i = 0; i < wrongPasswords; ++i)
            typeSignIn(*dialog, QStringLiteral("007"), QStringLiteral("wrong%1").arg(i));
        typed = true;
        openAfterWrongPasswords = dialog->isVisible();
        if (auto *wait = dialog->findChild<QLabel *>(QStringLiteral("lblWait")); wait && wait->isVisible())
            waitShown = wait->text();
        // The keys the user types next go wherever the keyboard is now.
        QTimer::singleShot(0, &window, [&] {
            QPointer<LoginDialog> login = qobject_cast<LoginDialog *>(QApplication::activeModalWidget());
            // Whatever the keys open is noted and put away, asked nothing.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, &window, [&] {
                QWidget *modal = QApplication::activeModalWidget();
                if (modal && !qobject_cast<LoginDialog *>(modal)) {
                    opened.append(modal->objectName());
                    modal->hide();
                }
            });
            closer.start(20);
            // With no dialog left the window manager gives the keyboard to the main window.
            if (!QGuiApplication::focusWindow()) {
                window.activateWindow();
                activated = QTest::qWaitForWindowActive(&window);
            }
            QWindow *keyboard = QGuiApplication::focusWindow();
            QTest::keyClick(keyboard, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(keyboard, Qt::Key_Insert);
            QTest::keyClick(keyboard, Qt::Key_E, Qt::ControlModifier);
            if (login && login->isVisible())
                QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
            keysDone = true;
        });
    });
    window.action(QStringLiteral("actReLogin"))->trigger();
    QTRY_VERIFY(keysDone);
    QVERIFY(typed);
    QVERIFY(openAfterWrongPasswords);
    // The clock stands still: the last try fell in the wait after the fifth, which is still shown.
    QCOMPARE(waitShown, SignInGuard::waitMessage(SignInGuard::waitAfter(SignInGuard::FreeFailures)));
    QVERIFY(activated);
    QCOMPARE(opened, QStringList());
    QCOMPARE(db.context().session().CurOperName, QStringLiteral("系统管理员"));
    // Giving up after that many wrong passwords is still logged once under the operator who stays.
    QCOMPARE(logRows(db.data(), QStringLiteral("系统管理员"), QStringLiteral("更换操作员失败！")), 1);
    db.prompter().answers.enqueue(Prompter::Yes);
    window.close();
}

void TestLogin::disabledOperatorAndRole_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("said");
    const QString disabled = QStringLiteral("此操作员已被禁用，请与系统管理员联系！");
    const QString roleDisabled = QStringLiteral("此操作员所属的角色已被禁用或不存在，请与系统管理员联系！");
    // The answer is the same whatever the password: it must not tell a guesser the right one.
    QTest::newRow("disabled, right password") << QStringLiteral("020") << QStringLiteral("a") << disabled;
    QTest::newRow("disabled, wrong password") << QStringLiteral("020") << QStringLiteral("guess") << disabled;
    // An operator of a disabled role would see no command but every client: refused as well.
    QTest::newRow("role disabled, right password") << QStringLiteral("021") << QStringLiteral("b") << roleDisabled;
    QTest::newRow("role disabled, wrong password") << QStringLiteral("021") << QStringLiteral("guess") << roleDisabled;
}

void TestLogin::disabledOperatorAndRole()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, said);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addRole(db.data(), QStringLiteral("006"), {QStringLiteral("201"), QStringLiteral("408")}, true));
    QVERIFY(addOperator(db.data(), QStringLiteral("020"), QStringLiteral("停用者"), QStringLiteral("a"),
                        QStringLiteral("001"), true));
    QVERIFY(addOperator(db.data(), QStringLiteral("021"), QStringLiteral("角色停用"), QStringLiteral("b"),
                        QStringLiteral("006")));

    LoginDialog refused(db.context(), false);
    signIn(refused, code, password);
    QCOMPARE(refused.outcome(), OperatorLogin::Outcome::Stay);
    QCOMPARE(db.prompter().messageTexts(), QStringList {said});
    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Warning);
    QVERIFY(db.context().session().CurOperName.isEmpty());
    // No password was checked, so none counts towards the wait.
    QCOMPARE(SignInGuard(db.database(), db.clock()).failures(code), 0);
}

void TestLogin::operatorState()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addRole(db.data(), QStringLiteral("003"), {}, false, 2, QStringLiteral("'O''Hara','王五'")));
    QVERIFY(addOperator(db.data(), QStringLiteral("030"), QStringLiteral("业务主管"), QStringLiteral(" 秘密 "),
                        QStringLiteral("003")));
    // Broken decimals settings fall back to 2; the captions are read as they are.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE KeyValue SET F_Value = ? WHERE F_ID = 13"), {QStringLiteral("x")}));
    QVERIFY(db.data().RunSQL(QStringLiteral("DELETE FROM KeyValue WHERE F_ID >= 14")));
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE KeyValue SET F_Value = ? WHERE F_ID = 12"), {QStringLiteral("3")}));
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE SysInfo SET F_Code = ?"), {QStringLiteral("华信公司")}));
    using namespace ConfigKeys;
    db.context().config().setValue(AutoClientCode.sectionName(), AutoClientCode.keyName(), 1);
    db.context().config().setValue(PrintRows.sectionName(), PrintRows.keyName(), 15);

    LoginDialog dialog(db.context(), false);
    signIn(dialog, QStringLiteral(" 030 "), QStringLiteral("秘密"));
    QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::SignedIn);
    const Session &session = db.context().session();
    QCOMPARE(session.CurOperCode, QStringLiteral(" 030 ")); // kept as typed
    QCOMPARE(db.context().config().value(QStringLiteral("config"), QStringLiteral("curopercode")),
             QStringLiteral("030"));
    QCOMPARE(session.CurOperName, QStringLiteral("业务主管"));
    QCOMPARE(session.CurPartCode, QStringLiteral("003"));
    QCOMPARE(session.CurEmpFlag, 2);
    QCOMPARE(session.CurEmpNames, (QStringList {"O'Hara", "王五"}));
    QCOMPARE(session.CompanyName, QStringLiteral("华信公司"));
    QCOMPARE(session.keyValue(1), QStringLiteral("字符项一"));
    QCOMPARE(session.AmountFormat, QStringLiteral("0.###"));
    QCOMPARE(session.PriceFormat, QStringLiteral("￥,0.00"));
    QCOMPARE(session.TotalFormat, QStringLiteral("￥,0.00"));
    QVERIFY(session.bZDcode);
    QCOMPARE(session.iPrintNum, 15);
}

void TestLogin::keys()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    LoginDialog dialog(db.context(), false);
    QVERIFY(showWithCodeFocused(dialog));
    auto *code = dialog.findChild<QLineEdit *>(QStringLiteral("edtOperCode"));
    auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("edtPassWord"));
    QTest::keyClicks(code, QStringLiteral("000"));
    QTest::keyClick(code, Qt::Key_Return); // Enter moves on and looks the name up
    QTRY_VERIFY(password->hasFocus());
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("edtOperName"))->text(), QStringLiteral("系统管理员"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);

    // Neither Esc nor Alt+F4 nor the window manager closes it; only its buttons do.
    QTest::keyClick(password, Qt::Key_Escape);
    QTest::keyClick(&dialog, Qt::Key_F4, Qt::AltModifier);
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::Stay);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::EndProgram);
}

void TestLogin::nameAfterFailedSignIn()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    LoginDialog dialog(db.context(), false);
    QVERIFY(showWithCodeFocused(dialog));
    auto *code = dialog.findChild<QLineEdit *>(QStringLiteral("edtOperCode"));
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("edtOperName"));
    auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("edtPassWord"));
    QTest::keyClicks(code, QStringLiteral("999"));
    QTest::keyClick(code, Qt::Key_Tab);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    QCOMPARE(db.prompter().messageTexts(), QStringList {"此操作员并不存在，请重新选择操作员！"});
    QTRY_VERIFY(code->hasFocus());

    // The code box is selected again: a valid code typed over it fills the name on leaving.
    QTest::keyClicks(code, QStringLiteral("000"));
    QTest::keyClick(code, Qt::Key_Tab);
    QTRY_VERIFY(!code->hasFocus());
    QCOMPARE(code->text(), QStringLiteral("000"));
    QCOMPARE(name->text(), QStringLiteral("系统管理员"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The password shows as asterisks.
    QVERIFY(password->styleSheet().contains(QStringLiteral("lineedit-password-character: 42")));
}

void TestLogin::unwritableConfigSaidOnce()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    const QString path = db.context().config().path();
    QFile::remove(path);
    QVERIFY(QDir().mkpath(path)); // a folder in its place: no write succeeds, even for root
    for (int i = 0; i < 2; ++i)
        QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    QCOMPARE(db.prompter().messages.size(), 1);
    QVERIFY(db.prompter().messages.front().text.startsWith(QStringLiteral("无法写入配置文件")));
    QCOMPARE(db.context().session().CurOperCode, QStringLiteral("000")); // signed in all the same
}

// config.ini is edited by hand while the login window is open: signing in writes the operator's
// code and leaves the rest of the file alone.
void TestLogin::signInKeepsLinesAddedByHand()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    LoginDialog dialog(db.context(), false);
    QVERIFY(showWithCodeFocused(dialog));
    const QString path = db.context().config().path();
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write("\n; 手工加的一节\n[sys]\nbZDcode=1\niPrintNum=7\n");
    file.close();
    auto *code = dialog.findChild<QLineEdit *>(QStringLiteral("edtOperCode"));
    QTest::keyClicks(code, QStringLiteral("000"));
    QTest::keyClick(code, Qt::Key_Tab);
    QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::SignedIn);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains(QStringLiteral("; 手工加的一节\n[sys]\nbZDcode=1\niPrintNum=7\n")), qPrintable(text));
    QCOMPARE(IniConfig(path).value(QStringLiteral("Config"), QStringLiteral("CurOperCode")), QStringLiteral("000"));
}

void TestLogin::waitsGrowAfterFiveWrongPasswords()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    SignInGuard guard(db.database(), db.clock());
    const QDateTime start = db.clock().now();
    for (int i = 0; i < 5; ++i)
        guard.recordFailure(QStringLiteral("007"), true);
    QCOMPARE(guard.secondsToWait(QStringLiteral("007")), 1);
    // Each further wrong password, made once its wait is over, doubles the wait up to 30 s.
    QList<int> waits;
    qint64 passed = 0;
    for (int i = 0; i < 7; ++i) {
        const int wait = guard.secondsToWait(QStringLiteral("007"));
        waits.append(wait);
        passed += wait;
        db.clock().set(start.addSecs(passed));
        QCOMPARE(guard.secondsToWait(QStringLiteral("007")), 0);
        guard.recordFailure(QStringLiteral("007"), true);
    }
    QCOMPARE(waits, (QList<int> {1, 2, 4, 8, 16, 30, 30}));
    // Part of a second left counts as a whole one; another code is not held up.
    db.clock().set(start.addSecs(passed).addMSecs(29500));
    QCOMPARE(guard.secondsToWait(QStringLiteral("007")), 1);
    QCOMPARE(guard.secondsToWait(QStringLiteral("008")), 0);
    // A clock set back never lengthens the wait.
    db.clock().set(start.addDays(-1));
    QCOMPARE(guard.secondsToWait(QStringLiteral("007")), 30);
    // Refusals other than a wrong password do not add to it.
    db.clock().set(start.addSecs(passed + 60));
    guard.recordFailure(QStringLiteral("007"), false);
    QCOMPARE(guard.failures(QStringLiteral("007")), 12);
    guard.recordSuccess(QStringLiteral("007"));
    QCOMPARE(guard.secondsToWait(QStringLiteral("007")), 0);
    QCOMPARE(guard.failures(QStringLiteral("007")), 0);
}

void TestLogin::guessingWaitsAcrossRestarts()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addOperator(db.data(), QStringLiteral("007"), QStringLiteral("李四"), QStringLiteral("pw7"),
                        QStringLiteral("001")));
    const QDateTime start = db.clock().now();
    {
        LoginDialog first(db.context(), false);
        QVERIFY(showWithCodeFocused(first));
        for (int i = 1; i <= 4; ++i)
            typeSignIn(first, QStringLiteral("007"), QStringLiteral("guess%1").arg(i));
        QCOMPARE(first.outcome(), OperatorLogin::Outcome::EndProgram);
    }
    // The program started again: the fifth wrong password says how long the next try waits.
    db.prompter().clear();
    LoginDialog again(db.context(), false);
    QVERIFY(showWithCodeFocused(again));
    typeSignIn(again, QStringLiteral("007"), QStringLiteral("guess5"));
    QCOMPARE(db.prompter().messageTexts(), QStringList {"用户名或密码不正确，请等待 1 秒后再试！"});
    // Within the wait even the right password is not checked.
    db.prompter().clear();
    typeSignIn(again, QStringLiteral("007"), QStringLiteral("pw7"));
    QCOMPARE(again.outcome(), OperatorLogin::Outcome::Stay);
    QCOMPARE(db.prompter().messageTexts(), QStringList {SignInGuard::waitMessage(1)});
    QCOMPARE(db.prompter().messages.front().kind, MessageKind::Warning);
    QVERIFY(db.context().session().CurOperName.isEmpty());
    QCOMPARE(again.login().failCount(), 1); // a try refused for waiting is not a wrong password

    db.clock().set(start.addSecs(1));
    db.prompter().clear();
    typeSignIn(again, QStringLiteral("007"), QStringLiteral("guess6"));
    QCOMPARE(db.prompter().messageTexts(), QStringList {"用户名或密码不正确，请等待 2 秒后再试！"});
    db.clock().set(start.addSecs(2));
    db.prompter().clear();
    typeSignIn(again, QStringLiteral("007"), QStringLiteral("pw7"));
    QCOMPARE(db.prompter().messageTexts(), QStringList {"密码错误次数过多，请等待 1 秒后再试！"});

    // Once the wait is over the right password signs in and the count starts again.
    db.clock().set(start.addSecs(3));
    typeSignIn(again, QStringLiteral("007"), QStringLiteral("pw7"));
    QCOMPARE(again.outcome(), OperatorLogin::Outcome::SignedIn);
    QCOMPARE(SignInGuard(db.database(), db.clock()).failures(QStringLiteral("007")), 0);
}

void TestLogin::oneLogRowPerBurst()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addOperator(db.data(), QStringLiteral("007"), QStringLiteral("李四"), QStringLiteral("pw7"),
                        QStringLiteral("001")));
    const QString wrong = QStringLiteral("登录失败：密码错误");
    // Someone restarting the program to guess on: three dialogs of four wrong passwords each, the
    // waits kept. One row for the burst, one for the first dialog giving up.
    for (int run = 0; run < 3; ++run) {
        LoginDialog dialog(db.context(), false);
        for (int i = 0; i < 4 && dialog.outcome() == OperatorLogin::Outcome::Stay; ++i) {
            SignInGuard guard(db.database(), db.clock());
            db.clock().set(db.clock().now().addSecs(guard.secondsToWait(QStringLiteral("007"))));
            signIn(dialog, QStringLiteral("007"), QStringLiteral("guess"));
        }
        QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::EndProgram);
    }
    QCOMPARE(SignInGuard(db.database(), db.clock()).failures(QStringLiteral("007")), 12);
    QCOMPARE(logRows(db.data(), QStringLiteral("007"), wrong), 1);
    QCOMPARE(db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM LogRec WHERE F_OperType = ?"),
                                   {QStringLiteral("登录失败！")}),
             1);

    // After a pause the next wrong password is a new burst.
    db.clock().set(db.clock().now().addSecs(SignInGuard::BurstPauseMinutes * 60));
    LoginDialog later(db.context(), false);
    signIn(later, QStringLiteral("007"), QStringLiteral("guess"));
    QCOMPARE(logRows(db.data(), QStringLiteral("007"), wrong), 2);
}

void TestLogin::burstOfCopiesChecksOnlyAllowedTries_data()
{
    QTest::addColumn<int>("earlier"); // wrong passwords before the burst, their wait over
    QTest::addColumn<int>("checked"); // passwords the burst may have checked
    QTest::newRow("fresh code") << 0 << SignInGuard::FreeFailures;
    QTest::newRow("free tries used") << SignInGuard::FreeFailures << 1;
}

// Many copies of the program started at one instant, each with its own connection, each trying a
// wrong password: only the tries the wait allows are checked, and every one of them is counted.
void TestLogin::burstOfCopiesChecksOnlyAllowedTries()
{
    QFETCH(int, earlier);
    QFETCH(int, checked);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addOperator(db.data(), QStringLiteral("007"), QStringLiteral("李四"), QStringLiteral("pw7"),
                        QStringLiteral("001")));
    SignInGuard guard(db.database(), db.clock());
    for (int i = 0; i < earlier; ++i)
        guard.recordFailure(QStringLiteral("007"), true);
    db.clock().set(db.clock().now().addSecs(guard.secondsToWait(QStringLiteral("007"))));

    constexpr int Copies = 24;
    const ConnectionSettings settings = db.database().settings();
    const QString home = db.homeFolder();
    std::latch start(Copies);
    std::vector<QStringList> answers(Copies);
    std::vector<QString> failures(Copies);
    auto copy = [&](int n) {
        ScriptedPrompter prompter;
        AppContext context(home, prompter, db.clock());
        const bool opened = context.database().open(settings);
        if (!opened)
            failures[n] = context.database().lastError();
        start.arrive_and_wait();
        if (!opened)
            return;
        OperatorLogin login(context, false);
        login.confirm(QStringLiteral("007"), QStringLiteral("李四"), QStringLiteral("guess"));
        answers[n] = prompter.messageTexts();
    };
    std::vector<std::thread> threads;
    for (int n = 0; n < Copies; ++n)
        threads.emplace_back(copy, n);
    for (std::thread &thread : threads)
        thread.join();

    int wrong = 0;
    int waiting = 0;
    for (int n = 0; n < Copies; ++n) {
        QVERIFY2(failures[n].isEmpty(), qPrintable(failures[n]));
        QCOMPARE(answers[n].size(), 1);
        if (answers[n].front().startsWith(QStringLiteral("用户名或密码不正确")))
            ++wrong;
        else if (answers[n].front().startsWith(QStringLiteral("密码错误次数过多")))
            ++waiting;
        else
            QFAIL(qPrintable(answers[n].front()));
    }
    QCOMPARE(wrong, checked);
    QCOMPARE(waiting, Copies - checked);
    QCOMPARE(guard.failures(QStringLiteral("007")), earlier + checked);
}

// An operator brought across from the old program (marked to set a password) signs in with the
// empty password and must set a new one, typed twice, before the window opens; giving it up keeps
// him outside and the mark on.
void TestLogin::newPasswordBeforeTheFirstSignIn()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    DataServices &data = db.data();
    QVERIFY(addOperator(data, QStringLiteral("030"), QStringLiteral("旧员工"), {}, QStringLiteral("001")));
    QVERIFY(data.RunSQL(QStringLiteral("UPDATE OperList SET F_mustChange = ? WHERE F_Code = '030'"), {true}));
    auto stored = [&data](const QString &column) {
        return data.GetFieldValue(QStringLiteral("SELECT %1 FROM OperList WHERE F_Code = '030'").arg(column))
            .value_or(QStringLiteral("?"));
    };

    LoginDialog dialog(db.context(), false);
    QVERIFY(showWithCodeFocused(dialog));
    bool asked = false;
    onModal(&dialog, [&asked](QWidget *window) {
        asked = window->objectName() == QStringLiteral("frmModPass");
        // The password just typed stands for the old one: only the new one is asked, twice.
        QVERIFY(!window->findChild<QLineEdit *>(QStringLiteral("edtOldPass"))->isVisible());
        QVERIFY(window->findChild<QLineEdit *>(QStringLiteral("edtNewPass"))->isVisible());
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    typeSignIn(dialog, QStringLiteral("030"), {});
    QVERIFY(asked);
    QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::Stay);
    QVERIFY(dialog.isVisible());
    QCOMPARE(db.prompter().messageTexts(), QStringList {"没有设置新密码，不能登录！请设置新密码后再登录。"});
    QVERIFY(db.context().session().CurOperCode.isEmpty());
    QVERIFY(QVariant(stored(QStringLiteral("F_mustChange"))).toBool());

    // An empty password and a mistyped repetition are refused; then it is set.
    db.prompter().clear();
    QStringList saidInside;
    onModal(&dialog, [&db, &saidInside](QWidget *window) {
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *fresh = window->findChild<QLineEdit *>(QStringLiteral("edtNewPass"));
        auto *again = window->findChild<QLineEdit *>(QStringLiteral("edtNewPass2"));
        auto *ok = window->findChild<QPushButton *>(QStringLiteral("btnOk"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::keyClicks(fresh, QStringLiteral("Pw-7777"));
        QTest::keyClick(fresh, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), again);
        QTest::keyClicks(again, QStringLiteral("Pw-7778"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(window->isVisible());
        QTest::keyClicks(fresh, QStringLiteral("Pw-7777"));
        QTest::keyClicks(again, QStringLiteral("Pw-7777"));
        saidInside = db.prompter().messageTexts();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    typeSignIn(dialog, QStringLiteral("030"), {});
    QCOMPARE(saidInside, (QStringList {"新密码不能为空，请输入新密码！", "新口令错误，不能更改！"}));
    QCOMPARE(dialog.outcome(), OperatorLogin::Outcome::SignedIn);
    QCOMPARE(db.context().session().CurOperCode, QStringLiteral("030"));
    QVERIFY(!QVariant(stored(QStringLiteral("F_mustChange"))).toBool());
    const QString hash = stored(QStringLiteral("F_PassWord"));
    QVERIFY(!hash.contains(QStringLiteral("Pw-7777")));
    QVERIFY(Passwords::VerifyPass(hash, QStringLiteral("Pw-7777")));
    QCOMPARE(logRows(data, QStringLiteral("030"), QStringLiteral("更改密码 030")), 1);

    // The next sign-in wants the new password and asks nothing more.
    LoginDialog next(db.context(), true);
    signIn(next, QStringLiteral("030"), {});
    QCOMPARE(next.outcome(), OperatorLogin::Outcome::Stay);
    signIn(next, QStringLiteral("030"), QStringLiteral("Pw-7777"));
    QCOMPARE(next.outcome(), OperatorLogin::Outcome::SignedIn);
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
