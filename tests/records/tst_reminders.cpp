/*
 * Tests the reminder list and its window. It covers the due-list statement ReminderQuery builds,
 * marking reminders done and postponing them, how a saved edit reopens a done reminder,
 * next-Monday arithmetic, and the done-flag migration. It also covers the ReminderOverview
 * window's colours, settings and pop-up menu, its showing at start-up, and double-clicks that lead
 * back into the main window. The helpers in the anonymous namespace seed two clients and reminders
 * dated relative to Today, run the statement straight against the connection, and drive modal
 * pop-up menus through timers queued before the menu opens. Each slot builds its own TestDatabase
 * or MainWindowFixture, so no rows carry from one test to the next.
 */
#include "clients/ClientListPanel.h"
#include "clients/ClientSearch.h"
#include "clients/MainWindow.h"
#include "clients/RelatedKinds.h"
#include "clients/RelatedRecordsPanel.h"
#include "core/ConfigKeys.h"
#include "core/IniConfig.h"
#include "core/Session.h"
#include "db/Migrations.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "records/ClientRecordStore.h"
#include "records/RecordForms.h"
#include "records/ReminderOverview.h"
#include "records/ReminderQuery.h"
#include "support/ClientGenerator.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompter.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Every fixture reminder is dated from this day, and tests either pass it as "today" or set the
// database clock to it, so results never depend on the real date.
const QDate Today(2026, 12, 11);

// The number is the client's F_cltID, not its row id: a number with no client row still inserts.
// Each reminder is due at 09:00 with a fixed edit date and operator. A failing QVERIFY here
// records the failure and returns from this helper only.
void addReminder(TestDatabase &db, qint64 clientNumber, const QDate &date, const QString &caption)
{
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_TXrec (F_cltID, F_AwokeDate, F_AwokeTime, F_Caption, "
                                            "F_editDate, F_OperName) VALUES (?, ?, '09:00', ?, '2026-12-01', '王五')"),
                             {clientNumber, date, caption}));
}

// Two clients of two salesmen; reminders from yesterday to ten days ahead, one of a client gone.
void addFixture(TestDatabase &db)
{
    // Client 1 and client 2 have different salesmen, so the scope rows of dueList can tell them
    // apart; client 99 below has no row, which checks that reminders of a missing client still
    // list for everyone.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_empName) VALUES "
                                            "(1, 'A', '甲公司', '张三'), (2, 'B', '乙公司', '李四')")));
    // Days ahead are -1, 0, 3, 1 (client 2), 10 and 0, so a three-day window holds all but the
    // ten-day one.
    addReminder(db, 1, Today.addDays(-1), QStringLiteral("昨天"));
    addReminder(db, 1, Today, QStringLiteral("今天"));
    addReminder(db, 1, Today.addDays(3), QStringLiteral("三天后"));
    addReminder(db, 2, Today.addDays(1), QStringLiteral("明天"));
    // Beyond three days, so this one appears only once a window reaches ten days, as
    // overviewWindow checks after typing 10.
    addReminder(db, 1, Today.addDays(10), QStringLiteral("十天后"));
    addReminder(db, 99, Today, QStringLiteral("无客户"));
}

// Caption → days ahead, as the list shows them.
QMap<QString, qint64> listed(TestDatabase &db, const Session &session, const QDate &today, int days)
{
    // The statement carries its own SQL and ordered parameters for this dialect, session scope,
    // day and day count; they are bound positionally in the same order.
    const SqlCondition list = ReminderQuery::statement(db.database().dialect(), session, today, days);
    QSqlQuery query(db.database().connection());
    query.prepare(list.sql);
    for (const QVariant &value : list.params)
        query.addBindValue(value);
    QMap<QString, qint64> rows;
    // A failed exec only warns and yields an empty map, so the caller's comparison is what reports
    // the failure.
    if (!query.exec())
        qWarning() << query.lastError().text();
    // Keyed by caption, so a repeated caption keeps only its last row; the fixture's captions are
    // all distinct. f_num is days ahead, negative when overdue, e.g. -1 for yesterday's.
    while (query.next())
        rows.insert(query.value(QStringLiteral("F_caption")).toString(),
                    query.value(QStringLiteral("f_num")).toLongLong());
    return rows;
}

