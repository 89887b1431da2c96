/*
 * Lists the LdCltRec caller records in a grid attached to a SqlListModel, with add, change and
 * delete on F2 to F4, plus print, print design and export. The query is built by
 * CallerLog::statement from the call type and the search text, and runs through runList. The first
 * run happens on the first show, after the saved grid layout is loaded. After that it runs on F8
 * and on each change of the filter or the search text. Adding and changing open a modal
 * CallerEditor; its callerSaved signal re-runs the query and selects the saved record. The record
 * count goes in status panel 1.
 */
#include "CallerListWindow.h"

#include "CallerBook.h"
#include "core/AppContext.h"
#include "core/DataServices.h"
#include "core/Prompter.h"
#include "db/Database.h"
#include "reports/ListWindowCommands.h"
#include "widgets/DataGrid.h"
#include "widgets/FormPlacement.h"
#include "widgets/GridCursor.h"
#include "widgets/ListGrid.h"
#include "widgets/PickListCombo.h"
#include "widgets/SqlListModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

namespace {

// The name under which showEvent loads the grid layout and saveLayout stores it.
const QString LayoutName = QStringLiteral("CltLDrecGL");
// The report template shared by printList and designPrintout.
const QString TemplateFile = QStringLiteral("frCltLDrecGL.fr3");

// The grid's field and title pairs, in display order.
QList<GridColumn> designedColumns()
{
    return {{QStringLiteral("F_CLTname"), QStringLiteral("客户姓名")},
            {QStringLiteral("F_LDmem"), QStringLiteral("来电内容")},
            {QStringLiteral("F_LDtype"), QStringLiteral("来电类型")},
            {QStringLiteral("F_LDdate"), QStringLiteral("来电日期")},
            {QStringLiteral("F_mem"), QStringLiteral("备注")},
            {QStringLiteral("F_CLtype"), QStringLiteral("处理类型")},
            {QStringLiteral("F_operName"), QStringLiteral("接电人员")}};
}

} // namespace

CallerListWindow::CallerListWindow(AppContext &context, QWidget *parent)
    : ListWindow(context, parent)
{
    setObjectName(QStringLiteral("frmCltLDrecGL"));
    setWindowTitle(tr("客户来电记录管理"));
    setCloseQuestion(true);

    QToolButton *add = addButton(QStringLiteral("sbAdd"), tr("添加(F2)"), QKeySequence(Qt::Key_F2));
    QToolButton *edit = addButton(QStringLiteral("sbEdit"), tr("修改(F3)"), QKeySequence(Qt::Key_F3));
    QToolButton *remove = addButton(QStringLiteral("sbDel"), tr("删除(F4)"), QKeySequence(Qt::Key_F4));
    addSeparator();
    QToolButton *print = addButton(QStringLiteral("tbPrint"), tr("打印"));
    QToolButton *design = addButton(QStringLiteral("tbSet"), tr("设置"));
    QToolButton *exportButton = addButton(QStringLiteral("tbExpert"), tr("导出"));
    addSeparator();
    QToolButton *closeButton = addButton(QStringLiteral("sbClose"), tr("关闭"));
    setRoleButton(Role::New, add);
    setRoleButton(Role::Change, edit);
    setRoleButton(Role::Delete, remove);
    connect(add, &QToolButton::clicked, this, &CallerListWindow::addCaller);
    connect(edit, &QToolButton::clicked, this, &CallerListWindow::editCaller);
    connect(remove, &QToolButton::clicked, this, &CallerListWindow::deleteCaller);
    connect(print, &QToolButton::clicked, this, &CallerListWindow::printList);
    connect(design, &QToolButton::clicked, this, &CallerListWindow::designPrintout);
    connect(exportButton, &QToolButton::clicked, this, &CallerListWindow::exportList);
    // Closing rejects the window as a dialog.
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);

    auto *filter = new QHBoxLayout(filterPanel());
    filter->setContentsMargins(6, 4, 6, 4);
    auto *typeLabel = new QLabel(tr("按来电类型过滤"), filterPanel());
    m_typeFilter = new QComboBox(filterPanel());
    m_typeFilter->setObjectName(QStringLiteral("cbbLDtype"));
    m_typeFilter->setEditable(true);
    m_typeFilter->setInsertPolicy(QComboBox::NoInsert);
    m_typeFilter->setMinimumWidth(110);
    typeLabel->setBuddy(m_typeFilter);
    auto *hint = new QLabel(tr("请输入客户姓名、来电内容、处理类型、接电人员或备注"), filterPanel());
    m_search = new QLineEdit(filterPanel());
    m_search->setObjectName(QStringLiteral("edtQryCode"));
    hint->setBuddy(m_search);
    auto *find = new QToolButton(filterPanel());
    find->setObjectName(QStringLiteral("sbQuery"));
    find->setText(tr("查询(F8)"));
    // F8 is bound to the same button, so it runs runQuery too.
    bindKey(QKeySequence(Qt::Key_F8), find);
    filter->addWidget(typeLabel);
    filter->addWidget(m_typeFilter);
    filter->addWidget(hint);
    filter->addWidget(m_search, 1);
    filter->addWidget(find);
    fillFromCodeList(context.data(), m_typeFilter, QStringLiteral("LDtype"));
    // Starts with no call type chosen, so the first query is given an empty type text.
    m_typeFilter->setCurrentIndex(-1);
    connect(find, &QToolButton::clicked, this, &CallerListWindow::runQuery);
    // Filter edits made before the first show run no query; showEvent runs the first one.
    const auto rerun = [this] {
        if (m_shown)
            runQuery();
    };
    connect(m_typeFilter, &QComboBox::currentTextChanged, this, rerun);
    connect(m_search, &QLineEdit::textChanged, this, rerun);

    m_model = ListGrid::attach(*grid(), this, context.database(), QStringLiteral("LdCltRec"), designedColumns(),
                               {{QStringLiteral("F_ID"), true}});
    // The totals can arrive after the rows, so the count is written again whenever they change.
    connect(m_model, &SqlListModel::totalsChanged, this, &CallerListWindow::showCount);
    // Activating a row works like 修改(F3), and only while that button is enabled.
    connect(grid(), &DataGrid::rowActivated, this, [this] { clickIfEnabled(button(QStringLiteral("sbEdit"))); });

    ListGrid::addLayoutMenu(*grid(), this, [this] { saveLayout(); });

    // Two panels; showCount writes into the second one (index 1).
    setStatusPanels({160, 160});
    resize(900, 520);
}

