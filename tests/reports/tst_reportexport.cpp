#include "ReportFixtures.h"
#include "maintenance/XlsxReader.h"
#include "reports/Report.h"
#include "reports/ReportExport.h"
#include "reports/ReportOutput.h"
#include "support/XlsxReadBack.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ReportFixtures;

namespace {

// 25 goods, ten to a page: three pages.
ReportPages threePages()
{
    Report report;
    report.setTemplate(listReport(QStringLiteral("PageMaxRow")));
    report.setDataset(QStringLiteral("frxDM"), goods(25));
    report.setVariable(QStringLiteral("PageMaxRow"), 10);
    report.setMemoText(QStringLiteral("MemoDate"), QStringLiteral("统计日期：自 2026年01月01日 至 记帐最后一天"));
    return report.render();
}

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

private:
    QTemporaryDir m_dir;
};

void TestReportExport::pdfHasPagesAndChineseText()
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QFAIL("pdftotext (poppler-utils) is missing: run scripts/install-deps.sh");
    const QString file = m_dir.filePath(QStringLiteral("清单.pdf"));
    QString error;
    QVERIFY2(ReportOutput::writePdf(threePages(), file, QStringLiteral("商品清单"), &error), qPrintable(error));

    QProcess process;
    process.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // pdftotext ends every page with a form feed.
    QCOMPARE(text.count(u'\f'), 3);
    const QStringList pages = text.split(u'\f');
    QVERIFY2(pages.at(0).contains(QStringLiteral("商品清单")), qPrintable(pages.at(0)));
    QVERIFY(pages.at(0).contains(QStringLiteral("统计日期：自 2026年01月01日 至 记帐最后一天")));
    QVERIFY(pages.at(0).contains(QStringLiteral("商品10")));
    QVERIFY(!pages.at(0).contains(QStringLiteral("商品11")));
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
    QCOMPARE(image.width(), int(std::ceil(210 * 50 / 25.4)));
    // Something was painted: not every pixel is white.
    bool ink = false;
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
    const qsizetype first = cells.indexOf(QStringList {"text:G00001", "text:商品1", "number:10|0.00"});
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
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QVERIFY(lines.contains(QStringLiteral("G00001;商品1;10.00")));
    QVERIFY(lines.contains(QStringLiteral("G00025;商品25;46.00")));
    QCOMPARE(lines.count(QStringLiteral("编号;名称;金额")), 3);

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
    QCOMPARE(ReportExport::csv(pages), QStringLiteral("\"甲;乙\";\"说\"\"明\"\"\"\r\n"));
}

void TestReportExport::textAndHtml()
{
    const ReportPages pages = threePages();
    const QString text = ReportExport::text(pages);
    QVERIFY(text.contains(QStringLiteral("商品清单")));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("G00001 +商品1 +10\\.00"))));

    const QString file = m_dir.filePath(QStringLiteral("清单.html"));
    QString error;
    QVERIFY2(ReportExport::writeHtml(pages, QStringLiteral("商品<清单>"), file, &error), qPrintable(error));
    const QString html = readAll(file);
    QCOMPARE(html.count(QStringLiteral("class=\"page\"")), 3);
    QVERIFY(html.contains(QStringLiteral("<title>商品&lt;清单&gt;</title>")));
    QVERIFY(html.contains(QStringLiteral(">商品25</div>")));
    QVERIFY(html.contains(QStringLiteral("width:210.00mm;height:297.00mm")));
}

QTEST_MAIN(TestReportExport)
#include "tst_reportexport.moc"