// Right-clicks a row of the list and chooses along `path` in its pop-up menu (an item, or a
// submenu and its item).
void chooseInPopup(QAbstractItemView *view, const QModelIndex &index, const QStringList &path)
{
    // Centre of the cell in viewport coordinates, used for both the click and the context-menu
    // event.
    const QPoint cell = view->visualRect(index).center();
    // A right press moves the view's current row and selection to this row first, so the menu's
    // command acts on it.
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, cell);
    // Held through a shared pointer so the lambda can call itself for the next menu level and
    // still exist when its timers fire after this function returns.
    auto level = std::make_shared<std::function<void(int)>>();
    *level = [path, level](int depth) {
        // The menu runs its own modal loop inside sendEvent below, so the choice has to be queued
        // before that call; the 50 ms delay lets the popup show before it is looked up.
        QTimer::singleShot(50, [path, level, depth] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction *action : menu->actions()) {
                if (action->text() == path.at(depth)) {
                    // For a submenu, the next level's timer is queued before this click opens it,
                    // so it is already pending when the submenu shows.
                    if (depth + 1 < path.size())
                        (*level)(depth + 1);
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    return;
                }
            }
            // Closing the menu before failing ends its event loop, otherwise sendEvent would never
            // return and the test would hang.
            menu->close();
            QFAIL(qPrintable(QStringLiteral("no menu item ") + path.at(depth)));
        });
    };
    (*level)(0);
    // Sent directly rather than relying on the mouse click, and it returns only once the menu has
    // closed; processEvents then lets the work queued by the chosen command run.
    QContextMenuEvent event(QContextMenuEvent::Mouse, cell, view->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(view->viewport(), &event);
    QCoreApplication::processEvents();
}

// The row of the overview showing the reminder of that caption, or -1.
int rowOf(ReminderOverview &overview, const QString &caption)
{
    // Linear search over the model's rows, comparing the raw caption value rather than the
    // displayed text, which for overdue rows carries a mark.
    for (int row = 0; row < overview.model()->rowCount(); ++row) {
        if (overview.model()->value(row, QStringLiteral("F_caption")).toString() == caption)
            return row;
    }
    return -1;
}

} // namespace

// Each private slot is one QtTest test; a slot ending in _data supplies the rows of the test of
// the same name, read there with QFETCH.
class TestReminders : public QObject
{
    Q_OBJECT
private slots:
    void dueList_data();
    void dueList();
    void overviewWindow();
    void doneAndPostponed();
    void newDateInTheEditorReopens();
    void nextMonday_data();
    void nextMonday();
    void overdueFromThePopupMenu();
    void upgradeMarksEarlierRemindersDone();
    void atStartOnlyWhenDue();
    void locateInALargeList();
    void doubleClickOpensTheReminder();
};