CallerListWindow::~CallerListWindow() = default;

void CallerListWindow::showEvent(QShowEvent *event)
{
    ListWindow::showEvent(event);
    // Only the first show loads the layout and queries. The layout is loaded before the query so
    // the first rows show in it.
    if (m_shown)
        return;
    m_shown = true;
    grid()->loadLayout(context().data(), LayoutName);
    runQuery();
}

// On a failed run it returns false and leaves the old count shown.
bool CallerListWindow::runQuery()
{
    const SqlCondition list
        = CallerLog::statement(context().database().dialect(), m_typeFilter->currentText(), m_search->text());
    if (!runList(list))
        return false;
    showCount();
    return true;
}

void CallerListWindow::showCount()
{
    statusPanel(1)->setText(tr("记录数：") + QString::number(m_model->totalCount()));
}

void CallerListWindow::openEditor(CallerEditor::Opening opening)
{
    // Only a change passes the current row and the cursor; adding passes an empty map and no
    // cursor.
    const bool change = opening == CallerEditor::Opening::Change;
    CallerEditor editor(context(), opening, change ? cursor()->current() : QVariantMap {}, change ? cursor() : nullptr,
                        this);
    // Places the editor at the position kept for editors, relative to this window.
    DispFormPos(&editor, FormPosition::Editor, this);
    // The list shows the saved record as its current row: a new one at the end, a changed one
    // where it is.
    connect(&editor, &CallerEditor::callerSaved, this, [this](qint64 id) {
        runQuery();
        grid()->selectIds({id}, id);
    });
    // The editor lives on the stack for the length of this modal run, and its connection goes with
    // it.
    editor.exec();
}

void CallerListWindow::addCaller()
{
    openEditor(CallerEditor::Opening::New);
}

void CallerListWindow::editCaller()
{
    // An empty list or no current row gets an error message instead of an editor.
    if (m_model->rowCount() == 0 || cursor()->position() < 0) {
        context().prompter().ShowMess(tr("此表为空，没有记录需要修改！"), MessageKind::Error);
        return;
    }
    openEditor(CallerEditor::Opening::Change);
}

void CallerListWindow::deleteCaller()
{
    // Unlike editCaller, an empty list or no current row returns without a message.
    if (m_model->rowCount() == 0 || cursor()->position() < 0)
        return;
    // The caller's name from the current row goes into the confirmation question.
    const QString name = m_model->value(cursor()->position(), QStringLiteral("F_CLTname")).toString();
    const QString question = tr("真的要删除当前来电客户名为 \"%1\" 的来电记录吗？").arg(name);
    if (context().prompter().ShowMess(question, MessageKind::Confirm) != Prompter::Yes)
        return;
    // The row is deleted by the grid's current id, and the list is refreshed only if the delete
    // succeeds.
    if (context().data().DeleteRecord(QStringLiteral("LdCltRec"), grid()->currentId()))
        runQuery();
}

bool CallerListWindow::printList()
{
    // Prints the model's rows with TemplateFile and no extra values.
    return ListWindowCommands::printList(context(), this, *m_model, TemplateFile, {});
}

void CallerListWindow::designPrintout()
{
    ListWindowCommands::designPrintout(context(), this, *m_model, TemplateFile);
}

void CallerListWindow::exportList()
{
    // Exports what the grid shows under the given title.
    ListWindowCommands::exportList(context(), this, *grid(), tr("快速来电资料统计列表"));
}

void CallerListWindow::saveLayout()
{
    ListWindowCommands::saveLayout(context(), *grid(), LayoutName);
}
