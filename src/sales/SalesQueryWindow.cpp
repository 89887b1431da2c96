/*
 * Builds the 客户商品销售查询 window, a panel of conditions above a list grid whose model is bound to SQL,
 * with toolbar commands to query, move, print, design the printout, export and open the sales
 * document window. filter() reads the panel into a SalesQueryFilter, and runQuery turns it into a
 * statement through SalesQuery::statement and runs it through the grid's model. The print, design
 * and export commands then work on whatever that model last read. The grid layout is loaded and
 * saved under one shared name. A document window opened from here is modal, and its
 * documentsChanged signal is relayed.
 */
#include "SalesQueryWindow.h"

#include "SalesDocumentWindow.h"
#include "core/AppContext.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/DateRangeText.h"
#include "core/Prompter.h"
#include "db/Database.h"
#include "db/SqlExec.h"
#include "records/ClientPicker.h"
#include "reference/GoodsPicker.h"
#include "reports/ListWindowCommands.h"
#include "widgets/ButtonEdit.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/EnterAsTab.h"
#include "widgets/FormPlacement.h"
#include "widgets/GridLayouts.h"
#include "widgets/ListGrid.h"
#include "widgets/PickListCombo.h"
#include "widgets/SqlListModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both printList and designPrintout use this report template, so the two commands work on the same
// file.
const QString TemplateFile = QStringLiteral("frOutXiaoShouDeptCX.fr3");
// The constructor loads the grid's column layout under this name, and saveLayout writes it back
// under the same name.
const QString LayoutName = QStringLiteral("outxiaoshoudeptcx");

// Turns a tick box date into an optional bound: an unticked box gives nullopt, which leaves that
// end of the range open.
std::optional<QDate> boundOf(const CheckedDateEdit *edit)
{
    return edit->isChecked() ? std::optional<QDate>(edit->date()) : std::nullopt;
}

} // namespace

