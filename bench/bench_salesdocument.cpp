// The sales document window, offscreen: saving a document of 1,000 lines (from 保存 to the
// repainted window showing it again) and previewing its printed form (the template loaded,
// rendered and its first page painted), beside the same inserts through the SQLite C API in one
// transaction; with the plan of every statement of the save.
#include "access/OperatorLogin.h"
#include "core/AppContext.h"
#include "core/SalesAmount.h"
#include "db/Database.h"
#include "reports/Report.h"
#include "reports/ReportPreview.h"
#include "sales/SalesDocument.h"
#include "sales/SalesDocumentPrint.h"
#include "sales/SalesDocumentWindow.h"
#include "sales/SalesLinesGrid.h"
#include "support/ScriptedPrompter.h"
#include "widgets/RowBufferModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "BenchTools.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchTools::medianMs;
using BenchTools::printPlan;
using BenchTools::settle;

// Times saving a Lines-line sales document in three ways: through the shown SalesDocumentWindow,
// through SalesDocument alone, and as the same rows written with the SQLite C API on a second
// handle. It then times the print preview of the saved document against reading its lines raw.
// Window saves run eight times, the first as warm-up; the other seven are sorted and the fourth is
// taken as the median. Bare saves take the same middle of seven. Saves are judged against 50 ms
// and the preview against 500 ms. The plans of the save's statements are printed last.
constexpr int Lines = 1000;

// ok compares ours with limit only; the ratio to raw is printed but never checked. stdout is
// flushed after each row so that rows show up while later measures are still running.
void report(const char *what, double ours, double raw, double limit)
{
    std::printf("| %-40s | %9.2f | %9.2f | %6.2f | <=%5.0fms | %5.2f %-4s |\n", what, ours, raw,
                ours / std::max(raw, 0.001), limit, ours / limit, ours <= limit ? "ok" : "OVER");
    std::fflush(stdout);
}

