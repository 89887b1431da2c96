// A 10,000-row list report written to PDF (render the pages, then paint them into the file),
// beside a bare QPainter loop that paints the same texts at the same places, with the same fonts,
// into a PDF in the same run. Goals: at most 500 ms and at most twice the bare loop.
#include "reports/Report.h"
#include "reports/ReportFixtures.h"
#include "reports/ReportOutput.h"

#include <QApplication>
#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "BenchTools.h"

#include <cstdio>

namespace {

using BenchTools::medianMs;

// Times the list report at Rows rows, rendered and written to a PDF file, against bareLoop
// painting the same layout into an in-memory PDF. Each is the median of five runs, and a third
// median times rendering alone with no PDF. The Report is rebuilt in each run from the template
// and the shared dataset, so every timing includes that setup. main prints one table row comparing
// the two totals, then the layout-only row and the size of the written file.
constexpr int Rows = 10000;
// The ok mark needs both goals at once: the report run within LimitMs and at most LimitRatio times
// the bare loop.
constexpr double LimitMs = 500;
constexpr double LimitRatio = 2.0;

// The bare loop: the list's pages as the report lays them out (title, column titles, rows, total,
// page number), painted straight from the dataset.
void bareLoop(const MemoryDataset &data, QIODevice &out)
{
    QPdfWriter writer(&out);
    writer.setResolution(ReportOutput::PdfResolution);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    // Dots per millimetre at the PDF resolution, so the layout below is given in millimetres.
    // cell() shifts every cell 10.5 mm right and takes 1 mm off its width.
    const double mm = ReportOutput::PdfResolution / 25.4;
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSizeF(10);
    painter.setFont(font);
    const auto cell = [&](double left, double top, double width, double height, const QString &text) {
        painter.drawText(QRectF((left + 10.5) * mm, top * mm, (width - 1) * mm, height * mm),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    int row = 0;
    int page = 1;
    double total = 0;
    // One pass of this loop paints one page. row and total carry across pages, so the total
    // painted after the last row covers every row.
    while (row < data.rowCount()) {
        double y = 10;
        // Only the first page carries the title and its 12 mm. Later pages start at the date line.
        if (page == 1) {
            cell(0, y, 190, 10, QStringLiteral("商品清单"));
            y += 12;
        }
        cell(0, y, 190, 6, QStringLiteral("统计日期"));
        y += 8;
        cell(0, y, 40, 7, QStringLiteral("编号"));
        cell(40, y, 100, 7, QStringLiteral("名称"));
        cell(140, y, 50, 7, QStringLiteral("金额"));
        y += 7;
        // Rows go down in 6 mm steps while a row ends at or above 279 mm, where the page number
        // sits. Page one starts rows at 10+12+8+7 = 37 mm and fits 40 of them (the last at 271
        // mm). Later pages start at 25 mm and fit 42.
        for (; row < data.rowCount() && y + 6 <= 279; ++row, y += 6) {
            const double money = data.value(row, 2).toDouble();
            total += money;
            cell(0, y, 40, 6, data.value(row, 0).toString());
            cell(40, y, 100, 6, data.value(row, 1).toString());
            cell(140, y, 50, 6, QLocale::c().toString(money, 'f', 2));
        }
        // The total line is painted only on the page where the data ran out.
        if (row == data.rowCount())
            cell(0, y, 190, 7, QStringLiteral("合计：") + QString::number(total, 'f', 2));
        cell(0, 279, 190, 6, QStringLiteral("第%1页").arg(page));
        // A new page is begun only while rows remain, so the file never ends with an empty page.
        // With an empty dataset the loop never runs and nothing is painted.
        if (row < data.rowCount()) {
            writer.newPage();
            ++page;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // One dataset serves all three timings, so each one measures the same Rows rows.
    const std::shared_ptr<MemoryDataset> data = ReportFixtures::goods(Rows);

    int pages = 0;
    qint64 bytes = 0;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.pdf"));
    // Each run overwrites list.pdf in the temporary directory. pages and bytes keep the last run's
    // values for the table.
    const double ours = medianMs(
        [&] {
            Report report;
            report.setTemplate(ReportFixtures::listReport());
            report.setDataset(QStringLiteral("frxDM"), data);
            const ReportPages &rendered = report.render();
            pages = rendered.pageCount();
            QString error;
            // A failed write is reported but does not stop the timing, so the median can then
            // include failed writes.
            if (!ReportOutput::writePdf(rendered, file, QStringLiteral("list"), &error))
                std::fprintf(stderr, "pdf failed: %s\n", qPrintable(error));
            bytes = QFileInfo(file).size();
        },
        5);
    const double bare = medianMs(
        [&] {
            // The bare loop writes into memory, so file writes are counted only on the report
            // side.
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            bareLoop(*data, buffer);
        },
        5);
    double renderOnly = medianMs(
        [&] {
            Report report;
            report.setTemplate(ReportFixtures::listReport());
            report.setDataset(QStringLiteral("frxDM"), data);
            report.render();
        },
        5);

    // The 0.001 ms floor keeps the ratio finite when the bare median comes out as zero.
    const double ratio = ours / std::max(bare, 0.001);
    std::printf("| %-34s | %6s | %9s | %9s | %6s | %s |\n", "measure", "pages", "ours ms", "bare ms", "ratio", "goal");
    std::printf("|------------------------------------|--------|-----------|-----------|--------|------|\n");
    std::printf("| %-34s | %6d | %9.1f | %9.1f | %6.2f | %s |\n", "10,000-row list report to PDF", pages, ours, bare,
                ratio, ours <= LimitMs && ratio <= LimitRatio ? "ok  " : "OVER");
    std::printf("| %-34s | %6d | %9.1f | %9s | %6s | %s |\n", "  of which laying the pages out", pages, renderOnly, "",
                "", "");
    std::printf("PDF of %lld bytes; goals: <= %.0f ms and <= %.1fx the bare QPainter loop\n",
                static_cast<long long>(bytes), LimitMs, LimitRatio);
    return 0;
}
