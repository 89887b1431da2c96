/*
 * Tests GridPrinter and the print preview built on it. layout() places the visible columns of a
 * grid on a page, either scaled to the page width or kept at their pixel widths in bands across
 * pages. paginate() splits a source's rows into pages with a title on the first page and the
 * footer row on the last. print() paints those pages, and makeGridPreview shows them with page
 * setup and PDF export. The helpers build a client list with a hidden column, an A4 portrait page
 * with 10 mm margins and printer options with a fixed date. PDFs are checked by scanning the
 * written file itself.
 */
#include "core/AppContext.h"
#include "support/ScriptedPrompter.h"
#include "widgets/GridDocument.h"
#include "widgets/GridPrinter.h"
#include "widgets/PrintPreview.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Resolution given both to layout() and to each QPdfWriter, so layout units are device units: one
// 96 dpi pixel is 1200 / 96 = 12.5 units.
constexpr int Dpi = 1200;

// Number columns get a "0.00" display format, which is why 1234.5 prints as "1234.50".
GridColumn column(const QString &caption, int width, ColumnKind kind = ColumnKind::Text, int alignment = 0,
                  bool visible = true)
{
    GridColumn c;
    c.fieldName = QStringLiteral("F_") + caption;
    c.caption = caption;
    c.width = width;
    c.kind = kind;
    c.alignment = alignment;
    c.visible = visible;
    if (kind == ColumnKind::Number)
        c.displayFormat = QStringLiteral("0.00");
    return c;
}

// A client list as the main grid shows it, with a hidden column in the middle.
QList<GridColumn> clientColumns()
{
    // The visible widths add up to 60 + 160 + 80 + 90 = 390 px, the divisor fitModes uses; the
    // hidden memo column sits at source index 2.
    return {column(QStringLiteral("编号"), 60), column(QStringLiteral("客户名称"), 160),
            column(QStringLiteral("备注"), 120, ColumnKind::Memo, 0, false),
            column(QStringLiteral("金额"), 80, ColumnKind::Number, 2),
            column(QStringLiteral("日期"), 90, ColumnKind::Date, 1)};
}

// The row code is "A" plus the index padded to four digits, e.g. 7 gives "A0007"; every row has
// the same name, date and hidden memo, and an amount of 1234.5 plus the index.
QList<QVariantList> clientRows(qint64 count, const QString &name = QStringLiteral("北京某某科技有限公司"))
{
    QList<QVariantList> rows;
    for (qint64 i = 0; i < count; ++i)
        rows.append({QStringLiteral("A%1").arg(i, 4, 10, QLatin1Char('0')), name, QStringLiteral("秘密"),
                     1234.5 + double(i), QDate(2026, 12, 11)});
    return rows;
}

QStringList clientFooter()
{
    // One footer text per source column, hidden one included; the total sits under the amount
    // column at index 3.
    return {QStringLiteral("合计"), QString(), QString(), QStringLiteral("9999.00"), QString()};
}

QPageLayout a4()
{
    // 210 mm minus two 10 mm margins leaves the 190 mm paint width that fitModes checks.
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

GridPrinter::Options options(int fit)
{
    GridPrinter::Options o;
    o.title = QStringLiteral("客户列表");
    // fit is a plain int, so values outside the named modes can be passed, as fitModes does.
    o.fit = fit;
    o.footer = QStringLiteral("date");
    o.today = QDate(2026, 12, 11);
    return o;
}

// Page objects of a PDF file, counted in the file itself rather than asked of the writer.
int pdfPageCount(const QString &fileName)
{
    // Returns -1 when the file cannot be opened.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Latin-1 maps each byte to one character, so binary content cannot break the decoding.
    const QString text = QString::fromLatin1(file.readAll());
    // The lookahead keeps "/Pages" tree nodes from being counted as pages.
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

QString pdfMediaBox(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Takes the first MediaBox array; exportPdf compares its third and fourth numbers, the width
    // and the height.
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("/MediaBox\\s*\\[([^\\]]*)\\]")).match(QString::fromLatin1(file.readAll()));
    // Returns an empty string when the file cannot be opened or has no MediaBox.
    return match.captured(1).simplified();
}

// A list whose rows cannot be read (a lost connection).
class BrokenSource final : public GridSource
{
public:
    QList<GridColumn> columns() const override { return clientColumns(); }
    // A row count of -1 and a false return from forEachRow both signal failure; lastError holds
    // the text print() must report.
    qint64 rowCount() override { return -1; }
    bool forEachRow(const std::function<bool(const QVariantList &)> &) override { return false; }
    QString footerText(int) override { return {}; }
    QString lastError() const override { return QStringLiteral("连接已断开"); }
};

} // namespace

