/*
 * Exercises the report engine end to end: templates are built in code, given in-memory, model or
 * SQL-backed datasets by name, rendered, and the placed texts, rectangles, page counts and error
 * lists are compared with expected values. Most tests go through Report, which takes a template,
 * datasets, variables, memo texts and today's date and returns ReportPages. One test drives
 * ReportRenderer directly, to cut layout short through an output limit or a shared stop flag. The
 * table-driven golden test builds a template per kind through build(), binds the same three
 * datasets every time and checks either one page or one object's texts. Expression evaluation,
 * refused expressions and display formatting are checked row by row through data functions.
 */
#include "ReportFixtures.h"
#include "core/ChineseMoney.h"
#include "reports/ModelDataset.h"
#include "reports/Report.h"
#include "reports/ReportFunctions.h"
#include "reports/ReportRenderer.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTest>

using namespace ReportFixtures;

namespace {

// Clients with the records of one related list, linked by F_cltID.
std::shared_ptr<MemoryDataset> clients()
{
    return std::make_shared<MemoryDataset>(
        QStringList {QStringLiteral("F_cltID"), QStringLiteral("F_cltName")},
        QList<QVariantList> {{1, QStringLiteral("甲公司")}, {2, QStringLiteral("乙公司")}});
}

// Rows are out of key order (2, then 1, 1), so the master-detail cases show that detail rows are
// picked by matching F_cltID rather than by position; client 1 gets its two rows in dataset order.
std::shared_ptr<MemoryDataset> activities()
{
    return std::make_shared<MemoryDataset>(
        QStringList {QStringLiteral("F_cltID"), QStringLiteral("F_subject")},
        QList<QVariantList> {{2, QStringLiteral("回访")}, {1, QStringLiteral("拜访")}, {1, QStringLiteral("报价")}});
}

// Returns the template for one kind name used by golden(); an unrecognised kind falls through to
// an empty ReportTemplate. The tests rely on bands[0] of listReport() starting with the title
// object and on bands[3] being the row band whose objects 0, 1 and 2 are Code, Name and Money.
ReportTemplate build(const QString &kind)
{
    if (kind == QLatin1String("list"))
        return listReport();
    if (kind == QLatin1String("paged"))
        return listReport(QStringLiteral("PageMaxRow"));
    if (kind == QLatin1String("groups")) {
        ReportTemplate report;
        // The header prints the group value and, through condition F_group, starts a new group
        // whenever that field changes between rows; the footer's SUM and COUNT cover only the rows
        // of the group it closes, e.g. 10 + 11.5 + 13 = 34.5 over three rows.
        Band header = band(BandType::GroupHeader, QStringLiteral("GroupHeader1"), 6,
                           {text(QStringLiteral("GroupName"), 0, 0, 50, 6, QStringLiteral("[F_group]"))});
        header.condition = QStringLiteral("F_group");
        report.bands = {header,
                        dataBand(BandType::MasterData, QStringLiteral("MasterData1"), QStringLiteral("frxDM"), 6,
                                 {text(QStringLiteral("Code"), 0, 0, 40, 6, QStringLiteral("[F_code]"))}),
                        band(BandType::GroupFooter, QStringLiteral("GroupFooter1"), 6,
                             {text(QStringLiteral("Subtotal"), 0, 0, 90, 6,
                                   QStringLiteral("小计 [SUM(F_money)] [COUNT()] [F_group]"))})};
        return report;
    }
    if (kind == QLatin1String("money")) {
        ReportTemplate report = listReport();
        // The function name is written in a different letter case from the one in salesDocument,
        // so the golden row shows that function lookup ignores case; the argument uses the
        // angle-bracket dataset.field form.
        report.bands.append(band(BandType::ReportFooter, QStringLiteral("ReportSummary1"), 8,
                                 {text(QStringLiteral("Capital"), 0, 0, 190, 8,
                                       QStringLiteral("大写：[moneyMINtoBIG(SUM(<frxDM.\"F_money\">))]"))}));
        return report;
    }
    if (kind == QLatin1String("broken")) {
        ReportTemplate report = listReport();
        // Three faults in the row band: an unknown field in Name, a syntax error in Money, and an
        // appended object whose opening bracket is never closed. Code is left alone so tests can
        // see that the other objects still render.
        report.bands[3].objects[1].text = QStringLiteral("[F_nosuch]");
        report.bands[3].objects[2].text = QStringLiteral("[F_money +* 2]");
        report.bands[3].objects.append(text(QStringLiteral("Bad"), 0, 0, 10, 6, QStringLiteral("[Copy(F_code, 1, 2)")));
        return report;
    }
    if (kind == QLatin1String("masterDetail")) {
        ReportTemplate report;
        // The detail band is tied to MasterData1 and filtered on equal F_cltID values; the header
        // and footer around it print once per master row, so COUNT() in the footer counts only
        // that client's activities.
        Band detail = dataBand(BandType::DetailData, QStringLiteral("DetailData1"), QStringLiteral("frxDetail1"), 6,
                               {text(QStringLiteral("Subject"), 10, 0, 60, 6, QStringLiteral("[Line]. [F_subject]"))});
        detail.master = QStringLiteral("MasterData1");
        detail.masterKey = QStringLiteral("F_cltID");
        detail.detailKey = QStringLiteral("F_cltID");
        report.bands = {dataBand(BandType::MasterData, QStringLiteral("MasterData1"), QStringLiteral("frxMain"), 6,
                                 {text(QStringLiteral("Client"), 0, 0, 60, 6, QStringLiteral("[F_cltName]"))}),
                        band(BandType::Header, QStringLiteral("DetailHeader"), 6,
                             {text(QStringLiteral("Caption"), 10, 0, 60, 6, QStringLiteral("业务活动"))}),
                        detail,
                        band(BandType::Footer, QStringLiteral("DetailFooter"), 6,
                             {text(QStringLiteral("Count"), 10, 0, 60, 6, QStringLiteral("共[COUNT()]条"))})};
        return report;
    }
    if (kind == QLatin1String("functions")) {
        ReportTemplate report;
        // One object mixes Line (the row number from 1), a thousands format, a conditional, a
        // substring and a date format over the Date variable, which golden() pins with setToday.
        report.bands = {dataBand(BandType::MasterData, QStringLiteral("MasterData1"), QStringLiteral("frxDM"), 6,
                                 {text(QStringLiteral("Shown"), 0, 0, 190, 6,
                                       QStringLiteral("[Line]:[formatfloat('#,##0.00', F_money * 1000)] "
                                                      "[IIF(F_money > 11, '贵', '平')] [Copy(F_name, 1, 2)] "
                                                      "[FormatDateTime('yyyy年MM月dd日', Date)]"))})};
        return report;
    }
    if (kind == QLatin1String("keylessDetail")) {
        // The main window hands the current client and that client's records: no keys needed.
        ReportTemplate report = build(QStringLiteral("masterDetail"));
        // With both keys cleared the detail band is no longer filtered, so every master row
        // repeats all three activity rows in dataset order.
        report.bands[2].masterKey.clear();
        report.bands[2].detailKey.clear();
        return report;
    }
    return {};
}

// Rows that, once a given row's name is read, ask the layout to stop: the stop comes in the
// middle of that row's band, as a click on 停止排版 may.
class StoppingDataset final : public ReportDataset
{
public:
    // Wraps a MemoryDataset and raises the shared stop flag the moment field 1 of stopRow is read,
    // so the stop arrives while that row's band is being filled rather than between bands.
    StoppingDataset(std::shared_ptr<MemoryDataset> rows, int stopRow, std::atomic<bool> &stop)
        : m_rows(std::move(rows))
        , m_stopRow(stopRow)
        , m_stop(stop)
    {
    }
    QStringList fieldNames() const override { return m_rows->fieldNames(); }
    int rowCount() const override { return m_rows->rowCount(); }
    QVariant value(int row, int field) const override
    {
        // value() is const, but m_stop is a reference, so the flag can still be set; every read,
        // including this one, is then answered by the wrapped rows.
        if (row == m_stopRow && field == 1)
            m_stop = true;
        return m_rows->value(row, field);
    }

private:
    std::shared_ptr<MemoryDataset> m_rows;
    int m_stopRow;
    // Refers to a flag owned by the test; the flag must outlive both this dataset and the render
    // that reads it.
    std::atomic<bool> &m_stop;
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name.
class TestReportEngine : public QObject
{
    Q_OBJECT
private slots:
    void golden_data();
    void golden();
    void salesDocument();
    void checkBoxFollowsItsExpression();
    void brokenExpressionsAreListedOnce();
    void refusedExpressions_data();
    void refusedExpressions();
    void expressionValues_data();
    void expressionValues();
    void memoTextIsShownLiterally();
    void canGrowTextPushesTheNextRowDown();
    void pageSetupLaysOutAgain();
    void oversizedBandsDoNotLoop();
    void interruptedLayoutKeepsWholeBands_data();
    void interruptedLayoutKeepsWholeBands();
    void modelDataset();
    void queryDataset();
    void displayText_data();
    void displayText();
};

void TestReportEngine::golden_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pageMaxRow"); // 0: not set
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("object"); // "page N": every text of page N, in the order placed
    QTest::addColumn<QStringList>("texts");

