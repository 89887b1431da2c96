// The client picker over 1,000,000 clients: one and two characters typed into 客户名称 and into
// 客户编号, each from the typed character to the painted first screen, beside the same statement
// run directly through the SQLite C API, with the plans. A character nobody's name holds makes
// the list read every client before it says so.
#include "core/AppContext.h"
#include "records/ClientPicker.h"
#include "support/ScriptedPrompter.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>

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

constexpr double Limit = 100;

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;

    // The clients of the statistics benchmark, made there or here once.
    BenchTools::CachedClients cached;
    if (!cached.open(QStringLiteral("statistics-%1").arg(size), size))
        return 1;
    AppContext &context = *cached.context;
    context.session().CurOperName = QStringLiteral("系统管理员");
    sqlite3 *raw = BenchTools::openRaw(context.database().settings().sqliteFile);
    if (!raw)
        return 1;

    ClientPicker picker(context, PickTarget::Activity);
    picker.show();
    QApplication::processEvents();
    QTableView *view = picker.grid()->view();
    SqlListModel *model = picker.model();
    std::printf("%lld clients; medians in ms; raw = the same statement through the SQLite C API; limit %.0f ms\n\n",
                static_cast<long long>(size), Limit);
    std::printf("| %-26s | %8s | %8s | %6s | %6s |\n", "measure", "ours", "raw", "ratio", "/limit");
    std::printf("|----------------------------|----------|----------|--------|--------|\n");
    auto measure = [&](const char *box, const QString &text, const char *what) {
        auto *edit = picker.findChild<QLineEdit *>(QString::fromLatin1(box));
        // Only the typing is timed: the list after the cleared box is the whole list again.
        std::vector<double> times;
        for (int i = 0; i < 7; ++i) {
            edit->clear();
            QApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            edit->setText(text);
            view->viewport()->repaint();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        const double ours = times.at(times.size() / 2);
        const QString first = model->orderedStatement() + QStringLiteral(" LIMIT ? OFFSET ?");
        QVariantList params = rawParams(model->parameters());
        params << SqlListModel::PageSize << 0;
        const double bare = medianMs([&] { rawRun(raw, first, params); });
        std::printf("| %-26s | %8.2f | %8.2f | %6.2f | %6.2f |\n", what, ours, bare, ours / std::max(bare, 0.001),
                    ours / Limit);
        printPlan(raw, QString::fromUtf8(what), first, params);
        edit->clear();
    };
    measure("edtName", QStringLiteral("华"), "名称 1 字 华");
    measure("edtName", QStringLiteral("华信"), "名称 2 字 华信");
    measure("edtName", QStringLiteral("璇"), "名称 1 字 无此字");
    measure("edtCode", QStringLiteral("2"), "编号 1 字 2");
    measure("edtCode", QStringLiteral("20"), "编号 2 字 20");
    sqlite3_close(raw);
    return 0;
}
