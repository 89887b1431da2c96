/*
 * Sends report pages to PDF files, PNG images and printers, all drawn by paintReportPage at a
 * scale in device units per millimetre. Each PDF or print overload taking ReportPages wraps them
 * in a page reader and calls the reader form. The reader form fetches one page at a time, sets
 * that page's layout before starting it, and reports progress after painting it. Files go through
 * QSaveFile, so only a finished file replaces the target.
 */
#include "ReportOutput.h"
#include "ReportTemplate.h"
#include <QPageSetupDialog>

#include "PagePainter.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <cmath>

namespace {

// The size is always given short side first, with the orientation carrying landscape: a 297 by 210
// page becomes a 210 by 297 size, landscape. A square page counts as portrait.
QPageLayout layoutOf(const ReportPage &page)
{
    // The page list is laid out on the whole sheet; the paper is given as it is, no margins.
    const bool landscape = page.width > page.height;
    const QPageSize size(landscape ? QSizeF(page.height, page.width) : QSizeF(page.width, page.height),
                         QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

bool ReportOutput::writePdf(const ReportPages &pages, const QString &fileName, const QString &title, QString *error)
{
    return writePdf(
        pages.pageCount(), [&pages](int page) { return pages.pages.at(page); }, fileName, title, {}, error);
}

bool ReportOutput::writePdf(int pageCount, const PageReader &pageAt, const QString &fileName, const QString &title,
                            const Progress &progress, QString *error)
{
    // Checked first because page 0 is read before painting begins, to set the writer's first
    // layout.
    if (pageCount <= 0) {
        *error = tr("报表没有页面");
        return false;
    }
    // Written to a temporary file first: a failure leaves an earlier file of that name as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(PdfResolution);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Varnel CRM"));
        ReportPage page = pageAt(0);
        writer.setPageLayout(layoutOf(page));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.cancelWriting();
            *error = tr("无法创建PDF文件");
            return false;
        }
        // 1200 dots per inch over 25.4 mm per inch gives about 47.24 units per millimetre.
        const double unitsPerMm = PdfResolution / 25.4;
        for (int i = 0; i < pageCount; ++i) {
            // Later pages set their own layout before newPage(), so a report that mixes sizes or
            // orientations gets each page right.
            if (i > 0) {
                page = pageAt(i);
                writer.setPageLayout(layoutOf(page));
                writer.newPage();
            }
            paintReportPage(painter, page, unitsPerMm);
            if (progress && !progress(i + 1, pageCount)) {
                painter.end();
                file.cancelWriting();
                *error = tr("已取消");
                return false;
            }
        }
        // The writer lives in its own block, so it is gone before the file is committed.
        painter.end();
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool ReportOutput::writePng(const ReportPages &pages, const QString &fileName, int dpi, QStringList *written,
                            QString *error)
{
    const QFileInfo info(fileName);
    // Pages after a one-page report are named by dropping the extension and adding -N.png in the
    // same directory: report.png of three pages gives report-1.png to report-3.png.
    const QString base = info.path() + u'/' + info.completeBaseName();
    const double unitsPerMm = dpi / 25.4;
    QStringList files;
    for (int i = 0; i < pages.pageCount(); ++i) {
        const ReportPage &page = pages.pages.at(i);
        // Pixel sizes round up: 210 mm at 96 dpi is 793.7 pixels, which becomes 794.
        QImage image(int(std::ceil(page.width * unitsPerMm)), int(std::ceil(page.height * unitsPerMm)),
                     QImage::Format_RGB32);
        image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintReportPage(painter, page, unitsPerMm);
        }
        const QString target = pages.pageCount() == 1 ? fileName : base + QStringLiteral("-%1.png").arg(i + 1);
        QSaveFile file(target);
        // A failure stops at that page; files written before it stay on disk, and written is left
        // unset.
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
            *error = tr("无法写入图片文件 %1：%2").arg(QFileInfo(target).fileName(), file.errorString());
            return false;
        }
        files.append(target);
    }
    if (written)
        *written = files;
    return true;
}

bool ReportOutput::print(const ReportPages &pages, QPrinter &printer, QString *error, int from, int to)
{
    return print(pages.pageCount(), [&pages](int page) { return pages.pages.at(page); }, printer, error, from, to, {});
}

bool ReportOutput::print(int pageCount, const PageReader &pageAt, QPrinter &printer, QString *error, int from, int to,
                         const Progress &progress)
{
    if (pageCount <= 0) {
        *error = tr("报表没有页面");
        return false;
    }
    // A non-positive bound means the first or last page, and larger bounds are clamped: from 3 to
    // 99 of 10 pages prints pages 3 to 10.
    const int first = from > 0 ? std::min(from, pageCount) : 1;
    const int last = to > 0 ? std::min(to, pageCount) : pageCount;
    ReportPage page = pageAt(first - 1);
    // Full-page mode puts painter coordinates at the paper's corner, matching the zero-margin
    // layout.
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(page));
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = tr("无法开始打印，请检查打印机");
        return false;
    }
    const double unitsPerMm = printer.resolution() / 25.4;
    for (int i = first - 1; i < last; ++i) {
        if (i > first - 1) {
            page = pageAt(i);
            printer.setPageLayout(layoutOf(page));
            if (!printer.newPage()) {
                painter.end();
                *error = tr("打印失败");
                return false;
            }
        }
        paintReportPage(painter, page, unitsPerMm);
        // Progress counts pages within the range, so the first printed page reports 1 of last -
        // first + 1.
        if (progress && !progress(i - first + 2, last - first + 1)) {
            // Nothing of a cancelled job should reach the paper: the job is aborted, and what a
            // printer to a file has written so far is removed. A system printer whose driver
            // cannot abort a job once begun still gets the pages painted so far: the user is told.
            const bool aborted = printer.abort();
            painter.end();
            if (!printer.outputFileName().isEmpty())
                QFile::remove(printer.outputFileName());
            *error = aborted || !printer.outputFileName().isEmpty()
                ? tr("已取消")
                : tr("打印已取消，但打印机不能收回已送出的前 %1 页。").arg(i - first + 2);
            return false;
        }
    }
    if (!painter.end()) {
        *error = tr("打印失败");
        return false;
    }
    return true;
}

bool ReportOutput::choosePageSetup(PageSetup &page, QWidget *owner)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(page.pageLayout());
    QPageSetupDialog dialog(&printer, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The page changes only on acceptance, read back from the printer layout the dialog edited.
    page = PageSetup::fromPageLayout(printer.pageLayout());
    return true;
}