    const QString m = QStringLiteral("MoneyMinToBig");
    // Texts come in placement order: title, date line, column titles, each row's three cells, the
    // total (10 + 11.5 = 21.50) and the page number.
    QTest::newRow("band order") << "list" << 2 << 0 << 1 << "page 1"
                                << QStringList {"商品清单", "统计日期",    "编号",       "名称",   "金额",
                                                "G00001",   "商品1",       "10.00",      "G00002", "商品2",
                                                "11.50",    "合计：21.50", "第1页 共1页"};
    QTest::newRow("display format and alias")
        << "list" << 3 << 0 << 1 << "Money" << QStringList {"10.00", "11.50", "13.00"};
    // With PageMaxRow 10, 25 rows take three pages (10, 10, 5) and the column titles repeat at the
    // top of each page.
    QTest::newRow("a page every N rows, header repeated")
        << "paged" << 25 << 10 << 3 << "HeadCode" << QStringList {"编号", "编号", "编号"};
    QTest::newRow("page x of y") << "paged" << 25 << 10 << 3 << "PageNo"
                                 << QStringList {"第1页 共3页", "第2页 共3页", "第3页 共3页"};
    QTest::newRow("rows of the last page")
        << "paged" << 25 << 10 << 3 << "page 3" << QStringList {"统计日期", "编号", "名称", "金额"} + QStringList {};
    // 20 rows at 10 a page give exactly two pages: no page is started after the last row.
    QTest::newRow("exactly N rows a page: no empty page")
        << "paged" << 20 << 10 << 2 << "PageNo" << QStringList {"第1页 共2页", "第2页 共2页"};
    QTest::newRow("no limit set: pages fill") << "paged" << 25 << 0 << 1 << "PageNo" << QStringList {"第1页 共1页"};
    // Without a row limit pages break only when full; 200 rows of the list layout fill five pages.
    QTest::newRow("pages break where the page is full")
        << "list" << 200 << 0 << 5 << "PageNo"
        << QStringList {"第1页 共5页", "第2页 共5页", "第3页 共5页", "第4页 共5页", "第5页 共5页"};
    // Money rises by 1.5 per row from 10, so 200 rows sum to 200 × 10 + 1.5 × (0 + … + 199) = 2000
    // + 29850 = 31850.
    QTest::newRow("sum over all rows") << "list" << 200 << 0 << 5 << "Total" << QStringList {"合计：31850.00"};
    // Seven rows in groups of three: subtotals 34.5, then 14.5 + 16 + 17.5 = 48, then 19 for the
    // last row alone; SUM without a display format shows no trailing zeros.
    QTest::newRow("group breaks") << "groups" << 7 << 0 << 1 << "page 1"
                                  << QStringList {"组1", "G00001", "G00002",       "G00003", "小计 34.5 3 组1",
                                                  "组2", "G00004", "G00005",       "G00006", "小计 48 3 组2",
                                                  "组3", "G00007", "小计 19 1 组3"};
    QTest::newRow("MoneyMinToBig, any letter case")
        << "money" << 3 << 0 << 1 << "Capital" << QStringList {"大写：" + MoneyToChinese(34.5)};
    QTest::newRow("broken expression marks its object")
        << "broken" << 2 << 0 << 1 << "Name" << QStringList {"#错误", "#错误"};
    QTest::newRow("broken expression leaves the others")
        << "broken" << 2 << 0 << 1 << "Code" << QStringList {"G00001", "G00002"};
    // A template path that does not exist loads as a success and renders one page with nothing on
    // it.
    QTest::newRow("missing template: one empty page") << "missing" << 3 << 0 << 1 << "page 1" << QStringList {};
    QTest::newRow("detail rows of each master row")
        << "masterDetail" << 0 << 0 << 1 << "page 1"
        << QStringList {"甲公司", "业务活动", "1. 拜访", "2. 报价", "共2条", "乙公司", "业务活动", "1. 回访", "共1条"};
    // Two master rows, each followed by all three activities, so the Subject list appears twice
    // with Line restarting at 1.
    QTest::newRow("detail without keys: all its rows")
        << "keylessDetail" << 0 << 0 << 1 << "Subject"
        << QStringList {"1. 回访", "2. 拜访", "3. 报价", "1. 回访", "2. 拜访", "3. 报价"};
    // Row 1: 10 × 1000 shows as 10,000.00 and 10 is not above 11, so the second IIF branch; row 2:
    // 11.5 is above 11. Copy takes two characters from position 1.
    QTest::newRow("functions and the Date variable")
        << "functions" << 2 << 0 << 1 << "Shown"
        << QStringList {"1:10,000.00 平 商品 2026年12月11日", "2:11,500.00 贵 商品 2026年12月11日"};
    Q_UNUSED(m);
}

void TestReportEngine::golden()
{
    QFETCH(QString, kind);
    QFETCH(int, rows);
    QFETCH(int, pageMaxRow);
    QFETCH(int, pages);
    QFETCH(QString, object);
    QFETCH(QStringList, texts);

    Report report;
    if (kind == QLatin1String("missing")) {
        QString error;
        // load() returns true for a missing file; the checks pin that error stays empty and
        // fileName() stays empty, leaving the report with no bands.
        QVERIFY(report.load(QStringLiteral("/nonexistent/Qr/frCltList.json"), &error));
        QVERIFY(error.isEmpty());
        QVERIFY(report.fileName().isEmpty());
    } else {
        report.setTemplate(build(kind));
    }
    // All three datasets are bound in every case, also those the chosen template never names; the
    // final check shows unused datasets raise no errors.
    report.setDataset(QStringLiteral("frxDM"), goods(rows));
    report.setDataset(QStringLiteral("frxMain"), clients());
    report.setDataset(QStringLiteral("frxDetail1"), activities());
    // Fixing today's date keeps the Date variable, and so the expected date texts, stable.
    report.setToday(QDate(2026, 12, 11));
    // PageMaxRow is always set, to 0 when the case has no limit, so a template reading it never
    // meets an unknown variable; 0 lets pages fill.
    if (pageMaxRow > 0)
        report.setVariable(QStringLiteral("PageMaxRow"), pageMaxRow);
    else
        report.setVariable(QStringLiteral("PageMaxRow"), 0);
    const ReportPages &result = report.render();

    QCOMPARE(result.pageCount(), pages);
    if (object.startsWith(QLatin1String("page "))) {
        // "page 3" becomes index 2.
        const int page = object.mid(5).toInt() - 1;
        QStringList actual = result.texts(page);
        // The last paged page is checked in parts: its first four texts, its last two, no error
        // marks, and the Code texts from the 21st on.
        if (QTest::currentDataTag() == QLatin1String("rows of the last page")) {
            // The repeated headers come first; the page ends with its five rows, the total and the
            // page number.
            QCOMPARE(actual.mid(0, 4), texts);
            QCOMPARE(actual.mid(actual.size() - 2),
                     (QStringList {QStringLiteral("合计：") + QString::number(25 * 10.0 + 1.5 * 300, 'f', 2),
                                   QStringLiteral("第3页 共3页")}));
            QCOMPARE(actual.count(QStringLiteral("#错误")), 0);
            QCOMPARE(result.textsOf(QStringLiteral("Code")).mid(20),
                     (QStringList {"G00021", "G00022", "G00023", "G00024", "G00025"}));
            return;
        }
        QCOMPARE(actual, texts);
    } else {
        QCOMPARE(result.textsOf(object), texts);
    }
    // Only the broken template may report errors; elsewhere the first error message is shown if
    // one appears.
    if (kind != QLatin1String("broken"))
        QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.value(0).message));
}