class TestGridPrint : public QObject
{
    Q_OBJECT
private slots:
    void pagination_data();
    void pagination();
    void wrappedRowsTakeMorePages();
    void fitModes_data();
    void fitModes();
    void keepWidthsPutsColumnsOnFollowingPages();
    void hiddenColumnsAreNotPrinted();
    void pageTexts_data();
    void pageTexts();
    void rendersPdf();
    void readFailureIsReported();
    void previewShowsThePages();
    void exportPdf_data();
    void exportPdf();
};

void TestGridPrint::pagination_data()
{
    // Rows: `fullPages` pages filled with one-line rows, plus `extra`. The last page holds
    // lastFull * (rows of a titled page) + lastExtra rows.
    QTest::addColumn<int>("fullPages");
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("lastFull");
    QTest::addColumn<int>("lastExtra");
    // Even an empty list prints one page.
    QTest::newRow("no rows") << 0 << 0 << false << 1 << 0 << 0;
    QTest::newRow("no rows, footer row") << 0 << 0 << true << 1 << 0 << 0;
    // One row fewer than a titled page holds, plus the footer row, fills the first page exactly.
    QTest::newRow("one row short, footer row fits") << 1 << -1 << true << 1 << 1 << -1;
    QTest::newRow("one full page") << 1 << 0 << false << 1 << 1 << 0;
    // A full first page leaves the footer row for a second page with no data rows.
    QTest::newRow("full page pushes the footer row over") << 1 << 0 << true << 2 << 0 << 0;
    QTest::newRow("one row over") << 1 << 1 << false << 2 << 0 << 1;
    // first + other + 1 rows: the third page holds one row and the footer row.
    QTest::newRow("three pages") << 2 << 1 << true << 3 << 0 << 1;
}

void TestGridPrint::pagination()
{
    QFETCH(int, fullPages);
    QFETCH(int, extra);
    QFETCH(bool, footer);
    QFETCH(int, pages);
    QFETCH(int, lastFull);
    QFETCH(int, lastExtra);

    GridPrinter printer(options(GridPrinter::FitProportional));
    const GridPrinter::PageLayout layout = printer.layout(clientColumns(), a4(), Dpi);
    // The first page gives room to the title, so it holds fewer rows than the others.
    const int first = layout.rowsPerPage(true);
    const int other = layout.rowsPerPage(false);
    // 9 pt rows on A4 are about 5 mm: a unit mix-up shows here.
    QVERIFY2(other >= 40 && other <= 60, qPrintable(QString::number(other)));
    QVERIFY(first < other);

    // With no full pages the extra count is ignored; e.g. 2 full pages and 1 extra give first +
    // other + 1 rows.
    const qint64 count = fullPages == 0 ? 0 : first + qint64(fullPages - 1) * other + extra;
    MemoryGridSource source(clientColumns(), clientRows(count), footer ? clientFooter() : QStringList());
    QVERIFY(printer.paginate(source, layout));
    QCOMPARE(printer.pageCount(), pages);
    const QList<GridPrinter::PageInfo> &info = printer.pages();
    // e.g. "one row short" leaves first - 1 rows on its only page.
    QCOMPARE(info.constLast().rows, lastFull * first + lastExtra);
    qint64 next = 0;
    // Pages must be contiguous: each starts where the previous ended, only the first has the
    // title, only the last carries the footer row, no page exceeds its capacity, and together they
    // cover every row.
    for (qsizetype i = 0; i < info.size(); ++i) {
        QCOMPARE(info.at(i).firstRow, next);
        QCOMPARE(info.at(i).title, i == 0);
        QCOMPARE(info.at(i).footerRow, footer && i == info.size() - 1);
        QVERIFY(info.at(i).rows <= (i == 0 ? first : other));
        next += info.at(i).rows;
    }
    QCOMPARE(next, count);
}

