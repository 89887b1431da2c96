// The goods picker over 1,000,000 goods (or the count given): opening it (its first screen of the
// whole catalogue), searches typed key by key as Chinese, pinyin and codes, the category filter and
// a search after 200 picks, each beside the same statement run directly through the engine's C
// library (SQLite's, or libpq with VARNEL_BENCH_ENGINE=postgres), with the plan the engine chose.
#include "core/AppContext.h"
#include "db/Pinyin.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "reference/GoodsPick.h"
#include "reference/GoodsPicker.h"
#include "support/ScriptedPrompter.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>

#include "BenchTools.h"
#include "EngineFloor.h"

#include <cstdio>

namespace {

using BenchTools::EngineFloor;
using BenchTools::medianMs;

constexpr double Limit = 50;

void report(const char *what, const QString &typed, double ours, double raw)
{
    std::printf("| %-26s | %-14s | %8.2f | %8.2f | %6.2f | %s |\n", what, qPrintable(typed), ours, raw,
                ours / std::max(raw, 0.001), ours <= Limit ? "ok  " : "OVER");
    std::fflush(stdout);
}

// Goods of a distributor: makers, kinds and models, so names share their words as real ones do.
bool generateGoods(Database &database, qint64 count)
{
    const QStringList makers {"华信", "恒泰", "长江", "东方", "宏远", "金鼎", "永兴", "新华", "大众", "天成",
                              "瑞丰", "中联", "重工", "海尔", "正泰", "德力", "银河", "光明", "万达", "盛世"};
    const QStringList kinds {"螺丝", "螺母", "垫片", "电线", "插座", "开关", "钢板", "轴承", "阀门", "水泵",
                             "电机", "齿轮", "链条", "弹簧", "管件", "法兰", "胶带", "灯管", "电池", "继电器"};
    const QStringList types {"五金/紧固件", "五金/工具", "电子/线材", "电子/器件", "金属/板材", "机械/配件"};
    const QStringList units {"个", "米", "张", "套", "箱"};
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_price, F_price1, "
                                 "F_price2, F_memo1, F_pinyin) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (qint64 i = 1; i <= count; ++i) {
        const QString name = makers.at(qsizetype(i * 13 % makers.size())) + kinds.at(qsizetype(i * 7 % kinds.size()))
            + QStringLiteral(" 型号%1").arg(i % 997);
        query.addBindValue(QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0')));
        query.addBindValue(name);
        query.addBindValue(types.at(qsizetype(i % types.size())));
        query.addBindValue(QStringLiteral("%1mm").arg(i % 50 + 1));
        query.addBindValue(units.at(qsizetype(i % units.size())));
        query.addBindValue(double(i % 5000) / 10.0 + 0.05);
        query.addBindValue(double(i % 5000) / 9.0);
        query.addBindValue(double(i % 5000) / 9.5);
        query.addBindValue(i % 10 == 0 ? QStringLiteral("常用备件") : QString(QStringLiteral("")));
        query.addBindValue(Pinyin::keyOf(name));
        if (!query.exec()) {
            std::fprintf(stderr, "insert failed\n");
            return false;
        }
    }
    return transaction.commit();
}

// The picker's current statement with its first page, as the raw yardstick runs it.
void rawFirstScreen(EngineFloor &raw, const SqlListModel &model)
{
    QVariantList params = model.parameters();
    params << SqlListModel::PageSize << 0;
    raw.run(model.orderedStatement() + QStringLiteral(" LIMIT ? OFFSET ?"), params);
}

struct Typed
{
    const char *what;
    const char *text; // typed key by key: each longer head is one keystroke's search
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;

