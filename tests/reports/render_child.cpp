// Loads and renders one template the way the preview does, for tests that run it in a process of
// its own under an address-space limit:
//
//     render_child TEMPLATE ROWS [SECONDS [MEGABYTES]]
//
// Prints the render's errors, one a line, then "pages N", "peak KB" (resident) and "render ms"
// (from the start of the render to its return), and exits 0 when the render returned at all.
#include "reports/Report.h"
#include "reports/ReportDataset.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextStream>

#include <sys/resource.h>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return 2;
    QList<QVariantList> rows;
    const int count = arguments.at(2).toInt();
    for (int i = 1; i <= count; ++i)
        rows.append({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), i * 1.5});
    Report report;
    QString error;
    report.load(arguments.at(1), &error);
    report.setDataset(
        QStringLiteral("frxDM"),
        std::make_shared<MemoryDataset>(
            QStringList {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_money")}, rows));
    ReportRenderer::Limits limits;
    if (arguments.size() > 3)
        limits.milliseconds = qint64(arguments.at(3).toDouble() * 1000);
    if (arguments.size() > 4)
        limits.outputBytes = arguments.at(4).toLongLong() << 20;
    report.setLimits(limits);
    QElapsedTimer clock;
    clock.start();
    const ReportPages &pages = report.render();
    const qint64 elapsed = clock.elapsed();

    QTextStream out(stdout);
    for (const ReportError &failure : pages.errors)
        out << failure.objectName << "\t" << failure.message << "\n";
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    out << "pages " << pages.pageCount() << "\npeak KB " << qint64(usage.ru_maxrss) << "\nrender ms " << elapsed
        << "\n";
    return 0;
}
