/*
 * Describes the five record managers as data. build() makes one RecordManagerKind per ManagerKind,
 * in the enum's order. Each kind holds its table and alias, the columns its query reads and its
 * grid shows, and the text and list fields it searches by. It also holds the names of its layout,
 * export title, template and editor. Client columns carry the "c." prefix and record columns the
 * kind's alias, so every search field names a column of the joined query. formKind ties a manager
 * to its RecordForms form, and the list is built once and indexed by the enum's value.
 */
#include "RecordManagerKinds.h"

#include "db/RecordValues.h"

#include <QDate>

namespace {

QString text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

QList<ManagerTextField> textFields(const QString &alias,
                                   std::initializer_list<std::pair<const char16_t *, const char *>> own)
{
    // Every manager searches the same six client columns first, then its own columns qualified by
    // its alias, such as "lx.F_mem".
    QList<ManagerTextField> fields {
        {text(u"客户名称"), QStringLiteral("c.F_name")},  {text(u"客户编号"), QStringLiteral("c.F_code")},
        {text(u"城    市"), QStringLiteral("c.F_city")},  {text(u"地    址"), QStringLiteral("c.F_address")},
        {text(u"电    话"), QStringLiteral("c.F_phone")}, {text(u"主营产品"), QStringLiteral("c.F_good")}};
    for (const auto &[caption, column] : own)
        fields.append({text(caption), alias + u'.' + QString::fromLatin1(column)});
    return fields;
}

QList<ManagerListKind> listKinds(const QString &alias,
                                 std::initializer_list<std::tuple<const char16_t *, const char *, const char *>> own)
{
    QList<ManagerListKind> kinds;
    // The six client lists come first, each with its caption in both caption members, a list name
    // and a "c." column. The kind's own lists follow, qualified by its alias.
    const std::tuple<const char16_t *, const char *, const char *> common[]
        = {{u"客户类型", "clttype", "F_type"},    {u"客户来源", "laiyuan", "F_laiyuan"},
           {u"国    家", "country", "F_country"}, {u"省    份", "province", "F_province"},
           {u"客户需求", "xuqiu", "F_xuqiu"},     {u"业 务 员", "empname", "F_empName"}};
    for (const auto &[caption, list, column] : common)
        kinds.append({text(caption), text(caption), QString::fromLatin1(list),
                      QStringLiteral("c.") + QString::fromLatin1(column)});
    for (const auto &[caption, list, column] : own)
        kinds.append(
            {text(caption), text(caption), QString::fromLatin1(list), alias + u'.' + QString::fromLatin1(column)});
    return kinds;
}

// The twelve client columns every list starts with; the quotations show the client's type as c_type.
QList<GridColumn> clientColumns(bool clientTypeAsCType, const char16_t *needs)
{
    // The client's salesman is read as c_empName, apart from the record's own F_empName. The title
    // of the F_xuqiu column is whatever the caller passes in needs.
    QList<GridColumn> columns {
        {QStringLiteral("F_code"), text(u"客户编号")},
        {QStringLiteral("F_name"), text(u"客户名称")},
        {clientTypeAsCType ? QStringLiteral("c_type") : QStringLiteral("F_type"), text(u"客户类型")},
        {QStringLiteral("F_hangYe"), text(u"行业类别")},
        {QStringLiteral("F_laiyuan"), text(u"客户来源")},
        {QStringLiteral("F_country"), text(u"国家")},
        {QStringLiteral("F_province"), text(u"省份")},
        {QStringLiteral("F_city"), text(u"城市")},
        {QStringLiteral("F_postcode"), text(u"邮编")},
        {QStringLiteral("F_address"), text(u"地址")},
        {QStringLiteral("F_phone"), text(u"电话")},
        {QStringLiteral("c_empName"), text(u"业务员")},
        {QStringLiteral("F_xuqiu"), text(needs)},
    };
    // The first column's footer shows the text 合计 beside the sums of the summed columns.
    columns.first().footerType = FooterType::Text;
    columns.first().footerValue = text(u"合计");
    return columns;
}

GridColumn column(const char *field, const char16_t *title)
{
    return {QString::fromLatin1(field), text(title)};
}

// A number column with a display format, by default two decimals with thousands separators.
GridColumn number(const char *field, const char16_t *title, const char *format = "#,##0.00")
{
    GridColumn c = column(field, title);
    c.alignment = 2;
    c.displayFormat = QString::fromLatin1(format);
    return c;
}

// Like number, with a footer showing the column's sum.
GridColumn summed(const char *field, const char16_t *title, const char *format = "#,##0.00")
{
    GridColumn c = number(field, title, format);
    c.footerType = FooterType::Sum;
    return c;
}

QList<RecordManagerKind> build()
{
    QList<RecordManagerKind> kinds;
    // Each kind starts with the common 联系日期 date label, which the quotations replace. The returned
    // reference points into the list and is used only until the next add, because appending may
    // move the list's storage.
    auto add = [&kinds](ManagerKind kind, const char *objectName, const char16_t *caption, const char *table,
                        const char *alias) -> RecordManagerKind & {
        RecordManagerKind k;
        k.kind = kind;
        k.objectName = QString::fromLatin1(objectName);
        k.caption = text(caption);
        k.dateLabel = text(u"联系日期：自");
        k.table = QString::fromLatin1(table);
        k.alias = QString::fromLatin1(alias);
        kinds.append(k);
        return kinds.last();
    };
    auto names = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *name : list)
            out.append(QString::fromLatin1(name));
        return out;
    };

    RecordManagerKind &lx = add(ManagerKind::Activities, "frmActivityMan", u"客户联系活动管理", "t_LXrec", "lx");
    lx.recordColumns = names(
        {"F_ID", "F_cltID", "F_date", "F_caption", "F_empName", "F_mode", "F_mem", "F_OperName", "F_ZJmem", "F_IFgj"});
    lx.columns = clientColumns(false, u"需要")
        << column("F_date", u"联系日期") << column("F_caption", u"联系主题") << column("F_empName", u"跟进人")
        << column("F_mode", u"洽谈方式") << column("F_mem", u"活动描述") << column("F_ZJmem", u"活动总结")
        << column("F_IFgj", u"是否继续跟进");
    lx.textFields = textFields(lx.alias, {{u"活动描述", "F_mem"}, {u"活动总结", "F_ZJmem"}});
    lx.listKinds = listKinds(lx.alias,
                             {{u"联系主题", "caption", "F_caption"},
                              {u"跟 进 人", "empname", "F_empName"},
                              {u"洽谈方式", "mode", "F_mode"}});
    lx.layoutName = QStringLiteral("ActivityMan");
    lx.exportTitle = text(u"客户联系活动列表");
    lx.templateFile = QStringLiteral("frActivityMan.fr3");
    // formKind is the number RecordForms::forKind looks up, so the editor here serves form 1, the
    // activity editor's form.
    lx.formKind = 1;
    lx.editorObjectName = QStringLiteral("FrmActivityEdit1");
    lx.editorCaption = text(u"联系活动记录");
    lx.recordGroupTitle = text(u"  联系活动记录  ");
    // pickTarget becomes the PickTarget the editor's client picker opens with.
    lx.pickTarget = 1;

    RecordManagerKind &ht = add(ManagerKind::Contracts, "frmHeTongMan", u"客户合同管理", "t_HTrec", "ht");
    ht.recordColumns = names({"F_ID", "F_cltID", "F_date", "F_empName", "F_HTcode", "F_HTname", "F_HTprice",
                              "F_YFprice", "F_HTstatus", "F_filepath", "F_HTmem", "F_mem", "F_OperName"});
    ht.columns = clientColumns(false, u"客户需求")
        << column("F_date", u"合同日期") << column("F_empName", u"经手人") << column("F_HTcode", u"合同编号")
        << column("F_HTname", u"合同名称") << summed("F_HTprice", u"合同金额") << summed("F_YFprice", u"已付金额")
        << column("F_HTstatus", u"合同状态") << column("F_HTmem", u"合同主要内容") << column("F_mem", u"备注")
        << column("F_OperName", u"录入人员");
    ht.textFields = textFields(
        ht.alias,
        {{u"合同编号", "F_HTcode"}, {u"合同名称", "F_HTname"}, {u"主要内容", "F_HTmem"}, {u"备    注", "F_mem"}});
    ht.listKinds
        = listKinds(ht.alias, {{u"合同状态", "htstatus", "F_HTstatus"}, {u"经 手 人", "empname", "F_empName"}});
    ht.layoutName = QStringLiteral("HeTongMan");
    ht.exportTitle = text(u"客户合同信息列表");
    ht.templateFile = QStringLiteral("frHeTongMan.fr3");
    ht.formKind = 4;
    ht.editorObjectName = QStringLiteral("frmHeTongEdit1");
    ht.editorCaption = text(u"客户合同信息");
    ht.recordGroupTitle = text(u"  客户合同信息  ");
    ht.pickTarget = 3;

    RecordManagerKind &bj = add(ManagerKind::Quotations, "frmBaoJiaMan", u"客户商品报价管理", "t_BJrec", "bj");
    // Only the quotations name their date range by the quotation date.
    bj.dateLabel = text(u"报价日期：自");
    bj.recordColumns = names({"F_ID", "F_cltID", "F_date", "F_billcode", "F_GDcode", "F_GDname", "F_type", "F_spec",
                              "F_unit", "F_price", "F_amount", "F_totalprice", "F_filepath", "F_mem", "F_OperName"});
    // true makes the client type column read c_type, because the quotation's own F_type is the
    // goods item's type.
    bj.columns = clientColumns(true, u"需要")
        << column("F_date", u"报价日期") << column("F_billcode", u"报价单号") << column("F_GDcode", u"商品编号")
        << column("F_GDname", u"商品名称") << column("F_type", u"类型") << column("F_spec", u"规格")
        << column("F_unit", u"单位") << number("F_price", u"单价") << summed("F_amount", u"数量", "#,##0.##")
        << summed("F_totalprice", u"金额") << column("F_mem", u"备注");
    bj.textFields = textFields(
        bj.alias,
        {{u"报价单号", "F_billcode"}, {u"商品编号", "F_GDcode"}, {u"商品名称", "F_GDname"}, {u"备    注", "F_mem"}});
    // The quotations add no code lists of their own. Their one extra list kind goes by goods name,
    // with an empty list name and its last member set.
    bj.listKinds = listKinds(bj.alias, {});
    bj.listKinds.append({text(u"商品名称"), text(u"商品名称"), {}, QStringLiteral("bj.F_GDname"), true});
    bj.layoutName = QStringLiteral("BaoJiaMan");
    bj.exportTitle = text(u"客户商品报价信息列表");
    bj.templateFile = QStringLiteral("frBaoJiaMan.fr3");
    bj.formKind = 3;
    bj.editorObjectName = QStringLiteral("frmBaoJiaEdit1");
    bj.editorCaption = text(u"商品报价信息");
    bj.recordGroupTitle = text(u"  商品报价信息  ");
    bj.pickTarget = 2;

    RecordManagerKind &hf = add(ManagerKind::Visits, "frmHuiFangMan", u"客户售后回访记录管理", "t_HFrec", "hf");
    hf.recordColumns = names({"F_ID", "F_cltID", "F_date", "F_empName", "F_mem1", "F_mem2"});
    hf.columns = clientColumns(false, u"需要") << column("F_date", u"回访日期") << column("F_empName", u"回访人员")
                                               << column("F_mem1", u"回访内容") << column("F_mem2", u"回访结果");
    hf.textFields = textFields(hf.alias, {{u"回访内容", "F_mem1"}, {u"回访结果", "F_mem2"}});
    hf.listKinds = listKinds(hf.alias, {{u"回访人员", "empname", "F_empName"}});
    hf.layoutName = QStringLiteral("HuiFangMan");
    hf.exportTitle = text(u"客户回访记录统计列表");
    hf.templateFile = QStringLiteral("frHuiFangMan.fr3");
    hf.formKind = 6;
    hf.editorObjectName = QStringLiteral("frmHuiFangEdit1");
    hf.editorCaption = text(u"售后回访记录");
    hf.recordGroupTitle = text(u"  售后回访记录  ");
    hf.pickTarget = 4;

    RecordManagerKind &ts = add(ManagerKind::Complaints, "frmTouSuMan", u"客户投诉反馈记录管理", "t_TSrec", "ts");
    ts.recordColumns = names({"F_ID", "F_cltID", "F_date", "F_EmpName", "F_mem1", "F_mem2", "F_CLempName", "F_CLdate"});
    ts.columns = clientColumns(false, u"客户需求")
        << column("F_date", u"投诉日期") << column("F_EmpName", u"接待人员") << column("F_mem1", u"投诉内容")
        << column("F_mem2", u"处理结果") << column("F_CLempName", u"处理人员") << column("F_CLdate", u"处理日期");
    ts.textFields = textFields(ts.alias, {{u"投诉内容", "F_mem1"}, {u"处理结果", "F_mem2"}});
    // Both lists use empname. The second one's title is then renamed 处理人员, while its other caption
    // keeps 投诉人员.
    ts.listKinds
        = listKinds(ts.alias, {{u"接待人员", "empname", "F_EmpName"}, {u"投诉人员", "empname", "F_CLempName"}});
    ts.listKinds.last().title = text(u"处理人员");
    ts.layoutName = QStringLiteral("TouSuMan");
    ts.exportTitle = text(u"客户投诉反馈统计列表");
    ts.templateFile = QStringLiteral("frTouSuMan.fr3");
    ts.formKind = 7;
    ts.editorObjectName = QStringLiteral("FrmTouSuEdit1");
    ts.editorCaption = text(u"客户投诉反馈记录");
    ts.recordGroupTitle = text(u"  投诉反馈记录  ");
    ts.pickTarget = 5;

    return kinds;
}

} // namespace