void TestReminders::dueList_data()
{
    // time is the clock's time of day on Today, scope goes into CurEmpFlag, days is the look-ahead
    // count and expected is the set of captions.
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("scope");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("expected");
    // Yesterday's reminder, not done, is overdue: listed until it is done or moved on.
    const QStringList all {"昨天", "今天", "三天后", "明天", "无客户"};
    // The day is the program's local day, also just after midnight and just before it.
    QTest::newRow("00:30, everyone") << QTime(0, 30) << 0 << 3 << all;
    QTest::newRow("23:30, everyone") << QTime(23, 30) << 0 << 3 << all;
    // With a day count of 0 only today's and the overdue reminders remain; the overdue one stays
    // whatever the count.
    QTest::newRow("today only") << QTime(9, 0) << 0 << 0 << QStringList {"昨天", "今天", "无客户"};
    // Scope 1 keeps clients whose salesman is the operator name set in dueList, which is client
    // 1's; the clientless reminder drops out.
    QTest::newRow("own clients") << QTime(9, 0) << 1 << 3 << QStringList {"昨天", "今天", "三天后"};
    // Scope 2 keeps clients of the salesmen in CurEmpNames, here only client 2's, whose single
    // reminder is tomorrow's.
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
    // The day passed to the statement is read back from this clock, so the 00:30 and 23:30 rows
    // check that the day stays Today near both ends of it.
    db.clock().set(QDateTime(Today, time));
    Session session;
    // All three scope fields are set on every row; which of them counts depends only on
    // CurEmpFlag.
    session.CurOperName = QStringLiteral("张三");
    session.CurEmpFlag = scope;
    session.CurEmpNames = {QStringLiteral("李四")};
    const QMap<QString, qint64> rows = listed(db, session, db.clock().today(), days);
    // QMap keys already come sorted, but both lists are sorted so the comparison ignores the order
    // written in the data row.
    QStringList captions = rows.keys();
    captions.sort();
    expected.sort();
    QCOMPARE(captions, expected);
    // The day counts are checked only for rows the scope kept: date minus today, so 3, 0 and -1.
    if (rows.contains(QStringLiteral("三天后")))
        QCOMPARE(rows.value(QStringLiteral("三天后")), 3);
    if (rows.contains(QStringLiteral("今天")))
        QCOMPARE(rows.value(QStringLiteral("今天")), 0);
    if (rows.contains(QStringLiteral("昨天")))
        QCOMPARE(rows.value(QStringLiteral("昨天")), -1);
}

// 已完成 takes a reminder off the list for good; 推迟 brings it back on its new day, not done.
// The undated ones are no reminders.
void TestReminders::doneAndPostponed()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addFixture(db);
    // The list leaves this one out even though its date lies before today, while the
    // thirty-day-old one below stays listed as overdue.
    addReminder(db, 1, QDate(1900, 8, 14), QStringLiteral("无日期"));
    addReminder(db, 1, Today.addDays(-30), QStringLiteral("上个月"));
    // A default-constructed session sees every client's reminders, as the expected lists, which
    // include the clientless one, show.
    const Session everyone;
    // Looks a reminder's row id up by its caption, giving -1 when no row has that caption.
    const auto id = [&db](const char *caption) {
        return db.data()
            .GetIntValue(QStringLiteral("SELECT F_ID FROM t_TXrec WHERE F_Caption = ?"), {QString::fromUtf8(caption)})
            .value_or(-1);
    };
    QMap<QString, qint64> rows = listed(db, everyone, Today, 0);
    // QMap keys come in QString order, not by date; a day count of 0 still shows both overdue
    // ones, the older at -30.
    QCOMPARE(rows.keys(), (QStringList {"上个月", "今天", "无客户", "昨天"}));
    QCOMPARE(rows.value(QStringLiteral("上个月")), -30);

    // markDone turns the listed ids into one update statement with parameters, run as-is through
    // RunSQL.
    SqlCondition update = ReminderQuery::markDone({id("昨天"), id("今天")});
    QVERIFY(db.data().RunSQL(update.sql, update.params));
    QCOMPARE(listed(db, everyone, Today, 0).keys(), (QStringList {"上个月", "无客户"}));
    // Done stays done on the days after.
    QVERIFY(!listed(db, everyone, Today.addDays(5), 0).contains(QStringLiteral("昨天")));

    // Postponed to tomorrow at 09:00: both leave the day-0 list and appear with 1 in the one-day
    // list; -99 as the default tells a missing row from a real count.
    update = ReminderQuery::postpone({id("上个月"), id("今天")}, Today.addDays(1), QStringLiteral("09:00"));
    QVERIFY(db.data().RunSQL(update.sql, update.params));
    rows = listed(db, everyone, Today, 0);
    QCOMPARE(rows.keys(), (QStringList {"无客户"}));
    rows = listed(db, everyone, Today, 1);
    QCOMPARE(rows.value(QStringLiteral("上个月"), -99), 1);
    QCOMPARE(rows.value(QStringLiteral("今天"), -99), 1);
    QCOMPARE(db.data()
                 .GetFieldValue(QStringLiteral("SELECT F_AwokeTime FROM t_TXrec WHERE F_ID = ?"), {id("上个月")})
                 .value_or(QString()),
             QStringLiteral("09:00"));
    // Without a time the reminder keeps its own.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_TXrec SET F_AwokeTime = '14:30' WHERE F_ID = ?"), {id("明天")}));
    // No time given, so F_AwokeTime keeps the 14:30 set just above and only the date moves, seven
    // days ahead.
    update = ReminderQuery::postpone({id("明天")}, Today.addDays(7));
    QVERIFY(db.data().RunSQL(update.sql, update.params));
    QCOMPARE(db.data()
                 .GetFieldValue(QStringLiteral("SELECT F_AwokeTime FROM t_TXrec WHERE F_ID = ?"), {id("明天")})
                 .value_or(QString()),
             QStringLiteral("14:30"));
    QCOMPARE(listed(db, everyone, Today, 7).value(QStringLiteral("明天"), -99), 7);
}