    // Kept beside the benchmark (per engine): a million goods take minutes to make. Opening
    // upgrades it.
    const QString name = QStringLiteral("goods-%1").arg(size);
    const QString home = QCoreApplication::applicationDirPath() + QStringLiteral("/cache/") + name
        + (BenchTools::onPostgres() ? QStringLiteral("-pg") : QString());
    QDir().mkpath(home);
    if (BenchTools::onPostgres() && !BenchTools::usePostgres(home, name))
        return 1;
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
    AppContext context(home, prompter, clock);
    QString error;
    if (!context.connect(&error)) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return 1;
    }
    if (context.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_goods")).value_or(0) != size) {
        QElapsedTimer made;
        made.start();
        if (!context.data().RunSQL(QStringLiteral("DELETE FROM t_goods")) || !generateGoods(context.database(), size)) {
            std::fprintf(stderr, "generating the goods failed\n");
            return 1;
        }
        std::printf("%lld goods generated in %.0f s\n", static_cast<long long>(size), double(made.elapsed()) / 1000);
    }
    // The server plans from its statistics: fresh ones, as a working database has them.
    if (BenchTools::onPostgres())
        QSqlQuery(context.database().connection()).exec(QStringLiteral("ANALYZE t_goods"));
    // On SQLite with the program's collation and tokenizers, so it runs the picker's own statements.
    const std::unique_ptr<EngineFloor> floor = EngineFloor::open(context.database().settings());
    if (!floor)
        return 1;
    EngineFloor &raw = *floor;

    std::printf("%lld goods; ms, medians; ours = the picker's search as a keystroke runs it (the choice of index "
                "or reading in order, and the first screen); raw = its statement through the %s\n\n",
                static_cast<long long>(size), raw.name());
    std::printf("| %-26s | %-14s | %8s | %8s | %6s | <=%.0fms |\n", "measure", "typed", "ours", "raw", "ratio", Limit);
    std::printf("|----------------------------|----------------|----------|----------|--------|--------|\n");
    const auto none = [](const QVariantMap &) {
        return true;
    };
    struct Shown
    {
        QString title;
        QString sql;
        QVariantList params;
    };
    QList<Shown> plans;
    auto remember = [&plans](const QString &title, const SqlListModel &model) {
        plans.append({title, model.orderedStatement() + QStringLiteral(" LIMIT 200"), model.parameters()});
    };

    // Opening: the dialog built, its layout read and the whole catalogue's first screen.
    const double open = medianMs([&] {
        GoodsPicker picker(context);
        picker.startAdding(GoodsPickMode::SalesDocument, none);
    });
    GoodsPicker picker(context);
    picker.startAdding(GoodsPickMode::SalesDocument, none);
    report("open, first screen", QString(), open, medianMs([&] { rawFirstScreen(raw, *picker.model()); }));
    remember(QStringLiteral("open"), *picker.model());

    const QList<Typed> typed {
        {"Chinese name", "螺丝"},
        {"pinyin initials", "hxls"},
        {"full pinyin", "luosi"},
        {"mixed", "华信ls"},
        {"code", "0999"},
        {"code fragment", "1234"},
        {"code fragment", "5678"},
        {"name and model", "轴承 型号99"},
        {"rare pinyin", "zltx"},
        {"absent", "qqqq"},
        {"absent Chinese", "不存在"},
    };
    for (const Typed &t : typed) {
        const QString text = QString::fromUtf8(t.text);
        for (qsizetype keys = 1; keys <= text.size(); ++keys) {
            const QString head = text.left(keys);
            if (head.endsWith(u' '))
                continue;
            picker.searchBox()->setText(head);
            const double ours = medianMs([&] { picker.runQuery(); }, 5);
            report(t.what, head, ours, medianMs([&] { rawFirstScreen(raw, *picker.model()); }, 5));
            remember(QStringLiteral("%1 %2").arg(QString::fromUtf8(t.what), head), *picker.model());
        }
    }

    picker.searchBox()->clear();
    picker.categoryBox()->setEditText(QStringLiteral("电子"));
    const double category = medianMs([&] { picker.runQuery(); });
    report("category filter", QStringLiteral("电子"), category,
           medianMs([&] { rawFirstScreen(raw, *picker.model()); }));
    remember(QStringLiteral("category"), *picker.model());

    // 200 goods picked one after another, then a search that must leave them out.
    picker.categoryBox()->setEditText(QString());
    picker.runQuery();
    for (int i = 0; i < 200; ++i) {
        picker.grid()->view()->setCurrentIndex(picker.model()->index(0, 0));
        picker.pick();
    }
    picker.searchBox()->setText(QStringLiteral("螺丝"));
    const double picked = medianMs([&] { picker.runQuery(); });
    report("search after 200 picks", QStringLiteral("螺丝"), picked,
           medianMs([&] { rawFirstScreen(raw, *picker.model()); }));

    std::printf("\nPlans\n");
    for (const Shown &shown : plans)
        raw.printPlan(shown.title, shown.sql, shown.params);
    return 0;
}