QString RecordManagerKind::deleteQuestion(const QVariantMap &row) const
{
    // A date shows as yyyy-MM-dd; any other value shows as its text.
    const auto field = [&row](const char *name) {
        const QVariant value = recordValue(row, QString::fromLatin1(name));
        return value.metaType().id() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                         : value.toString();
    };
    switch (kind) {
    case ManagerKind::Activities:
        return text(u"真的要删除联系主题为 ") + field("F_caption") + text(u"的业务联系记录吗？");
    case ManagerKind::Contracts:
        return text(u"真的要删除当前合同 ") + field("F_HTname") + text(u" 吗？");
    case ManagerKind::Quotations:
        // left(10) keeps at most the first ten characters, which is the whole yyyy-MM-dd text of a
        // QDate.
        return text(u"真的要删除当前商品") + field("F_GDname") + text(u"的") + field("F_date").left(10)
            + text(u"日报价记录吗？");
    case ManagerKind::Visits:
        return text(u"真的要删除回访人员为 ") + field("F_empName") + text(u"的回访记录吗？");
    // Complaints leave the switch and reach the final return, which also answers for any value
    // outside the listed cases.
    case ManagerKind::Complaints:
        break;
    }
    return text(u"真的要删除接待人员为 ") + field("F_empName") + text(u"的投诉记录吗？");
}

namespace RecordManagerKinds {

const QList<RecordManagerKind> &all()
{
    // Built on the first call and never changed, so the references of() returns stay valid.
    static const QList<RecordManagerKind> kinds = build();
    return kinds;
}

const RecordManagerKind &of(ManagerKind kind)
{
    // This indexes by the enum's value, so build must add the kinds in ManagerKind's order. It
    // adds Activities, Contracts, Quotations, Visits and Complaints.
    return all().at(int(kind));
}

} // namespace RecordManagerKinds
