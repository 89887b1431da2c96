/*
 * Checks every report template the program ships against its catalogue: each renders its sample
 * rows without errors, reads and writes back to the same bytes, and carries only the labels known
 * for each field. init gives a fresh temporary home the templates through provideTemplates.
 * prepareTemplate then loads one of them with sample inputs from ReportSamples, and render
 * produces the pages whose texts are searched. Further tests cover the sales document's rows
 * setting, refilling a home without touching edited files, and the empty report given for a
 * missing or unreadable template.
 */
#include "core/AppContext.h"
#include "core/ChineseMoney.h"
#include "core/Clock.h"
#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ShowTemplate.h"
#include "reports/TemplateJson.h"
#include "support/ReportSamples.h"
#include "support/ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Joins the texts of every page in page order, so one search covers the whole report.
QStringList allTexts(const ReportPages &pages)
{
    QStringList texts;
    for (int page = 0; page < pages.pageCount(); ++page)
        texts += pages.texts(page);
    return texts;
}

// Matches on substrings, so an expected part may sit inside a longer text, such as a caption
// followed by a value.
bool anyContains(const QStringList &texts, const QString &part)
{
    return std::any_of(texts.cbegin(), texts.cend(), [&](const QString &text) { return text.contains(part); });
}

// What a label says, without the spaces that spread it over its cell.
QString labelText(const QString &text)
{
    QString plain = text;
    // Removes ASCII spaces and the ideographic space U+3000, so "单  价" and "单价" compare equal.
    plain.remove(u' ').remove(QChar(0x3000));
    return plain;
}

// Template positions are doubles; a tolerance of 0.01 treats cells that touch as touching despite
// rounding.
bool near(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

// Every label of a template with the field it names: a column title over a cell that prints one
// field, a label directly left of such a cell in its band, and "标签：[F_field]" in one text.
QList<std::pair<QString, QString>> labelledFields(const ReportTemplate &report)
{
    // lone: a text that is exactly one field reference, such as "[F_price1]", capturing the field
    // name.
    static const QRegularExpression lone(QStringLiteral("^\\[(F_\\w+)\\]$"));
    // inlined: a run of characters other than whitespace, brackets or the full-width colon, then
    // "：[F_x]". In "单号：[F_code]" it captures 单号 and F_code.
    static const QRegularExpression inlined(QStringLiteral("([^\\s\\[\\]：]+)：\\[(F_\\w+)\\]"));
    QList<std::pair<QString, QString>> pairs;
    // A label is a text object with no field reference and something left once spaces are removed.
    const auto isLabel = [](const ReportObject &o) {
        return o.kind == ObjectKind::Text && !o.text.contains(u'[') && !labelText(o.text).isEmpty();
    };
    for (const Band &band : report.bands) {
        for (const ReportObject &cell : band.objects) {
            if (cell.kind != ObjectKind::Text)
                continue;
            // Every inline pair in the cell is collected, so one text can add several pairs.
            for (auto it = inlined.globalMatch(cell.text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                pairs.append({m.captured(2), labelText(m.captured(1))});
            }
            // Only cells that print exactly one field are matched against side labels and column
            // titles.
            const QRegularExpressionMatch field = lone.match(cell.text);
            if (!field.hasMatch())
                continue;
            // A side label shares the cell's top and ends where the cell begins. For example, a
            // label at left 20 with width 30 pairs with a cell at left 50 on the same top.
            for (const ReportObject &label : band.objects)
                if (isLabel(label) && near(label.top, cell.top) && near(label.left + label.width, cell.left))
                    pairs.append({field.captured(1), labelText(label.text)});
            // Column titles come from any Header band whose dataBand names this band, with the
            // same left and width as the cell; their top is not compared.
            for (const Band &header : report.bands) {
                if (header.type != BandType::Header || header.dataBand != band.name)
                    continue;
                for (const ReportObject &title : header.objects)
                    if (isLabel(title) && near(title.left, cell.left) && near(title.width, cell.width))
                        pairs.append({field.captured(1), labelText(title.text)});
            }
        }
    }
    // Pairs are field first, then label; a field labelled twice appears twice.
    return pairs;
}

} // namespace

class TestShippedTemplates : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void everyTemplateRendersItsSampleRows_data();
    void everyTemplateRendersItsSampleRows();
    void shippedFilesAreWrittenAsTheProgramWritesThem();
    void labelsNameTheFieldsTheyStandBy();
    void salesDocumentPagesFollowTheRowsSetting();
    void homeGetsMissingTemplatesOnly();
    void missingTemplateGivesAnEmptyReport();
    void foreignFileGivesAnEmptyReportWithAReason();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<AppContext> m_context;
};