// A reminder marked 已完成 and given another date in its editor is due again on that date; saved
// with its date unchanged it stays done.
void TestReminders::newDateInTheEditorReopens()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addFixture(db);
    const Session everyone;
    const qint64 id
        = db.data()
              .GetIntValue(QStringLiteral("SELECT F_ID FROM t_TXrec WHERE F_Caption = ?"), {QStringLiteral("昨天")})
              .value_or(-1);
    // The store saves against the client's row id F_ID, not its client number 1.
    const qint64 client
        = db.data().GetIntValue(QStringLiteral("SELECT F_ID FROM t_client WHERE F_cltID = 1")).value_or(-1);
    const SqlCondition done = ReminderQuery::markDone({id});
    QVERIFY(db.data().RunSQL(done.sql, done.params));
    // The form for kind 9 must exist and have reopenOnNewDate set, the behaviour this test drives
    // through the store.
    const RecordForm *form = RecordForms::forKind(9);
    QVERIFY(form && form->reopenOnNewDate);
    ClientRecordStore store(db.database(), everyone);
    // Each save is an EditMode::Change of the same reminder with only the date and memo varying,
    // stamped Today 09:00; it yields whether the outcome was ok.
    const auto save = [&](const QDate &date, const QString &memo) {
        const QVariantMap values {{QStringLiteral("F_AwokeDate"), date},
                                  {QStringLiteral("F_AwokeTime"), QStringLiteral("09:00")},
                                  {QStringLiteral("F_Caption"), QStringLiteral("昨天")},
                                  {QStringLiteral("F_Mem1"), memo}};
        return store.save(*form, EditMode::Change, id, client, values, QDateTime(Today, QTime(9, 0))).outcome.ok;
    };
    // The date saved equals the stored one, yesterday, so only the memo changes and the reminder
    // stays done, absent even from a five-day list.
    QVERIFY(save(Today.addDays(-1), QStringLiteral("只改了描述")));
    QVERIFY(!listed(db, everyone, Today, 5).contains(QStringLiteral("昨天")));
    // A new date two days ahead reopens it: it lists again with a day count of 2.
    QVERIFY(save(Today.addDays(2), QStringLiteral("改期")));
    QCOMPARE(listed(db, everyone, Today, 5).value(QStringLiteral("昨天"), -99), 2);
}

void TestReminders::nextMonday_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("monday");
    // The next Monday is always strictly after today: a Friday gives three days on, a Sunday one,
    // and a Monday a full week.
    QTest::newRow("Friday") << QDate(2026, 12, 11) << QDate(2026, 12, 14);
    QTest::newRow("Sunday") << QDate(2026, 12, 13) << QDate(2026, 12, 14);
    QTest::newRow("Monday: a week on") << QDate(2026, 12, 14) << QDate(2026, 12, 21);
    // Checks that the arithmetic crosses into the next year instead of staying within it.
    QTest::newRow("over the year's end") << QDate(2026, 12, 31) << QDate(2027, 1, 4);
}

void TestReminders::nextMonday()
{
    QFETCH(QDate, today);
    QFETCH(QDate, monday);
    QCOMPARE(ReminderQuery::nextMonday(today), monday);
}

