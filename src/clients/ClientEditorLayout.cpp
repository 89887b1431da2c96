// The client editor's controls, pages and grids, and which column each shows.
#include "ClientEditor.h"

#include "core/AppContext.h"
#include "core/DataServices.h"
#include "core/Desktop.h"
#include "core/PickLists.h"
#include "core/Session.h"
#include "core/WebAddress.h"
#include "db/Database.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "reference/CategoryTreeWindow.h"
#include "reference/GoodsPicker.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/EllipsisDelegate.h"
#include "widgets/EnterAsTab.h"
#include "widgets/PickListCombo.h"
#include "widgets/RowBufferModel.h"
#include "widgets/TextLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks up the size of the named t_client column through Schema and caps the edit at that size
// through limitText with the prompter; every field on the main panel and the main contact page
// takes its limit from t_client this way, the F_LXR columns included.
void limitTo(QLineEdit *edit, const QString &column, Prompter &prompter)
{
    limitText(edit, Schema::textSize(QStringLiteral("t_client"), column), prompter);
}

// Creates an edit owned by parent, gives it the object name and caps its length to the t_client
// column; binding it to the column is still the caller's job, through m_bindings.
QLineEdit *lineEdit(Prompter &prompter, QWidget *parent, const QString &name, const QString &column)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    limitTo(edit, column, prompter);
    return edit;
}

// Label and control side by side, two pairs to a row.
void addPair(QGridLayout *grid, int index, const QString &label, QWidget *control)
{
    // Two pairs share a grid row: index 5 gives row 2 and column 2, so the caption goes to grid
    // column 2 and the control to column 3, while even indexes use columns 0 and 1; that is why
    // callers stretch columns 1 and 3.
    const int row = index / 2;
    const int column = (index % 2) * 2;
    auto *caption = new QLabel(label, control->parentWidget());
    // As buddy, the caption's mnemonic moves focus to the control; for a box made by withButton
    // the box's focus proxy passes that focus on to the edit inside it.
    caption->setBuddy(control);
    grid->addWidget(caption, row, column, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(control, row, column + 1);
}

// Wraps a control and a button in one margin-free row; the control takes all extra width (stretch
// 1) and the button keeps its size.
QWidget *withButton(QWidget *control, QAbstractButton *button)
{
    // The box must be made before the control is reparented, because it takes the control's
    // current parent as its own.
    auto *box = new QWidget(control->parentWidget());
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    control->setParent(box);
    button->setParent(box);
    layout->addWidget(control, 1);
    layout->addWidget(button);
    // Focus given to the box, through a buddy or setFocus, lands on the control, not on the
    // container.
    box->setFocusProxy(control);
    return box;
}

// Made without a parent: withButton reparents it into its box.
QPushButton *smallButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    // Not auto-default, so Enter in a field doesn't press it; NoFocus keeps Tab from stopping on
    // it.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    // Width is capped at the caption's text width plus 24 pixels, so it stays beside its edit
    // instead of growing.
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(text) + 24);
    return button;
}

// Field names and captions alternate; buildGrid reads them two at a time, giving twelve columns
// for the t_linkman grid, and a trailing unpaired entry would be skipped.
const QStringList contactColumns {
    QStringLiteral("F_name"),      QStringLiteral("姓名"),        QStringLiteral("F_IFkey"),
    QStringLiteral("主联系人"),    QStringLiteral("F_dept"),      QStringLiteral("部门"),
    QStringLiteral("F_duty"),      QStringLiteral("职务"),        QStringLiteral("F_officePhone"),
    QStringLiteral("办公电话"),    QStringLiteral("F_handPhone"), QStringLiteral("移动电话"),
    QStringLiteral("F_homePhone"), QStringLiteral("家里电话"),    QStringLiteral("F_Email"),
    QStringLiteral("电子信箱"),    QStringLiteral("F_Fax"),       QStringLiteral("传真"),
    QStringLiteral("F_Address"),   QStringLiteral("家庭地址"),    QStringLiteral("F_birthday"),
    QStringLiteral("出生日期"),    QStringLiteral("F_mem"),       QStringLiteral("备注"),
};

