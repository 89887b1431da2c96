// The five record managers at 1,000,000 records each (50,000 clients): the first screen of the
// real window after a filter change (date range and a text in the client's name set), after a
// click on the 客户名称 title with every record listed, and the count and sums of the list with
// both dates unticked, each beside the same statement run directly through the engine's C library
// (SQLite's, or libpq with VARNEL_BENCH_ENGINE=postgres), with the query plans.
#include "core/AppContext.h"
#include "db/ChineseCollation.h"
#include "db/Transaction.h"
#include "records/RecordManagerQuery.h"
#include "records/RecordManagerWindow.h"
#include "support/ClientGenerator.h"
#include "support/ScriptedPrompter.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "BenchTools.h"
#include "EngineFloor.h"

#include <sqlite3.h>

#include <cstdio>
#include <vector>

namespace {

using BenchTools::medianMs;
using BenchTools::rawParams;
using BenchTools::waitUntil;

constexpr double Limit = 50;
// The count and sums of every record, both dates unticked.
constexpr double AllTotalsLimit = 1000;

// The limit is the first screen's; the count and sums come afterwards on the background reader.
void report(const QString &what, qint64 rows, double ours, double raw, bool limited = true)
{
    std::printf("| %-34s | %8lld | %8.2f | %8.2f | %6.2f | %s |\n", qPrintable(what), static_cast<long long>(rows),
                ours, raw, ours / std::max(raw, 0.001),
                !limited            ? "bg  "
                    : ours <= Limit ? "ok  "
                                    : "OVER");
}

// `count` records of the kind for clients 1..clients over three years, with the texts its
// columns hold, in one transaction through one prepared insert.
bool generateRecords(Database &database, const RecordManagerKind &kind, qint64 count, qint64 clients)
{
    const QStringList texts {"上门拜访，介绍新产品", "电话沟通报价", "客户反馈质量问题", "合同续签", "发货延迟",
                             "售后回访满意",         "样品寄送",     "价格谈判"};
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    QString sql;
    switch (kind.kind) {
    case ManagerKind::Activities:
        sql = QStringLiteral("INSERT INTO t_LXrec (F_cltID, F_date, F_caption, F_empName, F_mem, F_mode) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
        break;
    case ManagerKind::Contracts:
        sql = QStringLiteral("INSERT INTO t_HTrec (F_cltID, F_date, F_HTname, F_empName, F_mem, F_HTprice, "
                             "F_YFprice) VALUES (?, ?, ?, ?, ?, ?, ?)");
        break;
    case ManagerKind::Quotations:
        sql = QStringLiteral("INSERT INTO t_BJrec (F_cltID, F_date, F_GDname, F_billcode, F_mem, F_amount, "
                             "F_totalprice) VALUES (?, ?, ?, ?, ?, ?, ?)");
        break;
    case ManagerKind::Visits:
        sql = QStringLiteral("INSERT INTO t_HFrec (F_cltID, F_date, F_mem1, F_empName, F_mem2) VALUES (?, ?, ?, ?, ?)");
        break;
    case ManagerKind::Complaints:
        sql = QStringLiteral("INSERT INTO t_TSrec (F_cltID, F_date, F_mem1, F_EmpName, F_mem2, F_CLdate) "
                             "VALUES (?, ?, ?, ?, ?, ?)");
        break;
    }
    if (!query.prepare(sql))
        return false;
    QRandomGenerator random(20261211);
    const QDate first(2024, 1, 1);
    for (qint64 i = 0; i < count; ++i) {
        query.bindValue(0, qint64(random.bounded(quint32(clients))) + 1);
        query.bindValue(1, first.addDays(random.bounded(1096)));
        query.bindValue(2, texts.at(qsizetype(i % texts.size())));
        query.bindValue(3, QStringLiteral("员工%1").arg(i % 40));
        query.bindValue(4, texts.at(qsizetype((i / 3) % texts.size())));
        if (kind.kind == ManagerKind::Activities)
            query.bindValue(5, QStringLiteral("电话"));
        else if (kind.kind == ManagerKind::Complaints)
            query.bindValue(5, QDate(1900, 8, 14));
        else if (kind.kind != ManagerKind::Visits) {
            query.bindValue(5, double(i % 1000) + 0.5);
            query.bindValue(6, double(i % 5000) * 1.25);
        }
        if (!query.exec())
            return false;
    }
    query.finish();
    return transaction.commit();
}

QString totalsStatement(const RecordManagerKind &kind, const QString &list)
{
    QStringList aggregates {QStringLiteral("count(*)")};
    for (const GridColumn &column : kind.columns)
        if (column.footerType == FooterType::Sum)
            aggregates.append(QStringLiteral("sum(%1)").arg(column.fieldName));
    return QStringLiteral("SELECT %1 FROM (%2) AS list_rows").arg(aggregates.join(QStringLiteral(", ")), list);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;
    const qint64 clients = 50000;

    // A home kept beside the benchmark per size: five million records take minutes to generate.
    BenchTools::CachedClients cached;
    if (!cached.open(QStringLiteral("records-%1").arg(size), clients))
        return 1;
    AppContext &context = *cached.context;
    context.session().CurOperName = QStringLiteral("系统管理员");
    const std::unique_ptr<BenchTools::EngineFloor> floor = BenchTools::EngineFloor::open(context.database().settings());
    if (!floor)
        return 1;

    std::printf("| %-34s | %8s | %8s | %8s | %6s | <=%.0fms |\n", "measure", "records", "ours ms", "raw ms", "ratio",
                Limit);
    std::printf("|------------------------------------|----------|----------|----------|--------|--------|\n");
    for (const RecordManagerKind &kind : RecordManagerKinds::all()) {
        const QString countSql = QStringLiteral("SELECT count(*) FROM %1").arg(kind.table);
        if (context.data().GetIntValue(countSql).value_or(0) != size) {
            if (!context.data().RunSQL(QStringLiteral("DELETE FROM %1").arg(kind.table))
                || !generateRecords(context.database(), kind, size, clients)) {
                std::fprintf(stderr, "generating %s failed\n", qPrintable(kind.table));
                return 1;
            }
            QSqlQuery analyze(context.database().connection());
            analyze.exec(QStringLiteral("ANALYZE"));
        }

        RecordManagerWindow window(context, kind.kind);
        window.show();
        QApplication::processEvents();
        window.fieldBox()->setCurrentIndex(0); // 客户名称
        window.textBox()->setText(QStringLiteral("科技"));
        QDateEdit *to = window.toDate()->dateEdit();
        QTableView *view = window.grid()->view();

        // A filter change: the list runs and the grid paints its first screen.
        int day = 10;
        const double first = medianMs([&] {
            day = day == 10 ? 11 : 10;
            to->setDate(QDate(2026, 12, day));
            view->viewport()->repaint();
        });
        SqlListModel *model = window.model();
        const QString statement = model->orderedStatement() + QStringLiteral(" LIMIT ? OFFSET ?");
        QVariantList params = rawParams(model->parameters());
        params << SqlListModel::PageSize << 0;
        report(kind.caption + QStringLiteral(" 首屏"), size, first, medianMs([&] { floor->run(statement, params); }));

        const double totals = medianMs([&] { model->refreshTotals(); });
        const QString sums = totalsStatement(kind, model->statement());
        const QVariantList sumParams = rawParams(model->parameters());
        report(kind.caption + QStringLiteral(" 记录数/合计"), model->totalCount(), totals,
               medianMs([&] { floor->run(sums, sumParams); }), false);
        floor->printPlan(kind.caption + QStringLiteral(" first screen"), statement, params);
        floor->printPlan(kind.caption + QStringLiteral(" count/sums"), sums, sumParams);

        // Every record: both dates unticked and no text; the count and sums come on the reader.
        window.textBox()->clear();
        window.fromDate()->setChecked(false);
        window.toDate()->setChecked(false);
        QApplication::processEvents();
        bool counted = false;
        QObject::connect(model, &SqlListModel::totalsChanged, &window, [&counted] { counted = true; });
        const double allTotals = medianMs(
            [&] {
                counted = false;
                model->requestTotals();
                waitUntil([&] { return counted; });
            },
            3);
        // The yardstick runs what the window counts: its records alone where nothing asks for the
        // client, and the whole list before that was so, for comparison.
        const QString joinedSums = totalsStatement(kind, model->statement());
        const QVariantList joinedParams = rawParams(model->parameters());
        RecordManagerFilter everything; // as the window stands: 客户名称 chosen, an empty box
        everything.textField = 0;
        const std::optional<SqlCondition> recordsOnly
            = RecordManagerQuery::countedList(context.database().dialect(), context.session(), kind, everything);
        const QString allSums = recordsOnly ? totalsStatement(kind, recordsOnly->sql) : joinedSums;
        const QVariantList allParams = recordsOnly ? rawParams(recordsOnly->params) : joinedParams;
        const double allRaw = medianMs([&] { floor->run(allSums, allParams); }, 3);
        std::printf("| %-34s | %8lld | %8.2f | %8.2f | %6.2f | %s |\n",
                    qPrintable(kind.caption + QStringLiteral(" 全部 记录数/合计")),
                    static_cast<long long>(model->totalCount()), allTotals, allRaw, allTotals / std::max(allRaw, 0.001),
                    allTotals <= AllTotalsLimit ? "ok  " : "OVER");
        std::printf("    the same joined to the clients, raw: %.1f ms\n",
                    medianMs([&] { floor->run(joinedSums, joinedParams); }, 3));
        floor->printPlan(kind.caption + QStringLiteral(" all count/sums"), allSums, allParams);

        // A click on the 客户名称 title, then on it again: the list re-sorts and paints.
        QHeaderView *header = view->horizontalHeader();
        int nameColumn = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->gridColumns().at(c).fieldName.compare(QStringLiteral("F_name"), Qt::CaseInsensitive) == 0)
                nameColumn = c;
        const QPoint title(header->sectionViewportPosition(nameColumn) + 5, header->height() / 2);
        // Clicks alternate the direction: upwards and downwards timed apart.
        std::vector<double> up, down;
        for (int click = 0; click < 6; ++click) {
            QElapsedTimer timer;
            timer.start();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
            view->viewport()->repaint();
            (click % 2 == 0 ? up : down).push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(up.begin(), up.end());
        std::sort(down.begin(), down.end());
        const double sorted = std::max(up.at(1), down.at(1));
        // What one click runs on the window's thread, with the time each statement began; the last
        // is the first screen, which the yardstick runs as it stands.
        QElapsedTimer clickTimer;
        QStringList ran;
        QString lastRun;
        const QMetaObject::Connection watch
            = QObject::connect(model, &SqlListModel::statementRun, &window, [&](const QString &sql) {
                  lastRun = sql;
                  ran.append(QStringLiteral("%1 ms: %2")
                                 .arg(double(clickTimer.nsecsElapsed()) / 1e6, 0, 'f', 1)
                                 .arg(sql.left(90)));
              });
        clickTimer.start();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        view->viewport()->repaint();
        ran.append(QStringLiteral("%1 ms: painted").arg(double(clickTimer.nsecsElapsed()) / 1e6, 0, 'f', 1));
        QObject::disconnect(watch);
        for (const QString &line : std::as_const(ran))
            std::printf("    %s\n", qPrintable(line));
        const QString sortStatement = lastRun;
        if (!sortStatement.endsWith(QStringLiteral(" LIMIT ? OFFSET ?"))) {
            std::fprintf(stderr, "the click ran no first screen: %s\n", qPrintable(sortStatement));
            return 1;
        }
        QVariantList sortParams = rawParams(model->parameters());
        sortParams << SqlListModel::PageSize << 0;
        std::printf("    sort 客户名称 upwards %.1f ms, downwards %.1f ms (medians of 3)\n", up.at(1), down.at(1));
        report(QStringLiteral("sort 客户名称 first screen"), size, sorted,
               medianMs([&] { floor->run(sortStatement, sortParams); }, 3));
        floor->printPlan(kind.caption + QStringLiteral(" sort 客户名称"), sortStatement, sortParams);
        window.close();
    }
    return 0;
}
