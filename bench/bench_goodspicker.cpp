// The goods picker over 100,000 goods: opening it (its first screen of the whole catalogue), a
// typed search, the category filter and a search after 200 picks, each beside the same statement
// run directly through the SQLite C API.
#include "core/AppContext.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"
#include "reference/GoodsPicker.h"
#include "support/ScriptedPrompter.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include "BenchTools.h"

#include <sqlite3.h>

#include <cstdio>

namespace {

using BenchTools::medianMs;
using BenchTools::rawRun;

constexpr double Limit = 50;

void report(const char *what, qint64 rows, double ours, double raw)
{
    std::printf("| %-32s | %8lld | %8.2f | %8.2f | %6.2f | %s |\n", what, static_cast<long long>(rows), ours, raw,
                ours / std::max(raw, 0.001), ours <= Limit ? "ok  " : "OVER");
}

bool generateGoods(Database &database, qint64 count)
{
    const QStringList kinds {"螺丝", "螺母", "垫片", "电线", "插座", "开关", "钢板", "轴承", "阀门", "水泵"};
    const QStringList types {"五金/紧固件", "五金/工具", "电子/线材", "电子/器件", "金属/板材", "机械/配件"};
    const QStringList units {"个", "米", "张", "套", "箱"};
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    query.prepare(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, F_price, F_price1, "
                                 "F_price2, F_memo1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (qint64 i = 1; i <= count; ++i) {
        const qsizetype k = qsizetype(i * 7 % kinds.size());
        query.addBindValue(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
        query.addBindValue(QString(kinds.at(k) + QStringLiteral(" 型号%1").arg(i % 997)));
        query.addBindValue(types.at(qsizetype(i % types.size())));
        query.addBindValue(QStringLiteral("%1mm").arg(i % 50 + 1));
        query.addBindValue(units.at(qsizetype(i % units.size())));
        query.addBindValue(double(i % 5000) / 10.0 + 0.05);
        query.addBindValue(double(i % 5000) / 9.0);
        query.addBindValue(double(i % 5000) / 9.5);
        query.addBindValue(i % 10 == 0 ? QStringLiteral("常用备件") : QString(QStringLiteral("")));
        if (!query.exec()) {
            std::fprintf(stderr, "insert failed\n");
            return false;
        }
    }
    return transaction.commit();
}

// The picker's current statement with its first page, as the raw yardstick runs it.
void rawFirstScreen(sqlite3 *raw, const SqlListModel &model)
{
    QVariantList params = model.parameters();
    params << SqlListModel::PageSize << 0;
    rawRun(raw, model.orderedStatement() + QStringLiteral(" LIMIT ? OFFSET ?"), params);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 100000;

    QTemporaryDir home;
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
    AppContext context(home.path(), prompter, clock);
    QString error;
    if (!context.connect(&error) || !generateGoods(context.database(), size)) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return 1;
    }
    // With the program's collation and tokenizer, so it runs the picker's own statements.
    sqlite3 *raw = BenchTools::openRaw(context.database().settings().sqliteFile);
    if (!raw)
        return 1;

    std::printf("| %-32s | %8s | %8s | %8s | %6s | <=%.0fms |\n", "measure", "goods", "ours ms", "raw ms", "ratio",
                Limit);
    std::printf("|----------------------------------|----------|----------|----------|--------|--------|\n");
    const auto none = [](const QVariantMap &) {
        return true;
    };

    // Opening: the dialog built, its layout read and the whole catalogue's first screen.
    const double open = medianMs([&] {
        GoodsPicker picker(context);
        picker.startAdding(GoodsPickMode::SalesDocument, none);
    });
    GoodsPicker picker(context);
    picker.startAdding(GoodsPickMode::SalesDocument, none);
    report("open, first screen", size, open, medianMs([&] { rawFirstScreen(raw, *picker.model()); }));

    // A typed search, answered at once.
    picker.searchBox()->setText(QStringLiteral("轴承 型号99"));
    const double search = medianMs([&] { picker.runQuery(); });
    report("typed search (name)", size, search, medianMs([&] { rawFirstScreen(raw, *picker.model()); }));

    picker.searchBox()->setText(QStringLiteral("09999"));
    const double code = medianMs([&] { picker.runQuery(); });
    report("typed search (code)", size, code, medianMs([&] { rawFirstScreen(raw, *picker.model()); }));

    picker.searchBox()->clear();
    picker.categoryBox()->setEditText(QStringLiteral("电子"));
    const double category = medianMs([&] { picker.runQuery(); });
    report("category filter", size, category, medianMs([&] { rawFirstScreen(raw, *picker.model()); }));

    // 200 goods picked one after another, then a search that must leave them out.
    picker.categoryBox()->setEditText(QString());
    picker.runQuery();
    for (int i = 0; i < 200; ++i) {
        picker.grid()->view()->setCurrentIndex(picker.model()->index(0, 0));
        picker.pick();
    }
    picker.searchBox()->setText(QStringLiteral("螺丝"));
    const double picked = medianMs([&] { picker.runQuery(); });
    report("search after 200 picks", size, picked, medianMs([&] { rawFirstScreen(raw, *picker.model()); }));

    sqlite3_close(raw);
    return 0;
}
