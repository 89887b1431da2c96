/*
 * Builds the employee list window and runs its list. The constructor wires the toolbar buttons to
 * the slots, puts a search row above the grid and places a category panel left of the grid behind
 * a splitter. Every refresh goes through runQuery, which passes the search type index, the search
 * text, the left-employees box and the category column and value to EmployeeFile::statement and
 * runs the result in the grid's model. Nothing is queried before the first show: showEvent loads
 * the saved grid layout and the first category kind, and the panel's change signal then runs the
 * first list. Editor saves and deletions run the list again.
 */
#include "EmployeeListWindow.h"

#include "EmployeeEditor.h"
#include "EmployeeFile.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "reports/ListWindowCommands.h"
#include "widgets/DataGrid.h"
#include "widgets/FormPlacement.h"
#include "widgets/GridCursor.h"
#include "widgets/ListGrid.h"
#include "widgets/SqlListModel.h"
#include "widgets/ValueListPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by showEvent, which loads the grid layout under this name, and saveLayout, which stores
// it, so both use the same saved layout.
const QString LayoutName = QStringLiteral("empman");
// printList and designPrintout both use this template, so the layout that is designed is the one
// that prints.
const QString TemplateFile = QStringLiteral("frEmpListMan.fr3");

// The column each kind of the left-hand list narrows, in the order of its kind box.
const QStringList CategoryColumns {QStringLiteral("F_sex"), QStringLiteral("F_dept"), QStringLiteral("F_duty"),
                                   QStringLiteral("F_xueLI")};

// The grid's columns and headings. F_flag is not among them, yet the row colouring reads it from
// the model.
QList<GridColumn> designedColumns()
{
    return {{QStringLiteral("F_code"), QStringLiteral("编号")},
            {QStringLiteral("F_name"), QStringLiteral("姓名")},
            {QStringLiteral("F_sex"), QStringLiteral("性别")},
            {QStringLiteral("F_dept"), QStringLiteral("部门")},
            {QStringLiteral("F_duty"), QStringLiteral("职务")},
            {QStringLiteral("F_xueLI"), QStringLiteral("学历")},
            {QStringLiteral("F_phone"), QStringLiteral("电话")},
            {QStringLiteral("F_birthday"), QStringLiteral("生日")},
            {QStringLiteral("F_SFZcode"), QStringLiteral("身份证号")},
            {QStringLiteral("F_email"), QStringLiteral("电子信箱")},
            {QStringLiteral("F_address"), QStringLiteral("住址")},
            {QStringLiteral("F_memo1"), QStringLiteral("备注")}};
}

} // namespace