// Same alternating layout, ten columns for the t_GooDrec grid; buildGrid gives F_price the
// session's price format.
const QStringList productColumns {
    QStringLiteral("F_GDcode"),      QStringLiteral("编号"),         QStringLiteral("F_GDname"),
    QStringLiteral("名称"),          QStringLiteral("F_type"),       QStringLiteral("类型"),
    QStringLiteral("F_spec"),        QStringLiteral("规格"),         QStringLiteral("F_unit"),
    QStringLiteral("单位"),          QStringLiteral("F_price"),      QStringLiteral("单价"),
    QStringLiteral("F_buildAmount"), QStringLiteral("生产能力(年)"), QStringLiteral("F_enterAmount"),
    QStringLiteral("年进货量"),      QStringLiteral("F_mem"),        QStringLiteral("备注"),
    QStringLiteral("F_editdate"),    QStringLiteral("日期"),
};

} // namespace

// Order matters here: buildFields and the page builders fill m_bindings and m_codeListBoxes, which
// setBindings and fillFromCodeLists use at the end, and m_pages must exist before the pages and
// grids are built because they take it as parent.
ClientEditor::ClientEditor(AppContext &context, RecordCursor *cursor, QWidget *parent)
    : RecordEditor(context, tr("客户档案"), parent)
    , m_record(context.database(), context.session())
{
    setObjectName(QStringLiteral("frmCltEdit"));
    QWidget *fields = buildFields();

    m_pages = new QTabWidget(body());
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    auto *memo = new QPlainTextEdit(m_pages);
    memo->setObjectName(QStringLiteral("Mem"));
    // The memo is bound to F_mem like any field; Tab leaves it instead of inserting a tab
    // character.
    memo->setTabChangesFocus(true);
    m_bindings.append({memo, QStringLiteral("F_mem")});
    m_pages->addTab(memo, tr(" 备注信息 "));
    m_pages->addTab(buildMainContactPage(), tr(" 主联系人 "));
    m_contactGrid = buildGrid(m_contacts, m_contactModel, QStringLiteral("DBGridEh1"), QStringLiteral("t_linkman"),
                              contactColumns);
    m_pages->addTab(m_contactGrid, tr(" 联 系 人 "));
    // Each edit in the contacts grid reaches followMainContact.
    connect(m_contactModel, &QAbstractItemModel::dataChanged, this, &ClientEditor::followMainContact);
    m_productGrid = buildGrid(m_products, m_productModel, QStringLiteral("DBGridEh2"), QStringLiteral("t_GooDrec"),
                              productColumns);
    m_pages->addTab(m_productGrid, tr(" 客户产品 "));
    m_pages->addTab(buildCustomPage(), tr(" 自定义项 "));
    // The new/delete buttons follow the current page; the call at the end of the constructor sets
    // them for the first page.
    connect(m_pages, &QTabWidget::currentChanged, this, &ClientEditor::updateLineButtons);

    // The product-name column gets an ellipsis button that opens the product picker; Enter in the
    // product grid goes to productEnter.
    EllipsisDelegate *goods = m_productGrid->setButtonColumn(ProductNameColumn);
    connect(goods, &EllipsisDelegate::buttonClicked, this, [this] { pickProducts(); });
    connect(m_productGrid, &DataGrid::enterPressed, this, &ClientEditor::productEnter);

    m_newLine = new QPushButton(tr("新增"), body());
    m_newLine->setObjectName(QStringLiteral("btnNewLine"));
    m_deleteLine = new QPushButton(tr("删除"), body());
    m_deleteLine->setObjectName(QStringLiteral("btnDeleteLine"));
    // Not auto-default, so Enter in a field never adds or deletes a line.
    for (QPushButton *button : {m_newLine, m_deleteLine})
        button->setAutoDefault(false);
    connect(m_newLine, &QPushButton::clicked, this, &ClientEditor::addLine);
    connect(m_deleteLine, &QPushButton::clicked, this, &ClientEditor::deleteLine);
    auto *lineButtons = new QHBoxLayout;
    lineButtons->addStretch(1);
    lineButtons->addWidget(m_newLine);
    lineButtons->addWidget(m_deleteLine);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fields);
    layout->addWidget(m_pages, 1);
    layout->addLayout(lineButtons);
    continuousBox()->setChecked(true);
    resize(760, 640);

    // Only now are all bindings collected: the main fields, memo, main contact page and custom
    // page all appended to m_bindings before this call.
    setBindings(m_bindings);
    setCursor(cursor);
    // Fills every pick list that named a code type; the list of boxes is needed only for this
    // fill, so it is emptied afterwards.
    fillFromCodeLists(context.data(), m_codeListBoxes);
    m_codeListBoxes.clear();
    // Applies the custom-item captions to the labels gathered in m_customLabels.
    showCustomCaptions();
    updateLineButtons();
}

