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

#include <xlsxwriter.h>

#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

using namespace BenchTools;

// Compared only in the two preview cases, against the median first-page time across runs, and
// printed again in the closing legend.
constexpr double FirstPageLimit = 2000; // ms, the preview's first page
// Kept in kB to match VmHWM; main compares it with the median peak in MB times 1024, so a median
// peak of 180 MB (184,320 kB) passes under 204,800.
constexpr qint64 MemoryLimitKb = 200 * 1024;
constexpr double ExportRatioLimit = 1.15; // the export beside the library writing the rows alone
constexpr double LayoutRatioLimit = 4; // laying out every page of the list beside reading its rows

// Processor time the whole process has used, every thread: on a shared machine the wall clock
// says as much about the others as about the layout.
double processorMs()
{
    // Zero-initialised, so if getrusage fails the sum below is zero rather than undefined.
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // Seconds and microseconds of user and system time are summed separately and both turned into
    // milliseconds: user 1 s 250,000 µs plus system 0 s 750,000 µs gives 1000 + 1000 = 2000 ms.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// Peak resident size of this process in kB, read from the Linux proc status file; -1 when the file
// cannot be opened or has no VmHWM line.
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

// The export's yardstick: the list's statement through the C API, every shown cell written by the
// workbook library alone in its streaming mode, with the same kinds of cells the export writes
// (numbers with a format, dates, text as the database holds it) and the same header row. Returns
// the rows written.
qint64 writeWithLibraryAlone(sqlite3 *raw, const QString &sql, const QVariantList &params,
                             const QList<GridColumn> &columns, const QString &file)
{
    // The statement and parameters are the list's own, so this reads the same rows in the same
    // order the export does.
    sqlite3_stmt *statement = rawPrepare(raw, sql, params);
    std::vector<int> fields;
    for (const GridColumn &column : columns) {
        // Each grid column maps to the result column whose name matches its field name, ignoring
        // case; if two match, the later one wins. Hidden or unmatched columns keep -1 and are left
        // out of the header and of every row.
        int found = -1;
        for (int f = 0; column.visible && f < sqlite3_column_count(statement); ++f)
            if (QString::fromUtf8(sqlite3_column_name(statement, f)).compare(column.fieldName, Qt::CaseInsensitive)
                == 0)
                found = f;
        fields.push_back(found);
    }
    lxw_workbook_options options {};
    // In libxlsxwriter's constant-memory mode, rows have to be written in increasing order; the
    // single forward pass over the statement below does that.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(QFile::encodeName(file).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Sheet1");
    lxw_format *bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *number = workbook_add_format(workbook);
    format_set_num_format(number, "#,##0.00");
    // The header goes in row 0 in bold; the grid's width is divided by 7 for the sheet, so a width
    // of 140 becomes 20.
    for (qsizetype c = 0; c < columns.size(); ++c)
        if (fields[size_t(c)] >= 0) {
            worksheet_write_string(sheet, 0, lxw_col_t(c), columns.at(c).caption.toUtf8().constData(), bold);
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columns.at(c).width / 7.0, nullptr);
        }
    worksheet_freeze_panes(sheet, 1, 0);
    // Row 0 is the header and the counter is raised before each data row is written, so data
    // starts at row 1 and the final value equals the rows read: three rows end with row == 3.
    lxw_row_t row = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++row;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const int f = fields[size_t(c)];
            // NULL cells and unmatched columns stay blank rather than being written as empty
            // strings.
            if (f < 0 || sqlite3_column_type(statement, f) == SQLITE_NULL)
                continue;
            const auto col = lxw_col_t(c);
            switch (columns.at(c).kind) {
            case ColumnKind::Number:
                worksheet_write_number(sheet, row, col, sqlite3_column_double(statement, f), number);
                break;
            case ColumnKind::Date: {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, f));
                int y = 0, m = 0, d = 0;
                // A date is written only when its text compares, as a string, no lower than the
                // threshold and parses as three integers; NULL, earlier or unparsable values leave
                // the cell blank. The string comparison orders correctly only for zero-padded
                // year-month-day text.
                if (text && std::strcmp(text, "1901-08-14") >= 0 && std::sscanf(text, "%d-%d-%d", &y, &m, &d) == 3) {
                    lxw_datetime moment {y, m, d, 0, 0, 0};
                    worksheet_write_datetime(sheet, row, col, &moment, date);
                }
                break;
            }
            case ColumnKind::YesNo:
                // Any non-zero value shows "是"; zero leaves the cell blank.
                if (sqlite3_column_int(statement, f) != 0)
                    worksheet_write_string(sheet, row, col, "是", nullptr);
                break;
            case ColumnKind::Text:
            case ColumnKind::Memo:
                // Empty strings are skipped too, so only non-empty text reaches the sheet.
                if (const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, f)); text && *text)
                    worksheet_write_string(sheet, row, col, text, nullptr);
                break;
            }
        }
    }
    sqlite3_finalize(statement);
    // The row count is returned only when closing the workbook succeeded, otherwise -1; the caller
    // also treats zero rows as failure.
    return workbook_close(workbook) == LXW_NO_ERROR ? qint64(row) : -1;
}

