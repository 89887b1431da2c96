// The sales document window on a day with 2,000 documents (two lines each; 50,000 clients, other
// days around it): opening it on that day (from the command to the painted window showing the
// day's last document) and moving to the next and the prior document, beside the day's statement
// and one document's lines run directly through the SQLite C API, with the plans.
#include "core/AppContext.h"
#include "core/Session.h"
#include "db/ChineseCollation.h"
#include "db/Transaction.h"
#include "sales/SalesDocument.h"
#include "sales/SalesDocumentWindow.h"
#include "support/ScriptedPrompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "BenchTools.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchTools::medianMs;
using BenchTools::printPlan;
using BenchTools::rawParams;
using BenchTools::rawRun;

// Builds a temporary database with 50,000 generated clients and perDay two-line sales documents on
// each of 21 days ending at Busy. It runs ANALYZE, then opens a second, raw SQLite handle on the
// same file. It times opening SalesDocumentWindow on Busy, the day's read through
// SalesDocument::documentsOfDay, and moves to the prior and the next document. Each is timed
// beside the same SQL on the raw handle, and the query plans are printed last. Every row is judged
// only against Limit; its ratio to raw is printed but never checked.
constexpr double Limit = 100;
const QDate Busy(2026, 12, 11);

// `perDay` documents on the busy day and on each of the 20 days before it.
bool generateDays(Database &database, int perDay, qint64 clients)
{
    // The Transaction spans every insert so that they commit together. An early false return
    // leaves it uncommitted.
    Transaction transaction(database);
    QSqlQuery header(database.connection());
    QSqlQuery line(database.connection());
    if (!header.prepare(
            QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_FHemp, F_FHdate, F_SHemp, F_SHdate, "
                           "F_SHaddress, F_totalPrice, F_date, F_operName) "
                           "VALUES (?, ?, '员工1', ?, '收货人', ?, '上海市浦东新区1号', 40, ?, '系统管理员')"))
        || !line.prepare(
            QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDcode, F_GDname, F_type, F_amount, "
                           "F_price, F_rate, F_totalPrice) VALUES (?, ?, '精密轴承', '五金', 2, 10, 1, 20)")))
        return false;
    // d counts down from 20 to 0, so the oldest day is inserted first and Busy itself last: 21
    // days of perDay documents in all.
    for (int d = 20; d >= 0; --d) {
        const QDate day = Busy.addDays(-d);
        for (int i = 1; i <= perDay; ++i) {
            // Codes are XS, then the date, then a sequence zero-padded to four digits. For
            // example, document 7 on Busy is XS202612110007.
            const QString code = QStringLiteral("XS%1%2")
                                     .arg(day.toString(QStringLiteral("yyyyMMdd")))
                                     .arg(i, 4, 10, QLatin1Char('0'));
            // Client ids stay in 1..clients because i * 7919 % clients lies in 0..clients-1. For
            // example, i = 1 gives client 7920.
            header.bindValue(0, qint64(i * 7919 % clients) + 1);
            header.bindValue(1, code);
            header.bindValue(2, day);
            header.bindValue(3, day.addDays(2));
            header.bindValue(4, day);
            if (!header.exec())
                return false;
            for (int l = 0; l < 2; ++l) {
                line.bindValue(0, code);
                line.bindValue(1, QStringLiteral("%1").arg((i + l) % 5000, 6, 10, QLatin1Char('0')));
                if (!line.exec())
                    return false;
            }
        }
    }
    // Both prepared statements are released before the commit.
    header.finish();
    line.finish();
    return transaction.commit();
}

