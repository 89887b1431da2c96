/*
 * Builds, once, the table of statistics lists that `all()` and `of()` hand out, one entry per
 * `StatisticsKind`. Each entry comes from the `add` lambda, which sets the defaults and copies the
 * grid columns from the record manager's kind. The search boxes are then put together from
 * `field`, `clientFields` and `province`. The sales lines have no record kind, so their columns,
 * their second date range and their boxes are written out here. `of()` looks an entry up by the
 * enum's value, so the order of the `add` calls is the order of `StatisticsKind`.
 */
#include "StatisticsListKinds.h"

namespace {

// The labels and captions are written as UTF-16 literals so the Chinese text needs no
// source-encoding assumptions.
QString text(const char16_t *value)
{
    return QString::fromUtf16(value);
}

// A box by its label, control, list column and match; the rest are plain text boxes.
StatisticsSearchField field(const char16_t *label, const char *objectName, const char *column, bool contains,
                            SearchList list = SearchList::None, const char *codeList = "")
{
    // The braced list follows the member order of `StatisticsSearchField`: label, objectName,
    // column, contains, list, codeList.
    return {text(label), QString::fromLatin1(objectName), QString::fromLatin1(column), contains,
            list,        QString::fromLatin1(codeList)};
}

// Named so that each `field` call reads as its match mode rather than as a bare bool.
constexpr bool Contains = true;
constexpr bool StartsWith = false;

// The five boxes every record list starts with: client number and name anywhere, type and industry
// at the start.
QList<StatisticsSearchField> clientFields(const char *clientType)
{
    // The type box's column is passed in because the lists name it differently. The record lists
    // use F_type, while quotations and contracts use c_type, since in the quotation list F_type is
    // the goods type (see its 类型 box).
    return {field(u"客户编号：", "edtcode", "F_code", Contains), field(u"客户名称：", "edtName", "F_name", Contains),
            field(u"客户类型：", "cbbtype", clientType, StartsWith, SearchList::CodeList, "clttype"),
            field(u"行业类别：", "edtHangye", "F_hangYe", StartsWith)};
}

StatisticsSearchField province()
{
    // Shared by the activity, visit and complaint lists, whose rows carry the client's province.
    return field(u"省    份：", "cbbProvince", "F_province", StartsWith, SearchList::CodeList, "province");
}

GridColumn column(const char *name, const char16_t *title)
{
    return {QString::fromLatin1(name), text(title)};
}

// A money or quantity column: shown with thousands separators and two decimals, and summed in the
// grid footer. `requestSubtotals` also picks exactly these Sum-footer columns for the per-group
// sums.
GridColumn summed(const char *name, const char16_t *title)
{
    GridColumn c = column(name, title);
    c.alignment = 2;
    c.displayFormat = QStringLiteral("#,##0.00");
    c.footerType = FooterType::Sum;
    return c;
}

QList<StatisticsListKind> build()
{
    QList<StatisticsListKind> kinds;
    // Appends one kind and returns a reference to it so the caller can fill in its boxes.
    // Appending may move the list's elements, so each reference must be used before the next
    // `add`, as every caller below does.
    auto add = [&kinds](StatisticsKind kind, std::optional<ManagerKind> records, const char *objectName,
                        const char16_t *caption, const char16_t *dateLabel, const char *layout,
                        const char16_t *exportTitle) -> StatisticsListKind & {
        StatisticsListKind k;
        k.kind = kind;
        k.records = records;
        k.objectName = QString::fromLatin1(objectName);
        k.caption = text(caption);
        k.dateLabel = text(dateLabel);
        k.dateColumn = QStringLiteral("F_date");
        k.layoutName = QString::fromLatin1(layout);
        // The print template is derived from the layout name: "lxdetailtj" gives "LX" +
        // "detailTj", so "frLXdetailTj.fr3".
        k.templateFile = QStringLiteral("fr%1.fr3")
                             .arg(QString::fromLatin1(layout).left(2).toUpper() + QStringLiteral("detailTj"));
        k.exportTitle = text(exportTitle);
        // The sales lines pass no record kind, so their columns stay empty here and are set below.
        if (records)
            k.columns = RecordManagerKinds::of(*records).columns;
        kinds.append(k);
        return kinds.last();
    };

    // Added in the order of `StatisticsKind`, since `of()` indexes this list by `int(kind)`.
    StatisticsListKind &lx = add(StatisticsKind::Activities, ManagerKind::Activities, "frmLXdetailTj",
                                 u"客户联系活动统计列表", u"联系日期：", "lxdetailtj", u"客户联系活动统计列表");
    lx.fields
        = clientFields("F_type") << province()
                                 << field(u"跟 进 人：", "cbbEmpname", "F_empName", StartsWith, SearchList::Salesmen)
                                 << field(u"洽谈方式：", "cbbMode", "F_mode", StartsWith, SearchList::CodeList, "mode")
                                 << field(u"活动描述：", "edtMem", "F_mem", Contains);

    StatisticsListKind &bj = add(StatisticsKind::Quotations, ManagerKind::Quotations, "frmBJdetailTj",
                                 u"客户商品报价统计列表", u"报价日期：", "bjdetailtj", u"客户商品报价查询统计列表");
    bj.fields
        = clientFields("c_type") << field(u"业 务 员：", "cbbEmpname", "c_empName", StartsWith, SearchList::Salesmen)
                                 << field(u"报价单号：", "edtBillCode", "F_billcode", Contains)
                                 << field(u"品    名：", "edtGDname", "F_GDname", Contains)
                                 << field(u"类    型：", "cbbGDtype", "F_type", Contains, SearchList::CodeList,
                                          "gdtype");

    StatisticsListKind &hf = add(StatisticsKind::Visits, ManagerKind::Visits, "FrmHFdetailTJ", u"客户回访记录统计列表",
                                 u"回访日期：", "hfdetailtj", u"客户回访记录查询统计列表");
    hf.fields
        = clientFields("F_type") << province()
                                 << field(u"回访人员：", "cbbEmpname", "F_empName", Contains, SearchList::Salesmen)
                                 << field(u"回访内容：", "edtMem1", "F_mem1", Contains)
                                 << field(u"回访结果：", "edtMem2", "F_mem2", Contains);

    StatisticsListKind &ts = add(StatisticsKind::Complaints, ManagerKind::Complaints, "FrmTSdetailTJ",
                                 u"客户投诉反馈统计列表", u"投诉日期：", "tsdetailtj", u"维修统计列表");
    ts.fields
        = clientFields("F_type") << province()
                                 << field(u"接待人员：", "cbbEmpname", "F_EmpName", StartsWith, SearchList::Salesmen)
                                 << field(u"投诉内容：", "edtMem1", "F_mem1", Contains)
                                 << field(u"处理人员：", "cbbCLempName", "F_CLempName", StartsWith,
                                          SearchList::CodeList, "empname");

    StatisticsListKind &ht = add(StatisticsKind::Contracts, ManagerKind::Contracts, "frmHTdetailTJ",
                                 u"客户合同查询统计列表", u"合同日期：", "htdetailtj", u"客户合同查询统计列表");
    ht.fields
        = clientFields("F_type") << field(u"业 务 员：", "cbbEmpname", "c_empName", StartsWith, SearchList::Salesmen)
                                 << field(u"合同编号：", "edtHTcode", "F_HTcode", Contains)
                                 << field(u"合同名称：", "edtHTname", "F_HTname", Contains)
                                 << field(u"合同状态：", "cbbHTstatus", "F_HTstatus", StartsWith, SearchList::CodeList,
                                          "htstatus");

    // The sales lines have two date ranges: the first narrows the shipping date (F_FHdate) and the
    // second the receiving date (F_SHdate). The window shows the second range only because
    // `secondDateColumn` is set.
    StatisticsListKind &xs = add(StatisticsKind::SalesLines, std::nullopt, "frmXSdetailTJ", u"客户销售查询统计列表",
                                 u"发货日期：", "xsdetailtj", u"客户销售查询统计列表");
    xs.dateColumn = QStringLiteral("F_FHdate");
    xs.secondDateLabel = text(u"收货日期：");
    xs.secondDateColumn = QStringLiteral("F_SHdate");
    // Unlike the record lists, these columns are the aliases of the join in
    // `StatisticsListQuery`'s `salesLines`, such as F_cltcode and c_type.
    xs.fields = {field(u"客户编号：", "edtCLTcode", "F_cltcode", Contains),
                 field(u"客户名称：", "edtCLTname", "F_cltName", Contains),
                 field(u"客户类型：", "cbbtype", "c_type", StartsWith, SearchList::CodeList, "clttype"),
                 field(u"行业类别：", "edtHangye", "c_hangYe", StartsWith),
                 field(u"业 务 员：", "cbbEmpname", "c_empName", StartsWith, SearchList::Salesmen),
                 field(u"销售单号：", "edtCode", "F_code", Contains),
                 field(u"原始单号：", "edtOLDcode", "F_oldcode", Contains),
                 field(u"发 货 人：", "cbbFHemp", "F_FHemp", Contains, SearchList::Employees),
                 field(u"收 货 人：", "edtSHemp", "F_SHemp", Contains),
                 field(u"收货地址：", "edtSHaddress", "F_SHaddress", Contains),
                 field(u"货品编号：", "cbeGDcode", "F_GDcode", Contains),
                 field(u"货品名称：", "edtGDname", "F_GDname", Contains),
                 field(u"货品类型：", "cbbGDtype", "F_type", Contains, SearchList::CodeList, "gdtype")};
    // The first column's footer shows a fixed caption in the totals row, beside the sums of
    // F_amount and F_totalprice.
    GridColumn client = column("F_cltcode", u"客户编号");
    client.footerType = FooterType::Text;
    client.footerValue = text(u"合  计");
    xs.columns = {client,
                  column("F_cltName", u"客户名称"),
                  column("F_code", u"销售单号"),
                  column("F_date", u"发货时间"),
                  column("F_oldcode", u"原始单号"),
                  column("F_FHemp", u"发货人"),
                  column("F_FHdate", u"发货时间"),
                  column("F_SHemp", u"收货人"),
                  column("F_SHdate", u"收货时间"),
                  column("F_SHphone", u"收货电话"),
                  column("F_SHaddress", u"收货地址"),
                  column("F_GDcode", u"货品编号"),
                  column("F_GDname", u"货品名称"),
                  column("F_type", u"类型"),
                  column("F_spec", u"规格"),
                  column("F_unit", u"单位"),
                  column("F_rate", u"折扣"),
                  column("F_price", u"单价"),
                  summed("F_amount", u"数量"),
                  summed("F_totalprice", u"金额"),
                  column("F_memo1", u"备注")};
    return kinds;
}

} // namespace

namespace StatisticsListKinds {

const QList<StatisticsListKind> &all()
{
    // Built on first use; a function-local static is initialised exactly once, even with
    // concurrent first calls.
    static const QList<StatisticsListKind> kinds = build();
    return kinds;
}

const StatisticsListKind &of(StatisticsKind kind)
{
    // `at()` assumes every `StatisticsKind` value has an entry, which holds while the six `add`
    // calls match the six enumerators.
    return all().at(int(kind));
}

} // namespace StatisticsListKinds