EmployeeListWindow::EmployeeListWindow(AppContext &context, QWidget *parent)
    : ListWindow(context, parent)
{
    setObjectName(QStringLiteral("frmEmpListMan"));
    setWindowTitle(tr("员工资料管理"));

    QToolButton *add = addButton(QStringLiteral("sbAdd"), tr("新增"));
    QToolButton *edit = addButton(QStringLiteral("sbEdit"), tr("修改"));
    QToolButton *remove = addButton(QStringLiteral("sbDel"), tr("删除"));
    addSeparator();
    addMoveButtons(true);
    addSeparator();
    QToolButton *print = addButton(QStringLiteral("tbPrint"), tr("打印"));
    QToolButton *design = addButton(QStringLiteral("tbSet"), tr("设置"));
    QToolButton *exportButton = addButton(QStringLiteral("tbExpert"), tr("导出"));
    addSeparator();
    QToolButton *closeButton = addButton(QStringLiteral("sbClose"), tr("退出"));
    setRoleButton(Role::New, add);
    setRoleButton(Role::Change, edit);
    setRoleButton(Role::Delete, remove);
    connect(add, &QToolButton::clicked, this, &EmployeeListWindow::addEmployee);
    connect(edit, &QToolButton::clicked, this, &EmployeeListWindow::editEmployee);
    connect(remove, &QToolButton::clicked, this, &EmployeeListWindow::deleteEmployee);
    connect(print, &QToolButton::clicked, this, &EmployeeListWindow::printList);
    connect(design, &QToolButton::clicked, this, &EmployeeListWindow::designPrintout);
    connect(exportButton, &QToolButton::clicked, this, &EmployeeListWindow::exportList);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);

    auto *filter = new QHBoxLayout(filterPanel());
    filter->setContentsMargins(6, 4, 6, 4);
    auto *typeLabel = new QLabel(tr("查询类型："), filterPanel());
    m_searchType = new QComboBox(filterPanel());
    m_searchType->setObjectName(QStringLiteral("cbbType"));
    m_searchType->addItems(
        {tr("编    号"), tr("姓    名"), tr("电    话"), tr("身份证号"), tr("住    址"), tr("备    注")});
    // Index -1 leaves no search type chosen, and statement treats -1 as no text search until the
    // user picks a type.
    m_searchType->setCurrentIndex(-1);
    typeLabel->setBuddy(m_searchType);
    auto *textLabel = new QLabel(tr("查询内容："), filterPanel());
    m_search = new QLineEdit(filterPanel());
    m_search->setObjectName(QStringLiteral("Edit1"));
    textLabel->setBuddy(m_search);
    auto *find = new QToolButton(filterPanel());
    find->setObjectName(QStringLiteral("sbFind"));
    find->setText(tr("查询"));
    m_includeLeft = new QCheckBox(tr("包含已离职"), filterPanel());
    m_includeLeft->setObjectName(QStringLiteral("cbLeft"));
    filter->addWidget(typeLabel);
    filter->addWidget(m_searchType);
    filter->addWidget(textLabel);
    filter->addWidget(m_search, 1);
    filter->addWidget(find);
    filter->addWidget(m_includeLeft);
    connect(find, &QToolButton::clicked, this, &EmployeeListWindow::runQuery);
    connect(m_search, &QLineEdit::returnPressed, this, &EmployeeListWindow::runQuery);
    connect(m_includeLeft, &QCheckBox::clicked, this, &EmployeeListWindow::runQuery);
    // A new search type starts with an empty text.
    connect(m_searchType, &QComboBox::activated, m_search, &QLineEdit::clear);

    m_categories = new ValueListPanel(context.data(), this);
    m_categories->setObjectName(QStringLiteral("Panel3"));
    m_categories->setMinimumWidth(135);
    m_categories->setKinds(
        {{tr("性  别"), tr("性    别"), QStringLiteral("SELECT '男' AS F_name UNION ALL SELECT '女' AS F_name"), {}},
         ValueListKind::codeList(tr("部  门"), QStringLiteral("dept"), tr("部    门")),
         ValueListKind::codeList(tr("职  务"), QStringLiteral("duty"), tr("职    务")),
         ValueListKind::codeList(tr("学  历"), QStringLiteral("xueli"), tr("学    历"))});
    // Changes the panel reports before the window is first shown run nothing. showEvent sets
    // m_shown before it loads the first kind, so that load's change is the one that runs the list.
    connect(m_categories, &ValueListPanel::changed, this, [this] {
        if (m_shown)
            runQuery();
    });

    m_model = ListGrid::attach(*grid(), this, context.database(), QStringLiteral("t_employee"), designedColumns(),
                               {{QStringLiteral("F_code"), true}});
    // Those who have left are drawn red.
    m_model->setRowColour([](const SqlListModel &model, int row) -> std::optional<QColor> {
        // A true F_flag means the employee has left. All other rows keep the default colour.
        if (model.value(row, QStringLiteral("F_flag")).toBool())
            return QColor(Qt::red);
        return std::nullopt;
    });
    // Keeps the record count in the status bar current whenever the model's totals change, not
    // only after runQuery.
    connect(m_model, &SqlListModel::totalsChanged, this, &EmployeeListWindow::showCount);
    // Activating a row goes through the 修改 button instead of calling editEmployee directly, so
    // disabling that button also closes this path.
    connect(grid(), &DataGrid::rowActivated, this, [this] { clickIfEnabled(button(QStringLiteral("sbEdit"))); });

    ListGrid::addLayoutMenu(*grid(), this, [this] { saveLayout(); });

    // The category list sits left of the grid, behind a splitter.
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    // The grid is taken out of the window's layout and put back at the same position inside the
    // splitter. Stretch 1 lets it keep taking the spare height.
    const int at = layout->indexOf(grid());
    layout->removeWidget(grid());
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->addWidget(m_categories);
    splitter->addWidget(grid());
    splitter->setStretchFactor(1, 1);
    // The panel starts at 140, just above its 135 minimum, and the grid at 660. Only the grid has
    // a stretch factor, so widening the window widens only the grid.
    splitter->setSizes({140, 660});
    layout->insertWidget(at, splitter, 1);

    // Three status panels. showCount writes the record count into the third one (index 2).
    setStatusPanels({120, 120, 160});
    resize(860, 520);
}

