// The client list at 100,000 and 1,000,000 clients: first screen, a sorted first screen, the
// footer totals, scrolling, and one typed character in the name search with its count, each
// beside the same statement run directly through the engine's C library (SQLite's, or libpq with
// VARNEL_BENCH_ENGINE=postgres).
#include "clients/ClientQuery.h"
#include "core/AppContext.h"
#include "core/Session.h"
#include "db/Database.h"
#include "db/TextSearchStats.h"
#include "widgets/SqlListModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include "BenchTools.h"
#include "EngineFloor.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using BenchTools::medianMs;

void report(const char *what, qint64 rows, double ours, double raw, double limit)
{
    std::printf("| %-32s | %9lld | %9.2f | %9.2f | %6.2f | %s |\n", what, static_cast<long long>(rows), ours, raw,
                ours / std::max(raw, 0.001), limit > 0 ? (ours <= limit ? "ok" : "OVER") : "-");
    std::fflush(stdout);
}

QString firstScreen(const SqlListModel &model)
{
    return model.orderedStatement() + QStringLiteral(" LIMIT 200 OFFSET 0");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QList<qint64> sizes
        = argc > 1 ? QList<qint64> {QString::fromLatin1(argv[1]).toLongLong()} : QList<qint64> {100000, 1000000};
    bool header = false;
    for (qint64 size : sizes) {
        // Kept beside the benchmark per size (and engine): a million clients take minutes to make.
        BenchTools::CachedClients cached;
        if (!cached.open(QStringLiteral("list-%1").arg(size), size))
            return 1;
        Database &database = cached.context->database();
        QSqlQuery(database.connection()).exec(QStringLiteral("ANALYZE"));
        const std::unique_ptr<BenchTools::EngineFloor> floor = BenchTools::EngineFloor::open(database.settings());
        if (!floor)
            return 1;
        if (!header) {
            std::printf("raw = the same statement through the %s\n\n", floor->name());
            std::printf("| %-32s | %9s | %9s | %9s | %6s | %s |\n", "measure", "clients", "ours ms", "raw ms", "ratio",
                        "limit");
            std::printf("|----------------------------------|-----------|-----------|-----------|--------|------|\n");
            header = true;
        }

        // Every client, as the list opens.
        Session session;
        const SqlCondition all = ClientQuery::RefreshClientList(database.dialect(), session, ClientFilter());
        const QString base = all.sql;
        SqlListModel model(database);
        model.setTable(QStringLiteral("t_client"));
        model.setStatement(base, all.params);
        GridColumn sum {QStringLiteral("F_SZ1"), QStringLiteral("数值项一")};
        sum.footerType = FooterType::Sum;
        model.setGridColumns({{QStringLiteral("F_code"), QStringLiteral("客户编号")},
                              {QStringLiteral("F_name"), QStringLiteral("客户名称")},
                              sum});

        model.setSort({});
        const double first = medianMs([&] { model.refresh(); });
        // Unsorted, the list reads in the order rows were added.
        const QString unsorted = base + QStringLiteral(" ORDER BY F_ID ASC LIMIT 200 OFFSET 0");
        report("first screen", size, first, medianMs([&] { floor->run(unsorted, all.params); }), 50);

        model.setSort({{QStringLiteral("F_name"), true}});
        const double sorted = medianMs([&] { model.refresh(); });
        report("first screen sorted by name", size, sorted,
               medianMs([&] { floor->run(firstScreen(model), all.params); }), 50);
        floor->printPlan(QStringLiteral("sorted by name"), firstScreen(model), all.params);

        const double totals = medianMs([&] { model.refreshTotals(); });
        report("count and footer sum", size, totals, medianMs([&] {
                   floor->run(QStringLiteral("SELECT count(*), sum(F_SZ1) FROM (%1) AS list_rows").arg(base),
                              all.params);
               }),
               0);

        // Ten pages down from the first, as a view scrolled through them reads them: each one on
        // from the one above.
        model.setSort({});
        const double scroll = medianMs([&] {
            model.refresh();
            for (int page = 1; page <= 10; ++page)
                model.idAt(page * SqlListModel::PageSize);
        });
        report("scroll 11 pages", size, scroll, medianMs([&] {
                   for (int page = 0; page <= 10; ++page)
                       floor->run(base + QStringLiteral(" ORDER BY F_ID ASC LIMIT 200 OFFSET %1").arg(page * 200),
                                  all.params);
               }),
               0);

        // Texts typed into the name search, as the list builds them: the first screen, then the count
        // as the list reads it on its background reader. The pinyin beside the Chinese it stands for.
        ClientFilter filter;
        filter.searchField = ClientFilter::Name;
        const auto probeOf = [&](const QString &text) {
            return TextSearchStats::fewRowsProbe(database, QStringLiteral("t_client"), QStringLiteral("F_name"), text,
                                                 QStringLiteral("F_pinyin"));
        };
        // The list of the typed text as the window sets it up; the count it reads from the search
        // indexes alone, where it does.
        SqlCondition indexedCount;
        const auto searchFor = [&](SqlListModel &list, const QString &text) {
            filter.searchText = text;
            filter.commonText = TextSearchStats::isCommonNameOrPinyin(
                database, QStringLiteral("t_client"), QStringLiteral("F_name"), QStringLiteral("F_pinyin"), text);
            const SqlCondition typed = ClientQuery::RefreshClientList(database.dialect(), session, filter);
            const std::optional<SqlCondition> counted
                = ClientQuery::CountedClientList(database.dialect(), session, filter);
            list.setTable(QStringLiteral("t_client"));
            list.setStatement(typed.sql, typed.params);
            std::optional<SqlListModel::TotalsChoice> choice;
            indexedCount = {};
            if (counted)
                if (const auto probe = probeOf(text)) {
                    choice = SqlListModel::TotalsChoice {probe->sql, probe->params, probe->limit, {}, {}};
                    if (probe->exact)
                        if (const auto count = ClientQuery::IndexedCount(session, filter, *probe->exact)) {
                            choice->countSql = count->sql;
                            choice->countParams = count->params;
                            indexedCount = *count;
                        }
                }
            if (counted)
                list.setTotalsStatement(counted->sql, counted->params, choice);
            return std::pair {typed, counted};
        };
        // The whole wait for the count as the list asks its background reader for it.
        const auto waitForCount = [](SqlListModel &list) {
            bool came = false;
            const QMetaObject::Connection done
                = QObject::connect(&list, &SqlListModel::totalsChanged, &list, [&came] { came = true; });
            list.requestTotals();
            BenchTools::waitUntil([&] { return came; });
            QObject::disconnect(done);
        };
        const auto plainCount = [](const SqlCondition &typed) {
            return QStringLiteral("SELECT count(*) FROM (%1) AS list_rows").arg(typed.sql);
        };

        // Cold, as after a restart of the machine: the kernel's cache dropped and the connections
        // made anew, then the first screen and the count the list asks for after it. The yardstick
        // opens its own connection after the cache is dropped again. SQLite only: the server keeps
        // its own cache.
        if (!BenchTools::onPostgres() && BenchTools::dropPageCache()) {
            const ConnectionSettings settings = database.settings();
            database.close();
            if (!database.open(settings))
                return 1;
            QElapsedTimer cold;
            cold.start();
            SqlListModel coldSearch(database);
            const SqlCondition typed = searchFor(coldSearch, QStringLiteral("信")).first;
            coldSearch.refresh();
            const double coldFirst = double(cold.nsecsElapsed()) / 1e6;
            cold.start();
            waitForCount(coldSearch);
            const double coldCount = double(cold.nsecsElapsed()) / 1e6;
            BenchTools::dropPageCache();
            const std::unique_ptr<BenchTools::EngineFloor> coldFloor = BenchTools::EngineFloor::open(settings);
            if (!coldFloor)
                return 1;
            cold.start();
            coldFloor->run(firstScreen(coldSearch), coldSearch.parameters());
            const double rawFirst = double(cold.nsecsElapsed()) / 1e6;
            cold.start();
            if (indexedCount.sql.isEmpty())
                coldFloor->run(plainCount(typed), typed.params);
            else
                coldFloor->run(indexedCount.sql, indexedCount.params);
            const double rawCount = double(cold.nsecsElapsed()) / 1e6;
            report("cold: 信, first screen", size, coldFirst, rawFirst, 0);
            report("cold: 信, count", coldSearch.totalCount(), coldCount, rawCount, 300);
        }

        for (const char *text : {"信", "华信", "hx", "huaxin", "华信k", "xxyy"}) {
            const QString typedText = QString::fromUtf8(text);
            SqlListModel search(database);
            const auto [typed, counted] = searchFor(search, typedText);
            search.refresh(); // the statement's fields are known from then on, as while typing
            const double keystroke = medianMs([&] { search.refresh(); });
            const QByteArray title = QStringLiteral("typed %1, first screen").arg(typedText).toUtf8();
            report(title.constData(), size, keystroke,
                   medianMs([&] { floor->run(firstScreen(search), search.parameters()); }), 100);
            floor->printPlan(typedText + QStringLiteral(" first screen"), firstScreen(search), search.parameters());
            const double count = medianMs([&] { waitForCount(search); }, 3);
            const QByteArray countTitle = QStringLiteral("typed %1, count").arg(typedText).toUtf8();
            report(countTitle.constData(), search.totalCount(), count,
                   medianMs(
                       [&] {
                           if (indexedCount.sql.isEmpty())
                               floor->run(plainCount(typed), typed.params);
                           else
                               floor->run(indexedCount.sql, indexedCount.params);
                       },
                       3),
                   100);
            floor->printPlan(typedText + QStringLiteral(" count by reading the list"), plainCount(typed), typed.params);
            if (!indexedCount.sql.isEmpty())
                floor->printPlan(typedText + QStringLiteral(" count from the search indexes alone"), indexedCount.sql,
                                 indexedCount.params);
            else if (counted)
                floor->printPlan(typedText + QStringLiteral(" count through the search index"), plainCount(*counted),
                                 counted->params);
        }
    }
    return 0;
}