void TestShippedTemplates::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
    m_context = std::make_unique<AppContext>(m_home->path(), *m_prompter, *m_clock);
    // A failed copy of the templates fails the test here, before its own checks run.
    QVERIFY(m_context->home().provideTemplates());
}

void TestShippedTemplates::everyTemplateRendersItsSampleRows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected"); // each a part of some text of the pages
    // Keyed by file name. Some parts are fixed titles, others are sample values taken from
    // ReportSamples, so they follow the samples when those change.
    const QHash<QString, QStringList> expected {
        {"frCltXianqing.fr3", {"客户详细资料", ReportSamples::ClientName, "联系人", "王建国", "年度供货合同"}},
        {"frCltDetail1.fr3", {"客户业务活动记录", ReportSamples::ClientName, "新品推介"}},
        {"frCltDetail2.fr3", {"客户商品报价记录", "精密轴承", "小计：共 3 条"}},
        {"frCltDetail3.fr3", {"客户合同管理记录", "设备维保合同"}},
        {"frCltDetail4.fr3", {"客户销售管理记录", "浦东新区张江路1288号"}},
        {"frCltDetail5.fr3", {"客户售后回访记录", "第2条记录的说明"}},
        {"frCltDetail6.fr3", {"客户投诉反馈记录", "2026-12-03"}},
        {"frCltList.fr3", {"客户统计列表", "客户：共 12 条", "南方电子科技股份公司"}},
        {"frCltXingFeng.fr3", {"2", "上海市上海浦东新区张江路1288号", "王建国 收"}},
        {"frCltBiaoqian.fr3", {"201203", "北京恒信商贸中心"}},
        {"frActivityMan.fr3", {"客户联系活动记录", "统计日期：自 2026-12-01 至 2026-12-31", "是"}},
        {"frBaoJiaMan.fr3", {"客户商品报价记录", "合计：共 6 条", "2,530.50"}},
        {"frHeTongMan.fr3", {"客户合同管理记录", "年度供货合同"}},
        {"frHuiFangMan.fr3", {"客户售后回访记录", "第6条记录的说明"}},
        {"frTouSuMan.fr3", {"客户投诉反馈记录", "处理人员"}},
        {"frLXdetailTj.fr3", {"业务活动统计明细表", "小计：共 2 条", "小计：共 3 条"}},
        {"frBJdetailTj.fr3", {"商品报价统计明细表", "客户：CO0001 " + ReportSamples::ClientName}},
        {"frHTdetailTj.fr3", {"合同管理统计明细表", "北京恒信商贸中心"}},
        {"frXSdetailTj.fr3", {"销售明细统计表", "小计：共 3 条", "合计：共 5 条"}},
        {"frHFdetailTj.fr3", {"售后回访统计明细表"}},
        {"frTSdetailTj.fr3", {"投诉反馈统计明细表"}},
        {"frOutXiaoShouDeptCX.fr3", {"销售出库单查询", "XS20261201002"}},
        {"frXiaoshouOutDept.fr3", {ReportSamples::CompanyName, "销 售 出 库 单", "合计（大写）："}},
        {"frXiaoshouOutDept1.fr3", {ReportSamples::CompanyName, "单号：XS20261201001"}},
        {"frXiaoshouOutDept2.fr3", {ReportSamples::CompanyName, "共 12 种货品"}},
        {"frAwokeFx.fr3", {"业务提醒一览表", "剩余天数"}},
        {"frStatFx.fr3", {"按省份统计", "广东", "42", "合计：共 3 项", "49"}},
        {"frGoodSet.fr3", {"货品资料清单", "CO0001", "964.00"}},
        {"frEmpListMan.fr3", {"职员档案花名册", "身份证号"}},
        {"frCltLDrecGL.fr3", {"来电记录表", "CL0005"}},
    };
    // One row per catalogue entry. expected.value gives an empty list for a file missing from the
    // table, so such a row would check no texts.
    for (const ReportEntry &entry : ReportCatalogue::all())
        QTest::newRow(qPrintable(entry.fileName)) << entry.fileName << expected.value(entry.fileName);
    QCOMPARE(expected.size(), ReportCatalogue::all().size()); // a template added without its check
}