// A sales document: its head on every page, its lines ten to a page under repeated column titles,
// the page's sum at the foot of each page and the amount in capitals at the end.
void TestReportEngine::salesDocument()
{
    ReportTemplate report;
    // Each detail line shows its row number and name, and its money with format 0.00.
    Band lines = dataBand(
        BandType::DetailData, QStringLiteral("DetailData1"), QStringLiteral("frxDD"), 6,
        {text(QStringLiteral("LineName"), 0, 0, 100, 6, QStringLiteral("[Line] [F_name]")),
         text(QStringLiteral("LineMoney"), 100, 0, 40, 6, QStringLiteral("[F_money]"), QStringLiteral("0.00"))});
    // The detail keeps the 23 lines whose F_docCode equals the document's F_code and drops the one
    // line of another document, whose 99 must never reach a sum.
    lines.masterKey = QStringLiteral("F_code");
    lines.detailKey = QStringLiteral("F_docCode");
    // Rows per page come from an expression over PageMaxRow, set to 10 below, so 23 lines split
    // 10, 10, 3 over three pages.
    lines.rowsPerPage = QStringLiteral("[PageMaxRow]");
    Band titles = band(BandType::Header, QStringLiteral("LineTitles"), 6,
                       {text(QStringLiteral("TitleName"), 0, 0, 100, 6, QStringLiteral("品名"))});
    // The column titles are printed again at the top of each page the lines continue on, hence
    // three TitleName texts.
    titles.repeatOnEveryPage = true;
    // The page footer sums only that page's DetailData1 rows: 10 × 10 = 100, 100, then 3 × 10 =
    // 30; the report footer sums all 23 lines to 230.
    report.bands = {
        band(BandType::PageHeader, QStringLiteral("PageHeader1"), 14,
             {text(QStringLiteral("Memo34"), 0, 0, 190, 7, {}),
              text(QStringLiteral("DocNo"), 0, 7, 190, 7, QStringLiteral("单号：[frxDM.\"F_code\"]"))}),
        dataBand(BandType::MasterData, QStringLiteral("MasterData1"), QStringLiteral("frxDM"), 7,
                 {text(QStringLiteral("Client"), 0, 0, 190, 7, QStringLiteral("客户：[F_cltName]"))}),
        titles,
        lines,
        band(BandType::ReportFooter, QStringLiteral("ReportSummary1"), 7,
             {text(QStringLiteral("Capital"), 0, 0, 190, 7,
                   QStringLiteral("合计：[SUM(<frxDD.\"F_money\">)] [MoneyMinToBig(SUM(<frxDD.\"F_money\">))]"))}),
        band(BandType::PageFooter, QStringLiteral("PageFooter1"), 7,
             {text(QStringLiteral("PageSum"), 0, 0, 190, 7,
                   QStringLiteral("本页小计：[SUM(F_money, DetailData1)] 第[Page]/[TotalPages]页"))}),
    };
    auto documents = std::make_shared<MemoryDataset>(
        QStringList {QStringLiteral("F_code"), QStringLiteral("F_cltName")},
        QList<QVariantList> {{QStringLiteral("XS20261211001"), QStringLiteral("甲公司")}});
    QList<QVariantList> rows;
    for (int i = 1; i <= 23; ++i)
        rows.append({QStringLiteral("XS20261211001"), QStringLiteral("商品%1").arg(i), 10.0});
    rows.append({QStringLiteral("XS20261211002"), QStringLiteral("别的单子"), 99.0});
    auto documentLines = std::make_shared<MemoryDataset>(
        QStringList {QStringLiteral("F_docCode"), QStringLiteral("F_name"), QStringLiteral("F_money")}, rows);

    Report engine;
    engine.setTemplate(report);
    engine.setDataset(QStringLiteral("frxDM"), documents);
    engine.setDataset(QStringLiteral("frxDD"), documentLines);
    engine.setVariable(QStringLiteral("PageMaxRow"), 10);
    // Memo34 has empty text in the template; setMemoText fills it, and as a page header object it
    // appears on all three pages.
    engine.setMemoText(QStringLiteral("Memo34"), QStringLiteral("某某贸易有限公司"));
    const ReportPages &result = engine.render();
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.value(0).message));
    QCOMPARE(result.pageCount(), 3);
    QCOMPARE(result.textsOf(QStringLiteral("DocNo")), QStringList(3, QStringLiteral("单号：XS20261211001")));
    QCOMPARE(result.textsOf(QStringLiteral("Memo34")), QStringList(3, QStringLiteral("某某贸易有限公司")));
    QCOMPARE(result.textsOf(QStringLiteral("TitleName")).size(), 3);
    QCOMPARE(result.textsOf(QStringLiteral("LineName")).size(), 23);
    QCOMPARE(result.textsOf(QStringLiteral("LineName")).last(), QStringLiteral("23 商品23"));
    QCOMPARE(result.textsOf(QStringLiteral("PageSum")),
             (QStringList {"本页小计：100 第1/3页", "本页小计：100 第2/3页", "本页小计：30 第3/3页"}));
    QCOMPARE(result.textsOf(QStringLiteral("Capital")),
             QStringList {QStringLiteral("合计：230 ") + MoneyToChinese(230)});
}

