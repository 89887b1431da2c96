// The real main window, offscreen, at 100,000 and 1,000,000 clients (other sizes as arguments):
// one typed character in the name search as the user feels it (from the key event to the
// repainted client grid and related page), the list's first screen beside the same statement
// through the SQLite C API, warm and with the page cache dropped, the deep pages, and the
// resident memory after scrolling to the end.
#include "access/OperatorLogin.h"
#include "clients/ClientListPanel.h"
#include "clients/ClientQuery.h"
#include "clients/MainWindow.h"
#include "clients/RelatedRecordsPanel.h"
#include "core/AppContext.h"
#include "support/ClientGenerator.h"
#include "support/ScriptedPrompter.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "BenchTools.h"

#include <sqlite3.h>

#include <cstdio>
#include <unistd.h>

namespace {

using BenchTools::dropPageCache;
using BenchTools::medianMs;
using BenchTools::rawRun;
using BenchTools::settle;

// One row of the results table: the measure, the size, our time, the time through the C API, their
// ratio, and the target with its verdict taken from met.
void report(const char *what, qint64 clients, double ours, double raw, const char *target, bool met)
{
    // Only a positive raw time gives a ratio; for example, 30 ms against 20 ms prints 1.50. With
    // no raw figure those columns show dashes, and an empty target prints no verdict, since
    // *target is then the terminating zero.
    if (raw > 0)
        std::printf("| %-40s | %9lld | %9.2f | %9.2f | %6.2f | %-11s %-4s |\n", what, static_cast<long long>(clients),
                    ours, raw, ours / raw, target, met ? "ok" : "OVER");
    else
        std::printf("| %-40s | %9lld | %9.2f | %9s | %6s | %-11s %-4s |\n", what, static_cast<long long>(clients), ours,
                    "-", "-", target, *target ? (met ? "ok" : "OVER") : "");
    // Flushed after each row so every figure shows up while later, slower measures are still
    // running.
    std::fflush(stdout);
}

// The process's resident set in MB, read from the VmRSS line of /proc/self/status, which is given
// in kB, so 153600 kB reads as 150 MB; -1 when the file cannot be opened or has no such line.
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // mid(6) drops the "VmRSS:" prefix, and the first space-separated field left after
        // trimming is the number of kB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is built, so the window renders without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<qint64> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLatin1(argv[i]).toLongLong());
    // With no arguments the two default sizes run; an argument that is not a number becomes 0
    // clients through toLongLong.
    if (sizes.isEmpty())
        sizes = {100000, 1000000};
    // Tried once up front: whether it works decides if the cold measures run for every size.
    const bool cold = dropPageCache();
    if (!cold)
        std::printf("The page cache cannot be dropped here (not root, or /proc/sys read-only): no cold figures.\n");

    std::printf("| %-40s | %9s | %9s | %9s | %6s | %-16s |\n", "measure", "clients", "ours ms", "raw ms", "ratio",
                "target");
    std::printf("|------------------------------------------|-----------|-----------|-----------|--------|------------"
                "------|\n");
    // Each size gets a fresh temporary home, database and window, so nothing cached carries over
    // from the previous size.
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
        // A second connection to the same SQLite file through the C API gives the raw reference
        // times; it is closed at the end of each pass of the loop.
        sqlite3 *raw = BenchTools::openRaw(context.database().settings().sqliteFile);
        if (!raw)
            return 1;
        // The operator state is loaded into the context before the window is built and applySignIn
        // is called on it.
        OperatorLogin::LoadOperatorState(context, QStringLiteral("000"), QStringLiteral("系统管理员"));

