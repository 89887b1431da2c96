#include "access/LoginDialog.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(VARNEL_LEGACY_FIXTURES "/") + name;
}

void click(QWidget *parent, const char *name)
{
    auto *widget = parent->findChild<QWidget *>(QString::fromLatin1(name));
    QVERIFY2(widget, name);
    QTest::mouseClick(widget, Qt::LeftButton);
}

// On the box itself: the check box spans the dialog's width, its text only part of it.
void tick(QWidget *parent)
{
    auto *box = parent->findChild<QCheckBox *>(QStringLiteral("chkDryRun"));
    QVERIFY(box);
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
}

QString report(QWidget *wizard)
{
    return wizard->findChild<QPlainTextEdit *>(QStringLiteral("memReport"))->toPlainText();
}

qint64 count(TestDatabase &db, const QString &table)
{
    return db.data().GetIntValue(QStringLiteral("SELECT count(*) FROM %1").arg(table)).value_or(-1);
}

// 数据 → 导入旧版数据库… of the main window, as the user finds it.
QAction *migrateCommand(MainWindowFixture &f)
{
    auto *command = f.window->findChild<QAction *>(QStringLiteral("actMigrateMdb"));
    if (!command || !command->isVisible() || !command->isEnabled())
        return nullptr;
    for (QObject *owner : command->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(owner); menu && menu->title().startsWith(QStringLiteral("数据")))
            return command;
    return nullptr;
}

// The file chosen through 浏览..., as the file dialog gives it.
void chooseFile(MainWindowFixture &f, QWidget *wizard, const QString &file)
{
    f.db.prompter().files.enqueue(file);
    click(wizard, "btnBrowse");
    QCOMPARE(QDir::fromNativeSeparators(wizard->findChild<QLineEdit *>(QStringLiteral("edtMdbFile"))->text()), file);
}

} // namespace

class TestLegacyMigrationWizard : public QObject
{
    Q_OBJECT
private slots:
    void dryRunThenMigrationFromTheDataMenu();
    void refusedFileWritesNothing_data();
    void refusedFileWritesNothing();
};

// 试运行 reads the whole file and shows what would be written, writing nothing; 开始 then brings it
// over, says who must set a password, and the client list shows the old clients in use. A migrated
// operator signing in is asked for a new password.
void TestLegacyMigrationWizard::dryRunThenMigrationFromTheDataMenu()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    QCOMPARE(f.model()->rowCount(), 0);
    QAction *command = migrateCommand(f);
    QVERIFY(command);
    const qint64 operators = count(f.db, QStringLiteral("OperList"));
    bool finished = false;
    onModal(f.window.get(), [&f, operators, &finished](QWidget *wizard) {
        QCOMPARE(wizard->objectName(), QStringLiteral("frmLegacyMigration"));
        QVERIFY(QTest::qWaitForWindowActive(wizard));
        chooseFile(f, wizard, fixture(QStringLiteral("client.mdb")));

        tick(wizard);
        click(wizard, "btnStart");
        QString text = report(wizard);
        QVERIFY2(text.startsWith(QStringLiteral("试运行：读完了旧版数据库，以下是将要导入的内容，没有写入任何数据。")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("表\t读出\t将写入\t拒绝\t说明")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("t_client\t3\t3\t0")), qPrintable(text));
        QCOMPARE(count(f.db, QStringLiteral("t_client")), 0);
        QCOMPARE(count(f.db, QStringLiteral("t_employee")), 0);
        QCOMPARE(count(f.db, QStringLiteral("OperList")), operators);

        tick(wizard);
        click(wizard, "btnStart");
        text = report(wizard);
        QVERIFY2(text.startsWith(QStringLiteral("旧版数据库已导入，共写入")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("t_client\t3\t3\t0")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("第一次登录时须设置新密码，登录时密码留空：000、001")), qPrintable(text));
        QCOMPARE(count(f.db, QStringLiteral("t_client")), 3);
        QCOMPARE(count(f.db, QStringLiteral("t_employee")), 3);
        // Done once: 开始 is off and 取消 has become 关闭.
        QVERIFY(!wizard->findChild<QPushButton *>(QStringLiteral("btnStart"))->isEnabled());
        QCOMPARE(wizard->findChild<QPushButton *>(QStringLiteral("btnCancel"))->text(), QStringLiteral("关闭"));
        click(wizard, "btnCancel");
        finished = !wizard->isVisible();
    });
    command->trigger();
    QVERIFY(finished);
    // The list shows the clients in use; the old file marks 上海锦绣纺织厂 as no longer in use.
    QTRY_COMPARE(f.model()->rowCount(), 2);
    QVERIFY(f.rowOf(QStringLiteral("北京华夏贸易有限公司")) >= 0);
    QVERIFY(f.rowOf(QStringLiteral("广州𠀋记茶行")) >= 0);

    // Operator 001 came over without a password: he must set one before signing in.
    LoginDialog login(f.db.context(), true, f.window.get());
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    auto *code = login.findChild<QLineEdit *>(QStringLiteral("edtOperCode"));
    QTest::mouseClick(code, Qt::LeftButton);
    QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(code, QStringLiteral("001"));
    QTest::mouseClick(login.findChild<QLineEdit *>(QStringLiteral("edtPassWord")), Qt::LeftButton);
    QString asked;
    onModal(&login, [&asked](QWidget *dialog) {
        asked = dialog->objectName();
        click(dialog, "btnCancel");
    });
    click(&login, "btnOk");
    QCOMPARE(asked, QStringLiteral("frmModPass"));
    QCOMPARE(login.outcome(), OperatorLogin::Outcome::Stay);
    QCOMPARE(f.db.context().session().CurOperCode, QStringLiteral("000"));
}