void TestReportEngine::checkBoxFollowsItsExpression()
{
    ReportObject box;
    box.kind = ObjectKind::CheckBox;
    box.name = QStringLiteral("Flag");
    box.width = box.height = 5;
    // A check box treats its text as an expression and is ticked when the value counts as true.
    box.text = QStringLiteral("F_flag");
    ReportTemplate report;
    report.bands = {dataBand(BandType::MasterData, QStringLiteral("MasterData1"), QStringLiteral("frxDM"), 6, {box})};
    Report engine;
    engine.setTemplate(report);
    engine.setDataset(QStringLiteral("frxDM"),
                      std::make_shared<MemoryDataset>(
                          QStringList {QStringLiteral("F_flag")},
                          QList<QVariantList> {{true}, {false}, {1}, {0}, {QVariant()}, {QStringLiteral("0")}}));
    const ReportPages &result = engine.render();
    QList<bool> checked;
    for (const Primitive &primitive : result.pages.at(0).primitives)
        checked.append(primitive.checked);
    // true and 1 tick the box; false, 0, a null value and the text "0" leave it clear.
    QCOMPARE(checked, (QList<bool> {true, false, true, false, false, false}));
    QVERIFY(result.errors.isEmpty());
}

void TestReportEngine::brokenExpressionsAreListedOnce()
{
    Report report;
    report.setTemplate(build(QStringLiteral("broken")));
    // 50 rows evaluate each broken object 50 times, yet each object is listed once, in the order
    // Name, Money, Bad.
    report.setDataset(QStringLiteral("frxDM"), goods(50));
    const ReportPages &result = report.render();
    QStringList objects;
    for (const ReportError &error : result.errors)
        objects.append(error.objectName);
    QCOMPARE(objects, (QStringList {"Name", "Money", "Bad"}));
    QCOMPARE(result.errors.at(0).message, QStringLiteral("未知的字段或变量：F_nosuch"));
    QCOMPARE(result.errors.at(0).expression, QStringLiteral("F_nosuch"));
    QVERIFY(result.errors.at(1).message.startsWith(QStringLiteral("表达式有语法错误")));
    QVERIFY(result.errors.at(2).message.contains(QStringLiteral("缺少“]”")));

    // The marks are visible: the failed objects are flagged for the painter.
    int marked = 0;
    // Failed objects carry an error flag on their primitives so the painter can mark them.
    for (const Primitive &primitive : result.pages.at(0).primitives)
        marked += primitive.error ? 1 : 0;
    QVERIFY(marked > 0);

    // A dataset the template needs and nobody handed is listed too, and the rest still renders.
    Report unbound;
    // No dataset is bound: one error names the missing frxDM, and the title still renders on a
    // single page.
    unbound.setTemplate(listReport());
    const ReportPages &empty = unbound.render();
    QCOMPARE(empty.pageCount(), 1);
    QCOMPARE(empty.errors.size(), 1);
    QCOMPARE(empty.errors.at(0).message, QStringLiteral("数据集“frxDM”未提供"));
    QCOMPARE(empty.textsOf(QStringLiteral("MemoTitle")), QStringList {QStringLiteral("商品清单")});
}

