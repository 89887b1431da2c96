// The six statistics lists at 1,000,000 records each (50,000 clients; the sales lines in 250,000
// documents): 查询 with this month's date range as the user presses it, to the first screen painted,
// beside the same first page through the SQLite C API; the count and footer sums and the 分组
// subtotals, both on the background reader, beside their statements; then the plans.
#include "core/AppContext.h"
#include "core/DataServices.h"
#include "db/ChineseCollation.h"
#include "db/Transaction.h"
#include "records/StatisticsListWindow.h"
#include "support/ClientGenerator.h"
#include "support/ScriptedPrompter.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

#include "BenchTools.h"

#include <sqlite3.h>

#include <cstdio>

namespace {

using namespace BenchTools;

// Keeps a home cached per size holding Clients clients and size rows for each kind in
// StatisticsListKinds::all. A table is regenerated only when its count differs from size. It then
// opens each StatisticsListWindow in turn. For each list it times 查询 to the painted first screen,
// the model's own page refresh, the count and sums, and every grouping choice, each beside the
// same SQL on a raw SQLite handle, and collects every statement for the plans. Rows timed on the
// background reader print bg instead of a verdict. Any prompter message after a list ends the run,
// and the plans are printed once every list is done.
constexpr double Limit = 100; // ms, the first screen after 查询
// This number is also the test for reusing the clients: any other count in t_client clears and
// regenerates them.
constexpr qint64 Clients = 50000;

// When limited is false the row prints bg and is not judged. Otherwise ok needs ours within Limit
// and at most twice raw. For example, 60 ms against 25 ms raw gives a ratio of 2.4 and prints
// OVER.
void report(const QString &what, qint64 rows, double ours, double raw, bool limited = true)
{
    const double ratio = ours / std::max(raw, 0.001);
    std::printf("| %-30s | %8lld | %8.2f | %8.2f | %5.2f | %5.2f | %s |\n", qPrintable(what),
                static_cast<long long>(rows), ours, raw, ratio, ours / Limit,
                !limited                            ? "bg  "
                    : ours <= Limit && ratio <= 2.0 ? "ok  "
                                                    : "OVER");
    std::fflush(stdout);
}

// These texts fill captions, memos and goods names in generated rows, picked by index modulo 8.
const QStringList Texts {"上门拜访，介绍新产品", "电话沟通报价", "客户反馈质量问题", "合同续签", "发货延迟",
                         "售后回访满意",         "样品寄送",     "价格谈判"};

// `count` rows of one record table for clients 1..Clients over three years, through one prepared
// insert in one transaction.
bool generateRecords(Database &database, StatisticsKind kind, qint64 count)
{
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    QString sql;
    // Each record kind gets its own insert. Sales lines come from generateSales instead, so that
    // kind returns false here.
    switch (kind) {
    case StatisticsKind::Activities:
        sql = QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date, F_caption, F_empName, F_mem, F_mode) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
        break;
    case StatisticsKind::Contracts:
        sql = QStringLiteral("INSERT INTO t_HTrec (F_cltID, F_date, F_HTname, F_empName, F_mem, F_HTprice, "
                             "F_YFprice) VALUES (?, ?, ?, ?, ?, ?, ?)");
        break;
    case StatisticsKind::Quotations:
        sql = QStringLiteral("INSERT INTO t_BJrec (F_cltID, F_date, F_GDname, F_billcode, F_mem, F_amount, "
                             "F_totalprice) VALUES (?, ?, ?, ?, ?, ?, ?)");
        break;
    case StatisticsKind::Visits:
        sql = QStringLiteral("INSERT INTO t_HFrec (F_cltID, F_date, F_mem1, F_empName, F_mem2) VALUES (?, ?, ?, ?, ?)");
        break;
    case StatisticsKind::Complaints:
        sql = QStringLiteral("INSERT INTO t_TSrec (F_cltID, F_date, F_mem1, F_EmpName, F_mem2, F_CLdate) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
        break;
    case StatisticsKind::SalesLines:
        return false;
    }
    if (!query.prepare(sql))
        return false;
    QRandomGenerator random(20261211);
    const QDate first(2024, 1, 1);
    for (qint64 i = 0; i < count; ++i) {
        // The client falls in 1..Clients and the date within 1,096 days from 2024-01-01. Both come
        // from the seeded generator, so a regeneration repeats them.
        query.bindValue(0, qint64(random.bounded(quint32(Clients))) + 1);
        query.bindValue(1, first.addDays(random.bounded(1096)));
        // Column 2 cycles Texts by i and column 4 by i / 3. For example, i = 4 binds Texts[4] and
        // Texts[1].
        query.bindValue(2, Texts.at(qsizetype(i % Texts.size())));
        query.bindValue(3, QStringLiteral("员工%1").arg(i % 40));
        query.bindValue(4, Texts.at(qsizetype((i / 3) % Texts.size())));
        // The remaining parameters depend on the kind: activities bind a fixed mode, complaints
        // bind the fixed date 1900-08-14, and visits bind nothing past column 4. Contracts and
        // quotations bind two amounts; for example, i = 1001 binds 1.5 and 1251.25.
        if (kind == StatisticsKind::Activities)
            query.bindValue(5, QStringLiteral("电话"));
        else if (kind == StatisticsKind::Complaints)
            query.bindValue(5, QDate(1900, 8, 14));
        else if (kind != StatisticsKind::Visits) {
            query.bindValue(5, double(i % 1000) + 0.5);
            query.bindValue(6, double(i % 5000) * 1.25);
        }
        if (!query.exec())
            return false;
    }
    query.finish();
    return transaction.commit();
}

// `lines` sales lines, four to a document, the documents spread like the records.
bool generateSales(Database &database, qint64 lines)
{
    Transaction transaction(database);
    QSqlQuery header(database.connection());
    QSqlQuery line(database.connection());
    if (!header.prepare(QStringLiteral("INSERT INTO t_XSrec (F_code, F_cltID, F_date, F_FHdate, F_SHdate, F_FHemp, "
                                       "F_oldcode, F_SHaddress) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"))
        || !line.prepare(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDcode, F_GDname, F_type, F_amount, "
                                        "F_price, F_totalPrice) VALUES (?, ?, ?, ?, ?, ?, ?)")))
        return false;
    QRandomGenerator random(20261211);
    const QDate first(2024, 1, 1);
    const QStringList types {"五金", "电子", "塑料", "包装"};
    // lines / 4 documents are made, so a size not divisible by 4 drops the remainder. 1,000,000
    // lines give 250,000 documents, coded XS00000001 upward.
    for (qint64 i = 0; i < lines / 4; ++i) {
        const QString code = QStringLiteral("XS%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const QDate date = first.addDays(random.bounded(1096));
        header.bindValue(0, code);
        header.bindValue(1, qint64(random.bounded(quint32(Clients))) + 1);
        header.bindValue(2, date);
        header.bindValue(3, date.addDays(1));
        header.bindValue(4, date.addDays(3));
        header.bindValue(5, QStringLiteral("员工%1").arg(i % 40));
        header.bindValue(6, QStringLiteral("OLD%1").arg(i));
        header.bindValue(7, QStringLiteral("广州市天河区体育西路%1号").arg(i % 300));
        if (!header.exec())
            return false;
        for (int n = 0; n < 4; ++n) {
            const qint64 goods = (i * 4 + n) % 2000;
            line.bindValue(0, code);
            line.bindValue(1, QStringLiteral("G%1").arg(goods, 5, 10, QLatin1Char('0')));
            line.bindValue(2, Texts.at(qsizetype(goods % Texts.size())));
            line.bindValue(3, types.at(qsizetype(goods % types.size())));
            line.bindValue(4, double(n + 1));
            line.bindValue(5, double(goods % 500) + 0.5);
            line.bindValue(6, double(n + 1) * (double(goods % 500) + 0.5));
            if (!line.exec())
                return false;
        }
    }
    header.finish();
    line.finish();
    return transaction.commit();
}

// The sales-lines list has no records entry, so it maps to t_XSdetail. Every other kind takes the
// table of its RecordManagerKinds entry.
QString tableOf(StatisticsKind kind)
{
    const StatisticsListKind &k = StatisticsListKinds::of(kind);
    return k.records ? RecordManagerKinds::of(*k.records).table : QStringLiteral("t_XSdetail");
}

// Builds count(*) plus one sum per column whose footer is Sum, over the model's statement as a
// subquery. Two summed columns a and b give SELECT count(*), sum(a), sum(b) FROM (...) AS
// list_rows, and with none it is a bare count.
QString totalsStatement(const SqlListModel &model, const QList<GridColumn> &columns)
{
    QStringList aggregates {QStringLiteral("count(*)")};
    for (const GridColumn &column : columns)
        if (column.footerType == FooterType::Sum)
            aggregates.append(QStringLiteral("sum(%1)").arg(column.fieldName));
    return QStringLiteral("SELECT %1 FROM (%2) AS list_rows")
        .arg(aggregates.join(QStringLiteral(", ")), model.statement());
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;

    // A home kept beside the benchmark per size: six million records take minutes to generate.
    const QString home = QCoreApplication::applicationDirPath() + QStringLiteral("/cache/statisticslists-%1").arg(size);
    QDir().mkpath(home);
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
    AppContext context(home, prompter, clock);
    QString error;
    if (!context.connect(&error)) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return 1;
    }
    DataServices &data = context.data();
    // The && keeps the delete and the regeneration from running when the client count already
    // matches.
    if (data.GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")).value_or(0) != Clients
        && (!data.RunSQL(QStringLiteral("DELETE FROM t_client"))
            || !generateClients(context.database(), Clients, 20261211, &error))) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return 1;
    }
    bool generated = false;
    // Each table is checked by its own count and regenerated alone. For sales lines, t_XSrec is
    // cleared and refilled as well.
    for (const StatisticsListKind &kind : StatisticsListKinds::all()) {
        const QString table = tableOf(kind.kind);
        if (data.GetIntValue(QStringLiteral("SELECT count(*) FROM %1").arg(table)).value_or(0) == size)
            continue;
        generated = true;
        bool ok = data.RunSQL(QStringLiteral("DELETE FROM %1").arg(table));
        if (kind.kind == StatisticsKind::SalesLines)
            ok = ok && data.RunSQL(QStringLiteral("DELETE FROM t_XSrec")) && generateSales(context.database(), size);
        else
            ok = ok && generateRecords(context.database(), kind.kind, size);
        if (!ok) {
            std::fprintf(stderr, "generating %s failed\n", qPrintable(table));
            return 1;
        }
    }
    // ANALYZE runs only when something was generated, so a reused home keeps its statistics.
    if (generated) {
        QSqlQuery analyze(context.database().connection());
        analyze.exec(QStringLiteral("ANALYZE"));
    }
    sqlite3 *raw = BenchTools::openRaw(context.database().settings().sqliteFile);
    if (!raw)
        return 1;
    context.session().CurOperName = QStringLiteral("系统管理员");

    std::printf("%lld records per list, %lld clients; 查询 with this month (2026-12-01 to 2026-12-11); medians "
                "in ms; raw = the same statement through the SQLite C API; limit %.0f ms and 2x raw\n\n",
                static_cast<long long>(size), static_cast<long long>(Clients), Limit);
    std::printf("| %-30s | %8s | %8s | %8s | %5s | %5s | ok?  |\n", "measure", "rows", "ours", "raw", "ratio",
                "/limit");
    std::printf("|--------------------------------|----------|----------|----------|-------|-------|------|\n");
    // Each entry pairs a caption with its SQL and parameters. They are printed in the order
    // measured, after all the lists.
    QList<std::pair<QString, SqlCondition>> plans;
    for (const StatisticsListKind &kind : StatisticsListKinds::all()) {
        StatisticsListWindow window(context, kind.kind);
        window.show();
        settle();
        SqlListModel *model = window.model();
        QTableView *view = window.grid()->view();
        QToolButton *query = window.button(QStringLiteral("tbQuery"));
        // 查询 pressed: the list runs and the grid paints its first screen; the count and sums
        // follow on the reader.
        // As the first 查询 finds it: no row chosen yet, so none is looked for in the new list.
        const double first = medianMs([&] {
            view->setCurrentIndex({});
            view->clearSelection();
            query->click();
            view->viewport()->repaint();
        });
        // The page as raw SQL is built after the timed runs, so it is the ordered statement they
        // ran, with LIMIT PageSize OFFSET 0.
        const QString page = model->orderedStatement() + QStringLiteral(" LIMIT ? OFFSET ?");
        QVariantList params = rawParams(model->parameters());
        params << SqlListModel::PageSize << 0;
        // Waiting for the last query's totals makes totalCount final before the raw timing starts.
        waitUntil([&] { return !model->totalsPending(); });
        const qint64 rows = model->totalCount();
        const double bare = medianMs([&] { rawRun(raw, page, params); });
        report(kind.caption.left(6) + QStringLiteral(" 首屏"), rows, first, bare);
        // The same first page read through the list alone, without the window's reset and painting.
        report(kind.caption.left(6) + QStringLiteral(" 首页读取"), rows, medianMs([&] { model->refresh(); }), bare);

        // The sums statement is built from the grid's Sum columns over the model's current
        // statement.
        const QString sums = totalsStatement(*model, window.grid()->columns());
        const QVariantList sumParams = rawParams(model->parameters());
        // refreshTotals is reader work, so it is timed five times and printed as bg.
        report(kind.caption.left(6) + QStringLiteral(" 记录数/合计"), rows,
               medianMs([&] { model->refreshTotals(); }, 5), medianMs([&] { rawRun(raw, sums, sumParams); }, 5), false);
        plans.append({kind.caption + QStringLiteral(" first screen"), {page, params}});
        plans.append({kind.caption + QStringLiteral(" count/sums"), {sums, sumParams}});

        auto *grouping = window.findChild<QComboBox *>(QStringLiteral("cbbGroup"));
        // The loop starts at 1, skipping index 0; every timed run passes through index 0, and the
        // list is reset to it afterwards.
        for (int g = 1; g < grouping->count(); ++g) {
            const auto chosen = StatisticsGrouping(g);
            QStringList summed;
            for (const GridColumn &column : window.grid()->columns())
                if (column.footerType == FooterType::Sum)
                    summed.append(column.fieldName);
            // The raw subtotals come from StatisticsGroups::subtotals for the database's dialect,
            // over the model's current statement and the Sum column names.
            const SqlCondition groups = StatisticsGroups::subtotals(context.database().dialect(), kind, chosen,
                                                                    {model->statement(), model->parameters()}, summed);
            // The choice as the user makes it: the subtotals come from the reader and are shown.
            const double ours = medianMs(
                [&] {
                    // A QComboBox signals only a changed index, so stepping to 0 first makes every
                    // run a real change to g.
                    grouping->setCurrentIndex(0);
                    grouping->setCurrentIndex(g);
                    waitUntil([&] { return !window.subtotalsPending(); });
                    settle();
                },
                5);
            const QVariantList groupParams = rawParams(groups.params);
            // The rows printed here are the number of subtotal rows the window holds.
            report(kind.caption.left(6) + QStringLiteral(" 分组 ") + StatisticsGroups::caption(chosen),
                   window.subtotals().size(), ours, medianMs([&] { rawRun(raw, groups.sql, groupParams); }, 5), false);
            plans.append({kind.caption + QStringLiteral(" 分组 ") + StatisticsGroups::caption(chosen), groups});
        }
        grouping->setCurrentIndex(0);
        // If the prompter collected any message during this list, the run ends with 1 and prints
        // the messages joined by |.
        if (!prompter.messages.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(kind.caption), qPrintable(prompter.messageTexts().join(u'|')));
            return 1;
        }
        window.close();
    }

    std::printf("\nPlans\n");
    // Each plan is printed with its caption and bound parameters, through the raw handle.
    for (const auto &[caption, statement] : plans)
        printPlan(raw, caption, statement.sql, statement.params);
    sqlite3_close(raw);
    return 0;
}