void TestGridPrint::wrappedRowsTakeMorePages()
{
    const QString longName = QStringLiteral("北京市海淀区中关村南大街某某号某某大厦某某科技发展有限公司第二分公司");
    QList<GridColumn> columns = clientColumns();
    // At 60 px the long name cannot fit on one line of the name column.
    columns[1].width = 60; // as narrow as the number column: the name needs several lines
    MemoryGridSource source(columns, clientRows(120, longName));

    GridPrinter oneLine(options(GridPrinter::FitProportional));
    const GridPrinter::PageLayout plain = oneLine.layout(columns, a4(), Dpi);
    QVERIFY(oneLine.paginate(source, plain));
    // Proportional fit never wraps, so the first page holds the same count as for one-line rows.
    QCOMPARE(oneLine.pages().constFirst().rows, plain.rowsPerPage(true));

    GridPrinter wrapping(options(GridPrinter::FitWrapped));
    const GridPrinter::PageLayout wrapped = wrapping.layout(columns, a4(), Dpi);
    QVERIFY(wrapping.paginate(source, wrapped));
    // Height of a row from its texts; the long name takes more than two lines.
    const qreal height = GridPrinter::rowHeight(wrapped, {QStringLiteral("A0001"), longName});
    QVERIFY(height > 2 * wrapped.lineHeight);
    // All rows are alike, so the first page holds the table height less the caption row, divided
    // by that height and rounded down.
    QCOMPARE(wrapping.pages().constFirst().rows,
             int((wrapped.tableBottom() - wrapped.tableTop(true) - wrapped.captionHeight) / height));
    QVERIFY(wrapping.pageCount() > oneLine.pageCount());

    // Short texts keep one line; a word longer than its cell still wraps instead of running over.
    QCOMPARE(GridPrinter::rowHeight(wrapped, {QStringLiteral("A0001"), QStringLiteral("某某公司")}),
             wrapped.lineHeight);
    // A run of 80 letters with no break is split inside the word and so takes several lines.
    QVERIFY(GridPrinter::rowHeight(wrapped, {QStringLiteral("A0001"), QStringLiteral("x").repeated(80)})
            > 2 * wrapped.lineHeight);
    // Without wrapping the same texts stay at one line.
    QCOMPARE(GridPrinter::rowHeight(plain, {QStringLiteral("A0001"), longName}), plain.lineHeight);
}

void TestGridPrint::fitModes_data()
{
    QTest::addColumn<int>("fit");
    QTest::addColumn<bool>("scaled");
    // Only 0 wraps and colours; 0 and 1 scale the columns to the page, and every other value keeps
    // the pixel widths.
    QTest::newRow("0 fits, coloured, wraps") << 0 << true;
    QTest::newRow("1 fits proportionally") << 1 << true;
    QTest::newRow("2 keeps widths") << 2 << false;
    QTest::newRow("-1 keeps widths") << -1 << false;
    QTest::newRow("7 keeps widths") << 7 << false;
}

void TestGridPrint::fitModes()
{
    QFETCH(int, fit);
    QFETCH(bool, scaled);
    const GridPrinter::PageLayout layout = GridPrinter(options(fit)).layout(clientColumns(), a4(), Dpi);
    // 190 mm at 1200 dpi is about 8976 device units; a tolerance of half a millimetre allows for
    // A4 being rounded to whole points.
    const qreal pageWidth = 190.0 * Dpi / 25.4;
    QVERIFY(qAbs(layout.paintSize.width() - pageWidth) < layout.millimetres(0.5)); // A4 is whole points
    // layout.columns holds the source indices of the visible columns, skipping hidden index 2;
    // bands, x and widths are indexed by position in this list.
    QCOMPARE(layout.columns, (QList<int> {0, 1, 3, 4}));
    QCOMPARE(layout.wrap, fit == 0);
    QCOMPARE(layout.coloured, fit == 0);
    QCOMPARE(layout.bandCount, 1);

    const QList<int> pixels {60, 160, 80, 90};
    qreal left = 0;
    for (int i = 0; i < pixels.size(); ++i) {
        QCOMPARE(layout.bands.at(i), 0);
        QVERIFY(qAbs(layout.x.at(i) - left) < 0.01);
        // Scaled: 160 px gets 160/390 of the paint width. Kept: 160 px is 160 × 12.5 = 2000 device
        // units.
        const qreal expected = scaled ? layout.paintSize.width() * pixels.at(i) / 390.0 : pixels.at(i) * Dpi / 96.0;
        QVERIFY2(qAbs(layout.widths.at(i) - expected) < 0.01,
                 qPrintable(QStringLiteral("%1: %2 != %3").arg(i).arg(layout.widths.at(i)).arg(expected)));
        left += layout.widths.at(i);
    }
    // Only scaled columns must fill the paint width exactly.
    if (scaled)
        QVERIFY(qAbs(left - layout.paintSize.width()) < 0.01);
}