void TestReportEngine::refusedExpressions_data()
{
    // Each row is an expression the evaluator must refuse: loops, function literals, statements,
    // member access, power, assignment, excessive nesting or length, unknown functions and a wrong
    // argument count.
    QTest::addColumn<QString>("expression");
    QTest::newRow("loop") << "while (true) {}";
    QTest::newRow("function") << "(function () { return 1; })()";
    QTest::newRow("arrow") << "Math.max(1, 2) && (x => x)";
    QTest::newRow("statement") << "1; 2";
    QTest::newRow("huge string") << "'x'.repeat(1e9)";
    QTest::newRow("global object") << "globalThis.__native";
    QTest::newRow("unknown function") << "ShellExecute('calc')";
    QTest::newRow("constructor through a computed key") << "String[\"constructor\"](\"while(1){}\")()";
    QTest::newRow("method through a computed key") << "\"x\"[\"re\"+\"peat\"](2**29)";
    QTest::newRow("member of a field") << "F_name.length";
    QTest::newRow("power") << "2 ** 29";
    QTest::newRow("assignment") << "F_money = 1, 2";
    QTest::newRow("too deep") << QString(50, u'(') + u'1' + QString(50, u')');
    QTest::newRow("too long") << QString(1200, u'1') + u'+' + QString(1200, u'1');
    QTest::newRow("wrong number of arguments") << "IIF(F_money > 1, 'a')";
}

void TestReportEngine::refusedExpressions()
{
    QFETCH(QString, expression);
    ReportTemplate report = listReport();
    // The refused expression goes into the title object; only that object shows the error mark,
    // exactly one error is recorded, and the rows still render.
    report.bands[0].objects[0].text = u'[' + expression + u']';
    Report engine;
    engine.setTemplate(report);
    engine.setDataset(QStringLiteral("frxDM"), goods(2));
    const ReportPages &result = engine.render();
    QCOMPARE(result.textsOf(QStringLiteral("MemoTitle")), QStringList {QStringLiteral("#错误")});
    QCOMPARE(result.errors.size(), 1);
    QCOMPARE(result.errors.at(0).objectName, QStringLiteral("MemoTitle"));
    QCOMPARE(result.textsOf(QStringLiteral("Code")), (QStringList {"G00001", "G00002"}));
}

