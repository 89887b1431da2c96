// The whole-list printouts and the export of the client list at 1,000,000 clients (or the count
// given): the preview of 当前客户统计列表 and 客户信封标签打印 (its first page, then every page), and
// the list exported to .xlsx, each driven through the main window's client list as the user
// starts it, beside the list's own statement reading every row through the SQLite C API. Every
// case runs in a process of its own, so its peak memory (VmHWM) is its own.
#include "access/OperatorLogin.h"
#include "clients/ClientListPanel.h"
#include "clients/ClientReports.h"
#include "clients/MainWindow.h"
#include "core/AppContext.h"
#include "core/DataServices.h"
#include "reports/ListWindowCommands.h"
#include "reports/Report.h"
#include "reports/ReportPreview.h"
#include "support/ScriptedPrompter.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

#include "BenchTools.h"
#include "db/ChineseCollation.h"

#include <cstdio>

namespace {

using namespace BenchTools;

constexpr double FirstPageLimit = 2000; // ms, the preview's first page
constexpr qint64 MemoryLimitKb = 300 * 1024;

qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The main window as after sign-in, its client list read.
struct Workspace
{
    ScriptedPrompter prompter;
    FixedClock clock {QDateTime(QDate(2026, 12, 11), QTime(9, 30))};
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MainWindow> window;

    bool open(const QString &home)
    {
        context = std::make_unique<AppContext>(home, prompter, clock);
        QString error;
        if (!context->connect(&error)
            || !OperatorLogin::LoadOperatorState(*context, QStringLiteral("000"), QStringLiteral("系统管理员"))) {
            std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
            return false;
        }
        window = std::make_unique<MainWindow>(*context);
        window->applySignIn();
        window->show();
        settle();
        return !window->clients()->isEmpty();
    }
};

// One case in this process: prints "RESULT first all peakKb detail".
int runCase(const QString &home, const QString &name)
{
    Workspace w;
    if (!w.open(home))
        return 1;
    settle();
    QElapsedTimer timer;
    if (name == QLatin1String("raw")) {
        const SqlListModel &model = *w.window->clients()->model();
        sqlite3 *raw = BenchTools::openRaw(w.context->database().settings().sqliteFile);
        if (!raw)
            return 1;
        const qint64 before = peakMemoryKb();
        timer.start();
        rawRun(raw, model.orderedStatement(), rawParams(model.parameters()));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("RESULT %.1f %.1f %lld %lld\n", ms, ms, static_cast<long long>(peakMemoryKb()),
                    static_cast<long long>(before));
        sqlite3_close(raw);
        return 0;
    }
    if (name == QLatin1String("xlsx")) {
        const QString folder = w.context->home().exportsFolder();
        QDir(folder).removeRecursively();
        timer.start();
        ListWindowCommands::exportList(*w.context, w.window.get(), *w.window->clients()->grid(),
                                       QStringLiteral("客户档案资料"));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.xlsx")});
        const qint64 bytes = files.size() == 1 ? QFileInfo(QDir(folder).filePath(files.first())).size() : -1;
        QDir(folder).removeRecursively();
        std::printf("RESULT %.1f %.1f %lld %lld\n", ms, ms, static_cast<long long>(peakMemoryKb()),
                    static_cast<long long>(bytes));
        return bytes > 0 ? 0 : 1;
    }
    // The command's work as ClientReports::preview does it, with the preview shown without
    // waiting in its own loop.
    const QString file
        = name == QLatin1String("labels") ? QStringLiteral("frCltBiaoqian.fr3") : QStringLiteral("frCltList.fr3");
    timer.start();
    Report report;
    prepareTemplate(report, *w.context, file, ClientReports::inputs(*w.context, *w.window->clients(), file));
    ReportPreview preview(report, *w.context, w.window.get());
    preview.show();
    waitUntil([&] { return report.pageCount() != 0 || !preview.isLayingOut(); });
    preview.repaint();
    const double first = double(timer.nsecsElapsed()) / 1e6;
    waitUntil([&] { return !preview.isLayingOut(); });
    const double all = double(timer.nsecsElapsed()) / 1e6;
    const PageStore *store = report.store();
    std::printf("RESULT %.1f %.1f %lld %d %lld\n", first, all, static_cast<long long>(peakMemoryKb()),
                report.pageCount(), static_cast<long long>(store ? store->byteSize() >> 20 : -1));
    return report.pageCount() > 0 ? 0 : 1;
}

struct Figures
{
    std::vector<double> first, all, peakMb;
    QString detail;
};

QString spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return QStringLiteral("-");
    return QStringLiteral("%1/%2/%3")
        .arg(values.front(), 0, 'f', 0)
        .arg(values.at(values.size() / 2), 0, 'f', 0)
        .arg(values.back(), 0, 'f', 0);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;
    const QString home = QCoreApplication::applicationDirPath() + QStringLiteral("/cache/wholelist-%1").arg(size);
    if (argc > 3 && QLatin1String(argv[2]) == QLatin1String("--case"))
        return runCase(home, QString::fromLatin1(argv[3]));
    const int runs = argc > 2 ? std::max(1, QString::fromLatin1(argv[2]).toInt()) : 3;

