/*
 * Builds the code-list dialog: a toolbar of commands, a block of checkable tab buttons (one per
 * entry of CodeLists::all()), a one-column grid over the editor's RowBuffer, and a status bar.
 * CodeListEditor owns the rows and the browse/edit state. The window only mirrors that state
 * through setEditing, which switches which actions, the tabs and the column are live. Every
 * command slot first checks its own action's enabled flag, so shortcuts and direct calls obey the
 * same rules as the toolbar. Each slot then asks the editor to act and calls m_model->refresh() so
 * the grid shows the buffer again. Escape and closing go through cancelEdit or reject, and reject
 * asks before unsaved rows are dropped.
 */
#include "CodeListWindow.h"

#include "CodeLists.h"
#include "core/AppContext.h"
#include "core/AppInfo.h"
#include "core/DataServices.h"
#include "core/Prompter.h"
#include "widgets/DataGrid.h"
#include "widgets/GridModel.h"
#include "widgets/PrintPreview.h"
#include "widgets/RowBufferModel.h"

#include <QAbstractItemDelegate>
#include <QButtonGroup>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

CodeListWindow::CodeListWindow(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_editor(context.database())
{
    setObjectName(QStringLiteral("FrmCodeMan"));
    setWindowTitle(tr("选项设置..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("ToolBar1"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action gets a Latin-1 object name, which command() looks up with findChild, and a
    // window-wide shortcut context. It is also connected to the given slot, which may be a
    // CodeListWindow member or, for "退出", QDialog::reject.
    auto add = [this, tools](const char *name, const QString &text, auto slot) {
        auto *action = tools->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_new = add("tbNew", tr("新增"), &CodeListWindow::addRow);
    m_edit = add("tbEdit", tr("修改"), &CodeListWindow::editRows);
    m_delete = add("tbDel", tr("删除"), &CodeListWindow::deleteRow);
    tools->addSeparator();
    m_save = add("tbSave", tr("保存"), &CodeListWindow::saveRows);
    m_cancel = add("tbCancel", tr("取消"), &CodeListWindow::cancelEdit);
    tools->addSeparator();
    m_print = add("tbPrint", tr("打印"), &CodeListWindow::print);
    m_refresh = add("tbRefresh", tr("刷新"), &CodeListWindow::refresh);
    tools->addSeparator();
    // The call goes through a pointer to the virtual QDialog::reject, so the override below runs.
    // While editing this action is disabled by setEditing anyway.
    m_exit = add("tbExit", tr("退出"), &QDialog::reject);
    m_new->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    m_edit->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    m_save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    m_delete->setShortcut(QKeySequence(Qt::Key_Delete));

    m_tabs = new QWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    auto *tabLayout = new QGridLayout(m_tabs);
    tabLayout->setContentsMargins(4, 4, 4, 4);
    tabLayout->setSpacing(2);
    // Exclusive, so only one tab is checked at a time. A button's id is its index in
    // CodeLists::all(), and the idClicked handler relies on that.
    m_tabGroup = new QButtonGroup(this);
    m_tabGroup->setExclusive(true);
    const QList<CodeListType> &lists = CodeLists::all();
    for (qsizetype i = 0; i < lists.size(); ++i) {
        auto *tab = new QToolButton(m_tabs);
        tab->setObjectName(u't' + lists.at(i).type);
        tab->setText(lists.at(i).caption);
        tab->setCheckable(true);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Index i goes to grid row i / 6, column i % 6. For example, index 13 lands in row 2,
        // column 1, so the eighteen lists fill three rows of six.
        tabLayout->addWidget(tab, int(i / 6), int(i % 6));
        m_tabGroup->addButton(tab, int(i));
    }
    connect(m_tabGroup, &QButtonGroup::idClicked, this, [this](int id) {
        const CodeListType &list = CodeLists::all().at(id);
        // The tab's caption, blanks included, becomes the column title.
        openList(list.type, list.caption);
    });

    // The model is built on the editor's buffer. Every path below that changes the buffer calls
    // m_model->refresh() afterwards so the grid follows.
    m_model = new RowBufferModel(m_editor.rows(), this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    GridColumn name(QStringLiteral("F_Name"), tr("客户类型"), 208);
    m_grid->setDesignedColumns({name});
    m_grid->setModel(m_model);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    // Enter on the last row while editing starts the next one, so several names are typed in a row.
    connect(m_grid, &DataGrid::enterPressed, this, [this](const QModelIndex &index) {
        if (m_editor.isEditing() && index.row() == m_model->rowCount() - 1)
            appendRow();
    });

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Four panels with minimum widths 120, 120, 50 and 50. Only the last gets stretch 1, and only
    // it is given text here.
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(status);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setMinimumWidth(QList<int> {120, 120, 50, 50}.at(i));
        status->addWidget(panel, i == 3 ? 1 : 0);
    }
    // The lookup depends on the "StatusPanel%1" names set in the loop just above.
    status->findChild<QLabel *>(QStringLiteral("StatusPanel3"))->setText(AppInfo::MakerName + QStringLiteral("  "));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_tabs);
    layout->addWidget(m_grid, 1);
    layout->addWidget(status);
    resize(533, 375);

    // This runs before any list is open, when the model may have no columns; setEditing guards
    // that case.
    setEditing(false);
    // setChecked does not emit idClicked, so the first list is opened explicitly below.
    m_tabGroup->button(0)->setChecked(true);
    // At opening the column is titled without the tab's blanks.
    openList(lists.front().type, tr("客户类型"));
}

QAction *CodeListWindow::command(const QString &objectName) const
{
    // The name is one given in the constructor, such as "tbSave". The result is null when no child
    // has that name.
    return findChild<QAction *>(objectName);
}

bool CodeListWindow::chooseType(const QString &type)
{
    // Refused while editing because the tabs are disabled then. Otherwise click() takes the same
    // path as a user click: the button is checked and the idClicked handler opens the list.
    if (m_editor.isEditing())
        return false;
    const QList<CodeListType> &lists = CodeLists::all();
    for (qsizetype i = 0; i < lists.size(); ++i) {
        // Letter case is ignored, so "CLTTYPE" selects tab 0.
        if (lists.at(i).type.compare(type, Qt::CaseInsensitive) == 0) {
            m_tabGroup->button(int(i))->click();
            return true;
        }
    }
    return false;
}

void CodeListWindow::openList(const QString &type, const QString &title)
{
    QString error;
    // On failure only a message is shown; the column title and grid are left as they were, so they
    // still match the rows the editor kept.
    if (!m_editor.open(type, &error)) {
        m_context.prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
        return;
    }
    // value(0) yields a default GridColumn when the model has no column yet, instead of indexing
    // out of range.
    GridColumn column = m_model->gridColumns().value(0);
    column.caption = title;
    m_model->updateGridColumn(0, column);
    showRows();
}

void CodeListWindow::showRows()
{
    m_model->refresh();
    // The first row is made current only when nothing is current, so a current cell that survives
    // the refresh is kept.
    if (m_model->rowCount() > 0 && !m_grid->view()->currentIndex().isValid())
        m_grid->view()->setCurrentIndex(m_model->index(0, 0));
}

void CodeListWindow::setEditing(bool editing)
{
    // Exit, refresh and print are disabled too, so while editing only "保存" and "取消" leave the edit
    // state.
    for (QAction *browse : {m_new, m_edit, m_delete, m_exit, m_refresh, m_print})
        browse->setEnabled(!editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
    // With the tabs disabled, another list cannot be opened over unsaved rows.
    m_tabs->setEnabled(!editing);
    if (m_model->columnCount() > 0) {
        GridColumn column = m_model->gridColumns().at(0);
        // The column's readOnly flag and the grid's setEditable are switched together.
        column.readOnly = !editing;
        m_model->updateGridColumn(0, column);
    }
    m_grid->setEditable(editing);
}

void CodeListWindow::addRow()
{
    // "新增" is disabled while editing, so further rows are then added only by Enter on the last
    // row, which calls appendRow directly.
    if (m_new->isEnabled())
        appendRow();
}

void CodeListWindow::appendRow()
{
    // The row being typed is kept before the grid is redrawn with the new one.
    m_grid->commitOpenEditor();
    // add() returns the index of the new empty row at the end.
    const int row = m_editor.add();
    setEditing(true);
    m_model->refresh();
    const QModelIndex cell = m_model->index(row, 0);
    m_grid->view()->setCurrentIndex(cell);
    m_grid->view()->setFocus();
    // The cell editor opens at once so the name can be typed straight away.
    m_grid->view()->edit(cell);
}

void CodeListWindow::editRows()
{
    if (!m_edit->isEnabled())
        return;
    // A message comes back when the editor refuses, for example on an empty list. Nothing comes
    // back when the edit state was entered.
    if (const auto refusal = m_editor.beginEdit()) {
        m_context.prompter().ShowMess(*refusal, MessageKind::Error);
        return;
    }
    setEditing(true);
    m_grid->view()->setFocus();
}

void CodeListWindow::saveRows()
{
    if (!m_save->isEnabled())
        return;
    // Text still in an open cell editor is committed first so it is part of what gets saved.
    m_grid->commitOpenEditor();
    QString error;
    if (!m_editor.save(&error)) {
        // Every typed row stays on screen, still editable, for another try.
        m_model->refresh();
        // On failure the editor stays in the edit state, so the window keeps its edit controls.
        // The message depends on whether other copies held the database.
        m_context.prompter().ShowMess(m_editor.saveWasBusy() ? DataServices::busyMessage()
                                                             : tr("保存失败，请检测数据库连接！"),
                                      MessageKind::Error);
        return;
    }
    setEditing(false);
    showRows();
}

void CodeListWindow::cancelEdit()
{
    if (!m_cancel->isEnabled())
        return;
    m_grid->commitOpenEditor();
    QString error;
    if (!m_editor.cancel(&error))
        m_context.prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
    // The window returns to browsing even when the reread failed, showing whatever rows the editor
    // holds.
    setEditing(false);
    showRows();
}

void CodeListWindow::refresh()
{
    if (!m_refresh->isEnabled())
        return;
    QString error;
    // Refresh reuses cancel, which rereads the stored list. It is reachable only while browsing.
    if (!m_editor.cancel(&error))
        m_context.prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
    showRows();
}

void CodeListWindow::deleteRow()
{
    if (!m_delete->isEnabled())
        return;
    // An empty list gets an information message instead of a confirmation.
    if (m_model->rowCount() == 0) {
        m_context.prompter().ShowMess(tr("此表是空表，不需要删除！"), MessageKind::Information);
        return;
    }
    const QModelIndex current = m_grid->view()->currentIndex();
    // With no current cell, row 0 is taken.
    const int row = current.isValid() ? current.row() : 0;
    const QString caption = m_model->gridColumns().value(0).caption;
    const QString name = m_editor.rows().value(row, QStringLiteral("F_name")).toString();
    // Only a "No" answer stops the delete; any other answer goes on.
    if (m_context.prompter().ShowMess(QStringLiteral("真的要删除 \"") + caption + u'"' + name + QStringLiteral("吗？"),
                                      MessageKind::Confirm)
        == Prompter::No)
        return;
    QString error;
    // On failure the editor rereads the list itself. The grid is refreshed in either case.
    if (!m_editor.remove(row, &error))
        m_context.prompter().ShowMess(DataServices::deleteFailedMessage(), MessageKind::Error);
    m_model->refresh();
    if (m_model->rowCount() > 0)
        m_grid->view()->setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), 0));
}

void CodeListWindow::print()
{
    if (!m_print->isEnabled())
        return;
    // Nothing is printed when makeSource returns no source. The report title is the column caption
    // followed by "设置".
    if (const auto source = m_grid->makeSource())
        PrintGrid(this, *source, m_model->gridColumns().value(0).caption + QStringLiteral("设置"), 1,
                  QStringLiteral("date"), QString(), m_context);
}

void CodeListWindow::reject()
{
    // The question is asked only while editing, and any answer other than Yes keeps the dialog
    // open.
    if (m_editor.isEditing()
        && m_context.prompter().ShowMess(tr("修改的内容尚未保存，真的要放弃吗？"), MessageKind::Confirm)
            != Prompter::Yes)
        return;
    QDialog::reject();
}

void CodeListWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape with no modifier cancels the edit without asking when "取消" is live; otherwise it goes
    // to reject. Other keys, and Escape with modifiers, go to QDialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_cancel->isEnabled())
            cancelEdit();
        else
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