// Overdue reminders come first, in red; 已完成 and 推迟 are chosen from the list's pop-up menu.
void TestReminders::overdueFromThePopupMenu()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addFixture(db);
    // Set before the window is built, so its list is computed for Today even at half past
    // midnight.
    db.clock().set(QDateTime(Today, QTime(0, 30)));
    addReminder(db, 2, Today.addDays(-3), QStringLiteral("三天前"));
    ReminderOverview overview(db.context());
    overview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overview));
    // A day count of 0: the two overdue, then today's.
    QTRY_COMPARE(overview.model()->rowCount(), 4);
    QStringList overdue;
    // The first two rows must be the overdue ones, each with a negative day count and a red
    // foreground on column 0.
    for (int row = 0; row < 2; ++row) {
        overdue.append(overview.model()->value(row, QStringLiteral("F_caption")).toString());
        QVERIFY(overview.model()->value(row, QStringLiteral("f_num")).toLongLong() < 0);
        const QVariant colour = overview.model()->data(overview.model()->index(row, 0), Qt::ForegroundRole);
        QCOMPARE(colour.value<QColor>(), QColor(Qt::red));
    }
    overdue.sort();
    QCOMPARE(overdue, (QStringList {"三天前", "昨天"}));

    QTableView *view = overview.grid()->view();
    // Column 1 is clicked; the row is found by caption because the window's order among same-class
    // rows is not assumed.
    chooseInPopup(view, overview.model()->index(rowOf(overview, QStringLiteral("昨天")), 1), {"已完成"});
    QTRY_COMPARE(overview.model()->rowCount(), 3);
    QCOMPARE(rowOf(overview, QStringLiteral("昨天")), -1);

    // The submenu item moves the reminder to Today plus one at 09:00, so the row leaves today's
    // list and the stored value checked below is that day and time.
    chooseInPopup(view, overview.model()->index(rowOf(overview, QStringLiteral("三天前")), 1), {"推迟", "明天 9:00"});
    QTRY_COMPARE(overview.model()->rowCount(), 2);
    // Reads a reminder's stored date and time as "ISO-date time", or an empty string when the
    // query fails or finds no row.
    const auto stored = [&db](const QString &caption) -> QString {
        QSqlQuery query(db.database().connection());
        if (!execBound(query, QStringLiteral("SELECT F_AwokeDate, F_AwokeTime FROM t_TXrec WHERE F_Caption = ?"),
                       {caption})
            || !query.next())
            return QString();
        return query.value(0).toDate().toString(Qt::ISODate) + u' ' + query.value(1).toString();
    };
    QCOMPARE(stored(QStringLiteral("三天前")), QStringLiteral("2026-12-12 09:00"));

    // A chosen day before today is refused with a message and writes nothing; a later one moves it.
    ScriptedPrompter &prompter = db.prompter();
    // Messages counted before, so exactly one more after the first OK shows that the refusal was
    // reported.
    const int told = int(prompter.messages.size());
    bool asked = false;
    // The date is asked for once the menu has closed: watched for until it shows.
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("frmPostpone"))
            return;
        // Stopped at once, so the handler runs for this single dialog and the nested event loops
        // of the clicks below cannot start it again.
        watch.stop();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto *date = dialog->findChild<QDateEdit *>(QStringLiteral("dtpPostpone"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        if (date && buttons) {
            date->setFocus();
            date->setSelectedSection(QDateTimeEdit::DaySection);
            QTest::keyClick(date, Qt::Key_Down); // from the 12th to the 11th, today
            QTest::keyClick(date, Qt::Key_Down); // the 10th
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            // True only if the dialog is still open after OK and one message was added: the
            // earlier day was refused without closing it.
            asked = dialog->isVisible() && prompter.messages.size() == told + 1;
            // The day section is selected again so the typed 20 replaces the day, giving the 20th
            // of Today's month, which lies ahead and is accepted.
            date->setSelectedSection(QDateTimeEdit::DaySection);
            QTest::keyClicks(date, QStringLiteral("20"));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        }
        // Rejecting a dialog still open keeps the test from waiting forever when a widget was not
        // found.
        if (dialog->isVisible())
            dialog->reject();
    });
    watch.start();
    // Here the menu only opens the dialog; the watch timer above does the typing once it shows.
    chooseInPopup(view, overview.model()->index(rowOf(overview, QStringLiteral("今天")), 1), {"推迟", "选择日期…"});
    QTRY_VERIFY(asked);
    QTRY_COMPARE(rowOf(overview, QStringLiteral("今天")), -1);
    QCOMPARE(stored(QStringLiteral("今天")), QStringLiteral("2026-12-20 09:00"));
}