void TestGridPrint::keepWidthsPutsColumnsOnFollowingPages()
{
    // 200 px = 52.9 mm: three fit in 190 mm; the 1000 px column is cut to the page width.
    QList<GridColumn> columns;
    for (int i = 0; i < 7; ++i)
        columns.append(column(QStringLiteral("列%1").arg(i), 200));
    // Inserting the hidden column at 3 shifts 列3 to 列6 to source indices 4 to 7, while layout
    // positions count visible columns only.
    columns.insert(3, column(QStringLiteral("隐藏"), 200, ColumnKind::Text, 0, false));
    columns.append(column(QStringLiteral("说明"), 1000));

    GridPrinter printer(options(GridPrinter::FitKeepWidths));
    const GridPrinter::PageLayout layout = printer.layout(columns, a4(), Dpi);
    // Each band starts again at x = 0; the seventh column starts a third band alone because the
    // 1000 px column cannot join it.
    QCOMPARE(layout.bands, (QList<int> {0, 0, 0, 1, 1, 1, 2, 3}));
    QCOMPARE(layout.bandCount, 4);
    QCOMPARE(layout.x.at(3), 0.0);
    // Third column of band 1, two 2500-unit columns from its left edge.
    QCOMPARE(layout.x.at(5), 2 * 200.0 * Dpi / 96);
    QCOMPARE(layout.x.at(7), 0.0);
    QCOMPARE(layout.widths.at(7), layout.paintSize.width());

    QList<QVariantList> rows;
    for (int r = 0; r < 70; ++r) {
        QVariantList row;
        for (int c = 0; c < columns.size(); ++c)
            row.append(QStringLiteral("%1-%2").arg(r).arg(c));
        rows.append(row);
    }
    MemoryGridSource source(columns, rows);
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("wide.pdf"));
    {
        // The writer lives in its own block so it is gone, and its file finished, before the file
        // is scanned.
        QPdfWriter writer(fileName);
        writer.setPageLayout(a4());
        writer.setResolution(Dpi);
        QVERIFY(printer.print(source, writer));
    }
    // Each stretch of rows once per band, in that order.
    QCOMPARE(printer.pages().size(), 2);
    QCOMPARE(printer.pageCount(), 8);
    QCOMPARE(pdfPageCount(fileName), 8);
}

void TestGridPrint::hiddenColumnsAreNotPrinted()
{
    GridPrinter printer(options(GridPrinter::FitProportional));
    const GridPrinter::PageLayout layout = printer.layout(clientColumns(), a4(), Dpi);
    // rowTexts returns the texts of visible columns only, formatted: the amount with "0.00", the
    // date as yyyy-MM-dd.
    QCOMPARE(GridPrinter::rowTexts(layout, clientColumns(), clientRows(1).constFirst()),
             (QStringList {QStringLiteral("A0000"), QStringLiteral("北京某某科技有限公司"), QStringLiteral("1234.50"),
                           QStringLiteral("2026-12-11")}));

    // A layout where every column is hidden prints the frame of the page and nothing else.
    QList<GridColumn> hidden = clientColumns();
    for (GridColumn &c : hidden)
        c.visible = false;
    MemoryGridSource source(hidden, clientRows(3), clientFooter());
    // With no visible column the layout has no columns, yet pagination still yields one page.
    const GridPrinter::PageLayout empty = printer.layout(hidden, a4(), Dpi);
    QVERIFY(empty.columns.isEmpty());
    QVERIFY(printer.paginate(source, empty));
    QCOMPARE(printer.pageCount(), 1);
    QVERIFY(!printer.pages().constFirst().footerRow); // hidden columns' footers are not a footer row
}

void TestGridPrint::pageTexts_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("headerText");
    QTest::addColumn<QString>("footerText");
    // The "date" footer keyword becomes this text built from options.today.
    const QString date = QStringLiteral("打印日期：2026年12月11日");
    QTest::newRow("date") << QString() << QStringLiteral("date") << QString() << date;
    // The keyword is matched after trimming and regardless of case.
    QTest::newRow("Date with spaces") << QStringLiteral("客户列表") << QStringLiteral(" Date ")
                                      << QStringLiteral("客户列表") << date;
    QTest::newRow("plain footer") << QStringLiteral("某某公司") << QStringLiteral("制表：张三")
                                  << QStringLiteral("某某公司") << QStringLiteral("制表：张三");
    QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("  ") << QString() << QString();
    // Only the whole word counts, so "update" is printed as written.
    QTest::newRow("date inside a word") << QString() << QStringLiteral("update") << QString()
                                        << QStringLiteral("update");
}