void TestShippedTemplates::everyTemplateRendersItsSampleRows()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);
    // find gives null for a file outside the catalogue; the QVERIFY stops the test before it is
    // dereferenced.
    const ReportEntry *entry = ReportCatalogue::find(file);
    QVERIFY(entry);
    Report report;
    prepareTemplate(report, *m_context, file, ReportSamples::inputs(*entry));
    // The report remembers the path in the home it was loaded from, the same path templatePath
    // builds.
    QCOMPARE(report.fileName(), templatePath(*m_context, file));
    QVERIFY(!report.reportTemplate().isEmpty());
    // Every memo the catalogue lists for this template must exist as an object in it.
    for (const QString &memo : entry->memos)
        QVERIFY2(report.reportTemplate().findObject(memo), qPrintable(memo));
    const ReportPages &pages = report.render();
    QVERIFY(pages.pageCount() > 0);
    // Errors are logged before the check, so a failing template shows which object, expression and
    // message went wrong.
    for (const ReportError &error : pages.errors)
        qWarning("%s [%s]: %s", qPrintable(error.objectName), qPrintable(error.expression), qPrintable(error.message));
    QVERIFY(pages.errors.isEmpty());
    const QStringList texts = allTexts(pages);
    // Each expected part must appear within some text on some page.
    for (const QString &part : expected)
        QVERIFY2(anyContains(texts, part), qPrintable(part));
}

void TestShippedTemplates::shippedFilesAreWrittenAsTheProgramWritesThem()
{
    // So that a template saved back unchanged shows no difference.
    for (const ReportEntry &entry : ReportCatalogue::all()) {
        // The shipped copy is read from the Qt resources under :/reports, not from the home.
        QFile file(QStringLiteral(":/reports/") + entry.fileName);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(entry.fileName));
        const QByteArray shipped = file.readAll();
        ReportTemplate loaded;
        QString error;
        QVERIFY2(TemplateJson::fromJson(shipped, loaded, &error), qPrintable(error));
        // Compared as text so that a failure prints readable differences.
        QCOMPARE(QString::fromUtf8(TemplateJson::toJson(loaded)), QString::fromUtf8(shipped));
    }
    // Every catalogue entry was opened above, and the resource folder holds as many files; with
    // distinct catalogue names, no shipped file lacks an entry.
    QCOMPARE(QDir(QStringLiteral(":/reports")).entryList(QDir::Files).size(), ReportCatalogue::all().size());
}