EmployeeListWindow::~EmployeeListWindow() = default;

void EmployeeListWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    grid()->loadLayout(context().data(), LayoutName);
    // Loading the first kind runs the list.
    m_categories->loadKind(0);
}

bool EmployeeListWindow::runQuery()
{
    const int kind = m_categories->kind();
    // CategoryColumns.value returns an empty string for a kind outside its four entries, such as
    // -1, instead of failing.
    const SqlCondition list = EmployeeFile::statement(context().database().dialect(), m_searchType->currentIndex(),
                                                      m_search->text(), m_includeLeft->isChecked(),
                                                      CategoryColumns.value(kind), m_categories->selectedValue());
    // When the list fails, the count is left as it was and false goes back to the caller.
    if (!runList(list))
        return false;
    showCount();
    return true;
}

void EmployeeListWindow::showCount()
{
    statusPanel(2)->setText(tr("记录数：") + QString::number(m_model->totalCount()));
}

void EmployeeListWindow::openEditor(EditMode mode)
{
    // The editor starts from the cursor's current row. It is given the cursor itself only in
    // change mode; a new employee gets nullptr.
    EmployeeEditor editor(context(), mode, cursor()->current(), mode == EditMode::Change ? cursor() : nullptr, this);
    DispFormPos(&editor, FormPosition::Editor, this);
    // After a save the list runs again and the saved id is selected again.
    connect(&editor, &EmployeeEditor::employeeSaved, this, [this](qint64 id, const QString &) {
        runQuery();
        grid()->selectIds({id}, id);
    });
    // exec is modal. The editor and this connection live only for the length of this call.
    editor.exec();
}

void EmployeeListWindow::addEmployee()
{
    openEditor(EditMode::New);
}

void EmployeeListWindow::editEmployee()
{
    // An empty list, or no current row (position below 0), shows an error instead of opening the
    // editor.
    if (m_model->rowCount() == 0 || cursor()->position() < 0) {
        context().prompter().ShowMess(tr("此表为空，没有记录需要修改！"), MessageKind::Error);
        return;
    }
    openEditor(EditMode::Change);
}

void EmployeeListWindow::deleteEmployee()
{
    // Unlike editing, an empty list or a missing current row returns here without a message.
    if (m_model->rowCount() == 0 || cursor()->position() < 0)
        return;
    // The name in the question comes from the cursor's row, while the delete uses the grid's
    // current id. The list runs again only when DeleteRecord reports success.
    const QString name = m_model->value(cursor()->position(), QStringLiteral("F_name")).toString();
    const QString question = tr("真的要删除员工 \"%1\" 的资料吗？").arg(name);
    if (context().prompter().ShowMess(question, MessageKind::Confirm) != Prompter::Yes)
        return;
    if (context().data().DeleteRecord(QStringLiteral("t_employee"), grid()->currentId()))
        runQuery();
}

bool EmployeeListWindow::printList()
{
    return ListWindowCommands::printList(context(), this, *m_model, TemplateFile, {});
}

void EmployeeListWindow::designPrintout()
{
    ListWindowCommands::designPrintout(context(), this, *m_model, TemplateFile);
}

void EmployeeListWindow::exportList()
{
    ListWindowCommands::exportList(context(), this, *grid(), tr("员工档案资料"));
}

void EmployeeListWindow::saveLayout()
{
    ListWindowCommands::saveLayout(context(), *grid(), LayoutName);
}