// The box is parented to the editor; callers move it onto their panel or page. Editable with
// NoInsert, so typed text stays as the edit text without joining the items. An empty code type
// keeps the box out of the code-list fill, as for the salesman list.
QComboBox *ClientEditor::pickList(const QString &name, const QString &codeType)
{
    auto *box = new QComboBox(this);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    if (!codeType.isEmpty())
        m_codeListBoxes.append({box, codeType});
    return box;
}

QWidget *ClientEditor::buildFields()
{
    auto *panel = new QWidget(body());
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    // Columns 1 and 3 hold the controls (see addPair), so they take the spare width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_name = lineEdit(context().prompter(), panel, QStringLiteral("edtName"), QStringLiteral("F_name"));
    m_code = lineEdit(context().prompter(), panel, QStringLiteral("edtcode"), QStringLiteral("F_code"));
    QComboBox *type = pickList(QStringLiteral("cbbtype"), QStringLiteral("clttype"));
    m_industry = lineEdit(context().prompter(), panel, QStringLiteral("edthangye"), QStringLiteral("F_hangye"));
    auto *industryButton = new QToolButton;
    industryButton->setObjectName(QStringLiteral("btnHangye"));
    industryButton->setText(QStringLiteral("..."));
    // The industry is chosen, not typed: the keyboard stops on the button, and Enter or Space opens
    // the picker.
    industryButton->setFocusPolicy(Qt::TabFocus);
    EnterAsTab::pressOnEnter(industryButton);
    connect(industryButton, &QToolButton::clicked, this, &ClientEditor::pickIndustry);
    QComboBox *source = pickList(QStringLiteral("cbblaiyuan"), QStringLiteral("laiyuan"));
    m_country = pickList(QStringLiteral("cbbcountry"), QStringLiteral("country"));
    QComboBox *province = pickList(QStringLiteral("cbbprovince"), QStringLiteral("province"));
    QLineEdit *city = lineEdit(context().prompter(), panel, QStringLiteral("edtcity"), QStringLiteral("F_city"));
    QLineEdit *postcode
        = lineEdit(context().prompter(), panel, QStringLiteral("edtPostcode"), QStringLiteral("F_postcode"));
    QLineEdit *address
        = lineEdit(context().prompter(), panel, QStringLiteral("edtaddress"), QStringLiteral("F_address"));
    QLineEdit *phone = lineEdit(context().prompter(), panel, QStringLiteral("edtPhone"), QStringLiteral("F_phone"));
    QLineEdit *fax = lineEdit(context().prompter(), panel, QStringLiteral("edtFax"), QStringLiteral("F_fax"));
    m_homepage = lineEdit(context().prompter(), panel, QStringLiteral("edthomepage"), QStringLiteral("F_homepage"));
    QPushButton *open = smallButton(tr("打开"), QStringLiteral("btnOpenHomepage"));
    connect(open, &QPushButton::clicked, this, &ClientEditor::openHomepage);
    m_email = lineEdit(context().prompter(), panel, QStringLiteral("edtEmail"), QStringLiteral("F_email"));
    QPushButton *mail = smallButton(tr("发件"), QStringLiteral("btnSendMail"));
    connect(mail, &QPushButton::clicked, this, [this] { sendMailTo(m_email); });
    QLineEdit *enrol = lineEdit(context().prompter(), panel, QStringLiteral("edtEnrol"), QStringLiteral("F_enrol"));
    QLineEdit *taxNumber
        = lineEdit(context().prompter(), panel, QStringLiteral("edtshuihao"), QStringLiteral("F_shuihao"));
    QLineEdit *bank = lineEdit(context().prompter(), panel, QStringLiteral("edtkhbank"), QStringLiteral("F_khbank"));
    QLineEdit *account
        = lineEdit(context().prompter(), panel, QStringLiteral("edtbankcode"), QStringLiteral("F_bankcode"));
    QLineEdit *goods = lineEdit(context().prompter(), panel, QStringLiteral("edtgood"), QStringLiteral("F_good"));
    QComboBox *needs = pickList(QStringLiteral("cbbxuqiu"), QStringLiteral("xuqiu"));
    m_salesman = pickList(QStringLiteral("cbbEmpname"), {});
    m_editDate = new QDateEdit(panel);
    m_editDate->setObjectName(QStringLiteral("dtpeditdate"));
    m_editDate->setCalendarPopup(true);
    m_editDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *inUse = new QCheckBox(tr("使 用 否"), panel);
    inUse->setObjectName(QStringLiteral("CheckBox2"));
    // Moves each pick list onto the panel and caps its edit text; the chained choice maps each box
    // to its column, e.g. province to F_province, and must stay in step with the rows below.
    for (QComboBox *box : {type, source, m_country, province, needs, m_salesman}) {
        box->setParent(panel);
        const QString column = box == type ? QStringLiteral("F_type")
            : box == source                ? QStringLiteral("F_laiyuan")
            : box == m_country             ? QStringLiteral("F_country")
            : box == province              ? QStringLiteral("F_province")
            : box == needs                 ? QStringLiteral("F_xuqiu")
                                           : QStringLiteral("F_empName");
        limitTo(box->lineEdit(), column, context().prompter());
    }

    // Each row holds the caption, the widget placed in the grid, the column, and the control bound
    // to it; for industry, homepage and email the grid shows the box made by withButton but the
    // edit inside it is what gets bound.
    const QList<std::tuple<QString, QWidget *, QString, QWidget *>> rows {
        {tr("客户名称："), m_name, QStringLiteral("F_name"), m_name},
        {tr("客户编号："), m_code, QStringLiteral("F_code"), m_code},
        {tr("客户类型："), type, QStringLiteral("F_type"), type},
        {tr("行业类别："), withButton(m_industry, industryButton), QStringLiteral("F_hangye"), m_industry},
        {tr("客户来源："), source, QStringLiteral("F_laiyuan"), source},
        {tr("国    家："), m_country, QStringLiteral("F_country"), m_country},
        {tr("省    份："), province, QStringLiteral("F_province"), province},
        {tr("城    市："), city, QStringLiteral("F_city"), city},
        {tr("邮    编："), postcode, QStringLiteral("F_postcode"), postcode},
        {tr("地    址："), address, QStringLiteral("F_address"), address},
        {tr("电    话："), phone, QStringLiteral("F_phone"), phone},
        {tr("传    真："), fax, QStringLiteral("F_fax"), fax},
        {tr("网    址："), withButton(m_homepage, open), QStringLiteral("F_homepage"), m_homepage},
        {tr("电子信箱："), withButton(m_email, mail), QStringLiteral("F_email"), m_email},
        {tr("法人代表："), enrol, QStringLiteral("F_enrol"), enrol},
        {tr("税    号："), taxNumber, QStringLiteral("F_shuihao"), taxNumber},
        {tr("开户银行："), bank, QStringLiteral("F_khbank"), bank},
        {tr("银行帐号："), account, QStringLiteral("F_bankcode"), account},
        {tr("主营产品："), goods, QStringLiteral("F_good"), goods},
        {tr("客户需求："), needs, QStringLiteral("F_xuqiu"), needs},
        {tr("业 务 员："), m_salesman, QStringLiteral("F_empName"), m_salesman},
        {tr("录入日期："), m_editDate, QStringLiteral("F_editdate"), m_editDate},
    };
    // Captions lose spaces and the full-width colon before reaching m_record, keyed by column: "国
    // 家：" becomes "国家".
    QHash<QString, QString> labels;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &[label, shown, column, control] = rows.at(i);
        addPair(grid, int(i), label, shown);
        m_bindings.append({control, column});
        labels.insert(column, QString(label).remove(u' ').remove(u'：'));
    }
    m_record.setFieldLabels(labels);
    // After the industry edit, Tab goes to its button before the next field.
    setTabOrder(m_industry, industryButton);
    // The 22 rows fill grid rows 0 to 10 (22 / 2 = 11), so the check box sits in row 11 under the
    // left-hand controls.
    grid->addWidget(inUse, int(rows.size() / 2), 1);
    m_bindings.append({inUse, QStringLiteral("F_useFlag")});
    return panel;
}

