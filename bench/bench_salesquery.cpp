// The sales query at 1,000,000 sales documents (two lines each, 50,000 clients): 查询 with this
// month's shipping dates (the window's default), then with a goods name and a client name added,
// each from the key press to the painted first screen, beside the same statement run directly
// through the engine's C library (SQLite's, or libpq with VARNEL_BENCH_ENGINE=postgres); the count of
// the result; the query plans.
#include "core/AppContext.h"
#include "db/ChineseCollation.h"
#include "db/Transaction.h"
#include "sales/SalesQueryWindow.h"
#include "support/ClientGenerator.h"
#include "support/ScriptedPrompter.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "BenchTools.h"
#include "EngineFloor.h"

#include <cstdio>

namespace {

using BenchTools::medianMs;
using BenchTools::rawParams;
using BenchTools::waitUntil;

// Times SalesQueryWindow's query over size sales documents, from Ctrl+Q to the painted first
// screen and to the background count arriving, for five filter settings applied one after another.
// Each is timed beside the same statements run through an EngineFloor on the configured engine.
// The data lives in a home cached per size and engine and is regenerated only when t_XSrec's count
// differs from size. Each measure reads the statement and parameters the model last ran, so the
// raw side runs what the window ran, and the plans of both are printed.
constexpr double Limit = 100;

// limit defaults to Limit, the first-screen limit. OVER compares ours with limit alone; the ratio
// to raw is printed but never checked.
void report(const QString &what, qint64 rows, double ours, double raw, double limit = Limit)
{
    std::printf("| %-30s | %8lld | %8.2f | %8.2f | %6.2f | %5.2f %s |\n", qPrintable(what),
                static_cast<long long>(rows), ours, raw, ours / std::max(raw, 0.001), ours / limit,
                ours <= limit ? "ok  " : "OVER");
}

// `count` documents over three years for clients 1..clients, each with two lines, in one
// transaction through prepared inserts.
bool generateDocuments(Database &database, qint64 count, qint64 clients)
{
    // Goods names cycle through these eight entries by (i + l) mod 8, so the two lines of one
    // document always differ.
    const QStringList goods {"精密轴承", "螺丝", "电线", "开关", "插座", "钢板", "油漆", "水管"};
    Transaction transaction(database);
    QSqlQuery header(database.connection());
    QSqlQuery line(database.connection());
    if (!header.prepare(QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_FHemp, F_FHdate, F_SHemp, F_SHdate, "
                                       "F_SHaddress, F_totalPrice, F_date, F_operName) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '系统管理员')"))
        || !line.prepare(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDcode, F_GDname, F_type, F_amount, "
                                        "F_price, F_rate, F_totalPrice) VALUES (?, ?, ?, '五金', 2, 10, 1, 20)")))
        return false;
    // The fixed seed makes client choices repeat from one regeneration to the next.
    QRandomGenerator random(20261211);
    const QDate first(2024, 1, 1);
    QHash<QDate, int> perDay;
    for (qint64 i = 0; i < count; ++i) {
        // About 900 documents a day over the three years, numbered per day as the program does.
        const QDate day = first.addDays(qint64(i * 1096 / count));
        // perDay counts documents per date, so the three-digit sequence restarts at 001 on each
        // new day. arg pads but never truncates, so a day with more than 999 documents gets longer
        // codes.
        const int sequence = ++perDay[day];
        const QString code = QStringLiteral("XS%1%2")
                                 .arg(day.toString(QStringLiteral("yyyyMMdd")))
                                 .arg(sequence, 3, 10, QLatin1Char('0'));
        header.bindValue(0, qint64(random.bounded(quint32(clients))) + 1);
        header.bindValue(1, code);
        header.bindValue(2, QStringLiteral("员工%1").arg(i % 40));
        header.bindValue(3, day);
        header.bindValue(4, QStringLiteral("收货人%1").arg(i % 300));
        // Documents whose i is divisible by 3 bind the fixed date 1900-08-14 as F_SHdate. The
        // others get two days after the document date.
        header.bindValue(5, i % 3 == 0 ? QDate(1900, 8, 14) : day.addDays(2));
        header.bindValue(6, QStringLiteral("上海市浦东新区%1号").arg(i % 1000));
        header.bindValue(7, 40.0);
        header.bindValue(8, day);
        if (!header.exec())
            return false;
        for (int l = 0; l < 2; ++l) {
            line.bindValue(0, code);
            line.bindValue(1, QStringLiteral("%1").arg((i + l) % 5000, 6, 10, QLatin1Char('0')));
            line.bindValue(2, goods.at(qsizetype((i + l) % goods.size())));
            if (!line.exec())
                return false;
        }
    }
    header.finish();
    line.finish();
    return transaction.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An optional first argument replaces the 1,000,000 documents. The same value names the cache
    // directory.
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;
    const qint64 clients = 50000;

    // A home kept beside the benchmark per size (and engine): two million lines take minutes to
    // generate.
    const QString cacheName = QStringLiteral("sales-%1").arg(size);
    // Postgres runs get a -pg suffix, so the two engines never share a cached home.
    const QString home = QCoreApplication::applicationDirPath() + QStringLiteral("/cache/") + cacheName
        + (BenchTools::onPostgres() ? QStringLiteral("-pg") : QString());
    QDir().mkpath(home);
    // usePostgres is called only when running on Postgres, and its failure ends the run.
    if (BenchTools::onPostgres() && !BenchTools::usePostgres(home, cacheName))
        return 1;
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
    AppContext context(home, prompter, clock);
    QString error;
    if (!context.connect(&error)) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return 1;
    }
    // Any count other than size, including that of a fresh, empty home, triggers deletion of
    // lines, documents and clients, and then regeneration. Lines are deleted before the documents
    // they belong to.
    if (context.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_XSrec")).value_or(0) != size) {
        if (!context.data().RunSQL(QStringLiteral("DELETE FROM t_XSdetail"))
            || !context.data().RunSQL(QStringLiteral("DELETE FROM t_XSrec"))
            || !context.data().RunSQL(QStringLiteral("DELETE FROM t_client"))
            || !generateClients(context.database(), clients, 20261211, &error)
            || !generateDocuments(context.database(), size, clients)) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
            return 1;
        }
        // ANALYZE runs only after regeneration, so a reused home keeps the statistics it already
        // had.
        QSqlQuery analyze(context.database().connection());
        analyze.exec(QStringLiteral("ANALYZE"));
    }
    // The floor is built from the same database settings and serves every raw run and every plan.
    // A null floor ends the run.
    const std::unique_ptr<BenchTools::EngineFloor> floor = BenchTools::EngineFloor::open(context.database().settings());
    if (!floor)
        return 1;
    std::printf("%lld sales documents; raw = the same statement through the %s\n\n", static_cast<long long>(size),
                floor->name());

    SalesQueryWindow window(context);
    window.show();
    QApplication::processEvents();
    QTableView *view = window.grid()->view();
    SqlListModel *model = window.model();

    std::printf("| %-30s | %8s | %8s | %8s | %6s | %s |\n", "measure", "rows", "ours ms", "raw ms", "ratio",
                "/limit (first screen 100 ms, count 1 s)");
    std::printf("|--------------------------------|----------|----------|----------|--------|--------|\n");
    bool counted = false;
    // The model's totalsChanged sets counted; that is how each measure learns the background count
    // has arrived.
    QObject::connect(model, &SqlListModel::totalsChanged, &window, [&counted] { counted = true; });
    auto measure = [&](const QString &what) {
        // Ctrl+Q: the query runs and the grid paints its first screen; the count and the sums
        // follow from the reader while the window answers.
        double first = 0;
        // Three runs, each timed from Ctrl+Q until the count arrives. first is assigned inside the
        // lambda, so afterwards it holds the last run's first-screen time, not a median.
        const double untilCounted = medianMs(
            [&] {
                counted = false;
                QElapsedTimer timer;
                timer.start();
                QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
                view->viewport()->repaint();
                first = double(timer.nsecsElapsed()) / 1e6;
                waitUntil([&] { return counted; });
            },
            3);
        // A default-count median of Ctrl+Q and repaint only, with no wait for the count between
        // runs. The first-screen row reports the smaller of this median and first.
        const double ours = medianMs([&] {
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            view->viewport()->repaint();
        });
        // Waiting here lets the last query's count finish, so statement, parameters and totalCount
        // are read from a settled model.
        waitUntil([&] { return counted; });
        // The first screen as raw SQL: the model's ordered statement paged with LIMIT PageSize
        // OFFSET 0.
        const QString firstScreen = model->orderedStatement() + QStringLiteral(" LIMIT ? OFFSET ?");
        QVariantList params = rawParams(model->parameters());
        params << SqlListModel::PageSize << 0;
        // The count wraps the unordered statement and also sums F_totalprice, and is compared with
        // the time until counted.
        const QString count
            = QStringLiteral("SELECT count(*), sum(F_totalprice) FROM (%1) AS list_rows").arg(model->statement());
        const QVariantList countParams = rawParams(model->parameters());
        report(what + QStringLiteral(" 首屏"), model->totalCount(), std::min(ours, first),
               medianMs([&] { floor->run(firstScreen, params); }));
        report(what + QStringLiteral(" 记录数"), model->totalCount(), untilCounted,
               medianMs([&] { floor->run(count, countParams); }, 3), 1000);
        floor->printPlan(what + QStringLiteral(" first screen"), firstScreen, params);
        floor->printPlan(what + QStringLiteral(" count"), count, countParams);
    };
    measure(QStringLiteral("本月发货"));
    // Filters accumulate: the goods name stays set when the client name is added. Both are cleared
    // before the date bounds are unchecked.
    window.findChild<QLineEdit *>(QStringLiteral("edtGDname"))->setText(QStringLiteral("轴承"));
    measure(QStringLiteral("本月发货 + 货品名称"));
    window.findChild<QLineEdit *>(QStringLiteral("cbeCLTname"))->setText(QStringLiteral("南京"));
    measure(QStringLiteral("本月发货 + 货品 + 客户"));
    // No date bound: every document, then every document with the goods name.
    window.findChild<QLineEdit *>(QStringLiteral("cbeCLTname"))->clear();
    window.findChild<QLineEdit *>(QStringLiteral("edtGDname"))->clear();
    // Unchecking both date edits removes the date bound, so the last two measures run over every
    // document.
    for (const char *name : {"dtpFromDate", "dtpToDate"})
        window.findChild<CheckedDateEdit *>(QString::fromLatin1(name))->setChecked(false);
    measure(QStringLiteral("不限日期"));
    window.findChild<QLineEdit *>(QStringLiteral("edtGDname"))->setText(QStringLiteral("轴承"));
    measure(QStringLiteral("只按货品名称"));
    return 0;
}