void report(const char *what, double ours, double raw)
{
    std::printf("| %-24s | %8.2f | %8.2f | %6.2f | %6.2f %s |\n", what, ours, raw, ours / std::max(raw, 0.001),
                ours / Limit, ours <= Limit ? "ok  " : "OVER");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An optional first argument replaces the 2,000 documents per day. toInt gives 0 for text that
    // is not a number.
    const int perDay = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 2000;
    const qint64 clients = 50000;

    QTemporaryDir home;
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(Busy, QTime(9, 30)));
    AppContext context(home.path(), prompter, clock);
    QString error;
    if (!context.connect(&error) || !generateClients(context.database(), clients, 20261211, &error)
        || !generateDays(context.database(), perDay, clients)) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return 1;
    }
    context.session().CurOperName = QStringLiteral("系统管理员");
    QSqlQuery analyze(context.database().connection());
    // ANALYZE after loading gives SQLite's planner statistics for the new rows, and the plans
    // printed at the end are made with them.
    analyze.exec(QStringLiteral("ANALYZE"));
    sqlite3 *raw = BenchTools::openRaw(context.database().settings().sqliteFile);
    if (!raw)
        return 1;

    QVariantList dayParams;
    // The day's statement and parameters come from SalesDocument itself, so the raw runs execute
    // the same SQL the window uses. The parameters are passed through rawParams for the C API.
    const QString day = SalesDocument::dayStatement(context.session(), &dayParams, Busy);
    dayParams = rawParams(dayParams);
    const QString lines = QStringLiteral("SELECT * FROM t_XSdetail WHERE F_code = ? ORDER BY F_ID");
    // The raw lines read targets the day's last document, whose sequence equals perDay; at 2,000
    // that is XS202612112000.
    const QVariantList lineParams {QStringLiteral("XS%1%2").arg(Busy.toString(QStringLiteral("yyyyMMdd"))).arg(perDay)};

    std::printf("%d documents on the day; medians in ms; raw = the same statements through the SQLite C API\n\n",
                perDay);
    std::printf("| %-24s | %8s | %8s | %6s | %s |\n", "measure", "ours", "raw", "ratio", "/limit");
    std::printf("|--------------------------|----------|----------|--------|--------|\n");
    // Each run builds, shows and repaints a fresh window, so the median covers construction, the
    // day's read and the first paint. Its raw counterpart is the day's statement plus one
    // document's lines.
    const double open = medianMs(
        [&] {
            SalesDocumentWindow window(context);
            window.setBrowseDate(Busy);
            window.show();
            window.repaint();
        },
        5);
    report("打开（当天 2000 单）", open, medianMs([&] {
               rawRun(raw, day, dayParams);
               rawRun(raw, lines, lineParams);
           }));

    // The day's read alone, as the window runs it.
    report("当天单据读取", medianMs([&] {
               QString why;
               SalesDocument::documentsOfDay(context.database(), context.session(), Busy, &why);
           }),
           medianMs([&] { rawRun(raw, day, dayParams); }));

    // One window is kept for the moves, so they start from where setBrowseDate leaves it.
    SalesDocumentWindow window(context);
    window.setBrowseDate(Busy);
    window.show();
    window.repaint();
    const double prior = medianMs([&] {
        // move(1) is timed as the prior document and move(2) as the next, each with a repaint.
        // medianMs repeats each one, so the window walks across several documents; the position
        // printed afterwards shows where it ended.
        window.move(1);
        window.repaint();
    });
    const double next = medianMs([&] {
        window.move(2);
        window.repaint();
    });
    // Both moves are compared with one document's lines read through the raw handle.
    const double bareLines = medianMs([&] { rawRun(raw, lines, lineParams); });
    report("上一单", prior, bareLines);
    report("下一单", next, bareLines);
    std::printf("\nposition after the moves: %d of %lld\n", window.position() + 1,
                static_cast<long long>(window.day().size()));
    printPlan(raw, QStringLiteral("the day"), day, dayParams);
    printPlan(raw, QStringLiteral("a document's lines"), lines, lineParams);
    // The raw handle is closed after the plans. The temporary home is removed when home goes out
    // of scope.
    sqlite3_close(raw);
    return 0;
}