// A label over or beside a field says what the field holds (零售价 is not 进价, 法人代表 is not
// 注册资金). Every field a shipped template labels is listed with the labels it may carry, so a
// label moved onto another field, or a new labelled field, is caught here.
void TestShippedTemplates::labelsNameTheFieldsTheyStandBy()
{
    // Keys are case-sensitive, so F_AwokeDate and F_awokeDate are separate entries. Each lists
    // every label any template may give that field.
    const QHash<QString, QStringList> known {
        {"F_AwokeDate", {"提醒日期"}},
        {"F_awokeDate", {"提醒日期"}},
        {"F_AwokeTime", {"时间"}},
        {"F_awokeTime", {"时间"}},
        {"F_BuildAmount", {"生产能力(年)"}},
        {"F_EnterAmount", {"年进货量"}},
        {"F_CLTcode", {"客户", "客户编号"}},
        {"F_cltcode", {"客户"}},
        {"F_CLTname", {"客户名称"}},
        {"F_CLdate", {"处理日期"}},
        {"F_CLempName", {"处理人员"}},
        {"F_CLtype", {"处理方式"}},
        {"F_EmpName", {"接待人员"}},
        {"F_Caption", {"事务主题"}},
        {"F_caption", {"主题", "事务主题", "联系主题"}},
        {"F_Email", {"电子信箱"}},
        {"F_email", {"电子信箱"}},
        {"F_FHemp", {"发货", "发货人"}},
        {"F_GDcode", {"编号", "货品编号"}},
        {"F_GDname", {"名称", "货品名称"}},
        {"F_HTcode", {"合同编号"}},
        {"F_HTname", {"合同名称"}},
        {"F_HTprice", {"合同金额"}},
        {"F_YFprice", {"已付金额"}},
        {"F_HTstatus", {"合同状态", "状态"}},
        {"F_LDdate", {"来电日期"}},
        {"F_LDmem", {"来电内容"}},
        {"F_LDtype", {"来电类型"}},
        {"F_LXRname", {"主联系人", "联系人"}},
        {"F_LXRphone", {"联系人电话"}},
        {"F_Mem1", {"详细描述"}},
        {"F_OperName", {"录入人员"}},
        {"F_operName", {"制单", "制单人", "录入人员", "记录人"}},
        {"F_QQ", {"QQ"}},
        {"F_SFZcode", {"身份证号"}},
        {"F_SHaddress", {"收货地址"}},
        {"F_SHemp", {"收货人"}},
        {"F_SHphone", {"收货电话", "电话"}},
        {"F_ZJmem", {"活动总结"}},
        {"F_ZZmm", {"政治面貌"}},
        {"F_address", {"住址", "地址"}},
        {"F_amount", {"数量"}},
        {"F_num", {"数量"}},
        {"F_bankcode", {"银行帐号"}},
        {"F_billcode", {"报价单号"}},
        {"F_birthday", {"出生日期"}},
        {"F_city", {"城市"}},
        {"F_country", {"国家"}},
        {"F_province", {"省份"}},
        {"F_postcode", {"邮政编码"}},
        {"F_code", {"单号", "客户", "客户编号", "编号", "货品编号", "销售单号"}},
        {"F_date", {"回访日期", "建档日期", "投诉日期", "报价日期", "日期", "签订日期", "联系日期", "销售日期"}},
        {"F_editdate", {"修改日期"}},
        {"F_dept", {"部门"}},
        {"F_duty", {"职务"}},
        {"F_empName", {"业务员", "回访人员", "经手人", "跟进人"}},
        {"F_enrol", {"法人代表"}},
        {"F_fax", {"传真"}},
        {"F_good", {"主营产品"}},
        {"F_handPhone", {"移动电话"}},
        {"F_officePhone", {"办公电话"}},
        {"F_movephone", {"手机"}},
        {"F_phone", {"电话", "联系电话"}},
        {"F_hangye", {"行业类别"}},
        {"F_homepage", {"公司网址"}},
        {"F_khbank", {"开户银行"}},
        {"F_shuihao", {"税号"}},
        {"F_laiyuan", {"客户来源"}},
        {"F_xuqiu", {"客户需求"}},
        {"F_type", {"客户类型", "类型"}},
        {"F_mem", {"备注", "活动描述"}},
        {"F_mem1", {"回访内容", "投诉内容", "详细描述"}},
        {"F_mem2", {"回访成果", "处理结果"}},
        {"F_memo1", {"备注"}},
        {"F_mode", {"洽谈方式"}},
        {"F_name", {"姓名", "客户名称", "货品名称", "项目"}},
        {"F_oldcode", {"原单号"}},
        {"F_price", {"单价"}},
        {"F_price1", {"零售价"}},
        {"F_price2", {"批发价"}},
        {"F_rate", {"折扣"}},
        {"F_totalPrice", {"金额"}},
        {"F_totalprice", {"金额"}},
        {"F_sex", {"性别"}},
        {"F_spec", {"规格"}},
        {"F_unit", {"单位"}},
        {"F_xueLI", {"学历"}},
    };
    // Records which file and field pairs were found, so the end of the test can prove the pairing
    // found anything.
    QSet<QString> seen;
    for (const ReportEntry &entry : ReportCatalogue::all()) {
        QFile file(QStringLiteral(":/reports/") + entry.fileName);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(entry.fileName));
        ReportTemplate report;
        QString error;
        // Templates are read from the resources, so files edited in a home do not affect this
        // check.
        QVERIFY2(TemplateJson::fromJson(file.readAll(), report, &error), qPrintable(error));
        for (const auto &[field, label] : labelledFields(report)) {
            // Two checks whose messages differ in order: the first fires for an unknown field, the
            // second for a label that a known field may not carry.
            QVERIFY2(known.contains(field), qPrintable(entry.fileName + u' ' + field + u' ' + label));
            QVERIFY2(known.value(field).contains(label), qPrintable(entry.fileName + u' ' + label + u' ' + field));
            seen.insert(entry.fileName + u' ' + field);
        }
    }
    // The pairing finds the column titles and the side labels.
    QVERIFY(seen.contains(QStringLiteral("frGoodSet.fr3 F_price1")));
    QVERIFY(seen.contains(QStringLiteral("frCltXianqing.fr3 F_enrol")));
    QVERIFY(seen.contains(QStringLiteral("frXiaoshouOutDept.fr3 F_SHphone")));
}