// An upgraded database gets the flag; what was due before the upgrade was seen by then.
void TestReminders::upgradeMarksEarlierRemindersDone()
{
    // The database starts opened but not prepared for this test, which applies the first migration
    // step itself below.
    TestDatabase db(TestDatabase::Start::Opened);
    VARNEL_REQUIRE(db);
    Database &d = db.database();
    QString error;
    {
        Transaction transaction(d);
        // Each step runs in its own transaction and is committed before anything else reads the
        // tables.
        QVERIFY2(Migrations::steps().at(0).apply(transaction, &error), qPrintable(error));
        QVERIFY(transaction.commit());
    }
    QSqlQuery query(d.connection());
    // Rows are dated from the real current date rather than Today, and each caption is its date in
    // ISO form so the result can be compared by caption.
    const QDate today = QDate::currentDate();
    for (const QDate &date : {today.addDays(-2), today, today.addDays(2)})
        QVERIFY(execBound(query,
                          QStringLiteral("INSERT INTO t_TXrec (F_cltID, F_AwokeDate, F_Caption) VALUES (1, ?, ?)"),
                          {date, date.toString(Qt::ISODate)}));
    // The step is taken by position; checking its version makes a reordered step list fail here
    // instead of testing the wrong step.
    const Migration &step = Migrations::steps().at(9);
    QCOMPARE(step.version, 10);
    {
        Transaction transaction(d);
        QVERIFY2(step.apply(transaction, &error), qPrintable(error));
        QVERIFY(transaction.commit());
    }
    // After the step only the reminder dated before the current date is marked done; today's and
    // the later one stay open, listed by date.
    QVERIFY(execBound(query, QStringLiteral("SELECT F_Caption FROM t_TXrec WHERE F_Done = ? ORDER BY F_AwokeDate"),
                      {false}));
    QStringList open;
    while (query.next())
        open.append(query.value(0).toString());
    QCOMPARE(open, (QStringList {today.toString(Qt::ISODate), today.addDays(2).toString(Qt::ISODate)}));
}

