/*
 * Tests the export of rendered report pages to PDF, PNG, XLSX, CSV, plain text and HTML. Each test
 * renders pages with Report, writes them through ReportOutput or ReportExport into the shared
 * temporary directory m_dir, and reads the result back with pdftotext, a python3 script,
 * XlsxReader, QImage or a plain file read. The helpers in the anonymous namespace build the
 * three-page goods fixture and copies of sample datasets whose codes carry leading zeros. The
 * data-driven test loads shipped templates from resources and checks that money cells add up to
 * each footer total and that column headers are written once.
 */
#include "ReportFixtures.h"
#include "maintenance/XlsxReader.h"
#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportExport.h"
#include "reports/ReportOutput.h"
#include "reports/ShowTemplate.h"
#include "support/ReportSamples.h"
#include "support/XlsxReadBack.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixtures;

namespace {

// 25 goods, ten to a page: three pages.
ReportPages threePages()
{
    // Each call builds and renders a new Report. The MemoDate text set here is checked word for
    // word on the first PDF page.
    Report report;
    report.setTemplate(listReport(QStringLiteral("PageMaxRow")));
    report.setDataset(QStringLiteral("frxDM"), goods(25));
    report.setVariable(QStringLiteral("PageMaxRow"), 10);
    report.setMemoText(QStringLiteral("MemoDate"), QStringLiteral("统计日期：自 2026年01月01日 至 记帐最后一天"));
    return report.render();
}

// The rows `times` over, with "00" before every value of a field: codes that must stay text.
std::shared_ptr<const ReportDataset> withLeadingZeros(const ReportDataset &rows, const QString &field, int times)
{
    const int index = rows.fieldIndex(field);
    QList<QVariantList> values;
    for (int k = 0; k < rows.rowCount() * times; ++k) {
        // Cycles through the sample rows: with 3 rows and times 2, k = 0..5 reads rows
        // 0,1,2,0,1,2. With no rows the loop never runs, so the modulo is never taken.
        const int r = k % rows.rowCount();
        QVariantList row;
        for (int f = 0; f < rows.fieldNames().size(); ++f)
            row.append(f == index ? QVariant(QStringLiteral("00") + rows.value(r, f).toString()) : rows.value(r, f));
        values.append(row);
    }
    return std::make_shared<MemoryDataset>(rows.fieldNames(), values);
}

// The first sheet read by a reader of our own: rows of [type, value, number format].
QJsonArray readXlsxIndependently(const QString &file)
{
    QProcess python;
    // XLSX_CELLS_SCRIPT is a compile-time path. The script takes the xlsx file and prints a JSON
    // array on stdout.
    python.start(QStringLiteral("python3"), {QStringLiteral(XLSX_CELLS_SCRIPT), file});
    // On a timeout after 60 s or a nonzero exit, stderr is logged and an empty array comes back,
    // which the caller's isEmpty check turns into a failure.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("%s", python.readAllStandardError().constData());
        return {};
    }
    // Output that is not valid JSON also yields an empty array, because fromJson returns a null
    // document.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Returns an empty string when the file cannot be opened, and decodes the contents as UTF-8.
QString readAll(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestReportExport : public QObject
{
    Q_OBJECT
private slots:
    void pdfHasPagesAndChineseText();
    void pdfFailureKeepsTheEarlierFile();
    void pngPerPage();
    void xlsxHasTheRows();
    void csvHasTheRows();
    void textAndHtml();
    void dataOfShippedTemplates_data();
    void dataOfShippedTemplates();

private:
    // One temporary directory serves every test function, so each test writes under its own file
    // name or extension.
    QTemporaryDir m_dir;
};

void TestReportExport::pdfHasPagesAndChineseText()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // A missing tool fails the test instead of skipping it.
    if (pdftotext.isEmpty())
        QFAIL("pdftotext (poppler-utils) is missing: run scripts/install-deps.sh");
    const QString file = m_dir.filePath(QStringLiteral("清单.pdf"));
    QString error;
    QVERIFY2(ReportOutput::writePdf(threePages(), file, QStringLiteral("商品清单"), &error), qPrintable(error));

    QProcess process;
    // The "-" argument sends the extracted text to stdout instead of to a file.
    process.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // pdftotext ends every page with a form feed.
    QCOMPARE(text.count(u'\f'), 3);
    // The text ends with a form feed, so the split gives four parts and the last one is empty.
    const QStringList pages = text.split(u'\f');
    QVERIFY2(pages.at(0).contains(QStringLiteral("商品清单")), qPrintable(pages.at(0)));
    QVERIFY(pages.at(0).contains(QStringLiteral("统计日期：自 2026年01月01日 至 记帐最后一天")));
    QVERIFY(pages.at(0).contains(QStringLiteral("商品10")));
    // The goods names have two digits past 9, so "商品1" would also match "商品10". Checking for
    // "商品11" instead pins the page break after row 10.
    QVERIFY(!pages.at(0).contains(QStringLiteral("商品11")));
    // The PDF repeats the column header on later pages, whereas CSV and XLSX write it once.
    QVERIFY(pages.at(1).contains(QStringLiteral("名称")));
    QVERIFY(pages.at(2).contains(QStringLiteral("第3页 共3页")));
    QVERIFY(pages.at(2).contains(QStringLiteral("合计：700.00")));
}

void TestReportExport::pdfFailureKeepsTheEarlierFile()
{
    const QString file = m_dir.filePath(QStringLiteral("old.pdf"));
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier");
    old.close();
    QString error;
    // Empty pages are rejected with this message, and the existing file must keep its bytes. So
    // writePdf has to check its input before it touches the target file.
    QVERIFY(!ReportOutput::writePdf(ReportPages(), file, {}, &error));
    QCOMPARE(error, QStringLiteral("报表没有页面"));
    QCOMPARE(readAll(file), QStringLiteral("earlier"));
    QVERIFY(!ReportOutput::writePdf(threePages(), m_dir.filePath(QStringLiteral("no/such/folder/x.pdf")), {}, &error));
    QVERIFY(!error.isEmpty());
}

void TestReportExport::pngPerPage()
{
    QStringList written;
    QString error;
    QVERIFY2(ReportOutput::writePng(threePages(), m_dir.filePath(QStringLiteral("page.png")), 50, &written, &error),
             qPrintable(error));
    QCOMPARE(written.size(), 3);
    QVERIFY(written.at(2).endsWith(QLatin1String("page-3.png")));
    const QImage image(written.at(0));
    // The expected width treats 50 as dots per inch on an A4 page: 210 mm × 50 / 25.4 = 413.39,
    // rounded up to 414 pixels.
    QCOMPARE(image.width(), int(std::ceil(210 * 50 / 25.4)));
    // Something was painted: not every pixel is white.
    bool ink = false;
    // Both loops stop at the first pixel that is not white.
    for (int y = 0; y < image.height() && !ink; ++y)
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = image.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(ink);
}

void TestReportExport::xlsxHasTheRows()
{
    const QString file = m_dir.filePath(QStringLiteral("清单.xlsx"));
    QString error;
    QVERIFY2(ReportExport::writeXlsx(threePages(), QStringLiteral("商品清单"), file, &error), qPrintable(error));
    // A leftover ".part" file would mean the temporary output was neither renamed nor removed.
    QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
    XlsxReader reader;
    QVERIFY2(reader.open(file, &error), qPrintable(error));
    QCOMPARE(reader.sheetNames(), QStringList {QStringLiteral("商品清单")});
    const QList<QStringList> cells = readBackSheet(reader, 0, 3);
    QStringList codes;
    for (const QStringList &row : cells)
        if (row.value(0).startsWith(QLatin1String("text:G")))
            codes.append(row.value(0).mid(5));
    QCOMPARE(codes.size(), 25);
    QCOMPARE(codes.first(), QStringLiteral("G00001"));
    QCOMPARE(codes.last(), QStringLiteral("G00025"));
    // Looks for the first goods row with its name as text and its amount as a number formatted
    // "#,##0.00". On failure, row 3 is printed for diagnosis.
    const qsizetype first = cells.indexOf(QStringList {"text:G00001", "text:商品1", "number:10|#,##0.00"});
    QVERIFY2(first >= 0, qPrintable(cells.value(3).join(u'|')));
}

void TestReportExport::csvHasTheRows()
{
    const QString file = m_dir.filePath(QStringLiteral("清单.csv"));
    QString error;
    QVERIFY2(ReportExport::writeCsv(threePages(), file, &error), qPrintable(error));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The file must start with the UTF-8 byte order mark, which is skipped before decoding. Lines
    // end in CRLF and fields are separated by semicolons.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QVERIFY(lines.contains(QStringLiteral("G00001;商品1;10.00")));
    QVERIFY(lines.contains(QStringLiteral("G00025;商品25;46.00")));
    // The column header once, the page footers not at all.
    QCOMPARE(lines.count(QStringLiteral("编号;名称;金额")), 1);
    QVERIFY(!bytes.contains("第1页"));

    // A field holding the separator or a quote is quoted.
    ReportPages pages;
    pages.pages.append(ReportPage());
    Primitive a;
    a.text = QStringLiteral("甲;乙");
    a.rect = QRectF(10, 10, 20, 5);
    Primitive b = a;
    b.text = QStringLiteral("说\"明\"");
    b.rect.moveLeft(40);
    pages.pages[0].primitives = {a, b};
    // Two primitives at the same height, a left of b, make one line. A field holding a semicolon
    // or a quote is wrapped in quotes, and each inner quote is doubled.
    QCOMPARE(ReportExport::csv(pages), QStringLiteral("\"甲;乙\";\"说\"\"明\"\"\"\r\n"));
}

void TestReportExport::textAndHtml()
{
    const ReportPages pages = threePages();
    const QString text = ReportExport::text(pages);
    QVERIFY(text.contains(QStringLiteral("商品清单")));
    // The text export pads columns with spaces, so the pattern accepts any run of them.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("G00001 +商品1 +10\\.00"))));

    const QString file = m_dir.filePath(QStringLiteral("清单.html"));
    QString error;
    // Angle brackets in the title check that the HTML title is escaped.
    QVERIFY2(ReportExport::writeHtml(pages, QStringLiteral("商品<清单>"), file, &error), qPrintable(error));
    const QString html = readAll(file);
    QCOMPARE(html.count(QStringLiteral("class=\"page\"")), 3);
    QVERIFY(html.contains(QStringLiteral("<title>商品&lt;清单&gt;</title>")));
    QVERIFY(html.contains(QStringLiteral(">商品25</div>")));
    // The page box is A4 in millimetres, printed with two decimals.
    QVERIFY(html.contains(QStringLiteral("width:210.00mm;height:297.00mm")));
}

void TestReportExport::dataOfShippedTemplates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("codeAlias");
    QTest::addColumn<QString>("codeField");
    QTest::addColumn<QString>("codeHeader");
    QTest::addColumn<int>("times"); // the sample rows repeated, for pages enough
    QTest::newRow("sales query") << "frOutXiaoShouDeptCX.fr3"
                                 << "frxDM"
                                 << "F_CLTcode"
                                 << "客户编号" << 40;
    QTest::newRow("sales document") << "frXiaoshouOutDept.fr3"
                                    << "frxDD"
                                    << "F_GDcode"
                                    << "货品编号" << 1;
}

