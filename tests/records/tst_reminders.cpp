#include "clients/ClientListPanel.h"
#include "clients/ClientSearch.h"
#include "clients/MainWindow.h"
#include "core/ConfigKeys.h"
#include "core/IniConfig.h"
#include "core/Session.h"
#include "records/ReminderOverview.h"
#include "records/ReminderQuery.h"
#include "support/ClientGenerator.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

const QDate Today(2026, 12, 11);

void addReminder(TestDatabase &db, qint64 clientNumber, const QDate &date, const QString &caption)
{
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_TXrec (F_cltID, F_AwokeDate, F_AwokeTime, F_Caption, "
                                            "F_editDate, F_OperName) VALUES (?, ?, '09:00', ?, '2026-12-01', '王五')"),
                             {clientNumber, date, caption}));
}

// Two clients of two salesmen; reminders from yesterday to ten days ahead, one of a client gone.
void addFixture(TestDatabase &db)
{
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_empName) VALUES "
                                            "(1, 'A', '甲公司', '张三'), (2, 'B', '乙公司', '李四')")));
    addReminder(db, 1, Today.addDays(-1), QStringLiteral("昨天"));
    addReminder(db, 1, Today, QStringLiteral("今天"));
    addReminder(db, 1, Today.addDays(3), QStringLiteral("三天后"));
    addReminder(db, 2, Today.addDays(1), QStringLiteral("明天"));
    addReminder(db, 1, Today.addDays(10), QStringLiteral("十天后"));
    addReminder(db, 99, Today, QStringLiteral("无客户"));
}

// Caption → days ahead, as the list shows them.
QMap<QString, qint64> listed(TestDatabase &db, const Session &session, const QDate &today, int days)
{
    const SqlCondition list = ReminderQuery::statement(db.database().dialect(), session, today, days);
    QSqlQuery query(db.database().connection());
    query.prepare(list.sql);
    for (const QVariant &value : list.params)
        query.addBindValue(value);
    QMap<QString, qint64> rows;
    if (!query.exec())
        qWarning() << query.lastError().text();
    while (query.next())
        rows.insert(query.value(QStringLiteral("F_caption")).toString(),
                    query.value(QStringLiteral("f_num")).toLongLong());
    return rows;
}

} // namespace

class TestReminders : public QObject
{
    Q_OBJECT
private slots:
    void dueList_data();
    void dueList();
    void overviewWindow();
    void atStartOnlyWhenDue();
    void locateInALargeList();
};

void TestReminders::dueList_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("scope");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("expected");
    const QStringList all {"今天", "三天后", "明天", "无客户"};
    // The day is the program's local day, also just after midnight and just before it.
    QTest::newRow("00:30, everyone") << QTime(0, 30) << 0 << 3 << all;
    QTest::newRow("23:30, everyone") << QTime(23, 30) << 0 << 3 << all;
    QTest::newRow("today only") << QTime(9, 0) << 0 << 0 << QStringList {"今天", "无客户"};
    QTest::newRow("own clients") << QTime(9, 0) << 1 << 3 << QStringList {"今天", "三天后"};
    QTest::newRow("listed salesmen") << QTime(9, 0) << 2 << 3 << QStringList {"明天"};
}

void TestReminders::dueList()
{
    QFETCH(QTime, time);
    QFETCH(int, scope);
    QFETCH(int, days);
    QFETCH(QStringList, expected);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addFixture(db);
    db.clock().set(QDateTime(Today, time));
    Session session;
    session.CurOperName = QStringLiteral("张三");
    session.CurEmpFlag = scope;
    session.CurEmpNames = {QStringLiteral("李四")};
    const QMap<QString, qint64> rows = listed(db, session, db.clock().today(), days);
    QStringList captions = rows.keys();
    captions.sort();
    expected.sort();
    QCOMPARE(captions, expected);
    if (rows.contains(QStringLiteral("三天后")))
        QCOMPARE(rows.value(QStringLiteral("三天后")), 3);
    if (rows.contains(QStringLiteral("今天")))
        QCOMPARE(rows.value(QStringLiteral("今天")), 0);
}