void TestReportEngine::expressionValues_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("first"); // shown on the first row (G00001, 商品1, 10)
    // 1 + 6 − 2 = 5.
    QTest::newRow("precedence") << "1 + 2 * 3 - 8 / 4"
                                << "5";
    QTest::newRow("parentheses and minus") << "-(1 + 2) * -F_money"
                                           << "30";
    // 10 % 3 = 1 plus 10 mod 4 = 2 gives 3.
    QTest::newRow("modulo") << "F_money % 3 + 10 mod 4"
                            << "3";
    // + joins text as soon as one side is text; the number 10 joins as "10".
    QTest::newRow("text joins") << "F_code + '-' + F_money + \"元\""
                                << "G00001-10元";
    QTest::newRow("null joins as nothing") << "null + F_name"
                                           << "商品1";
    QTest::newRow("comparison and conditional") << "F_money >= 10 && F_money < 11 ? '是' : '否'"
                                                << "是";
    QTest::newRow("equality both ways") << "IIF(F_code = 'G00001' and F_code == \"G00001\", 'a', 'b')"
                                        << "a";
    QTest::newRow("inequality") << "IIF(F_code <> 'G00001' or F_code != 'G00001', 'a', 'b')"
                                << "b";
    QTest::newRow("not") << "IIF(not (F_money > 11) && !false, 'y', 'n')"
                         << "y";
    // Two text operands compare as text, where '1' sorts before '9'.
    QTest::newRow("text compares as text") << "IIF('10' < '9', 'text', 'number')"
                                           << "text";
    QTest::newRow("number compares as number") << "IIF(F_money < 9, 'less', 'more')"
                                               << "more";
    // Only the chosen branch is evaluated; the other would divide by zero and call Copy with too
    // few arguments.
    QTest::newRow("IIF evaluates one branch") << "IIF(true, 'ok', F_money / 0 + Copy('x', 1))"
                                              << "ok";
    // Round(2.5) gives 3 and Round(1.2345, 2) gives 1.23, summing to 4.23.
    QTest::newRow("Round") << "Round(2.5) + Round(1.2345, 2)"
                           << "4.23";
    // Copy('G00001', 2, 3) is "000"; Length of the three-character name is 3, joined as text to
    // "0003"; Trim adds "a".
    QTest::newRow("Copy, Length, Trim") << "Copy(F_code, 2, 3) + Length(F_name) + Trim('  a ')"
                                        << "0003a";
    QTest::newRow("angle field") << "<frxDM.\"F_money\"> * 2"
                                 << "20";
    QTest::newRow("FormatFloat") << "FormatFloat('#,##0.00', F_money * 1000)"
                                 << "10,000.00";
}

void TestReportEngine::expressionValues()
{
    QFETCH(QString, expression);
    QFETCH(QString, first);
    ReportTemplate report = listReport();
    // The expression replaces the Name object's text in the row band; only its value on the first
    // row is checked.
    report.bands[3].objects[1].text = u'[' + expression + u']';
    Report engine;
    engine.setTemplate(report);
    engine.setDataset(QStringLiteral("frxDM"), goods(2));
    const ReportPages &result = engine.render();
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.value(0).message));
    QCOMPARE(result.textsOf(QStringLiteral("Name")).value(0), first);
}

void TestReportEngine::memoTextIsShownLiterally()
{
    ReportTemplate report = listReport();
    report.bands[0].objects.append(text(QStringLiteral("Memo34"), 0, 0, 100, 6, {}));
    Report engine;
    engine.setTemplate(report);
    engine.setDataset(QStringLiteral("frxDM"), goods(1));
    // Memo names match whatever their letter case, and the text is placed as given: brackets and
    // field names in it are not evaluated.
    QVERIFY(engine.setMemoText(QStringLiteral("memo34"), QStringLiteral("某某[北京]公司 F_code")));
    QVERIFY(engine.setMemoText(QStringLiteral("MemoDate"), QStringLiteral("统计日期：自 启用系统 至 记帐最后一天")));
    // A memo the template lacks is skipped without a word.
    QVERIFY(!engine.setMemoText(QStringLiteral("Memo1"), QStringLiteral("图表")));
    const ReportPages &result = engine.render();
    QCOMPARE(result.textsOf(QStringLiteral("Memo34")), QStringList {QStringLiteral("某某[北京]公司 F_code")});
    QCOMPARE(result.textsOf(QStringLiteral("MemoDate")),
             QStringList {QStringLiteral("统计日期：自 启用系统 至 记帐最后一天")});
    QVERIFY(result.errors.isEmpty());
}