// What a spreadsheet user computes with: money cells are numbers that add up to the footer's
// total, codes are text with their leading zeros, the column headers come once.
void TestReportExport::dataOfShippedTemplates()
{
    QFETCH(QString, file);
    QFETCH(QString, codeAlias);
    QFETCH(QString, codeField);
    QFETCH(QString, codeHeader);
    QFETCH(int, times);
    const ReportEntry *entry = ReportCatalogue::find(file);
    QVERIFY(entry);
    TemplateInputs inputs = ReportSamples::inputs(*entry);
    // Replaces the sample dataset under the alias with a copy whose code field starts with "00".
    inputs.datasets.insert(codeAlias, withLeadingZeros(*inputs.datasets.value(codeAlias), codeField, times));
    // Templates that use frxDD get frxDM cut down to its first row.
    if (entry->aliases.contains(QStringLiteral("frxDD"))) {
        // The document window prints its one document.
        const ReportDataset &documents = *inputs.datasets.value(QStringLiteral("frxDM"));
        QVariantList first;
        for (int f = 0; f < documents.fieldNames().size(); ++f)
            first.append(documents.value(0, f));
        inputs.datasets.insert(QStringLiteral("frxDM"),
                               std::make_shared<MemoryDataset>(documents.fieldNames(), QList<QVariantList> {first}));
    }
    Report report;
    QString error;
    QVERIFY2(report.load(QStringLiteral(":/reports/") + file, &error), qPrintable(error));
    for (auto it = inputs.memos.cbegin(); it != inputs.memos.cend(); ++it)
        report.setMemoText(it.key(), it.value());
    for (auto it = inputs.datasets.cbegin(); it != inputs.datasets.cend(); ++it)
        report.setDataset(it.key(), it.value());
    for (auto it = inputs.variables.cbegin(); it != inputs.variables.cend(); ++it)
        report.setVariable(it.key(), it.value());
    // This is set after the sample variables, so it overrides any PageMaxRow they carry.
    report.setVariable(QStringLiteral("PageMaxRow"), 5); // several pages: headers must still come once
    const ReportPages &pages = report.render();
    QVERIFY(pages.pageCount() > 1);
    QVERIFY(pages.errors.isEmpty());

    // completeBaseName drops ".fr3", so the xlsx file is named after the template.
    const QString xlsx = m_dir.filePath(QFileInfo(file).completeBaseName() + QStringLiteral(".xlsx"));
    QVERIFY2(ReportExport::writeXlsx(pages, entry->title, xlsx, &error), qPrintable(error));
    const QJsonArray rows = readXlsxIndependently(xlsx);
    QVERIFY(!rows.isEmpty());

    // The header row: where the money and the codes stand.
    int headerRow = -1;
    int money = -1;
    int code = -1;
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray cells = rows.at(r).toArray();
        for (int c = 0; c < cells.size(); ++c) {
            const QString text = cells.at(c).toArray().at(1).toString();
            if (text == QStringLiteral("金额"))
                money = c;
            if (text == codeHeader)
                code = c;
        }
        if (money >= 0 && code >= 0 && headerRow < 0) {
            headerRow = r;
            break;
        }
    }
    // On failure, the first 1500 characters of the sheet as compact JSON are printed.
    QVERIFY2(headerRow >= 0, QJsonDocument(rows).toJson(QJsonDocument::Compact).left(1500).constData());

    int headers = 0;
    int codes = 0;
    int totals = 0;
    double sum = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray cells = rows.at(r).toArray();
        // On a shorter row, at() past the end returns an undefined value, so the cell reads as
        // empty and the row is neither a footer total nor a data row.
        const QJsonArray moneyCell = cells.at(money).toArray();
        const QJsonArray codeCell = cells.at(code).toArray();
        const QString first = cells.at(0).toArray().at(1).toString();
        if (codeCell.at(1).toString() == codeHeader)
            ++headers;
        QVERIFY2(!first.startsWith(QStringLiteral("第")), "a page footer was exported");
        // A footer's money cell must be numeric and equal the running sum; QCOMPARE on doubles
        // compares fuzzily. Resetting the sum makes each footer cover only the rows since the
        // previous one.
        if (first.startsWith(QStringLiteral("合计"))) {
            // A footer: its total is the sum of the rows above it.
            QCOMPARE(moneyCell.at(0).toString(), QStringLiteral("n"));
            QCOMPARE(moneyCell.at(1).toDouble(), sum);
            QCOMPARE(moneyCell.at(2).toString(), QStringLiteral("#,##0.00"));
            sum = 0;
            ++totals;
        } else if (r > headerRow && codeCell.at(0).toString() == QLatin1String("s")) {
            QVERIFY(codeCell.at(1).toString().startsWith(QLatin1String("00")));
            QCOMPARE(moneyCell.at(0).toString(), QStringLiteral("n"));
            sum += moneyCell.at(1).toDouble();
            ++codes;
        }
    }
    QCOMPARE(headers, 1);
    // More than five codes means the rows ran past one page at five rows per page.
    QVERIFY(codes > 5);
    QVERIFY(totals >= 1);

    // CSV: the same rows, numbers without grouping, codes as they were.
    const QString csv = ReportExport::csv(pages);
    QCOMPARE(csv.count(codeHeader), 1);
    // ";00" shows that a code following a separator kept its leading zeros.
    QVERIFY(csv.contains(QStringLiteral(";00")));
    QVERIFY(!csv.contains(QStringLiteral("第 1 页")));
    // The pattern is static, so it is compiled once. It matches thousands grouping such as
    // "1,234".
    static const QRegularExpression grouped(QStringLiteral("\\d,\\d{3}"));
    QVERIFY(!csv.contains(grouped));
}

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
