/*
 * Shows the operators and the roles in two flat lists, one per tab, and lets the user add, change
 * or delete an entry in the list of the tab that is shown. Add, change and delete are each
 * reachable by a button, by a shortcut or context-menu action, and (for change) by a double-click,
 * and all of them lead to the same three methods. Adding and changing open a modal LimitEditor,
 * whose `saved` signal triggers a reload of both lists and a status line. Deleting goes through
 * OperatorAdmin, which also decides whether deleting is offered at all. refresh rebuilds both
 * lists from OperList and PartList, adds the sign-in history per operator, and keeps the selected
 * codes selected.
 */
#include "OperatorsWindow.h"

#include "LimitEditor.h"
#include "OperatorAdmin.h"
#include "SignInHistory.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "widgets/EnterAsTab.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Qt::ActionsContextMenu builds the right-click menu from the widget's own actions, so the actions
// added to each list in the constructor become that list's menu.
QTreeWidget *makeList(QWidget *parent, const QString &objectName, const QStringList &titles)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(titles);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    list->setAllColumnsShowFocus(true);
    return list;
}

} // namespace

OperatorsWindow::OperatorsWindow(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_admin(std::make_unique<OperatorAdmin>(context))
{
    setObjectName(QStringLiteral("FrmOperGl"));
    setWindowTitle(tr("操作员管理"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(
        tr("增加用户权限时，应该先增加角色(指的是同一类权限的用户)，然后在选择用户所属的角色，就可以了"), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pcOperGl"));
    m_operators = makeList(
        m_tabs, QStringLiteral("lvOperList"),
        {tr("序"), tr("编号"), tr("用户名称"), tr("角色"), tr("用户描述"), tr("最后登录"), tr("密码错误次数")});
    m_roles = makeList(m_tabs, QStringLiteral("lvPartList"), {tr("序"), tr("编号"), tr("角色名称"), tr("角色描述")});
    m_tabs->addTab(m_operators, tr(" 用户列表 "));
    m_tabs->addTab(m_roles, tr(" 角色列表 "));
    layout->addWidget(m_tabs, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    // Turning autoDefault off keeps a button that has focus from becoming the dialog's default, so
    // Enter does not press it.
    auto button = [this, buttons](const QString &objectName, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(objectName);
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    QPushButton *add = button(QStringLiteral("btnAdd"), tr("新增"));
    QPushButton *edit = button(QStringLiteral("btnEdit"), tr("修改"));
    m_delete = button(QStringLiteral("btnDel"), tr("删除"));
    buttons->addStretch();
    QPushButton *closeButton = button(QStringLiteral("btnClose"), tr("关闭"));
    layout->addLayout(buttons);

    auto *addCommand = new QAction(tr("新增"), this);
    addCommand->setObjectName(QStringLiteral("actAdd"));
    addCommand->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    auto *editAction = new QAction(tr("修改"), this);
    editAction->setObjectName(QStringLiteral("actEdit"));
    editAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    m_deleteAction = new QAction(tr("删除"), this);
    m_deleteAction->setObjectName(QStringLiteral("actDel"));
    m_deleteAction->setShortcut(QKeySequence(Qt::Key_Delete));
    // Each action is added to the dialog so that its shortcut works anywhere in the window
    // (WindowShortcut), and to both lists so that it appears in their context menus; one action
    // triggers once however many widgets hold it.
    for (QAction *action : {addCommand, editAction, m_deleteAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        m_operators->addAction(action);
        m_roles->addAction(action);
    }
    connect(addCommand, &QAction::triggered, this, &OperatorsWindow::addItem);
    connect(editAction, &QAction::triggered, this, &OperatorsWindow::editItem);
    connect(m_deleteAction, &QAction::triggered, this, &OperatorsWindow::deleteItem);
    connect(add, &QPushButton::clicked, this, &OperatorsWindow::addItem);
    connect(edit, &QPushButton::clicked, this, &OperatorsWindow::editItem);
    connect(m_delete, &QPushButton::clicked, this, &OperatorsWindow::deleteItem);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // editItem takes no arguments and acts on the list's current item, which the double-click has
    // just made current.
    for (QTreeWidget *list : {m_operators, m_roles})
        connect(list, &QTreeWidget::itemDoubleClicked, this, &OperatorsWindow::editItem);

    // Deleting is the same right by button, menu and key.
    const bool mayDelete = m_admin->mayDelete();
    // The right is read once here to hide or disable the button, menu entry and key. deleteItem
    // asks again, so a call that reaches it by another path is still refused.
    m_delete->setVisible(mayDelete);
    m_deleteAction->setEnabled(mayDelete);
    m_deleteAction->setVisible(mayDelete);

    new EnterAsTab(this);
    resize(640, 420);
    // Fills both lists before the dialog is shown.
    refresh();
}

OperatorsWindow::~OperatorsWindow() = default;

// The tab that is shown decides whether add, change and delete work on roles or on operators.
bool OperatorsWindow::onRoles() const
{
    return m_tabs->currentWidget() == m_roles;
}

// Column 1 holds the code and column 2 the name in both lists, as the header titles in the
// constructor order them; with no current item the result is empty.
QString OperatorsWindow::currentCode() const
{
    const QTreeWidgetItem *item = (onRoles() ? m_roles : m_operators)->currentItem();
    return item ? item->text(1) : QString();
}

QString OperatorsWindow::currentName() const
{
    const QTreeWidgetItem *item = (onRoles() ? m_roles : m_operators)->currentItem();
    return item ? item->text(2) : QString();
}

bool OperatorsWindow::refresh()
{
    // The selected codes are read before clear() destroys the items, so that the same rows can be
    // selected again after the reload.
    const QString operatorCode = m_operators->currentItem() ? m_operators->currentItem()->text(1) : QString();
    const QString roleCode = m_roles->currentItem() ? m_roles->currentItem()->text(1) : QString();
    const QIcon disabledIcon = style()->standardIcon(QStyle::SP_DialogCancelButton);
    const QIcon enabledIcon = style()->standardIcon(QStyle::SP_DialogApplyButton);
    QSqlQuery query(m_context.database().connection());
    if (!m_context.data().OpenQuery(query,
                                    QStringLiteral("SELECT o.F_Code, o.F_Name, p.F_Name, o.F_Mem, o.F_Flag "
                                                   "FROM OperList o LEFT JOIN PartList p ON o.F_PartCode = p.F_Code "
                                                   "ORDER BY o.F_Code, o.F_ID")))
        return false;
    // Without the history the list still serves; the columns stay empty.
    const SignInHistory::Tables history = SignInHistory::read(m_context).value_or(SignInHistory::Tables {});
    m_operators->clear();
    // The first column is a running number from 1. Rows come sorted by code and then F_ID, so
    // several rows with one code keep the order they were inserted in.
    for (int row = 1; query.next(); ++row) {
        const QString code = query.value(0).toString();
        const QString name = query.value(1).toString();
        const SignInSummary signIn = history.of(code, name);
        auto *item = new QTreeWidgetItem(m_operators,
                                         {QString::number(row), code, name, query.value(2).toString(),
                                          query.value(3).toString(), signIn.lastSignIn,
                                          signIn.failures > 0 ? QString::number(signIn.failures) : QString()});
        // A true F_Flag marks a disabled entry with the cancel icon; any other value gets the
        // apply icon.
        item->setIcon(0, query.value(4).toBool() ? disabledIcon : enabledIcon);
        item->setTextAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
        if (item->text(1) == operatorCode)
            m_operators->setCurrentItem(item);
    }
    // The first result is released before the same query object runs the role statement.
    query.finish();
    if (!m_context.data().OpenQuery(
            query, QStringLiteral("SELECT F_Code, F_Name, F_Mem, F_Flag FROM PartList ORDER BY F_Code, F_ID")))
        return false;
    m_roles->clear();
    for (int row = 1; query.next(); ++row) {
        auto *item = new QTreeWidgetItem(
            m_roles,
            {QString::number(row), query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
        item->setIcon(0, query.value(3).toBool() ? disabledIcon : enabledIcon);
        if (item->text(1) == roleCode)
            m_roles->setCurrentItem(item);
    }
    // If the previously selected code is gone (deleted, or on the first fill), the first row
    // becomes current, so that add, change and delete have a target. Each column is then sized to
    // its contents.
    for (QTreeWidget *list : {m_operators, m_roles}) {
        if (!list->currentItem() && list->topLevelItemCount() > 0)
            list->setCurrentItem(list->topLevelItem(0));
        list->header()->resizeSections(QHeaderView::ResizeToContents);
    }
    // When the operator query fails, both lists stay as they were. When only the role query fails,
    // the operators have already been reloaded and the roles keep their old rows.
    return true;
}

// The kind of entry follows the tab. The editor starts with an empty code in New mode.
void OperatorsWindow::addItem()
{
    LimitEditor editor(m_context, onRoles() ? LimitEditor::Kind::Role : LimitEditor::Kind::Operator, EditMode::New, {},
                       this);
    // The connection lives only as long as the editor on the stack. Each save reloads the lists
    // first and then reports what was saved in the status line.
    connect(&editor, &LimitEditor::saved, this, [this, kind = editor.kind()](const QString &saved) {
        refresh();
        m_status->setText(LimitEditor::savedText(kind, saved));
    });
    editor.exec();
}

void OperatorsWindow::editItem()
{
    const QString code = currentCode();
    // Unlike deleteItem, which returns silently, a change with nothing selected is answered with
    // an error message.
    if (code.isEmpty()) {
        m_context.prompter().ShowMess(tr("请选择要修改的行！"), MessageKind::Error);
        return;
    }
    // The built-in operator is refused only on the operators tab; a role with the same code can
    // still be edited.
    if (!onRoles() && code == OperatorAdmin::builtInCode()) {
        m_context.prompter().ShowMess(tr("此用户为系统专用用户，不能被编辑！"), MessageKind::Warning);
        return;
    }
    LimitEditor editor(m_context, onRoles() ? LimitEditor::Kind::Role : LimitEditor::Kind::Operator, EditMode::Change,
                       code, this);
    connect(&editor, &LimitEditor::saved, this, [this, kind = editor.kind()](const QString &saved) {
        refresh();
        m_status->setText(LimitEditor::savedText(kind, saved));
    });
    editor.exec();
}

void OperatorsWindow::deleteItem()
{
    if (!m_admin->mayDelete())
        return;
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    Prompter &prompter = m_context.prompter();
    if (!onRoles() && code == OperatorAdmin::builtInCode()) {
        prompter.ShowMess(tr("此用户为系统专用用户，不能被删除！"), MessageKind::Warning);
        return;
    }
    const QString question = onRoles() ? tr("真的要删除当前角色") : tr("真的要删除当前用户");
    // The question is joined with the current entry's name, and only an explicit Yes goes on.
    if (prompter.ShowMess(question + currentName() + tr("吗？"), MessageKind::Question) != Prompter::Yes)
        return;
    const SaveOutcome outcome = onRoles() ? m_admin->deleteRole(code) : m_admin->deleteOperator(code);
    if (!outcome.ok)
        prompter.ShowMess(outcome.message, outcome.kind);
    // Reloads even after a failed delete, so the lists show what the database now holds.
    refresh();
}
