/*
 * Describes each editor of a client's related records as data. build() makes one RecordForm per
 * related-record kind from field descriptions, and the list is made on the first call to
 * RecordForms::all(). forKind looks a form up by its kind number. A form's lookups find a field by
 * column, ignoring case, or by control kind. A few flags and keptForNext mark where one kind's
 * editor behaves unlike the others.
 */
#include "RecordForms.h"

namespace {

// The money format of amounts that are not unit prices.
const QString AmountFormat = QStringLiteral(",0.00##;-,0.00##");

// Makes a field from literal column, control and label; the default empty list name means the
// field uses no code list.
RecordField field(const char *column, const char *control, const char16_t *label, FieldKind kind = FieldKind::Text,
                  const char *list = "")
{
    RecordField f;
    f.column = QString::fromLatin1(column);
    f.control = QString::fromLatin1(control);
    f.label = QString::fromUtf16(label);
    f.kind = kind;
    f.list = QString::fromLatin1(list);
    return f;
}

RecordField memo(const char *column, const char *control, const char16_t *label)
{
    return field(column, control, label, FieldKind::Memo);
}

// A Money field; an empty format leaves the box to the operator's price format.
RecordField money(const char *column, const char *control, const char16_t *label, const QString &format = {})
{
    RecordField f = field(column, control, label, FieldKind::Money);
    f.format = format;
    return f;
}

QList<RecordForm> build()
{
    QList<RecordForm> forms;
    // Returns a pointer to the form just appended, so a kind can set a flag through it. Each
    // caller uses the pointer at once, because the next append may move the list's storage.
    auto add = [&forms](int kind, const char *objectName, const char16_t *caption, const char *table,
                        QList<RecordField> fields, const char *required, const char16_t *message) {
        RecordForm form;
        form.kind = kind;
        form.objectName = QString::fromLatin1(objectName);
        form.caption = QString::fromUtf16(caption);
        form.table = QString::fromLatin1(table);
        form.fields = std::move(fields);
        form.required = QString::fromLatin1(required);
        form.requiredMessage = QString::fromUtf16(message);
        forms.append(form);
        return &forms.last();
    };
    using K = FieldKind;

    // Kind numbers are the related-record kinds the forms serve. No form has 5, so forKind(5)
    // returns null.
    add(1, "TFrmActivityEdit", u"业务联系", "t_LXrec",
        {field("F_date", "dtpDate", u"日    期：", K::Date),
         field("F_caption", "cbbCaption", u"主    题：", K::CodeList, "caption"),
         field("F_empName", "cbbEmpName", u"跟 进 人：", K::Employee),
         field("F_mode", "cbbMode", u"洽谈方式：", K::CodeList, "mode"), memo("F_mem", "Mem", u"活动描述："),
         memo("F_ZJmem", "memZJ", u"活动总结："), field("F_IFgj", "cbIFgj", u"是否需要再次跟进", K::Check),
         field("F_OperName", "edtOperName", u"录入人员：", K::Operator)},
        "F_caption", u"跟进主题不能为空！");

    RecordField contactMemo = field("F_mem", "Mem", u"其他信息：", K::Memo);
    // The name, department, duty and office phone columns here are the ones MainContact::apply
    // copies into the client row.
    add(2, "TfrmEmpEdit", u"联系人档案", "t_linkman",
        {field("F_name", "edtName", u"姓    名："), field("F_dept", "cbbdept", u"部    门：", K::CodeList, "dept"),
         field("F_duty", "cbbduty", u"职    务：", K::CodeList, "duty"),
         field("F_officePhone", "edtofficephone", u"办公电话："), field("F_handPhone", "edthandphone", u"移动电话："),
         field("F_homePhone", "edthomephone", u"家庭电话："),
         field("F_Email", "edtEmail", u"电子信箱：", K::MailAddress), field("F_Fax", "edtfax", u"传    真："),
         field("F_Address", "edtAddress", u"详细地址："),
         field("F_birthday", "dtpBirthday", u"出生日期：", K::CheckedDate),
         field("F_shihao", "edtShihao", u"个人挚好："), contactMemo,
         field("F_IFkey", "CheckBox2", u"将相关联系信息更新到客户档案资料中", K::Check)},
        "F_name", u"联系人姓名不能为空！")
        ->mainContact
        = true;

    // The GoodsCode field picks the item, and the four GoodsField fields after it are filled from
    // it. The unit price keeps the operator's format while the amount uses AmountFormat.
    add(3, "TfrmBaojiaEdit", u"商品报价记录", "t_BJrec",
        {field("F_date", "dtpDate", u"日    期：", K::Date), field("F_billcode", "edtbillcode", u"报价单号："),
         field("F_GDcode", "cbeGDcode", u"编    号：", K::GoodsCode),
         field("F_GDname", "edtGDname", u"名    称：", K::GoodsField),
         field("F_type", "edtType", u"类    型：", K::GoodsField),
         field("F_spec", "edtSpec", u"规    格：", K::GoodsField),
         field("F_unit", "edtUnit", u"单    位：", K::GoodsField), money("F_price", "cePrice", u"单    价："),
         field("F_amount", "rceAmount", u"数    量：", K::Number),
         money("F_totalPrice", "ceTotalprice", u"金    额：", AmountFormat),
         field("F_filepath", "edtfilepath", u"文件路径：", K::FilePath), memo("F_mem", "Mem", u"备    注："),
         field("F_OperName", "edtOperName", u"登记人员：", K::Operator)},
        "F_GDname", u"商品名称不能为空！")
        ->keptForNext
        = {QStringLiteral("F_date"), QStringLiteral("F_billcode")};

    add(4, "TfrmHeTongEdit", u"客户合同记录", "t_HTrec",
        {field("F_date", "dtpDate", u"日    期：", K::Date),
         field("F_empName", "cbbEmpName", u"经 手 人：", K::Employee), field("F_HTcode", "edtHTcode", u"合同编号："),
         field("F_HTname", "edtHTname", u"合同名称："), money("F_HTprice", "ceHTprice", u"合同金额："),
         money("F_YFprice", "ceYFprice", u"已付款额："),
         field("F_HTstatus", "cbbHTstatus", u"合同状态：", K::CodeList, "htstatus"),
         field("F_filePath", "edtfilepath", u"文件路径：", K::FilePath), memo("F_HTmem", "memHT", u"主要内容："),
         memo("F_mem", "mem", u"备    注："), field("F_operName", "edtOperName", u"登记人员：", K::Operator)},
        "F_HTname", u"合同名称不能为空！");

    add(6, "TfrmHuiFangEdit", u"客户回访记录", "t_HFrec",
        {field("F_date", "dtpDate", u"日    期：", K::Date),
         field("F_empName", "cbbempname", u"回访人员：", K::Employee), memo("F_mem1", "Mem1", u"回访内容："),
         memo("F_mem2", "mem2", u"回访成果：")},
        "F_empName", u"回访人员名称不能为空！");

    add(7, "TfrmTousuEdit", u"客户投诉记录", "t_TSrec",
        {field("F_date", "dtpDate", u"日    期：", K::Date),
         field("F_EmpName", "cbbempname", u"接待人员：", K::Employee), memo("F_mem1", "Mem1", u"投诉内容："),
         memo("F_mem2", "mem2", u"处理结果："),
         // The handler comes from the code list of names, not from the employees.
         field("F_CLempName", "cbbCLempname", u"处理人员：", K::CodeList, "empname"),
         field("F_CLdate", "dtpCLdate", u"处理日期：", K::CheckedDate)},
        "F_EmpName", u"接待人员名称不能为空！");

    // Here even the unit price uses AmountFormat rather than the operator's price format.
    add(8, "TfrmCltGoodEdit", u"客户产品记录", "t_GooDrec",
        {field("F_editdate", "dtpEditDate", u"日    期：", K::Date),
         field("F_GDcode", "cbeGDcode", u"编    号：", K::GoodsCode),
         field("F_GDname", "edtGDname", u"名    称：", K::GoodsField),
         field("F_type", "edtType", u"类    型：", K::GoodsField),
         field("F_spec", "edtSpec", u"规    格：", K::GoodsField),
         field("F_unit", "edtUnit", u"单    位：", K::GoodsField),
         money("F_price", "cePrice", u"单    价：", AmountFormat),
         field("F_BuildAmount", "edtBuildAmount", u"生产能力(年)"),
         field("F_EnterAmount", "edtEnterAmount", u"年进货量："), memo("F_mem", "Mem", u"备    注：")},
        "F_GDname", u"商品名称不能为空！")
        ->clearMissingGoods
        = true;

    // This is the only form with an EntryTime field.
    add(9, "TfrmAwokeEdit", u"事务提醒记录", "t_TXrec",
        {field("F_AwokeDate", "dtpAwokeDate", u"提醒日期：", K::Date),
         field("F_AwokeTime", "cbbAwokeTime", u"提醒时间：", K::CodeList, "awoketime"),
         field("F_Caption", "cbbCaption", u"事务主题：", K::CodeList, "txcaption"),
         memo("F_Mem1", "Mem1", u"详细描述："), field("F_OperName", "edtOperName", u"录入人员：", K::Operator),
         field("F_editDate", "edtEditDate", u"录入日期：", K::EntryTime)},
        "F_Caption", u"事务主题不能为空！")
        ->reopenOnNewDate
        = true;
    return forms;
}

} // namespace

// First field whose column matches, ignoring case, or null. The pointer points into fields and
// lasts as long as the form.
const RecordField *RecordForm::field(const QString &column) const
{
    for (const RecordField &f : fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The first field of that kind in form order, or null.
const RecordField *RecordForm::fieldOfKind(FieldKind wanted) const
{
    for (const RecordField &f : fields)
        if (f.kind == wanted)
            return &f;
    return nullptr;
}

namespace RecordForms {

const QList<RecordForm> &all()
{
    // Built once on the first call and never changed afterwards, so references and pointers into
    // it stay valid for the program's life.
    static const QList<RecordForm> forms = build();
    return forms;
}

// Linear search by kind number; null for a number no form has, such as 0 or 5.
const RecordForm *forKind(int kind)
{
    for (const RecordForm &form : all())
        if (form.kind == kind)
            return &form;
    return nullptr;
}

} // namespace RecordForms