void TestReportEngine::canGrowTextPushesTheNextRowDown()
{
    ReportTemplate report = listReport();
    Band &rows = report.bands[3];
    // Band and Name may both grow; the 200-character name must push the first row past two normal
    // row heights (12), and the second row must start exactly where the first ends.
    rows.canGrow = true;
    rows.objects[1].canGrow = true;
    rows.objects[1].frame.sides = Frame::All;
    rows.objects[0].frame.sides = Frame::All;
    auto data = std::make_shared<MemoryDataset>(
        QStringList {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_money")},
        QList<QVariantList> {{QStringLiteral("A"), QString(200, QChar(u'长')), 1.0},
                             {QStringLiteral("B"), QStringLiteral("短"), 2.0}});
    Report engine;
    engine.setTemplate(report);
    engine.setDataset(QStringLiteral("frxDM"), data);
    const ReportPages &result = engine.render();
    QRectF first;
    QRectF firstCode;
    QRectF second;
    for (const Primitive &primitive : result.pages.at(0).primitives) {
        if (primitive.text == QLatin1String("A"))
            firstCode = primitive.rect;
        // The isNull() check keeps the first row's Name rectangle and ignores the second.
        if (primitive.objectName == QLatin1String("Name") && first.isNull())
            first = primitive.rect;
        if (primitive.text == QLatin1String("B"))
            second = primitive.rect;
    }
    QVERIFY2(first.height() > 12, qPrintable(QString::number(first.height())));
    QCOMPARE(second.top(), first.bottom());
    // The framed neighbour stretches with it, so the row stays even.
    QCOMPARE(firstCode.bottom(), first.bottom());
}

void TestReportEngine::pageSetupLaysOutAgain()
{
    Report engine;
    engine.setTemplate(listReport());
    engine.setDataset(QStringLiteral("frxDM"), goods(60));
    QCOMPARE(engine.render().pageCount(), 2);
    // pageSetup() is changed on a local value and only takes effect through setPageSetup; the next
    // render lays pages out again at 297 by 210, fitting fewer rows, so 60 rows need three pages
    // instead of two.
    PageSetup landscape = engine.pageSetup();
    landscape.landscape = true;
    engine.setPageSetup(landscape);
    const ReportPages &result = engine.render();
    QCOMPARE(result.pages.at(0).width, 297.0);
    QCOMPARE(result.pages.at(0).height, 210.0);
    QCOMPARE(result.pageCount(), 3);
    QCOMPARE(result.textsOf(QStringLiteral("PageNo")).last(), QStringLiteral("第3页 共3页"));
}

// Bands taller than the page are cut, not pushed from page to page for ever, and what opens a page
// is printed once on it.
void TestReportEngine::oversizedBandsDoNotLoop()
{
    ReportTemplate report = listReport();
    // Both heights exceed the page, so each band must be cut rather than pushed on to a new page
    // again and again.
    report.bands[0].height = 270; // report header
    report.bands[3].height = 400; // each row
    Report engine;
    engine.setTemplate(report);
    engine.setDataset(QStringLiteral("frxDM"), goods(3));
    const ReportPages &result = engine.render();
    // The title; the column titles; a row on each of three pages; the total.
    QCOMPARE(result.pageCount(), 6);
    // MemoDate appears on each of the six pages, yet only once on the first page.
    QCOMPARE(result.textsOf(QStringLiteral("MemoDate")).size(), 6);
    QCOMPARE(result.texts(0).count(QStringLiteral("统计日期")), 1);
    QCOMPARE(result.textsOf(QStringLiteral("Code")), (QStringList {"G00001", "G00002", "G00003"}));
}

void TestReportEngine::interruptedLayoutKeepsWholeBands_data()
{
    QTest::addColumn<qint64>("outputBytes"); // 0: no limit
    QTest::addColumn<int>("stopRow"); // -1: no stop
    QTest::addColumn<QString>("reason");
    const QString tooMuch = QStringLiteral("报表内容过多");
    const QString stopped = QStringLiteral("排版已停止");
    // Limits that run out inside a band, on the first page and on later ones.
    QTest::newRow("limit on the first page") << qint64(9001) << -1 << tooMuch;
    QTest::newRow("limit a few pages on") << qint64(52345) << -1 << tooMuch;
    QTest::newRow("limit further on") << qint64(120007) << -1 << tooMuch;
    // Stopped while a row's name is read: on the first row, inside a page, at a page's last row.
    QTest::newRow("stop at the first row") << qint64(0) << 0 << stopped;
    QTest::newRow("stop inside a page") << qint64(0) << 57 << stopped;
    QTest::newRow("stop at a page's end") << qint64(0) << 38 << stopped;
    QTest::newRow("stop at the next page's first row") << qint64(0) << 39 << stopped;
}

// However the layout is cut short, what it keeps are whole bands: every row shows its code, name
// and money, and the pages handed on and those still held follow one another.
void TestReportEngine::interruptedLayoutKeepsWholeBands()
{
    QFETCH(qint64, outputBytes);
    QFETCH(int, stopRow);
    QFETCH(QString, reason);
    // The same flag goes to StoppingDataset, which raises it, and to the page sink, through which
    // the renderer sees it and halts.
    std::atomic<bool> stop = false;
    ReportRenderer::Datasets datasets;
    datasets.insert(QStringLiteral("frxDM"), std::make_shared<StoppingDataset>(goods(400), stopRow, stop));
    ReportRenderer renderer(listReport(), datasets);
    if (outputBytes > 0)
        renderer.setLimits({60000, outputBytes});
    QList<ReportPage> handed;
    // Finished pages are moved into handed as the renderer produces them and progress reports are
    // ignored; pages not yet handed come back in rest, so handed followed by rest.pages is the
    // whole output.
    renderer.setPageSink({[&handed](ReportPage &&page) { handed.append(std::move(page)); },
                          [](int, int, const QString &, bool) {}, &stop});
    const ReportPages rest = renderer.render();
    QVERIFY(!rest.errors.isEmpty());
    // The last error gives the reason the layout ended, matched by its prefix.
    QVERIFY2(rest.errors.constLast().message.startsWith(reason), qPrintable(rest.errors.constLast().message));
    handed += rest.pages;
    QVERIFY(!handed.isEmpty());

    QStringList codes;
    for (const ReportPage &page : std::as_const(handed)) {
        // A row's cells stand together on one line: code, name, money.
        QStringList objects;
        for (const Primitive &primitive : page.primitives)
            if (primitive.objectName == QLatin1String("Code") || primitive.objectName == QLatin1String("Name")
                || primitive.objectName == QLatin1String("Money"))
                objects << primitive.objectName;
        // A row's cells are placed together, so on each page the names must come in Code, Name,
        // Money triples; a half-placed row would break the count or the order.
        QCOMPARE(objects.size() % 3, 0);
        for (qsizetype i = 0; i < objects.size(); i += 3)
            QCOMPARE(objects.mid(i, 3), (QStringList {"Code", "Name", "Money"}));
        ReportPages one;
        one.pages.append(page);
        codes += one.textsOf(QStringLiteral("Code"));
    }
    // Rows in order from the first, none twice, and the last one whole.
    QVERIFY(codes.size() < 400);
    for (qsizetype i = 0; i < codes.size(); ++i)
        QCOMPARE(codes.at(i), QStringLiteral("G%1").arg(i + 1, 5, 10, QLatin1Char('0')));
    if (stopRow >= 0)
        QVERIFY(codes.size() <= stopRow);
}

void TestReportEngine::modelDataset()
{
    QStandardItemModel model(3, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("F_code"), QStringLiteral("F_money")});
    for (int r = 0; r < 3; ++r) {
        model.setData(model.index(r, 0), QStringLiteral("C%1").arg(r));
        model.setData(model.index(r, 1), 100.0 * (r + 1));
    }
    // The current row alone, as the client reports take the main list's current client.
    ModelDataset current(model, {2});
    QCOMPARE(current.rowCount(), 1);
    QCOMPARE(current.fieldIndex(QStringLiteral("f_MONEY")), 1);
    QCOMPARE(current.value(0, 0).toString(), QStringLiteral("C2"));

    Report report;
    report.setTemplate(listReport());
    ReportTemplate t = listReport();
    // The model has no F_name column, so Name gets the literal "-" instead of an unknown-field
    // error; this second setTemplate replaces the first.
    t.bands[3].objects[1].text = QStringLiteral("-");
    report.setTemplate(t);
    report.setDataset(QStringLiteral("frxDM"), std::make_shared<ModelDataset>(model));
    const ReportPages &result = report.render();
    QCOMPARE(result.textsOf(QStringLiteral("Code")), (QStringList {"C0", "C1", "C2"}));
    // 100 + 200 + 300 = 600.00.
    QCOMPARE(result.textsOf(QStringLiteral("Total")), QStringList {QStringLiteral("合计：600.00")});
}