// The main window as after sign-in, its client list read.
struct Workspace
{
    ScriptedPrompter prompter;
    FixedClock clock {QDateTime(QDate(2026, 12, 11), QTime(9, 30))};
    // Made in open, not at construction. The window is declared after the context, so it is
    // destroyed first, before the context it was built from.
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MainWindow> window;

    // Connects, loads operator "000", then builds, signs in and shows the main window. Returns
    // true only when all of that worked and the client list is not empty, so no case is timed on
    // an empty list.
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
    // Each branch prints one RESULT line that main parses by position: first-page ms, total ms,
    // peak kB, then fields particular to the case. The exit code tells main whether the case
    // worked.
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
        // Printed as the fourth field, which main ignores for this case; first and all are the
        // same single timing.
        const qint64 before = peakMemoryKb();
        timer.start();
        rawRun(raw, model.orderedStatement(), rawParams(model.parameters()));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("RESULT %.1f %.1f %lld %lld\n", ms, ms, static_cast<long long>(peakMemoryKb()),
                    static_cast<long long>(before));
        sqlite3_close(raw);
        return 0;
    }
    if (name == QLatin1String("xlsxfloor")) {
        const SqlListModel &model = *w.window->clients()->model();
        // The grid's source provides the visible columns, captions, kinds and widths, so the
        // yardstick writes the same cells the export does.
        const std::unique_ptr<GridSource> source = w.window->clients()->grid()->makeSource();
        sqlite3 *raw = BenchTools::openRaw(w.context->database().settings().sqliteFile);
        if (!raw || !source)
            return 1;
        const QString file = home + QStringLiteral("/floor.xlsx");
        timer.start();
        const qint64 rows = writeWithLibraryAlone(raw, model.orderedStatement(), rawParams(model.parameters()),
                                                  source->columns(), file);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // The size is read before the file is removed; the run fails when no row was written.
        const qint64 bytes = QFileInfo(file).size();
        QFile::remove(file);
        sqlite3_close(raw);
        std::printf("RESULT %.1f %.1f %lld %lld\n", ms, ms, static_cast<long long>(peakMemoryKb()),
                    static_cast<long long>(bytes));
        return rows > 0 ? 0 : 1;
    }
    if (name == QLatin1String("xlsx")) {
        // Emptied first so that afterwards exactly one .xlsx belongs to this run; finding none or
        // several reports -1 bytes and a failed case.
        const QString folder = w.context->home().exportsFolder();
        QDir(folder).removeRecursively();
        // How long the window went without answering: the longest gap between the ticks of a
        // timer that fires whenever events are handled.
        QElapsedTimer sinceTick;
        qint64 longestGapMs = 0;
        QTimer ticker;
        // Each tick restarts sinceTick and keeps the largest interval between ticks. Ticks at 0, 5
        // and 805 ms give 800 ms, meaning the export held the event loop for that long.
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longestGapMs = std::max(longestGapMs, sinceTick.restart()); });
        ticker.start();
        sinceTick.start();
        timer.start();
        ListWindowCommands::exportList(*w.context, w.window.get(), *w.window->clients()->grid(),
                                       QStringLiteral("客户档案资料"));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        // The stretch from the last tick to the end of the export has no tick to close it, so it
        // is counted here.
        longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
        ticker.stop();
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.xlsx")});
        const qint64 bytes = files.size() == 1 ? QFileInfo(QDir(folder).filePath(files.first())).size() : -1;
        QDir(folder).removeRecursively();
        std::printf("RESULT %.1f %.1f %lld %lld %lld\n", ms, ms, static_cast<long long>(peakMemoryKb()),
                    static_cast<long long>(bytes), static_cast<long long>(longestGapMs));
        return bytes > 0 ? 0 : 1;
    }
    // The command's work as ClientReports::preview does it, with the preview shown without
    // waiting in its own loop.
    const QString file
        = name == QLatin1String("labels") ? QStringLiteral("frCltBiaoqian.fr3") : QStringLiteral("frCltList.fr3");
    // Any name other than raw, xlsxfloor and xlsx runs here: "labels" picks the label template,
    // every other name the list template.
    timer.start();
    const double processorBefore = processorMs();
    Report report;
    prepareTemplate(report, *w.context, file, ClientReports::inputs(*w.context, *w.window->clients(), file));
    ReportPreview preview(report, *w.context, w.window.get());
    preview.show();
    // First-page time is read, after a repaint, once a page exists or layout has ended; total time
    // is read once layout has ended.
    waitUntil([&] { return report.pageCount() != 0 || !preview.isLayingOut(); });
    preview.repaint();
    const double first = double(timer.nsecsElapsed()) / 1e6;
    waitUntil([&] { return !preview.isLayingOut(); });
    const double all = double(timer.nsecsElapsed()) / 1e6;
    const double processor = processorMs() - processorBefore;
    const PageStore *store = report.store();
    // Fields four to six are pages, packed store size in whole MB (3,145,728 bytes >> 20 gives 3,
    // or -1 with no store) and processor ms, as main reads them.
    std::printf("RESULT %.1f %.1f %lld %d %lld %.0f\n", first, all, static_cast<long long>(peakMemoryKb()),
                report.pageCount(), static_cast<long long>(store ? store->byteSize() >> 20 : -1), processor);
    return report.pageCount() > 0 ? 0 : 1;
}