void TestLegacyMigrationWizard::refusedFileWritesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("dryRun");
    QTest::addColumn<QString>("message");
    const QString damaged = QStringLiteral("表 t_linkman 记录的行数是 5，但从它的数据页只读出 2 行");
    QTest::newRow("damaged") << "damaged.mdb" << false << damaged;
    QTest::newRow("damaged, dry run") << "damaged.mdb" << true << damaged;
    QTest::newRow("not access") << "notaccess.mdb" << false << QStringLiteral("不是 Access 数据库文件");
}

// A damaged or foreign file: the report shows why, nothing is written, and the user may choose
// another file.
void TestLegacyMigrationWizard::refusedFileWritesNothing()
{
    QFETCH(QString, file);
    QFETCH(bool, dryRun);
    QFETCH(QString, message);
    MainWindowFixture f;
    QVERIFY(f.open());
    QAction *command = migrateCommand(f);
    QVERIFY(command);
    const qint64 operators = count(f.db, QStringLiteral("OperList"));
    bool finished = false;
    onModal(f.window.get(), [&](QWidget *wizard) {
        QVERIFY(QTest::qWaitForWindowActive(wizard));
        chooseFile(f, wizard, fixture(file));
        if (dryRun)
            tick(wizard);
        click(wizard, "btnStart");
        const QString text = report(wizard);
        QVERIFY2(text.contains(message), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("已导入")));
        for (const char *table : {"t_client", "t_linkman", "t_employee", "t_XSrec"})
            QCOMPARE(count(f.db, QString::fromLatin1(table)), 0);
        QCOMPARE(count(f.db, QStringLiteral("OperList")), operators);
        // Another try stays possible, and 取消 closes.
        QVERIFY(wizard->findChild<QPushButton *>(QStringLiteral("btnStart"))->isEnabled());
        QCOMPARE(wizard->findChild<QPushButton *>(QStringLiteral("btnCancel"))->text(), QStringLiteral("取消"));
        click(wizard, "btnCancel");
        finished = !wizard->isVisible();
    });
    command->trigger();
    QVERIFY(finished);
    QCOMPARE(f.model()->rowCount(), 0);
}

QTEST_MAIN(TestLegacyMigrationWizard)
#include "tst_legacymigrationwizard.moc"