void TestGridPrint::pageTexts()
{
    QFETCH(QString, header);
    QFETCH(QString, footer);
    QFETCH(QString, headerText);
    QFETCH(QString, footerText);
    GridPrinter::Options o = options(GridPrinter::FitWrapped);
    o.header = header;
    o.footer = footer;
    // A const printer, so the page text accessors must work without layout or pagination.
    const GridPrinter printer(o);
    QCOMPARE(printer.pageHeaderText(), headerText);
    QCOMPARE(printer.pageFooterText(), footerText);
    QCOMPARE(GridPrinter::pageNumberText(1, 3), QStringLiteral("第 1 页 / 共 3 页"));
}

void TestGridPrint::rendersPdf()
{
    MemoryGridSource source(clientColumns(), clientRows(130), clientFooter());
    GridPrinter::Options o = options(GridPrinter::FitWrapped);
    o.header = QStringLiteral("某某公司");
    GridPrinter printer(o);
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("clients.pdf"));
    QString error;
    {
        QPdfWriter writer(fileName);
        writer.setPageLayout(a4());
        writer.setResolution(Dpi);
        QVERIFY2(printer.print(source, writer, &error), qPrintable(error));
    }
    // 130 wrapped rows with a header take three pages, the footer row on the last.
    QCOMPARE(printer.pageCount(), 3);
    QCOMPARE(pdfPageCount(fileName), 3);
    QVERIFY(printer.pages().constLast().footerRow);
}

void TestGridPrint::readFailureIsReported()
{
    BrokenSource source;
    GridPrinter printer(options(GridPrinter::FitWrapped));
    QTemporaryDir folder;
    QPdfWriter writer(folder.filePath(QStringLiteral("broken.pdf")));
    QString error;
    // print() fails with the source's own error text and no pages are counted.
    QVERIFY(!printer.print(source, writer, &error));
    QCOMPARE(error, QStringLiteral("连接已断开"));
    QCOMPARE(printer.pageCount(), 0);
}

void TestGridPrint::previewShowsThePages()
{
    QTemporaryDir home;
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
    AppContext context(home.path(), prompter, clock);
    MemoryGridSource source(clientColumns(), clientRows(100), clientFooter());

    // A printer with the same options prints to PDF first, giving the page count the preview must
    // match.
    GridPrinter expected(options(GridPrinter::FitWrapped));
    QTemporaryDir folder;
    {
        QPdfWriter writer(folder.filePath(QStringLiteral("expected.pdf")));
        writer.setPageLayout(a4());
        writer.setResolution(Dpi);
        QVERIFY(expected.print(source, writer));
    }
    QVERIFY(expected.pageCount() > 1);

    const std::unique_ptr<GridPreview> dialog = makeGridPreview(
        nullptr, source, QStringLiteral("客户列表"), GridPrinter::FitWrapped, QStringLiteral("date"), {}, context);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("打印预览"));
    QVERIFY(dialog->isModal());
    dialog->show();
    // The shared preview: the pages the printer would print, at 100 %.
    QCOMPARE(dialog->document().pageCount(), expected.pageCount());
    // The page-count label shows " / N 页 " for the same N.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lblPageCount"))->text(),
             QStringLiteral(" / %1 页 ").arg(expected.pageCount()));
    QCOMPARE(dialog->zoom(), 1.0);
    // Page sizes are in millimetres: A4 portrait is 210 × 297.
    QCOMPARE(dialog->document().pageSize(0), QSizeF(210, 297));

    // A page painted for the screen holds its text where the printer puts it: the title's ink
    // lies in the same place, in proportion, at two zooms.
    const auto inkTop = [&](double unitsPerMm) {
        QImage image(QSize(qRound(210 * unitsPerMm), qRound(297 * unitsPerMm)), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        dialog->document().paintPage(painter, 0, unitsPerMm);
        painter.end();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return y / unitsPerMm;
        return -1.0;
    };
    const double small = inkTop(4);
    const double large = inkTop(8);
    // The first ink lies below the 10 mm top margin, and at 4 and 8 units per mm it lands within
    // half a millimetre of the same place.
    QVERIFY(small > 10);
    QVERIFY2(std::abs(small - large) < 0.5, qPrintable(QStringLiteral("%1 %2").arg(small).arg(large)));

    QPageLayout landscape = dialog->pageLayout();
    landscape.setOrientation(QPageLayout::Landscape);
    // Turning the page to landscape swaps the size and fits fewer rows per page, so more pages
    // result.
    dialog->setPageLayout(landscape);
    QCOMPARE(dialog->document().pageSize(0), QSizeF(297, 210));
    QVERIFY(dialog->document().pageCount() > expected.pageCount());
    dialog->close();
    // Nothing in the preview raised a message.
    QVERIFY(prompter.messages.isEmpty());
}