void TestShippedTemplates::salesDocumentPagesFollowTheRowsSetting()
{
    // The entry is dereferenced without a check, so this file must stay in the catalogue.
    const ReportEntry *entry = ReportCatalogue::find(QStringLiteral("frXiaoshouOutDept1.fr3"));
    const TemplateInputs inputs = ReportSamples::inputs(*entry);
    // Twelve lines and two: pages of ten rows, each document on its own pages.
    for (auto [rows, pageCount] : {std::pair {10, 3}, std::pair {5, 4}, std::pair {20, 2}}) {
        // Set on the session before the report is prepared and rendered.
        m_context->session().iPrintNum = rows;
        Report report;
        prepareTemplate(report, *m_context, entry->fileName, inputs);
        const ReportPages &pages = report.render();
        QCOMPARE(pages.pageCount(), pageCount);
        QVERIFY(pages.errors.isEmpty());
    }
    // This report is prepared with the last value left in the session, 20 rows a page.
    Report report;
    prepareTemplate(report, *m_context, entry->fileName, inputs);
    // One TotalLabel text per document, two in all. The first document's total is 120.5 × 78 =
    // 9399, written out by MoneyToChinese after the caption.
    const QStringList totals = report.render().textsOf(QStringLiteral("TotalLabel"));
    QCOMPARE(totals.size(), 2);
    QCOMPARE(totals.first(), QStringLiteral("合计（大写）：") + MoneyToChinese(120.5 * 78));
}

void TestShippedTemplates::homeGetsMissingTemplatesOnly()
{
    // After init, every catalogue file is in the home's reports folder.
    const QString folder = m_context->home().reportsFolder();
    for (const ReportEntry &entry : ReportCatalogue::all())
        QVERIFY2(QFileInfo::exists(folder + u'/' + entry.fileName), qPrintable(entry.fileName));

    // One file is edited in place and another removed, to see which of them provideTemplates
    // restores.
    QFile edited(folder + QStringLiteral("/frGoodSet.fr3"));
    QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    edited.write("edited by its user");
    edited.close();
    QVERIFY(QFile::remove(folder + QStringLiteral("/frCltList.fr3")));

    QStringList copied;
    // The optional list receives the names that were copied: only the removed file.
    QVERIFY(m_context->home().provideTemplates(&copied));
    QCOMPARE(copied, QStringList {"frCltList.fr3"});
    QVERIFY(edited.open(QIODevice::ReadOnly));
    QCOMPARE(edited.readAll(), QByteArray("edited by its user"));
    // The restored copy must be writable, unlike the read-only resource it comes from.
    QVERIFY(QFileInfo(folder + QStringLiteral("/frCltList.fr3")).isWritable());
}

void TestShippedTemplates::missingTemplateGivesAnEmptyReport()
{
    Report report;
    const ReportEntry *contracts = ReportCatalogue::find(QStringLiteral("frCltDetail3.fr3"));
    // The report first gets a working template, so the checks below show that a failed load clears
    // it rather than leaving the old one in place.
    prepareTemplate(report, *m_context, contracts->fileName, ReportSamples::inputs(*contracts));
    QVERIFY(report.render().pageCount() > 0);

    // Removing the home copy leaves the next prepareTemplate with no file to read.
    QVERIFY(QFile::remove(templatePath(*m_context, QStringLiteral("frCltList.fr3"))));
    const ReportEntry *list = ReportCatalogue::find(QStringLiteral("frCltList.fr3"));
    prepareTemplate(report, *m_context, list->fileName, ReportSamples::inputs(*list));
    QVERIFY(report.reportTemplate().isEmpty());
    // The template and the file name are both cleared.
    QVERIFY(report.fileName().isEmpty());
    const ReportPages &pages = report.render();
    QVERIFY(allTexts(pages).isEmpty());
    // A missing template is silent: no texts and no errors.
    QVERIFY(pages.errors.isEmpty());
}

void TestShippedTemplates::foreignFileGivesAnEmptyReportWithAReason()
{
    QFile file(templatePath(*m_context, QStringLiteral("frGoodSet.fr3")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Content that is not in the JSON form TemplateJson reads.
    file.write("<?xml version=\"1.0\"?><Report/>");
    file.close();
    Report report;
    prepareTemplate(report, *m_context, QStringLiteral("frGoodSet.fr3"),
                    ReportSamples::inputs(*ReportCatalogue::find(QStringLiteral("frGoodSet.fr3"))));
    QVERIFY(report.reportTemplate().isEmpty());
    const ReportPages &pages = report.render();
    QVERIFY(allTexts(pages).isEmpty());
    // Unlike a missing file, an unreadable one yields exactly one error naming the template.
    QCOMPARE(pages.errors.size(), 1);
    QVERIFY2(pages.errors.first().message.contains(QStringLiteral("报表模板 frGoodSet.fr3 无法读取")),
             qPrintable(pages.errors.first().message));
}

QTEST_MAIN(TestShippedTemplates)
#include "tst_shippedtemplates.moc"