// The main contact's fields are F_LXR columns of t_client, held on the client record itself,
// unlike the contacts grid on t_linkman.
QWidget *ClientEditor::buildMainContactPage()
{
    auto *page = new QWidget(m_pages);
    auto *grid = new QGridLayout(page);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    QLineEdit *name = lineEdit(context().prompter(), page, QStringLiteral("edtLXRname"), QStringLiteral("F_LXRname"));
    QComboBox *dept = pickList(QStringLiteral("cbbLXRdept"), QStringLiteral("dept"));
    QComboBox *duty = pickList(QStringLiteral("cbbLXRduty"), QStringLiteral("duty"));
    // pickList parented these to the editor; they move onto this page before their edit text is
    // capped.
    dept->setParent(page);
    duty->setParent(page);
    limitTo(dept->lineEdit(), QStringLiteral("F_LXRdept"), context().prompter());
    limitTo(duty->lineEdit(), QStringLiteral("F_LXRduty"), context().prompter());
    QLineEdit *phone
        = lineEdit(context().prompter(), page, QStringLiteral("edtLXRphone"), QStringLiteral("F_LXRphone"));
    m_contactEmail = lineEdit(context().prompter(), page, QStringLiteral("edtLXRemail"), QStringLiteral("F_LXRemail"));
    QPushButton *mail = smallButton(tr("发件"), QStringLiteral("btnSendLXRMail"));
    connect(mail, &QPushButton::clicked, this, [this] { sendMailTo(m_contactEmail); });
    QLineEdit *qq = lineEdit(context().prompter(), page, QStringLiteral("edtLXRqq"), QStringLiteral("F_LXRqq"));
    const QList<std::tuple<QString, QWidget *, QString, QWidget *>> rows {
        {tr("姓    名："), name, QStringLiteral("F_LXRname"), name},
        {tr("部    门："), dept, QStringLiteral("F_LXRdept"), dept},
        {tr("职    务："), duty, QStringLiteral("F_LXRduty"), duty},
        {tr("办公电话："), phone, QStringLiteral("F_LXRphone"), phone},
        {tr("电子信箱："), withButton(m_contactEmail, mail), QStringLiteral("F_LXRemail"), m_contactEmail},
        {tr("Q    Q："), qq, QStringLiteral("F_LXRqq"), qq},
    };
    QHash<QString, QString> labels;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto &[label, shown, column, control] = rows.at(i);
        addPair(grid, int(i), label, shown);
        m_bindings.append({control, column});
        labels.insert(column, QString(label).remove(u' ').remove(u'：'));
    }
    m_record.setFieldLabels(labels);
    // Six rows fill grid rows 0 to 2; stretching row 3 keeps them at the top of the page.
    grid->setRowStretch(int(rows.size() / 2), 1);
    return page;
}