void fillLines(RowBuffer &lines, RowBufferModel &model)
{
    for (int i = 0; i < Lines; ++i) {
        const int row = lines.appendRow(SalesDocument::newLineValues());
        lines.setValue(row, QStringLiteral("F_GDcode"), QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        lines.setValue(row, QStringLiteral("F_GDname"), QStringLiteral("货品%1").arg(i + 1));
        lines.setValue(row, QStringLiteral("F_unit"), QStringLiteral("个"));
        lines.setValue(row, QStringLiteral("F_amount"), double(i % 7 + 1));
        lines.setValue(row, QStringLiteral("F_price"), 12.345 + i);
        lines.setValue(row, QStringLiteral("F_totalPrice"),
                       SalesAmount::toDouble(SalesDocument::lineAmountUnits(lines, row).value_or(0)));
    }
    model.refresh();
}

// The same rows written through the C API: the header and 1,000 lines in one transaction.
void rawSave(sqlite3 *db, int round)
{
    // BEGIN IMMEDIATE takes the write lock up front. The busy timeout set in main lets it wait up
    // to 5 s while another connection holds the lock.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Each round writes under its own code, RAW plus the round zero-padded to six digits (round 3
    // writes RAW000003), so rounds never share lines.
    const QByteArray code = QStringLiteral("RAW%1").arg(round, 6, 10, QLatin1Char('0')).toUtf8();
    sqlite3_stmt *line = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO t_XSdetail (F_code, F_GDcode, F_GDname, F_type, F_spec, F_unit, F_rate, F_price, "
                       "F_amount, F_totalPrice, F_memo1) VALUES (?, ?, ?, '', '', '个', 1, ?, ?, ?, '')",
                       -1, &line, nullptr);
    for (int i = 0; i < Lines; ++i) {
        const QByteArray goods = QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')).toUtf8();
        const QByteArray name = QStringLiteral("货品%1").arg(i + 1).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because code, goods and name are
        // QByteArrays that goods and name replace on every iteration.
        sqlite3_bind_text(line, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(line, 2, goods.constData(), int(goods.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(line, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(line, 4, 12.345 + i);
        sqlite3_bind_double(line, 5, i % 7 + 1);
        // The line total is price × amount with no rounding. For example, row 1 binds 13.345 × 2 =
        // 26.69.
        sqlite3_bind_double(line, 6, (12.345 + i) * (i % 7 + 1));
        sqlite3_step(line);
        // Resetting lets the one prepared statement be stepped again for the next line. Its
        // bindings stay until they are rebound.
        sqlite3_reset(line);
    }
    sqlite3_finalize(line);
    sqlite3_stmt *header = nullptr;
    // The header goes in after its lines, with client 1, a fixed date and a total of 0.
    sqlite3_prepare_v2(db, "INSERT INTO t_XSrec (F_cltID, F_code, F_date, F_totalPrice) VALUES (1, ?, '2026-12-01', 0)",
                       -1, &header, nullptr);
    sqlite3_bind_text(header, 1, code.constData(), int(code.size()), SQLITE_TRANSIENT);
    sqlite3_step(header);
    sqlite3_finalize(header);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
    AppContext context(home.path(), prompter, clock);
    QString error;
    if (!context.connect(&error)) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return 1;
    }
    Database &db = context.database();
    QSqlQuery query(db.connection());
    // Inserts the single client that every save here uses as number 1. The result of the insert is
    // not checked.
    query.exec(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name, F_country) VALUES (1, 'HX', '华信科技', "
                              "'中国')"));
    query.finish();
    OperatorLogin::LoadOperatorState(context, QStringLiteral("000"), QStringLiteral("系统管理员"));
    sqlite3 *raw = nullptr;
    // This second handle on the same database file serves the raw saves, the raw reads and the
    // plans. The 5 s busy timeout lets it wait while the application's connection holds a lock.
    sqlite3_open_v2(db.settings().sqliteFile.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(raw, 5000);

    SalesDocumentWindow window(context);
    window.resize(1280, 800);
    window.show();
    // Timings and grabs need an exposed window, so the run ends with 1 if the window never becomes
    // exposed.
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const QVariantMap client {{QStringLiteral("F_cltID"), 1},
                              {QStringLiteral("F_code"), QStringLiteral("HX")},
                              {QStringLiteral("F_name"), QStringLiteral("华信科技")}};

    std::printf("| %-40s | %9s | %9s | %6s | %-9s | %-10s |\n", "measure (1,000 lines)", "ours ms", "raw ms", "ratio",
                "limit", "of limit");
    std::printf(
        "|------------------------------------------|-----------|-----------|--------|-----------|------------|\n");

    // One window save: a new document with client 1 and freshly filled lines, with pending events
    // settled before the timer starts. Only saveDocument, the following settle and a grab of the
    // repainted window are timed. A failed save, or a reloaded document without exactly Lines
    // lines, ends the program and prints the prompter's messages.
    auto saveOnce = [&] {
        window.newDocument();
        window.setClient(client);
        RowBuffer &lines = window.document().lines();
        lines.clear();
        fillLines(lines, *window.lines()->model());
        settle();
        QElapsedTimer timer;
        timer.start();
        if (!window.saveDocument() || window.document().lines().rowCount() != Lines) {
            std::fprintf(stderr, "the save failed: %s\n", qPrintable(prompter.messageTexts().join(u' ')));
            std::exit(1);
        }
        settle();
        window.grab();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    saveOnce(); // warms statements and caches
    std::vector<double> saves;
    for (int i = 0; i < 7; ++i)
        saves.push_back(saveOnce());
    // With seven sorted times, at(3) is the middle one, the median.
    std::sort(saves.begin(), saves.end());
    // The same save without the window: what the document and the database take.
    std::vector<double> bare;
    for (int i = 0; i < 7; ++i) {
        // Each bare round builds a new document in DocumentWindow form and fills it through a
        // throwaway model; only save is timed.
        SalesDocument document(db, context.session(), SalesDocument::Form::DocumentWindow);
        document.startNew(clock.today());
        document.header().clientNumber = 1;
        document.header().clientName = QStringLiteral("华信科技");
        RowBufferModel model(document.lines());
        fillLines(document.lines(), model);
        QElapsedTimer timer;
        timer.start();
        // A failed bare save ends the run with 1 and prints no message.
        if (!document.save(clock.today()).ok)
            return 1;
        bare.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(bare.begin(), bare.end());
    int rawRound = 0;
    // rawRound is bumped before each raw save, so codes run from RAW000001 upward and never repeat
    // within the run.
    const double rawMs = medianMs([&] { rawSave(raw, ++rawRound); });
    report("save, 保存 to repainted window", saves.at(3), rawMs, 50);
    report("save, the document alone", bare.at(3), rawMs, 50);

    // The preview is compared with reading the window's last saved document's lines by its code
    // through the raw handle.
    const double readMs = medianMs([&] {
        BenchTools::rawRun(raw, QStringLiteral("SELECT * FROM t_XSdetail WHERE F_code = ? ORDER BY F_ID"),
                           {window.document().header().code});
    });
    // Each run loads the standard template with inputs taken from the window's document, then
    // shows and grabs a 1000 × 760 preview parented to the window.
    const double previewMs = medianMs([&] {
        Report printed;
        prepareTemplate(printed, context, SalesDocumentPrint::templateFile(SalesDocumentPrint::Form::Standard),
                        SalesDocumentPrint::inputs(context, window.document().header(), window.document().lines()));
        ReportPreview preview(printed, context, &window);
        preview.resize(1000, 760);
        preview.show();
        settle();
        preview.grab();
    });
    report("preview of the standard form", previewMs, readMs, 500);

    std::printf("\nPlans of the save's statements:\n");
    // These statements are written with literal values, so their plans print without any binding.
    for (const char *sql :
         {"SELECT max(F_code) FROM t_XSrec WHERE F_code >= 'XS20261211000' AND F_code <= 'XS20261211999' AND "
          "length(F_code) = 13",
          "SELECT F_code FROM t_XSrec WHERE F_ID = 1", "SELECT F_totalPrice FROM t_XSdetail WHERE F_code = 'x'",
          "SELECT * FROM t_XSdetail WHERE F_code = 'x' ORDER BY F_ID", "DELETE FROM t_XSdetail WHERE F_code = 'x'",
          "DELETE FROM t_XSrec WHERE F_code = 'x'", "UPDATE t_XSdetail SET F_amount = 1 WHERE F_ID = 1",
          "SELECT xs.F_ID FROM t_XSrec xs LEFT JOIN t_client c ON xs.F_cltID = c.F_cltID AND c.F_cltID <> 0 "
          "WHERE xs.F_date = "
          "'2026-12-11' ORDER BY xs.F_code"})
        printPlan(raw, sql);
    sqlite3_close(raw);
    return 0;
}
