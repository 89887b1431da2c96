/*
 * Checks that a sales document of 25 one-piece lines prints correctly in each listed form. Every
 * page must carry the company, the document number and the client. The total in Chinese capitals
 * must appear only on the last page, and only for forms that show prices. fillDocument builds the
 * lines in a RowBuffer in memory and returns a matching header. The test feeds both through
 * SalesDocumentPrint::inputs into prepareTemplate and inspects the rendered page texts.
 */
#include "core/ChineseMoney.h"
#include "core/IniConfig.h"
#include "core/ProgramHome.h"
#include "core/SalesAmount.h"
#include "core/Session.h"
#include "reports/Report.h"
#include "reports/ReportPages.h"
#include "sales/SalesDocument.h"
#include "sales/SalesDocumentPrint.h"
#include "support/TestDatabase.h"

#include <QTest>

namespace {

// A stored-looking document of `lines` lines, each of one goods at `price`.
SalesHeader fillDocument(RowBuffer &lines, TestDatabase &db, int count, double price)
{
    // Loading through the detail table's query gives the buffer that table's fields, which
    // appendRow and setValue then address by name; the lines themselves exist only in memory.
    lines.load(db.database(), QStringLiteral("t_XSdetail"),
               QStringLiteral("SELECT * FROM t_XSdetail WHERE F_code = ? ORDER BY F_ID"), {QStringLiteral("-2")},
               nullptr);
    // The total is summed in integer amount units and converted to a double once, so 25 lines at
    // 12.5 give exactly 312.5 and at -3.2 give -80.
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        const int row = lines.appendRow(SalesDocument::newLineValues());
        // Goods codes are the one-based index padded to six digits, so the first line gets 000001.
        lines.setValue(row, QStringLiteral("F_GDcode"), QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        lines.setValue(row, QStringLiteral("F_GDname"), QStringLiteral("货品%1").arg(i + 1));
        lines.setValue(row, QStringLiteral("F_amount"), 1.0);
        lines.setValue(row, QStringLiteral("F_price"), price);
        // A line whose amount can't be computed counts as zero, both in its stored total and in
        // the header total.
        const qint64 amount = SalesDocument::lineAmountUnits(lines, row).value_or(0);
        lines.setValue(row, QStringLiteral("F_totalPrice"), SalesAmount::toDouble(amount));
        total += amount;
    }
    SalesHeader header;
    header.id = 1;
    header.clientNumber = 1;
    header.clientCode = QStringLiteral("HX");
    header.clientName = QStringLiteral("华信科技");
    header.code = QStringLiteral("XS20261211001");
    header.shipper = QStringLiteral("李四");
    header.shipDate = QDate(2026, 12, 11);
    header.date = QDate(2026, 12, 11);
    header.operName = QStringLiteral("王五");
    header.total = SalesAmount::toDouble(total);
    return header;
}

} // namespace

class TestSalesPrint : public QObject
{
    Q_OBJECT
private slots:
    void pagesCarryHeaderAndLastTheTotal_data();
    void pagesCarryHeaderAndLastTheTotal();
};

void TestSalesPrint::pagesCarryHeaderAndLastTheTotal_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("capitals");
    QTest::newRow("standard") << 0 << 12.5 << true;
    QTest::newRow("A4") << 1 << 12.5 << true;
    // Form 2 prints no prices, so none of its pages may hold the total in capitals.
    QTest::newRow("without prices") << 2 << 12.5 << false;
    // A negative price makes the capitals begin with 负, which the test checks before looking at
    // the pages.
    QTest::newRow("negative total") << 0 << -3.2 << true;
}

void TestSalesPrint::pagesCarryHeaderAndLastTheTotal()
{
    QFETCH(int, form);
    QFETCH(double, price);
    QFETCH(bool, capitals);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.context().home().provideTemplates());
    db.context().session().CompanyName = QStringLiteral("瓦内尔商贸有限公司");
    // The rows a page holds are read from config.ini when printing, not kept from the sign-in.
    db.context().session().iPrintNum = 99;
    QVERIFY(db.context().config().setValue(QStringLiteral("sys"), QStringLiteral("iPrintNum"), 10));

    RowBuffer lines;
    const SalesHeader header = fillDocument(lines, db, 25, price);
    const auto chosen = SalesDocumentPrint::Form(form);
    Report report;
    prepareTemplate(report, db.context(), SalesDocumentPrint::templateFile(chosen),
                    SalesDocumentPrint::inputs(db.context(), header, lines));
    // An export is proposed under the document's number and client.
    QCOMPARE(report.documentName(), QStringLiteral("XS20261211001 华信科技"));
    const ReportPages &pages = report.render();
    QVERIFY(pages.errors.isEmpty());
    // 25 lines at 10 a page make pages of 10, 10 and 5 lines.
    QCOMPARE(pages.pageCount(), 3);
    const QString inCapitals = MoneyToChinese(25 * price);
    QCOMPARE(inCapitals.startsWith(QStringLiteral("负")), price < 0);
    for (int page = 0; page < pages.pageCount(); ++page) {
        // The trailing newline gives every text, the last included, a line end to match, so
        // looking for 货品1 followed by a newline can't be satisfied by 货品11.
        const QString texts = pages.texts(page).join(u'\n') + u'\n';
        QVERIFY2(texts.contains(QStringLiteral("瓦内尔商贸有限公司")), qPrintable(texts));
        QVERIFY2(texts.contains(QStringLiteral("XS20261211001")), qPrintable(texts));
        QVERIFY2(texts.contains(QStringLiteral("华信科技")), qPrintable(texts));
        const bool last = page == pages.pageCount() - 1;
        QCOMPARE(texts.contains(inCapitals), capitals && last);
        // Page p starts with goods number p×10+1: 货品1, 货品11 and 货品21.
        QCOMPARE(texts.contains(QStringLiteral("货品%1\n").arg(page * 10 + 1)), true);
    }
}

QTEST_MAIN(TestSalesPrint)
#include "tst_salesprint.moc"