        MainWindow window(context);
        window.applySignIn();
        window.resize(1280, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        ClientListPanel &clients = *window.clients();
        SqlListModel &list = *clients.model();
        QTableView *grid = clients.grid()->view();
        DataGrid *related = window.related()->currentGrid();
        // Waits out the pause before the count starts, then spins until the list's totals arrive,
        // so no timing begins while a count is still running.
        auto waitForTotals = [&] {
            QTest::qWait(200);
            while (list.totalsPending())
                QTest::qWait(5);
        };
        waitForTotals();

        // The search is set to match on the name, the same field the raw statement below filters
        // on.
        window.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(ClientFilter::Name);
        auto *search = window.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        search->setFocus();
        const QString typed = QStringLiteral("信");
        // The last key of `text`: the box holds the rest already, and its count has come.
        auto keystrokeOf = [&](const QString &text) {
            // For the one-character text the box is emptied first, so the timed key is the first
            // character typed.
            search->setText(text.chopped(1));
            waitForTotals();
            const QString key = text.right(1);
            QElapsedTimer timer;
            timer.start();
            // Only the last character goes in as a real key press and release, so the timer covers
            // what one typed character costs.
            QTest::sendKeyEvent(QTest::Press, search, Qt::Key_unknown, key, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, search, Qt::Key_unknown, key, Qt::NoModifier);
            settle();
            // Grabbing the viewports forces the grid and the related page to paint, so the time
            // ends with pixels on screen rather than with data in the model.
            grid->viewport()->grab();
            if (related)
                related->view()->viewport()->grab();
            return double(timer.nsecsElapsed()) / 1e6;
        };
        auto keystroke = [&] {
            return keystrokeOf(typed);
        };

        // The statement the window runs for the typed character, through the C API.
        ClientFilter filter;
        filter.searchField = ClientFilter::Name;
        filter.searchText = typed;
        const SqlCondition statement
            = ClientQuery::RefreshClientList(context.database().dialect(), context.session(), filter);
        QVariantList params = statement.params;
        // The first screen is one page from offset 0, bound after the filter's own parameters in
        // the order the LIMIT ? OFFSET ? placeholders take them.
        params << SqlListModel::PageSize << 0;
        const QString firstScreen = statement.sql + QStringLiteral(" ORDER BY F_ID ASC LIMIT ? OFFSET ?");
        auto rawFirstScreen = [&] {
            rawRun(raw, firstScreen, params);
        };

        keystroke(); // warms the statement and the caches
        std::vector<double> strokes;
        for (int i = 0; i < 7; ++i)
            strokes.push_back(keystroke());
        // Median of seven: after sorting, index 3 is the middle, so one slow stroke does not move
        // the figure.
        std::sort(strokes.begin(), strokes.end());
        const double stroke = strokes.at(strokes.size() / 2);
        const double rawScreen = medianMs(rawFirstScreen);
        report("keystroke to repainted grid (warm)", size, stroke, rawScreen, "<=50ms", stroke <= 50);

        // Contains-searches by what they cost: a text in every name (the list scans in its order),
        // a rare one of three characters (the trigram index) and a rare one of two (too short for
        // the index: the whole table is scanned, reported only).
        const struct
        {
            const char16_t *text;
            const char *what;
            bool target;
        } texts[] = {{u"有限公", "keystroke, common 3 chars (warm)", true},
                     {u"龙凤阁", "keystroke, rare 3 chars (warm)", true},
                     {u"龙凤", "keystroke, rare 2 chars, a scan (warm)", false}};
        // Each text is typed once untimed to warm it, then five times; index 2 of the sorted times
        // is the median.
        for (const auto &t : texts) {
            const QString text = QString::fromUtf16(t.text);
            keystrokeOf(text);
            std::vector<double> times;
            for (int i = 0; i < 5; ++i)
                times.push_back(keystrokeOf(text));
            std::sort(times.begin(), times.end());
            const double median = times.at(times.size() / 2);
            // The two-character scan has no target, so it always counts as met and prints an empty
            // verdict.
            report(t.what, size, median, rawScreen, t.target ? "<=50ms" : "", !t.target || median <= 50);
        }
        search->clear();
        waitForTotals();

        // The list's own refresh with the search empty, set against the same raw first-screen
        // time; the target allows half again the raw time.
        const double screen = medianMs([&] { list.refresh(); });
        report("first screen of the list (warm)", size, screen, rawScreen, "<=1.5x raw", screen <= 1.5 * rawScreen);

        if (cold) {
            search->clear();
            waitForTotals();
            // The page cache is dropped right before each cold measure, since any read in between
            // would warm it again.
            dropPageCache();
            const double rawCold = medianMs(rawFirstScreen, 1);
            // The same key as the warm keystroke, but typed into an emptied box just after the
            // page cache is dropped, and timed only once.
            const double strokeCold = [&] {
                search->clear();
                waitForTotals();
                dropPageCache();
                QElapsedTimer timer;
                timer.start();
                QTest::sendKeyEvent(QTest::Press, search, Qt::Key_unknown, typed, Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, search, Qt::Key_unknown, typed, Qt::NoModifier);
                settle();
                grid->viewport()->grab();
                if (related)
                    related->view()->viewport()->grab();
                return double(timer.nsecsElapsed()) / 1e6;
            }();
            report("keystroke to repainted grid (cold)", size, strokeCold, rawCold, "", true);
            dropPageCache();
            const double screenCold = medianMs([&] { list.refresh(); }, 1);
            report("first screen of the list (cold)", size, screenCold, rawCold, "", true);
        }

        // The count after the pause, on the background connection, beside the C API.
        auto backgroundCount = [&] {
            // Asks for the count, then blocks in the event loop until the totals come back from
            // the background connection.
            list.requestTotals();
            while (list.totalsPending())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        };
        backgroundCount(); // the reader's own cache, after the dropped page cache above
        const double count = medianMs(backgroundCount, 3);
        const double rawCount = medianMs(
            [&] {
                // The raw count wraps the same filtered statement without LIMIT and OFFSET, so
                // both sides count the same rows.
                rawRun(raw, QStringLiteral("SELECT count(*) FROM (%1) AS list_rows").arg(statement.sql),
                       statement.params);
            },
            3);
        report("count off the window's thread", size, count, rawCount, "", true);

        // The whole list: the deep pages.
        search->clear();
        waitForTotals();
        // From here the keys for the deep pages go to the grid, not the search box.
        grid->setFocus();
        auto timed = [&](const std::function<void()> &step) {
            QElapsedTimer timer;
            timer.start();
            step();
            settle();
            grid->viewport()->grab();
            return double(timer.nsecsElapsed()) / 1e6;
        };
        const double end = timed([&] { QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); });
        // The end counts as reached only when the totals are known and the current row is the last
        // one, e.g. row 99,999 for 100,000 clients.
        const bool atEnd = list.totalsKnown() && grid->currentIndex().row() == list.totalCount() - 1;
        report("Ctrl+End (last page, from the end)", size, end, 0, "last row", atEnd);
        const double pageUp = timed([&] {
            for (int i = 0; i < 10; ++i)
                QTest::keyClick(grid, Qt::Key_PageUp);
        });
        report("10 x Page Up from there (by sort values)", size, pageUp, 0, "", true);
        const double middle
            = timed([&] { grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2); });
        report("thumb to the middle (OFFSET n/2)", size, middle, 0, "", true);
        const double bottom = timed([&] { grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum()); });
        report("thumb to the bottom", size, bottom, 0, "", true);
        const double pageDown = timed([&] {
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 3);
            // The current row is moved to the top visible row, so the Page Down presses start from
            // the one-third mark rather than from the previous end.
            grid->setCurrentIndex(list.index(grid->rowAt(0), 0));
            for (int i = 0; i < 10; ++i)
                QTest::keyClick(grid, Qt::Key_PageDown);
        });
        report("thumb to 1/3, then 10 x Page Down", size, pageDown, 0, "", true);
        // Moves the thumb through 21 positions from top to bottom and paints each one, so the
        // memory read afterwards reflects pages loaded across the whole list.
        for (int step = 0; step <= 20; ++step) {
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 20 * step);
            settle();
            grid->viewport()->grab();
        }
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        settle();
        grid->viewport()->grab();
        const double rss = residentMb();
        report("resident MB, scrolled through to the end", size, rss, 0, "<=150MB", rss <= 150);
        window.hide();
        // The raw connection is closed here, before the context and the temporary home go out of
        // scope at the end of the pass.
        sqlite3_close(raw);
    }
    return 0;
}