// The window reads its settings, lists, colours today's rows red, and writes the settings back on
// 关闭; 刷新 is the administrator's.
void TestReminders::overviewWindow()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    addFixture(db);
    using ConfigKeys::ReminderDays;
    // Written before the window is created, which reads it then: the day box shows 3 right after
    // showing.
    db.context().config().setValue(ReminderDays.sectionName(), ReminderDays.keyName(), 3);
    // Operator code 000 gets a visible 刷新 button; the 001 window at the end does not.
    db.context().session().CurOperCode = QStringLiteral("000");
    ReminderOverview overview(db.context());
    overview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&overview));
    QCOMPARE(overview.windowTitle(), QStringLiteral("业务提醒"));
    QCOMPARE(overview.daysBox()->value(), 3);
    // Yesterday's, overdue, and those up to three days ahead.
    QTRY_COMPARE(overview.model()->rowCount(), 5);
    QVERIFY(overview.findChild<QPushButton *>(QStringLiteral("btnRefresh"))->isVisible());
    // The caption's view column is found by field name because the grid's columns need not be in
    // the order of the statement.
    int captionColumn = -1;
    for (int column = 0; column < overview.model()->columnCount(); ++column)
        if (overview.model()->gridColumns().at(column).fieldName == u"F_caption")
            captionColumn = column;
    QVERIFY(captionColumn >= 0);
    for (int row = 0; row < overview.model()->rowCount(); ++row) {
        // Today's and the overdue in red; the overdue besides on a pale red ground and marked.
        const qint64 days = overview.model()->value(row, QStringLiteral("f_num")).toLongLong();
        const QString caption = overview.model()->value(row, QStringLiteral("F_caption")).toString();
        const QModelIndex first = overview.model()->index(row, 0);
        const QVariant colour = overview.model()->data(first, Qt::ForegroundRole);
        // Foreground red exactly when the day count is 0 or less; the pale ground and the mark
        // prefixing the caption only when it is below 0.
        QCOMPARE(colour.isValid() && colour.value<QColor>() == QColor(Qt::red), days <= 0);
        const QVariant ground = overview.model()->data(first, Qt::BackgroundRole);
        QCOMPARE(ground.isValid() && ground.value<QColor>() == ReminderOverview::OverdueBackground, days < 0);
        const QString shown
            = overview.model()->data(overview.model()->index(row, captionColumn), Qt::DisplayRole).toString();
        QCOMPARE(shown, days < 0 ? ReminderOverview::OverdueMark + caption : caption);
        // The only overdue reminder here is yesterday's, so the tooltip always reads one day.
        if (days < 0)
            QCOMPARE(overview.model()->data(first, Qt::ToolTipRole).toString(), QStringLiteral("已过期 1 天"));
    }

    // Ten days ahead, typed, then 刷新: the reminder ten days ahead joins.
    QSpinBox *days = overview.daysBox();
    days->setFocus();
    days->selectAll();
    // Typed into the selected text, replacing 3; the new count takes effect only on 刷新, which then
    // adds the ten-day reminder for six rows.
    QTest::keyClicks(days, QStringLiteral("10"));
    QTest::mouseClick(overview.findChild<QPushButton *>(QStringLiteral("btnRefresh")), Qt::LeftButton);
    QTRY_COMPARE(overview.model()->rowCount(), 6);
    // The arrows stop at 20 but a typed larger count stays.
    days->selectAll();
    QTest::keyClicks(days, QStringLiteral("19"));
    // Two steps up from 19 end at 20, not 21, while the typed 30 below is kept as 30.
    QTest::keyClick(days, Qt::Key_Up);
    QTest::keyClick(days, Qt::Key_Up);
    QCOMPARE(days->value(), 20);
    days->selectAll();
    QTest::keyClicks(days, QStringLiteral("30"));
    QCOMPARE(days->value(), 30);
    // Toggles the start-up switch, whose stored value is then expected true.
    QTest::mouseClick(overview.atStartBox(), Qt::LeftButton);
    QTest::mouseClick(overview.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    QVERIFY(!overview.isVisible());
    // A fresh IniConfig reads the file at the config's path, so the check sees what 关闭 wrote to
    // disk, not values held in memory.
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
    // Counts the visible top-level ReminderOverview windows; hidden ones left from earlier tests
    // do not count.
    const auto overviews = [] {
        int shown = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<ReminderOverview *>(top) && top->isVisible())
                ++shown;
        return shown;
    };
    using ConfigKeys::ReminderAtStart;
    {
        // First fixture has no reminders: even with the switch on, no overview may stay after
        // sign-in.
        MainWindowFixture f;
        f.db.context().config().setBool(ReminderAtStart.sectionName(), ReminderAtStart.keyName(), true);
        QVERIFY(f.open());
        // A fixed wait because the check is that nothing appears; a retrying compare would pass at
        // once.
        QTest::qWait(100);
        QCOMPARE(overviews(), 0);
        f.close();
    }
    // Built after the first fixture's scope has ended, so its windows and database are gone before
    // this one opens.
    MainWindowFixture f;
    f.db.context().config().setBool(ReminderAtStart.sectionName(), ReminderAtStart.keyName(), true);
    addFixture(f.db);
    QVERIFY(f.open());
    QTRY_COMPARE(overviews(), 1);
    // Each overview found must be non-modal and stay on top; closing it before f.close keeps it
    // from outliving the fixture.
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
    // A large list puts the target client far from the rows first loaded; client 200001 is added
    // after the generated ones.
    QVERIFY2(generatePlainClients(db.database(), 100000, &error), qPrintable(error));
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) "
                                            "VALUES (200001, 'ZZ', '最后的客户')")));
    addReminder(db, 200001, Today, QStringLiteral("今天"));
    QVERIFY(f.open());
    const qint64 target
        = db.data().GetIntValue(QStringLiteral("SELECT F_ID FROM t_client WHERE F_cltID = 200001")).value_or(-1);
    // The target must not be current at the start, so the final comparison shows that the
    // double-click moved to it.
    QVERIFY(f.window->clients()->grid()->currentId() != target);
    // The list shows a search that leaves the client out: it gives way to the plain list.
    ClientSearch elsewhere;
    elsewhere.texts[ClientSearch::Name] = QStringLiteral("没有这样的客户");
    QVERIFY(f.window->clients()->showAdvancedSearch(elsewhere));
    QCOMPARE(f.model()->rowCount(), 0);

    bool ran = false;
    // whenShown runs this callback once a ReminderOverview appears; Action402 below is what opens
    // it, and ran shows the callback happened.
    whenShown<ReminderOverview>([&](ReminderOverview &overview) {
        ran = true;
        QTRY_COMPARE(overview.model()->rowCount(), 1);
        QTableView *view = overview.grid()->view();
        const QPoint cell = view->visualRect(overview.model()->index(0, 1)).center();
        // A single click first makes the row current before the double-click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
        // Whatever 修改 on the page below opens is closed at once.
        QTimer::singleShot(0, [] {
            if (QWidget *modal = QApplication::activeModalWidget(); modal && !qobject_cast<ReminderOverview *>(modal))
                modal->close();
        });
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
        // The double-click closes the overview, which ends this callback.
        QTRY_VERIFY(!overview.isVisible());
    });
    f.window->action(QStringLiteral("Action402"))->trigger();
    QVERIFY(ran);
    // The main list's current row id is now the target and the advanced search is off.
    QCOMPARE(f.window->clients()->grid()->currentId(), target);
    QVERIFY(!f.window->clients()->isAdvancedSearch());
    f.close();
}