SalesQueryWindow::SalesQueryWindow(AppContext &context, QWidget *parent)
    : ListWindow(context, parent)
{
    // The code lists of the conditions and the grid's layout, in one round trip to a distant server.
    const ReadAhead ahead(
        context.database().connection(),
        {context.data().codeListsRead(), GridLayouts::loadStatement(context.database().dialect(), LayoutName)});
    setObjectName(QStringLiteral("frmOutXiaoShouDeptCX"));
    setWindowTitle(tr("客户商品销售查询"));

    QToolButton *edit = addButton(QStringLiteral("tbNew"), tr("编辑"));
    QToolButton *query = addButton(QStringLiteral("tbQuery"), tr("查询"), QKeySequence(QStringLiteral("Ctrl+Q")));
    addSeparator();
    addMoveButtons(false);
    addSeparator();
    QToolButton *print = addButton(QStringLiteral("tbPrint"), tr("打印"));
    QToolButton *design = addButton(QStringLiteral("tbSet"), tr("设置"));
    QToolButton *exportButton = addButton(QStringLiteral("tbexpert"), tr("导出"));
    addSeparator();
    QToolButton *exit = addButton(QStringLiteral("tbExit"), tr("退出"));
    // Moving, printing and exporting wait for the first query.
    for (const char *name : {"tbFirst", "tbPrior", "tbNext", "tbLast"})
        button(QString::fromLatin1(name))->setEnabled(false);
    for (QToolButton *button : {print, design, exportButton})
        button->setEnabled(false);
    connect(edit, &QToolButton::clicked, this, &SalesQueryWindow::openToday);
    connect(query, &QToolButton::clicked, this, &SalesQueryWindow::runQuery);
    connect(print, &QToolButton::clicked, this, &SalesQueryWindow::printList);
    connect(design, &QToolButton::clicked, this, &SalesQueryWindow::designPrintout);
    connect(exportButton, &QToolButton::clicked, this, &SalesQueryWindow::exportList);
    connect(exit, &QToolButton::clicked, this, &QDialog::reject);

    // The conditions.
    auto *group = new QGroupBox(filterPanel());
    auto *form = new QGridLayout(group);
    form->setContentsMargins(6, 4, 6, 4);
    form->setHorizontalSpacing(4);
    const QDate today = context.clock().today();
    // Makes a date box that knows today. A ticked box starts at the first of the current month and
    // an unticked one at today, so on the 17th of a month a ticked box shows the 1st.
    auto dateBox = [&](const char *name, bool ticked) {
        auto *box = new CheckedDateEdit(group);
        box->setObjectName(QString::fromLatin1(name));
        box->setToday(today);
        box->setDate(ticked ? QDate(today.year(), today.month(), 1) : today);
        box->setChecked(ticked);
        return box;
    };
    m_shippedFrom = dateBox("dtpFromDate", true);
    // The upper shipping bound is ticked too, so it first gets the first of the month; the next
    // line moves it to today, which makes the default range the month so far.
    m_shippedTo = dateBox("dtpToDate", true);
    m_shippedTo->setDate(today);
    // The receiving range starts unticked, so it narrows nothing until the operator ticks it. Its
    // lower box still holds the first of the month, so ticking it gives a month-to-date range.
    m_receivedFrom = dateBox("dtpFromDate1", false);
    m_receivedFrom->setDate(QDate(today.year(), today.month(), 1));
    m_receivedFrom->setChecked(false);
    m_receivedTo = dateBox("dtpToDate1", false);
    // Lays a labelled from–to pair into one grid row. The label takes `column`, and both boxes
    // share a widget spanning the next three columns, so the shipping range fills columns 0–3 and
    // the receiving range fills columns 4–7.
    auto range = [&](int row, int column, const QString &label, QWidget *from, QWidget *to) {
        auto *box = new QWidget(group);
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(tr("自"), box));
        line->addWidget(from, 1);
        line->addWidget(new QLabel(tr("至"), box));
        line->addWidget(to, 1);
        form->addWidget(new QLabel(label, group), row, column);
        form->addWidget(box, row, column + 1, 1, 3);
    };
    range(0, 0, tr("发货日期："), m_shippedFrom, m_shippedTo);
    range(0, 4, tr("收货时间："), m_receivedFrom, m_receivedTo);

    // Each call fills two grid columns, the caption and then its control, so four calls fill the
    // eight columns of a row.
    auto place = [&](int row, int column, const QString &label, QWidget *control, const char *name) {
        control->setObjectName(QString::fromLatin1(name));
        auto *caption = new QLabel(label, group);
        caption->setBuddy(control);
        form->addWidget(caption, row, column);
        form->addWidget(control, row, column + 1);
    };
    m_client = new ButtonEdit(group);
    place(1, 0, tr("客    户："), m_client, "cbeCLTname");
    m_shipper = new QComboBox(group);
    m_shipper->setEditable(true);
    place(1, 2, tr("发 货 人："), m_shipper, "cbbFHemp");
    m_sourceNumber = new QLineEdit(group);
    place(1, 4, tr("原始单号："), m_sourceNumber, "edtOLDcode");
    m_receiver = new QLineEdit(group);
    place(1, 6, tr("收 货 人："), m_receiver, "edtSHemp");
    m_receiverPhone = new QLineEdit(group);
    place(2, 0, tr("收货电话："), m_receiverPhone, "edtSHphone");
    m_address = new QLineEdit(group);
    place(2, 2, tr("收货地址："), m_address, "edtSHaddress");
    form->addWidget(m_address, 2, 3, 1, 5);
    m_goodsCode = new ButtonEdit(group);
    place(3, 0, tr("货品编号："), m_goodsCode, "cbeGDcode");
    m_goodsName = new QLineEdit(group);
    place(3, 2, tr("货品名称："), m_goodsName, "edtGDname");
    m_goodsType = new QComboBox(group);
    m_goodsType->setEditable(true);
    place(3, 4, tr("货品类型："), m_goodsType, "cbbType");
    // Only the control columns stretch; the caption columns keep their natural width.
    for (int column : {1, 3, 5, 7})
        form->setColumnStretch(column, 1);
    auto *filterLayout = new QVBoxLayout(filterPanel());
    filterLayout->setContentsMargins(4, 2, 4, 2);
    filterLayout->addWidget(group);

    connect(m_client, &ButtonEdit::buttonClicked, this, &SalesQueryWindow::pickClient);
    connect(m_goodsCode, &ButtonEdit::buttonClicked, this, &SalesQueryWindow::pickGoods);
    // The shipper list is built from the distinct non-blank employee names. The box stays
    // editable, so a name that is not in the list can still be typed.
    refillOnFocus(m_shipper, [this] {
        FillComboBox(this->context().data(),
                     QStringLiteral("select distinct F_name from t_employee where (F_name <> '') group by F_name "),
                     m_shipper);
    });
    fillFromCodeList(context.data(), m_goodsType, QStringLiteral("gdtype"));

    // The model reads t_XSrec with the designed columns. The layout loaded at the end may replace
    // them, but each designed field keeps its kind.
    m_model
        = ListGrid::attach(*grid(), this, context.database(), QStringLiteral("t_XSrec"), SalesQuery::designedColumns());
    // Document numbers are made by the program ("XS", the day, a sequence): as stored they sort as
    // in pinyin order, and the unique index of the numbers serves a list without a date bound.
    m_model->setStoredOrder({QStringLiteral("F_code")});
    // A first click on a title with no earlier mark sorts that column descending; further clicks
    // on the same title alternate the direction.
    grid()->setFirstTitleSortDescending(true);
    QTableView *view = grid()->view();
    view->setAlternatingRowColors(true);
    QPalette colours = view->palette();
    colours.setColor(QPalette::AlternateBase, QColor(255, 227, 200));
    view->setPalette(colours);
    // A double click on a row opens that row's document through openCurrent.
    connect(grid(), &DataGrid::rowActivated, this, &SalesQueryWindow::openCurrent);
    ListGrid::addLayoutMenu(*grid(), this, [this] { saveLayout(); });
    // Background totals can arrive after runQuery has returned. This handler keeps the record
    // count in status panel 2 current when they do.
    connect(m_model, &SqlListModel::totalsChanged, this,
            [this] { statusPanel(2)->setText(tr("记录数/") + QString::number(m_model->totalCount())); });

    // Sets up four status panels: panel 2 holds the record count and panel 3 holds the maker's
    // name, aligned right.
    setStatusPanels({150, 150, 100, 50});
    statusPanel(3)->setText(AppInfo::MakerName + QStringLiteral("  "));
    statusPanel(3)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    new EnterAsTab(this);
    // The layout is loaded last, once the model and its designed columns exist, because a stored
    // layout replaces those columns. An empty stored layout brings back the designed ones.
    grid()->loadLayout(context.data(), LayoutName);
    resize(800, 560);
}