QWidget *ClientEditor::buildCustomPage()
{
    auto *page = new QWidget(m_pages);
    auto *grid = new QGridLayout(page);
    // Three columns of fields: five texts, three numbers, three dates; their captions may be
    // renamed in the custom settings.
    auto place = [&](const QString &caption, QWidget *control, const QString &column, int row, int at) {
        auto *label = new QLabel(caption + QStringLiteral("："), page);
        label->setBuddy(control);
        grid->addWidget(label, row, at, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(control, row, at + 1);
        m_customLabels.append(label);
        m_bindings.append({control, column});
    };
    const QStringList numbers {tr("一"), tr("二"), tr("三"), tr("四"), tr("五")};
    for (int i = 0; i < 5; ++i) {
        // For i = 0 this gives column F_ZF1, edit edtZF1 and caption 字符项一; texts use grid columns
        // 0 and 1, numbers 2 and 3, dates 4 and 5.
        const QString column = QStringLiteral("F_ZF%1").arg(i + 1);
        place(tr("字符项") + numbers.at(i),
              lineEdit(context().prompter(), page, QStringLiteral("edtZF%1").arg(i + 1), column), column, i, 0);
    }
    for (int i = 0; i < 3; ++i) {
        auto *number = new QDoubleSpinBox(page);
        number->setObjectName(QStringLiteral("rceSZ%1").arg(i + 1));
        // Up to plus or minus 1e12 with four decimals, shown with group separators and no step
        // arrows.
        number->setRange(-1e12, 1e12);
        number->setDecimals(4);
        number->setButtonSymbols(QAbstractSpinBox::NoButtons);
        number->setGroupSeparatorShown(true);
        place(tr("数值项") + numbers.at(i), number, QStringLiteral("F_SZ%1").arg(i + 1), i, 2);
    }
    for (int i = 0; i < 3; ++i) {
        auto *date = new CheckedDateEdit(page);
        date->setObjectName(QStringLiteral("dtpRQ%1").arg(i + 1));
        // The date gets today's date from the application clock, then starts with no value rather
        // than with that date.
        date->setToday(context().clock().today());
        date->setValue(QVariant());
        m_customDates.append(date);
        place(tr("日期项") + numbers.at(i), date, QStringLiteral("F_RQ%1").arg(i + 1), i, 4);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    // The text fields use rows 0 to 4; row 5 takes the spare height.
    grid->setRowStretch(5, 1);
    return page;
}

// The model is built on the caller's row buffer and handed back through the pointer reference, so
// the caller's member is set. Columns are read in pairs, 80 wide and editable; their kind comes
// from the table's column type, numbers are right-aligned, and F_price alone takes the session
// price format.
DataGrid *ClientEditor::buildGrid(RowBuffer &rows, RowBufferModel *&model, const QString &name, const QString &table,
                                  const QStringList &columns)
{
    model = new RowBufferModel(rows, this);
    auto *grid = new DataGrid(m_pages);
    grid->setObjectName(name);
    QList<GridColumn> designed;
    for (qsizetype i = 0; i + 1 < columns.size(); i += 2) {
        GridColumn column(columns.at(i), columns.at(i + 1), 80);
        column.readOnly = false;
        column.kind = GridFormat::kindOf(table, column.fieldName);
        if (column.kind == ColumnKind::Number) {
            column.alignment = 2;
            if (column.fieldName == QStringLiteral("F_price"))
                column.displayFormat = context().session().PriceFormat;
        }
        designed.append(column);
    }
    grid->setDesignedColumns(designed);
    grid->setModel(model);
    grid->setEditable(true);
    grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}