// A double-click on a reminder opens that reminder's own editor, whatever page is shown below the
// client list (here 合同管理).
void TestReminders::doubleClickOpensTheReminder()
{
    MainWindowFixture f;
    TestDatabase &db = f.db;
    VARNEL_REQUIRE(db);
    addFixture(db);
    QVERIFY(f.open());
    RelatedRecordsPanel *related = f.window->related();
    // Page kind 4 is chosen so the double-click has to switch the related page away from it.
    related->chooseKind(4);
    QCOMPARE(related->currentKind(), 4);
    // The reminder's row id, compared at the end with the current row of the reminders page.
    const qint64 reminder
        = db.data()
              .GetIntValue(QStringLiteral("SELECT F_ID FROM t_TXrec WHERE F_Caption = ?"), {QStringLiteral("昨天")})
              .value_or(-1);

    bool ran = false;
    QStringList opened;
    QString openedCaption;
    whenShown<ReminderOverview>([&](ReminderOverview &overview) {
        ran = true;
        QTRY_VERIFY(rowOf(overview, QStringLiteral("昨天")) >= 0);
        QTableView *view = overview.grid()->view();
        const QPoint cell
            = view->visualRect(overview.model()->index(rowOf(overview, QStringLiteral("昨天")), 1)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
        // Captures by reference are valid because opened and openedCaption outlive the callback;
        // each modal other than the overview is recorded, then closed.
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget(); modal && !qobject_cast<ReminderOverview *>(modal)) {
                opened.append(modal->objectName());
                if (auto *caption = modal->findChild<QComboBox *>(QStringLiteral("cbbCaption")))
                    openedCaption = caption->currentText();
                modal->close();
            }
        });
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell);
        QTRY_VERIFY(!overview.isVisible());
    });
    f.window->action(QStringLiteral("Action402"))->trigger();
    QVERIFY(ran);
    // Exactly one modal opened, the reminder editor, showing the double-clicked reminder's
    // caption.
    QCOMPARE(opened, QStringList {QStringLiteral("TfrmAwokeEdit")});
    QCOMPARE(openedCaption, QStringLiteral("昨天"));
    // Afterwards the related page shows reminders with the double-clicked one current.
    QCOMPARE(related->currentKind(), RelatedKinds::Reminders);
    QCOMPARE(related->grid(RelatedKinds::Reminders)->currentId(), reminder);
    f.close();
}

// Generates main(), creating the QApplication every widget test here needs before running each
// slot in order.
QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
