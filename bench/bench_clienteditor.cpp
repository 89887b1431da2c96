// The client editor in the real main window, offscreen, on 1,000,000 clients (other sizes as
// arguments): opening it on a client with 500 contacts and 500 products (from the command to the
// painted editor) and saving a change to it (from "确定" to the repainted main window with its
// list and related page), warm and with the page cache dropped; beside the editor's three reads
// through the SQLite C API, with the plan of every statement of the save.
#include "access/OperatorLogin.h"
#include "clients/ClientEditor.h"
#include "clients/ClientListPanel.h"
#include "clients/MainWindow.h"
#include "core/AppContext.h"
#include "db/ChineseCollation.h"
#include "db/Database.h"
#include "support/ClientGenerator.h"
#include "support/ScriptedPrompter.h"
#include "widgets/DataGrid.h"
#include "widgets/RowBuffer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "BenchTools.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

using BenchTools::dropPageCache;
using BenchTools::medianMs;
using BenchTools::printPlan;
using BenchTools::rawRun;
using BenchTools::settle;

// Prints one table row. The ratio divides by at least 0.001 ms, so a raw time of zero cannot
// divide by zero; for example 40 ms against 0.5 ms gives 80.00.
void report(const char *what, qint64 clients, double ours, double raw, const char *target, bool met)
{
    std::printf("| %-36s | %9lld | %9.2f | %9.2f | %6.2f | %-9s %-4s |\n", what, static_cast<long long>(clients), ours,
                raw, ours / std::max(raw, 0.001), target, met ? "ok" : "OVER");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is built, because the platform plugin is chosen when the application
    // is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<qint64> sizes;
    // Each argument is a client count; text that is not a number gives 0.
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLatin1(argv[i]).toLongLong());
    if (sizes.isEmpty())
        sizes = {1000000};
    // This call already drops the cache once; its result decides whether cold figures are taken
    // later.
    const bool canDrop = dropPageCache();
    if (!canDrop)
        std::printf("The page cache cannot be dropped here (not root): no cold figures.\n");
    std::printf("| %-36s | %9s | %9s | %9s | %6s | %-14s |\n", "measure", "clients", "ours ms", "raw ms", "ratio",
                "target");
    std::printf(
        "|--------------------------------------|-----------|-----------|-----------|--------|----------------|\n");

    for (qint64 size : sizes) {
        QTemporaryDir home;
        ScriptedPrompter prompter;
        FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
        AppContext context(home.path(), prompter, clock);
        QString error;
        if (!context.connect(&error) || !generateClients(context.database(), size, 20261211, &error)) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
            return 1;
        }
        // One client in the middle of the list with 500 contacts and 500 products.
        const qint64 number = size / 2;
        Database &db = context.database();
        QSqlQuery query(db.connection());
        // All 1000 inserts go in one transaction rather than one commit each.
        db.connection().transaction();
        for (int i = 0; i < 500; ++i) {
            query.prepare(QStringLiteral("INSERT INTO t_linkman (F_cltID, F_name, F_dept, F_officePhone, F_mem) "
                                         "VALUES (?, ?, '销售部', '010-88886666', '常联系')"));
            query.addBindValue(number);
            query.addBindValue(QStringLiteral("联系人%1").arg(i));
            query.exec();
            query.prepare(QStringLiteral("INSERT INTO t_GooDrec (F_cltID, F_GDcode, F_GDname, F_unit, F_price) "
                                         "VALUES (?, ?, ?, '个', 12.5)"));
            query.addBindValue(number);
            // Product codes are zero-padded to six digits: 7 becomes "000007".
            query.addBindValue(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
            query.addBindValue(QStringLiteral("产品%1").arg(i));
            query.exec();
        }
        db.connection().commit();
        query.exec(QStringLiteral("SELECT F_ID FROM t_client WHERE F_cltID = %1").arg(number));
        query.next();
        const qint64 id = query.value(0).toLongLong();
        query.finish();

        // Opened after the commit, so the yardstick's connection sees the 500 contacts and 500
        // products.
        sqlite3 *raw = BenchTools::openRaw(db.settings().sqliteFile);
        if (!raw)
            return 1;
        OperatorLogin::LoadOperatorState(context, QStringLiteral("000"), QStringLiteral("系统管理员"));

        MainWindow window(context);
        window.applySignIn();
        window.resize(1280, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        QTest::qWait(300);
        DataGrid &grid = *window.clients()->grid();

        // One opening and one save, as the user does them.
        double openMs = 0;
        double saveMs = 0;
        int round = 0;
        // The timer starts just before the command. The singleShot runs inside the event loop in
        // which the editor is shown. It times the opening up to the painted contacts page, then
        // changes the phone number and the memo of contact 250, restarts the timer and confirms.
        // saveMs ends only once trigger has returned and the main window has been painted.
        auto openAndSave = [&] {
            grid.selectIds({id}, id);
            settle();
            QElapsedTimer timer;
            QTimer::singleShot(0, [&] {
                auto *editor = qobject_cast<ClientEditor *>(QApplication::activeModalWidget());
                if (!editor || editor->contacts().rowCount() != 500 || editor->products().rowCount() != 500) {
                    std::fprintf(stderr, "the editor did not open on the client\n");
                    std::exit(1);
                }
                // Switching to the contacts page and grabbing forces its 500 rows to be painted,
                // so openMs covers a drawn editor, not only a loaded one.
                editor->pages()->setCurrentIndex(ClientEditor::ContactsPage);
                editor->grab();
                openMs = double(timer.nsecsElapsed()) / 1e6;
                // ++round makes every save a real change: "01", then "02", and so on.
                editor->findChild<QLineEdit *>(QStringLiteral("edtPhone"))->setText(QStringLiteral("0%1").arg(++round));
                editor->contacts().setValue(250, QStringLiteral("F_mem"), QStringLiteral("改过%1").arg(round));
                timer.restart();
                if (!editor->confirm()) {
                    std::fprintf(stderr, "the save failed\n");
                    std::exit(1);
                }
            });
            timer.start();
            window.commands().editClient->trigger();
            settle();
            window.grab();
            saveMs = double(timer.nsecsElapsed()) / 1e6;
        };

        const auto rawReads = [&] {
            rawRun(raw, QStringLiteral("SELECT * FROM t_client WHERE F_ID = ?"), {id});
            rawRun(raw, QStringLiteral("SELECT * FROM t_linkman WHERE F_cltID = ? AND F_cltID > 0 ORDER BY F_ID"),
                   {number});
            rawRun(raw, QStringLiteral("SELECT * FROM t_GooDrec WHERE F_cltID = ? AND F_cltID > 0 ORDER BY F_ID"),
                   {number});
        };
        // The median of seven runs of the editor's three reads, with the same bound values.
        const double rawMs = medianMs(rawReads);

        // This first call is not recorded; it runs once before the seven timed rounds.
        openAndSave(); // warms statements and caches
        std::vector<double> opens;
        std::vector<double> saves;
        for (int i = 0; i < 7; ++i) {
            openAndSave();
            opens.push_back(openMs);
            saves.push_back(saveMs);
        }
        // With seven sorted times, index 3 is the median.
        std::sort(opens.begin(), opens.end());
        std::sort(saves.begin(), saves.end());
        report("open editor, 500+500 rows (warm)", size, opens.at(3), rawMs, "<=100ms", opens.at(3) <= 100);
        report("save a change, to repaint (warm)", size, saves.at(3), rawMs, "<=100ms", saves.at(3) <= 100);
        // Only one cold pass is made, so these figures are single runs, not medians, and carry no
        // target.
        if (canDrop && dropPageCache()) {
            openAndSave();
            report("open editor (cold)", size, openMs, rawMs, "", true);
            report("save a change (after cold open)", size, saveMs, rawMs, "", true);
        }

        std::printf("\nPlans of the editor's statements:\n");
        // Literal values stand in for the bound ones, since this printPlan form takes no
        // parameters.
        for (const char *sql :
             {"SELECT * FROM t_client WHERE F_ID = 1",
              "SELECT * FROM t_linkman WHERE F_cltID = 1 AND F_cltID > 0 ORDER BY F_ID",
              "SELECT * FROM t_GooDrec WHERE F_cltID = 1 AND F_cltID > 0 ORDER BY F_ID",
              "SELECT F_ID FROM t_client WHERE F_code = 'x'", "SELECT F_ID FROM t_client WHERE F_name = 'x'",
              "SELECT F_cltID, F_code FROM t_client WHERE F_ID = 1", "SELECT max(F_cltID) FROM t_client",
              "UPDATE t_client SET F_phone = 'x' WHERE F_ID = 1", "UPDATE t_linkman SET F_mem = 'x' WHERE F_ID = 1"})
            printPlan(raw, sql);
        sqlite3_close(raw);
        // Queued before the window closes, so a question asked while closing is answered Yes by
        // the scripted prompter.
        prompter.answers.enqueue(Prompter::Yes);
        window.close();
    }
    return 0;
}