// One value per run for each measure; detail holds the text of the last run parsed.
struct Figures
{
    std::vector<double> first, all, peakMb;
    QString detail;
};

// Gives "min/median/max" rounded to whole numbers, or "-" when empty. For an even count the median
// is the upper middle: {4, 1, 3, 2} gives "1/3/4".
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

// Same choice of middle as spread; 0 when there are no values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before QApplication is made, so windows are created without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 size = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 1000000;
    const QString home = QCoreApplication::applicationDirPath() + QStringLiteral("/cache/wholelist-%1").arg(size);
    // A child process started by the loop below gets "size --case name", runs one case and exits
    // with its result.
    if (argc > 3 && QLatin1String(argv[2]) == QLatin1String("--case"))
        return runCase(home, QString::fromLatin1(argv[3]));
    // A non-numeric count parses to 0 and is raised to 1.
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
        // Data is rebuilt only when the client count differs from size: existing clients are
        // deleted first, then generated again.
        if (context.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")).value_or(0) != size
            && (!context.data().RunSQL(QStringLiteral("DELETE FROM t_client"))
                || !generateClients(context.database(), size, 20261211, &error))) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
            return 1;
        }
        // ANALYZE gathers the statistics SQLite's planner uses, so every child plans the list's
        // statement from the same figures.
        QSqlQuery analyze(context.database().connection());
        analyze.exec(QStringLiteral("ANALYZE"));
    }

    std::printf(
        "%lld clients, %d runs each in a process of its own; min/median/max in ms; peak = VmHWM of the\n"
        "process (window, list and all); raw = the list's statement reading every row through the SQLite C API;\n"
        "cpu = processor time of every thread of the printout's process, its last run\n\n",
        static_cast<long long>(size), runs);
    std::printf("| %-30s | %-20s | %-20s | %6s | %7s | %-26s | %s |\n", "case", "first page", "all / whole", "ratio",
                "peak MB", "detail", "limits");
    std::printf("|--------------------------------|----------------------|----------------------|--------|---------|"
                "----------------------------|--------|\n");
    std::fflush(stdout);

    // Filled when their cases finish. The case list puts raw and xlsxfloor before the cases
    // measured against them; if a chosen subset leaves them out they stay 0 and the ratio divides
    // by 0.001.
    double rawMedian = 0;
    double writerMedian = 0;
    const QList<std::pair<QString, QString>> cases {
        {QStringLiteral("raw"), QStringLiteral("raw statement, all rows")},
        {QStringLiteral("list"), QStringLiteral("当前客户统计列表 preview")},
        {QStringLiteral("labels"), QStringLiteral("客户信封标签打印 preview")},
        {QStringLiteral("xlsxfloor"), QStringLiteral("rows to .xlsx by the library")},
        {QStringLiteral("xlsx"), QStringLiteral("client list to .xlsx")}};
    // A third argument picks cases by name ("raw,list"): the ratios need their yardsticks among them.
    const QStringList only = argc > 3 ? QString::fromLatin1(argv[3]).split(u',') : QStringList();
    for (const auto &[name, caption] : cases) {
        if (!only.isEmpty() && !only.contains(name))
            continue;
        Figures figures;
        for (int run = 0; run < runs; ++run) {
            // A fresh process for every run keeps each peak separate; its stderr passes through
            // and its stdout is read once it ends.
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::number(size), QStringLiteral("--case"), name});
            // -1 waits with no timeout.
            child.waitForFinished(-1);
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            bool found = false;
            for (const QByteArray &line : lines) {
                if (!line.startsWith("RESULT "))
                    continue;
                const QList<QByteArray> parts = line.split(' ');
                // Fields are read by position; a missing one becomes 0 because value() gives an
                // empty array. The peak is turned from kB into MB here.
                figures.first.push_back(parts.value(1).toDouble());
                figures.all.push_back(parts.value(2).toDouble());
                figures.peakMb.push_back(parts.value(3).toDouble() / 1024);
                figures.detail = name == QLatin1String("xlsx") ? QStringLiteral("%1 MB, unanswered %2 ms")
                                                                     .arg(parts.value(4).toLongLong() >> 20)
                                                                     .arg(parts.value(5).toLongLong())
                    : name == QLatin1String("xlsxfloor")
                    ? QStringLiteral("%1 MB").arg(parts.value(4).toLongLong() >> 20)
                    : name == QLatin1String("raw") ? QStringLiteral("-")
                                                   : QStringLiteral("%1 pages, %2 MB packed, cpu %3 ms")
                                                         .arg(parts.value(4).toInt())
                                                         .arg(parts.value(5).toLongLong())
                                                         .arg(parts.value(6).toLongLong());
                found = true;
            }
            // A run with no RESULT line or a non-zero exit stops the whole benchmark.
            if (!found || child.exitCode() != 0) {
                std::fprintf(stderr, "%s failed (exit %d)\n", qPrintable(name), child.exitCode());
                return 1;
            }
        }
        const bool yardstick = name == QLatin1String("raw") || name == QLatin1String("xlsxfloor");
        if (name == QLatin1String("raw"))
            rawMedian = median(figures.all);
        if (name == QLatin1String("xlsxfloor"))
            writerMedian = median(figures.all);
        const bool preview = name == QLatin1String("list") || name == QLatin1String("labels");
        // The export beside the library writing the same rows alone; the printouts beside the read.
        const double ratio
            = median(figures.all) / std::max(name == QLatin1String("xlsx") ? writerMedian : rawMedian, 0.001);
        // The labels preview gets 0, so its ratio is printed but not checked.
        const double ratioLimit = name == QLatin1String("xlsx") ? ExportRatioLimit
            : name == QLatin1String("list")                     ? LayoutRatioLimit
                                                                : 0;
        // A case passes when its median peak is within the memory limit, previews also meet the
        // first-page limit, and the ratio meets its limit where one is set; yardstick rows print
        // "-" whatever the result.
        const bool ok = median(figures.peakMb) * 1024 <= MemoryLimitKb
            && (!preview || median(figures.first) <= FirstPageLimit) && (ratioLimit == 0 || ratio <= ratioLimit);
        std::printf("| %-30s | %-20s | %-20s | %6.2f | %7s | %-26s | %s |\n", qPrintable(caption),
                    preview ? qPrintable(spread(figures.first)) : "-", qPrintable(spread(figures.all)), ratio,
                    qPrintable(spread(figures.peakMb)), qPrintable(figures.detail),
                    yardstick ? "-"
                        : ok  ? "ok"
                              : "OVER");
        std::fflush(stdout);
    }
    std::printf("\nlimits: first page <= %.0f ms, peak <= %lld MB; ratio = all / raw for the printouts (the list's "
                "layout <= %.0f), all / the library alone for the export (<= %.2f)\n",
                FirstPageLimit, static_cast<long long>(MemoryLimitKb / 1024), LayoutRatioLimit, ExportRatioLimit);

    // The plans of the list's statement and of a page read on from the one before.
    Workspace w;
    // After the table, the same home is opened in this process to print the plan of the list's
    // statement.
    if (w.open(home)) {
        if (sqlite3 *raw = BenchTools::openRaw(w.context->database().settings().sqliteFile)) {
            const SqlListModel &model = *w.window->clients()->model();
            std::printf("\nPlans\n");
            printPlan(raw, QStringLiteral("the list's statement"), model.orderedStatement(), model.parameters());
            sqlite3_close(raw);
        }
        // A Yes is queued for the prompter before the window is closed.
        w.prompter.answers.enqueue(Prompter::Yes);
        w.window->close();
    }
    return 0;
}