void TestGridPrint::exportPdf_data()
{
    // An empty answer queues an empty file name, which the dialog treats as a cancel.
    QTest::addColumn<QString>("answer"); // relative to the exports folder; "" cancels
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("failure");
    QTest::newRow("written") << QStringLiteral("客户.pdf") << QStringLiteral("客户.pdf") << false;
    // A name without a suffix gets ".pdf".
    QTest::newRow("suffix added") << QStringLiteral("客户") << QStringLiteral("客户.pdf") << false;
    QTest::newRow("cancelled") << QString() << QString() << false;
    // A folder that does not exist makes the write fail with an error message.
    QTest::newRow("folder missing") << QStringLiteral("无此目录/客户.pdf") << QString() << true;
}

void TestGridPrint::exportPdf()
{
    QFETCH(QString, answer);
    QFETCH(QString, written);
    QFETCH(bool, failure);

    QTemporaryDir home;
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
    AppContext context(home.path(), prompter, clock);
    MemoryGridSource source(clientColumns(), clientRows(60), clientFooter());
    const QDir exports(context.home().exportsFolder());
    // One answer is queued for the file-name prompt.
    prompter.files.enqueue(answer.isEmpty() ? QString() : exports.filePath(answer));

    const std::unique_ptr<GridPreview> dialog = makeGridPreview(
        nullptr, source, QStringLiteral("客户列表"), GridPrinter::FitProportional, QStringLiteral("date"), {}, context);
    // The page set up in the preview is the one exported.
    dialog->setPageLayoutChooser([](QPageLayout &pageLayout, QWidget *) {
        pageLayout.setOrientation(QPageLayout::Landscape);
        return true;
    });
    // Page setup runs before the export, so the export must use the landscape page.
    dialog->findChild<QAction *>(QStringLiteral("actPageSetup"))->trigger();
    auto *action = dialog->findChild<QAction *>(QStringLiteral("actExportPdf"));
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("导出PDF"));
    action->trigger();
    dialog->close();

    // The export asked for a file name and took the queued answer.
    QVERIFY(prompter.files.isEmpty());
    QVERIFY(exports.exists());
    if (failure) {
        QCOMPARE(prompter.messages.size(), 1);
        QVERIFY(prompter.messages.constFirst().text.startsWith(QStringLiteral("导出PDF文件失败：")));
        // The failure message carries a reason after its prefix.
        QVERIFY(prompter.messages.constFirst().text.size() > QStringLiteral("导出PDF文件失败：").size());
        QCOMPARE(prompter.messages.constFirst().kind, MessageKind::Error);
    } else {
        QVERIFY(prompter.messages.isEmpty());
    }
    const QStringList files = exports.entryList(QDir::Files);
    // A cancelled or failed export leaves no file in the exports folder.
    if (written.isEmpty()) {
        QVERIFY(files.isEmpty());
        return;
    }
    QCOMPARE(files, QStringList {written});
    const QString fileName = exports.filePath(written);
    QVERIFY(QFileInfo(fileName).size() > 0);
    // 60 one-line rows and the footer row on a landscape page: two pages.
    QCOMPARE(pdfPageCount(fileName), 2);
    const QStringList box = pdfMediaBox(fileName).split(QLatin1Char(' '));
    QCOMPARE(box.size(), 4);
    // A wider than tall media box shows that the landscape page from setup reached the PDF.
    QVERIFY2(box.at(2).toDouble() > box.at(3).toDouble(), qPrintable(box.join(QLatin1Char(' '))));
}

// QTEST_MAIN provides the application object that the preview dialog needs.
QTEST_MAIN(TestGridPrint)
#include "tst_gridprint.moc"