    // A home kept beside the benchmark per size: a million clients take minutes to generate.
    {
        QDir().mkpath(home);
        ScriptedPrompter prompter;
        FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
        AppContext context(home, prompter, clock);
        QString error;
        if (!context.connect(&error)) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
            return 1;
        }
        if (context.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")).value_or(0) != size
            && (!context.data().RunSQL(QStringLiteral("DELETE FROM t_client"))
                || !generateClients(context.database(), size, 20261211, &error))) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
            return 1;
        }
        QSqlQuery analyze(context.database().connection());
        analyze.exec(QStringLiteral("ANALYZE"));
    }

    std::printf(
        "%lld clients, %d runs each in a process of its own; min/median/max in ms; peak = VmHWM of the\n"
        "process (window, list and all); raw = the list's statement reading every row through the SQLite C API\n\n",
        static_cast<long long>(size), runs);
    std::printf("| %-30s | %-20s | %-20s | %6s | %7s | %-26s | %s |\n", "case", "first page", "all / whole", "ratio",
                "peak MB", "detail", "limits");
    std::printf("|--------------------------------|----------------------|----------------------|--------|---------|"
                "----------------------------|--------|\n");
    std::fflush(stdout);

    double rawMedian = 0;
    const QList<std::pair<QString, QString>> cases {
        {QStringLiteral("raw"), QStringLiteral("raw statement, all rows")},
        {QStringLiteral("list"), QStringLiteral("当前客户统计列表 preview")},
        {QStringLiteral("labels"), QStringLiteral("客户信封标签打印 preview")},
        {QStringLiteral("xlsx"), QStringLiteral("client list to .xlsx")}};
    for (const auto &[name, caption] : cases) {
        Figures figures;
        for (int run = 0; run < runs; ++run) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::number(size), QStringLiteral("--case"), name});
            child.waitForFinished(-1);
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            bool found = false;
            for (const QByteArray &line : lines) {
                if (!line.startsWith("RESULT "))
                    continue;
                const QList<QByteArray> parts = line.split(' ');
                figures.first.push_back(parts.value(1).toDouble());
                figures.all.push_back(parts.value(2).toDouble());
                figures.peakMb.push_back(parts.value(3).toDouble() / 1024);
                figures.detail = name == QLatin1String("xlsx")
                    ? QStringLiteral("%1 MB").arg(parts.value(4).toLongLong() >> 20)
                    : name == QLatin1String("raw") ? QStringLiteral("-")
                                                   : QStringLiteral("%1 pages, %2 MB packed")
                                                         .arg(parts.value(4).toInt())
                                                         .arg(parts.value(5).toLongLong());
                found = true;
            }
            if (!found || child.exitCode() != 0) {
                std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(name), child.exitCode());
                return 1;
            }
        }
        if (name == QLatin1String("raw"))
            rawMedian = median(figures.all);
        const bool preview = name == QLatin1String("list") || name == QLatin1String("labels");
        const bool ok
            = median(figures.peakMb) * 1024 <= MemoryLimitKb && (!preview || median(figures.first) <= FirstPageLimit);
        std::printf("| %-30s | %-20s | %-20s | %6.1f | %7s | %-26s | %s |\n", qPrintable(caption),
                    preview ? qPrintable(spread(figures.first)) : "-", qPrintable(spread(figures.all)),
                    median(figures.all) / std::max(rawMedian, 0.001), qPrintable(spread(figures.peakMb)),
                    qPrintable(figures.detail),
                    name == QLatin1String("raw") ? "-"
                        : ok                     ? "ok"
                                                 : "OVER");
        std::fflush(stdout);
    }
    std::printf("\nlimits: first page <= %.0f ms, peak <= %lld MB; ratio = all / raw\n", FirstPageLimit,
                static_cast<long long>(MemoryLimitKb / 1024));

    // The plans of the list's statement and of a page read on from the one before.
    Workspace w;
    if (w.open(home)) {
        if (sqlite3 *raw = BenchTools::openRaw(w.context->database().settings().sqliteFile)) {
            const SqlListModel &model = *w.window->clients()->model();
            std::printf("\nPlans\n");
            printPlan(raw, QStringLiteral("the list's statement"), model.orderedStatement(), model.parameters());
            sqlite3_close(raw);
        }
        w.prompter.answers.enqueue(Prompter::Yes);
        w.window->close();
    }
    return 0;
}