void TestReportEngine::queryDataset()
{
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reports"));
        database.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(database.open());
        QSqlQuery query(database);
        QVERIFY(query.exec(QStringLiteral("create table t_goods (F_code text, F_name text, F_money double)")));
        QVERIFY(query.exec(QStringLiteral("insert into t_goods values ('A', '甲', 1.5), ('B', '乙', 2)")));
        QVERIFY(query.exec(QStringLiteral("select F_code, F_name, F_money from t_goods order by F_code")));
        Report report;
        report.setTemplate(listReport());
        // fromQuery builds the dataset from the executed query while the connection is open; the
        // two rows total 1.5 + 2 = 3.50.
        report.setDataset(QStringLiteral("frxDM"), std::make_shared<MemoryDataset>(MemoryDataset::fromQuery(query)));
        const ReportPages &result = report.render();
        QCOMPARE(result.textsOf(QStringLiteral("Name")), (QStringList {"甲", "乙"}));
        QCOMPARE(result.textsOf(QStringLiteral("Total")), QStringList {QStringLiteral("合计：3.50")});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reports"));
}

void TestReportEngine::displayText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("thousands") << QVariant(1234567.5) << "#,##0.00"
                               << "1,234,567.50";
    // The minus sign comes before the currency sign of the format.
    QTest::newRow("money") << QVariant(-12.5) << "￥,0.00"
                           << "-￥12.50";
    QTest::newRow("integer, no format") << QVariant(3.0) << ""
                                        << "3";
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet without a format it shows as 0.3.
    QTest::newRow("fraction, no format") << QVariant(0.1 + 0.2) << ""
                                         << "0.3";
    // Text that reads as a number is formatted as a number.
    QTest::newRow("numeric text") << QVariant(QStringLiteral("1234.5")) << "0.00"
                                  << "1234.50";
    QTest::newRow("date") << QVariant(QDate(2026, 1, 2)) << "yyyy年MM月dd日"
                          << "2026年01月02日";
    QTest::newRow("date as text") << QVariant(QStringLiteral("2026-03-09")) << "yyyy/MM/dd"
                                  << "2026/03/09";
    QTest::newRow("no date") << QVariant(QDate(1900, 8, 14)) << "yyyy-MM-dd"
                             << "";
    QTest::newRow("null") << QVariant() << "0.00"
                          << "";
    // Text that is not a number ignores a numeric format and is shown as is.
    QTest::newRow("plain text kept") << QVariant(QStringLiteral("A-01")) << "0.00"
                                     << "A-01";
}

void TestReportEngine::displayText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    // displayText is called on its own, with no report or dataset around it.
    QCOMPARE(ReportFunctions::displayText(value, format), text);
}

QTEST_MAIN(TestReportEngine)
#include "tst_reportengine.moc"