// The window reads its settings, lists, colours today's rows red, and writes the settings back on
// 关闭; 刷新 is the administrator's.
void TestReminders::overviewWindow()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addFixture(db);
    using ConfigKeys::ReminderDays;
    db.context().config().setValue(ReminderDays.sectionName(), ReminderDays.keyName(), 3);
    db.context().session().CurOperCode = QStringLiteral("000");
    ReminderOverview overview(db.context());
    overview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overview));
    QCOMPARE(overview.windowTitle(), QStringLiteral("业务提醒"));
    QCOMPARE(overview.daysBox()->value(), 3);
    QTRY_COMPARE(overview.model()->rowCount(), 4);
    QVERIFY(overview.findChild<QPushButton *>(QStringLiteral("btnRefresh"))->isVisible());
    for (int row = 0; row < overview.model()->rowCount(); ++row) {
        const bool today = overview.model()->value(row, QStringLiteral("f_num")).toLongLong() == 0;
        const QVariant colour = overview.model()->data(overview.model()->index(row, 0), Qt::ForegroundRole);
        QCOMPARE(colour.isValid() && colour.value<QColor>() == QColor(Qt::red), today);
    }

    // Ten days ahead, typed, then 刷新: the reminder ten days ahead joins.
    QSpinBox *days = overview.daysBox();
    days->setFocus();
    days->selectAll();
    QTest::keyClicks(days, QStringLiteral("10"));
    QTest::mouseClick(overview.findChild<QPushButton *>(QStringLiteral("btnRefresh")), Qt::LeftButton);
    QTRY_COMPARE(overview.model()->rowCount(), 5);
    // The arrows stop at 20 but a typed larger count stays.
    days->selectAll();
    QTest::keyClicks(days, QStringLiteral("19"));
    QTest::keyClick(days, Qt::Key_Up);
    QTest::keyClick(days, Qt::Key_Up);
    QCOMPARE(days->value(), 20);
    days->selectAll();
    QTest::keyClicks(days, QStringLiteral("30"));
    QCOMPARE(days->value(), 30);
    QTest::mouseClick(overview.atStartBox(), Qt::LeftButton);
    QTest::mouseClick(overview.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    QVERIFY(!overview.isVisible());
    IniConfig stored(db.context().config().path());
    QCOMPARE(stored.intValue(ReminderDays.sectionName(), ReminderDays.keyName(), 0), 30);
    using ConfigKeys::ReminderAtStart;
    QVERIFY(stored.boolValue(ReminderAtStart.sectionName(), ReminderAtStart.keyName(), false));

    // Another operator has no 刷新.
    db.context().session().CurOperCode = QStringLiteral("001");
    ReminderOverview other(db.context());
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(!other.findChild<QPushButton *>(QStringLiteral("btnRefresh"))->isVisible());
}

// With the start-up switch on, the overview stays after sign-in only while something is due.
void TestReminders::atStartOnlyWhenDue()
{
    const auto overviews = [] {
        int shown = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<ReminderOverview *>(top) && top->isVisible())
                ++shown;
        return shown;
    };
    using ConfigKeys::ReminderAtStart;
    {
        MainWindowFixture f;
        f.db.context().config().setBool(ReminderAtStart.sectionName(), ReminderAtStart.keyName(), true);
        QVERIFY(f.open());
        QTest::qWait(100);
        QCOMPARE(overviews(), 0);
        f.close();
    }
    MainWindowFixture f;
    f.db.context().config().setBool(ReminderAtStart.sectionName(), ReminderAtStart.keyName(), true);
    addFixture(f.db);
    QVERIFY(f.open());
    QTRY_COMPARE(overviews(), 1);
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *overview = qobject_cast<ReminderOverview *>(top)) {
            QVERIFY(!overview->isModal());
            QVERIFY(overview->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            overview->close();
        }
    f.close();
}

// 定位到此客户 by a double-click finds the client wherever it stands in a large list.
void TestReminders::locateInALargeList()
{
    MainWindowFixture f;
    TestDatabase &db = f.db;
    VARNEL_REQUIRE(db);
    QString error;
    QVERIFY2(generatePlainClients(db.database(), 100000, &error), qPrintable(error));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) "
                                            "VALUES (200001, 'ZZ', '最后的客户')")));
    addReminder(db, 200001, Today, QStringLiteral("今天"));
    QVERIFY(f.open());
    const qint64 target
        = db.data().GetIntValue(QStringLiteral("SELECT F_ID FROM t_client WHERE F_cltID = 200001")).value_or(-1);
    QVERIFY(f.window->clients()->grid()->currentId() != target);
    // The list shows a search that leaves the client out: it gives way to the plain list.
    ClientSearch elsewhere;
    elsewhere.texts[ClientSearch::Name] = QStringLiteral("没有这样的客户");
    QVERIFY(f.window->clients()->showAdvancedSearch(elsewhere));
    QCOMPARE(f.model()->rowCount(), 0);

    bool ran = false;
    whenShown<ReminderOverview>([&](ReminderOverview &overview) {
        ran = true;
        QTRY_COMPARE(overview.model()->rowCount(), 1);
        QTableView *view = overview.grid()->view();
        const QPoint cell = view->visualRect(overview.model()->index(0, 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
        // Whatever 修改 on the page below opens is closed at once.
        QTimer::singleShot(0, [] {
            if (QWidget *modal = QApplication::activeModalWidget(); modal && !qobject_cast<ReminderOverview *>(modal))
                modal->close();
        });
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
        QTRY_VERIFY(!overview.isVisible());
    });
    f.window->action(QStringLiteral("Action402"))->trigger();
    QVERIFY(ran);
    QCOMPARE(f.window->clients()->grid()->currentId(), target);
    QVERIFY(!f.window->clients()->isAdvancedSearch());
    f.close();
}

QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