SalesQueryWindow::~SalesQueryWindow() = default;

// Each condition is read from its control as typed, so a blank text or an unticked date narrows
// nothing.
SalesQueryFilter SalesQueryWindow::filter() const
{
    SalesQueryFilter filter;
    filter.shippedFrom = boundOf(m_shippedFrom);
    filter.shippedTo = boundOf(m_shippedTo);
    filter.receivedFrom = boundOf(m_receivedFrom);
    filter.receivedTo = boundOf(m_receivedTo);
    filter.client = m_client->text();
    filter.shipper = m_shipper->currentText();
    filter.sourceNumber = m_sourceNumber->text();
    filter.receiver = m_receiver->text();
    filter.receiverPhone = m_receiverPhone->text();
    filter.address = m_address->text();
    filter.goodsCode = m_goodsCode->text();
    filter.goodsName = m_goodsName->text();
    filter.goodsType = m_goodsType->currentText();
    return filter;
}

// Enables the move, print, design and export buttons, builds the statement from the current
// conditions, resets the sort to ascending document numbers and runs the list. It returns false
// when runList fails, and the buttons stay enabled in that case.
bool SalesQueryWindow::runQuery()
{
    for (const char *name : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbexpert"})
        button(QString::fromLatin1(name))->setEnabled(true);
    const SqlCondition list = SalesQuery::statement(context().database().dialect(), context().session(), filter());
    // Every new query starts in number order; a title sort lasts only until then.
    grid()->setListSort({{QStringLiteral("F_code"), true}});
    // The count and the sums come from the reader: without a date bound they read every line.
    if (!runList(list))
        return false;
    // When the totals are not known yet, panel 2 shows 统计中… while they are being counted and a
    // bare label otherwise; the totalsChanged handler fills in the number later.
    if (m_model->totalsKnown())
        statusPanel(2)->setText(tr("记录数/") + QString::number(m_model->totalCount()));
    else
        statusPanel(2)->setText(m_model->totalsPending() ? tr("记录数/统计中…") : tr("记录数/"));
    return true;
}

void SalesQueryWindow::openToday()
{
    // Only the day is given; the document code passed is empty.
    openDocumentWindow(context().clock().today(), {});
}

void SalesQueryWindow::openCurrent()
{
    const QModelIndex current = grid()->view()->currentIndex();
    // Nothing is opened on an empty list or when there is no current cell. Otherwise the row's
    // F_date and F_code choose the day and the document.
    if (m_model->rowCount() == 0 || !current.isValid())
        return;
    const QDate day = m_model->value(current.row(), QStringLiteral("F_date")).toDate();
    openDocumentWindow(day, m_model->value(current.row(), QStringLiteral("F_code")).toString());
}

bool SalesQueryWindow::printList()
{
    // The date range printed with the list comes from the shipping bounds only; the receiving
    // bounds do not appear in it.
    return ListWindowCommands::printList(context(), this, *m_model, TemplateFile,
                                         MakeDateRangeText(boundOf(m_shippedFrom), boundOf(m_shippedTo)));
}

void SalesQueryWindow::designPrintout()
{
    ListWindowCommands::designPrintout(context(), this, *m_model, TemplateFile);
}

void SalesQueryWindow::exportList()
{
    ListWindowCommands::exportList(context(), this, *grid(), tr("客户商品销售查询统计列表"));
}

void SalesQueryWindow::pickClient()
{
    // A cancelled pick leaves the box as it was. A chosen client puts its F_name into the box, and
    // the query matches that name as a prefix.
    if (const auto client = ClientPicker::PickClient(context(), PickTarget::SalesQuery, this))
        m_client->setText(client->value(QStringLiteral("F_name")).toString());
}

void SalesQueryWindow::pickGoods()
{
    // The picker gets the box's current text, and what it returns replaces that text.
    GoodsPicker picker(context(), this);
    m_goodsCode->setText(picker.pickCode(m_goodsCode->text()));
}

void SalesQueryWindow::openDocumentWindow(const QDate &day, const QString &code)
{
    // The result stays as it was: the window may have changed documents, the query is run again
    // only when asked.
    SalesDocumentWindow window(context(), this);
    // The signal is relayed so that whoever opened this window learns of saves and deletes made in
    // the document window.
    connect(&window, &SalesDocumentWindow::documentsChanged, this, &SalesQueryWindow::documentsChanged);
    window.setBrowseDate(day);
    window.setDocumentToLocate(code);
    DispFormPos(&window, FormPosition::Editor, this);
    // The call is modal: exec returns only once the document window closes, and the window, which
    // lives on the stack, is destroyed when this method returns.
    window.exec();
}

void SalesQueryWindow::saveLayout()
{
    // Saves under the same LayoutName that the constructor loads from.
    ListWindowCommands::saveLayout(context(), *grid(), LayoutName);
}
