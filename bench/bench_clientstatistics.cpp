// The client statistics at 1,000,000 clients (or the count given): each grouping as the user waits
// for it in the window (the chart and the list repainted after the click), beside the same statement
// through the engine's C library (SQLite's, or libpq with VARNEL_BENCH_ENGINE=postgres); then a
// three-condition advanced search's first screen and count.
#include "clients/ClientQuery.h"
#include "clients/ClientStatistics.h"
#include "clients/ClientStatisticsWindow.h"
#include "core/AppContext.h"
#include "core/DataServices.h"
#include "core/Session.h"
#include "support/ScriptedPrompter.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QSqlQuery>

#include "BenchTools.h"
#include "EngineFloor.h"

#include <cstdio>

namespace {

using namespace BenchTools;

constexpr double Limit = 1000; // ms, for every measure here

void report(const QString &what, double ours, double raw)
{
    std::printf("| %-36s | %9.1f | %9.1f | %5.2f | %5.2f |\n", qPrintable(what), ours, raw, ours / std::max(raw, 0.001),
                ours / Limit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;

    // A home kept beside the benchmark per size: a million clients take minutes to generate.
    BenchTools::CachedClients cached;
    if (!cached.open(QStringLiteral("statistics-%1").arg(size), size))
        return 1;
    AppContext &context = *cached.context;
    ScriptedPrompter &prompter = cached.prompter;
    QSqlQuery analyze(context.database().connection());
    analyze.exec(QStringLiteral("ANALYZE"));
    const std::unique_ptr<BenchTools::EngineFloor> floor = BenchTools::EngineFloor::open(context.database().settings());
    if (!floor)
        return 1;

    std::printf("%lld clients; medians in ms; raw = the same statement through the %s; limit %.0f ms\n\n",
                static_cast<long long>(size), floor->name(), Limit);
    std::printf("| %-36s | %9s | %9s | %5s | %5s |\n", "measure", "ours", "raw", "ratio", "/limit");
    std::printf("|--------------------------------------|-----------|-----------|-------|-------|\n");

    ClientStatisticsWindow window(context);
    window.show();
    settle();
    // Both dates unticked in the window too.
    for (const char *name : {"dtpfromDate", "dtptoDate"})
        window.findChild<CheckedDateEdit *>(QString::fromLatin1(name))->setChecked(false);
    QListWidget *list = window.groupings();
    // Both dates unticked: every client counts, the largest work a grouping has.
    ClientStatistics::Filter everything;
    everything.includeDisabled = false;
    QList<std::pair<QString, SqlCondition>> plans;
    // The click's work: the count off the window's thread, then the chart and the list painted.
    const auto click = [&] {
        window.runQuery();
        waitUntil([&] { return !window.isCounting(); });
        settle();
        window.repaint();
    };
    for (int row = 0; row < list->count(); ++row) {
        const ClientStatistics::Grouping &grouping = ClientStatistics::groupings().at(row);
        const SqlCondition statement
            = ClientStatistics::statement(context.database().dialect(), context.session(), grouping, everything);
        list->setCurrentRow(row);
        const double ours = medianMs(click, 5);
        // The generated clients have no records: those groupings count none.
        if ((grouping.table.isEmpty() && window.result().isEmpty()) || !prompter.messages.isEmpty()) {
            std::fprintf(stderr, "%s: no groups counted %s\n", qPrintable(grouping.caption),
                         qPrintable(prompter.messageTexts().join(u'|')));
            return 1;
        }
        const QVariantList params = rawParams(statement.params);
        report(grouping.caption.simplified() + QStringLiteral(" (every date)"), ours,
               medianMs([&] { floor->run(statement.sql, params); }, 5));
        plans.append({grouping.caption, statement});
    }

    // A salesman who sees his own clients only (about 6,000 of them): 客户类型 again.
    {
        Session &session = context.session();
        const Session before = session;
        session.CurEmpFlag = 1;
        session.CurOperName = QStringLiteral("王伟");
        const ClientStatistics::Grouping &grouping = ClientStatistics::groupings().at(0);
        const SqlCondition statement
            = ClientStatistics::statement(context.database().dialect(), session, grouping, everything);
        list->setCurrentRow(0);
        const double ours = medianMs(click, 5);
        const QVariantList params = rawParams(statement.params);
        report(grouping.caption.simplified() + QStringLiteral(" (own clients)"), ours,
               medianMs([&] { floor->run(statement.sql, params); }, 5));
        plans.append({grouping.caption + QStringLiteral(" (own clients)"), statement});
        session = before;
    }

    // The advanced search: name contains, type is, edit date in a year; first screen and count.
    ClientSearch search;
    search.texts[ClientSearch::Name] = QStringLiteral("科技");
    search.texts[ClientSearch::Type] = QStringLiteral("潜在");
    search.editDates = {true, QDate(2025, 1, 1), QDate(2025, 12, 31)};
    const SqlCondition found = ClientQuery::AdvancedSearch(context.database().dialect(), context.session(), search);
    SqlListModel model(context.database());
    model.setTable(QStringLiteral("t_client"));
    model.setStatement(found.sql, found.params);
    const QString page = model.orderedStatement() + QStringLiteral(" LIMIT 200 OFFSET 0");
    const QVariantList params = rawParams(found.params);
    report(QStringLiteral("advanced search, first screen"), medianMs([&] { model.refresh(); }, 5),
           medianMs([&] { floor->run(page, params); }, 5));
    const QString counted = QStringLiteral("SELECT count(*) FROM (%1) AS list_rows").arg(found.sql);
    report(QStringLiteral("advanced search, count"), medianMs([&] { model.refreshTotals(); }, 3),
           medianMs([&] { floor->run(counted, params); }, 3));

    std::printf("\nPlans\n");
    for (const auto &[caption, statement] : plans)
        floor->printPlan(caption, statement.sql, statement.params);
    floor->printPlan(QStringLiteral("advanced search"), page, found.params);
    return 0;
}
