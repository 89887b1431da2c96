/*
 * Shows the industry tree held by a CategoryTreeEditor in a QTreeWidget and routes the context
 * menu, side buttons and shortcuts to the editor's add, rename and delete. Only the affected items
 * are patched, and only after the editor returns a node or reports success. Each item stores its
 * TreeNode's raw address, so items stay valid only while the editor keeps the tree they were built
 * from; Prepare reloads the tree and rebuilds all items right after. In picking mode a button
 * panel appears, and choosing a non-root node closes the dialog with its path, which PickNode
 * returns. Names are asked through a replaceable function, a NameDialog by default.
 */
#include "CategoryTreeWindow.h"

#include "NameDialog.h"
#include "core/AppContext.h"
#include "core/Prompter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The role under which each item keeps its TreeNode's address as a quintptr, read back by nodeOf.
constexpr int NodeRole = Qt::UserRole + 1;
const QString IndustryFlag = QStringLiteral("hangyetype");

TreeNode *nodeOf(const QTreeWidgetItem *item)
{
    // A null item gives a null node, so callers need only one check when nothing is selected.
    return item ? reinterpret_cast<TreeNode *>(item->data(0, NodeRole).value<quintptr>()) : nullptr;
}

} // namespace

CategoryTreeWindow::CategoryTreeWindow(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_editor(std::make_unique<CategoryTreeEditor>(context.data(), IndustryFlag, tr("客户行业类别")))
{
    setObjectName(QStringLiteral("FrmTreeCodeMan"));
    setWindowTitle(tr("客户行业类别资料"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto *hint = new QWidget(this);
    hint->setFixedHeight(41);
    auto *hintLayout = new QHBoxLayout(hint);
    auto *picture = new QLabel(hint);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    auto *hintText
        = new QLabel(tr("    增加节点，需先选中左边框里的节点成灰色，然后才能选择增加同级节点或子节点"), hint);
    hintText->setWordWrap(true);
    hintLayout->addWidget(picture);
    hintLayout->addWidget(hintText, 1);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    // With ActionsContextMenu, the tree's own action list is its right-click menu, in the order
    // the actions are added here.
    auto addMenuItem = [this](const QString &text, void (CategoryTreeWindow::*slot)()) {
        auto *item = new QAction(text, m_tree);
        connect(item, &QAction::triggered, this, slot);
        m_tree->addAction(item);
    };
    addMenuItem(tr("添加同类(&A)"), &CategoryTreeWindow::addSibling);
    addMenuItem(tr("添加子类(&C)"), &CategoryTreeWindow::addChild);
    addMenuItem(tr("修    改"), &CategoryTreeWindow::renameNode);
    auto *separator = new QAction(m_tree);
    separator->setSeparator(true);
    m_tree->addAction(separator);
    addMenuItem(tr("删除(包含子类)"), &CategoryTreeWindow::deleteNode);
    // A double click goes to pick, which acts only in picking mode; the refusal of the root is
    // shown in either mode.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { pick(); });

    auto *side = new QWidget(this);
    side->setFixedWidth(183);
    auto *sideLayout = new QVBoxLayout(side);
    auto addButton
        = [this, side, sideLayout](const char *name, const QString &text, void (CategoryTreeWindow::*slot)()) {
              auto *button = new QPushButton(text, side);
              button->setObjectName(QString::fromLatin1(name));
              // Side buttons are not auto-default, so Enter does not press whichever button has
              // focus.
              button->setAutoDefault(false);
              connect(button, &QPushButton::clicked, this, slot);
              sideLayout->addWidget(button);
          };
    addButton("btnAdd", tr("添加同类(&A)"), &CategoryTreeWindow::addSibling);
    addButton("btnAddChild", tr("添加子类(&C)"), &CategoryTreeWindow::addChild);
    addButton("Button1", tr("修    改(&E)"), &CategoryTreeWindow::renameNode);
    addButton("btnDelete", tr("删除(包含子类)"), &CategoryTreeWindow::deleteNode);
    sideLayout->addStretch(1);

    m_pickPanel = new QWidget(side);
    m_pickPanel->setObjectName(QStringLiteral("Panel4"));
    auto *pickLayout = new QHBoxLayout(m_pickPanel);
    auto *ok = new QPushButton(tr("确定"), m_pickPanel);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(tr("取消"), m_pickPanel);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { pick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    pickLayout->addWidget(ok);
    pickLayout->addWidget(cancel);
    sideLayout->addWidget(m_pickPanel);
    // Hidden until Prepare is called with Picking.
    m_pickPanel->hide();

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_tree);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The four empty labels, 140, 140, 50 and 50 pixels wide, form the status bar's sections.
    for (int width : {140, 140, 50, 50}) {
        auto *panel = new QLabel(status);
        panel->setMinimumWidth(width);
        status->addWidget(panel);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(hint);
    layout->addWidget(splitter, 1);
    layout->addWidget(status);
    resize(471, 444);

    // Ctrl+S and Delete reach the same rename and delete slots as the menu and buttons, from
    // anywhere in the dialog.
    auto *rename = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    connect(rename, &QShortcut::activated, this, &CategoryTreeWindow::renameNode);
    auto *remove = new QShortcut(QKeySequence(Qt::Key_Delete), this);
    connect(remove, &QShortcut::activated, this, &CategoryTreeWindow::deleteNode);

    // Default asker: a text NameDialog with its picker hidden, filled with `initial`. setNameAsker
    // replaces it.
    m_askName = [this](const QString &caption, const QString &initial) {
        NameDialog dialog(m_context, NameDialog::Form::Text, this);
        dialog.setPickerShown(false);
        dialog.setText(initial);
        return dialog.AskText(caption);
    };
}

CategoryTreeWindow::~CategoryTreeWindow() = default;

void CategoryTreeWindow::Prepare(int mode)
{
    // Any value other than Picking is treated as Maintenance.
    m_mode = mode == Picking ? Picking : Maintenance;
    setWindowTitle(tr("客户行业类别资料"));
    m_pickPanel->setVisible(m_mode == Picking);
    // A failed load keeps the editor's old tree, which is still shown. The items are rebuilt after
    // every load because the old ones may point into a tree the load replaced.
    m_editor->load();
    showTree();
}

void CategoryTreeWindow::showTree()
{
    m_tree->clear();
    TreeNode *root = m_editor->root();
    if (!root)
        return;
    // makeItem builds the whole subtree recursively before the top item is added to the widget.
    QTreeWidgetItem *top = makeItem(nullptr, root);
    m_tree->addTopLevelItem(top);
    top->setExpanded(true);
    m_tree->setCurrentItem(top);
}

QTreeWidgetItem *CategoryTreeWindow::makeItem(QTreeWidgetItem *parent, TreeNode *node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
    item->setText(0, node->data.Name);
    item->setData(0, NodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(node)));
    for (const auto &child : node->children)
        makeItem(item, child.get());
    // Each item is expanded or not according to its node's expanded flag.
    if (node->expanded)
        item->setExpanded(true);
    setIcons(item);
    return item;
}

void CategoryTreeWindow::setIcons(QTreeWidgetItem *item)
{
    const TreeNode *node = nodeOf(item);
    if (!node)
        return;
    // The root gets a home icon, a level-1 node with children a folder, and every other node a
    // file icon. The check is repeated on the parent after adds and deletes, because its number of
    // children changes.
    QStyle::StandardPixmap icon = QStyle::SP_FileIcon;
    if (!node->parent)
        icon = QStyle::SP_DirHomeIcon;
    else if (node->level() == 1 && !node->children.empty())
        icon = QStyle::SP_DirIcon;
    item->setIcon(0, style()->standardIcon(icon));
}

TreeNode *CategoryTreeWindow::selectedNode() const
{
    return nodeOf(m_tree->currentItem());
}

QTreeWidgetItem *CategoryTreeWindow::itemOf(const TreeNode *node) const
{
    // A linear walk over every item in the widget, so its cost grows with the size of the tree.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (nodeOf(*it) == node)
            return *it;
    }
    return nullptr;
}

void CategoryTreeWindow::show(const CategoryTreeEditor::Outcome &outcome)
{
    if (!outcome.message.isEmpty())
        m_context.prompter().ShowMess(outcome.message, outcome.kind);
}

void CategoryTreeWindow::addSibling()
{
    TreeNode *selected = selectedNode();
    if (!selected)
        return;
    // For the root, the editor is called with an empty name only to get its refusal message, and
    // no name is asked for.
    if (!selected->parent) {
        show(m_editor->addSibling(selected, QString()));
        return;
    }
    const auto name = m_askName(CategoryTreeEditor::siblingCaption(*selected), QString());
    // Cancelling, or giving a name that is blank after trimming, ends the action silently. Names
    // are always passed on trimmed.
    if (!name || name->trimmed().isEmpty())
        return;
    const auto outcome = m_editor->addSibling(selected, name->trimmed());
    show(outcome);
    if (outcome.node) {
        // The new item goes under the item of the selected node's parent, after its last sibling,
        // matching where the editor appended the node.
        QTreeWidgetItem *parent = itemOf(selected->parent);
        QTreeWidgetItem *item = makeItem(parent, outcome.node);
        setIcons(parent);
        m_tree->setCurrentItem(item);
    }
}

void CategoryTreeWindow::addChild()
{
    TreeNode *selected = selectedNode();
    if (!selected)
        return;
    const auto name = m_askName(CategoryTreeEditor::childCaption(*selected), QString());
    if (!name || name->trimmed().isEmpty())
        return;
    const auto outcome = m_editor->addChild(selected, name->trimmed());
    show(outcome);
    if (outcome.node) {
        // The current item belongs to the selected node, so the child item goes under it, and the
        // parent is expanded to show it.
        QTreeWidgetItem *parent = m_tree->currentItem();
        QTreeWidgetItem *item = makeItem(parent, outcome.node);
        parent->setExpanded(true);
        setIcons(parent);
        m_tree->setCurrentItem(item);
    }
}

void CategoryTreeWindow::renameNode()
{
    TreeNode *node = selectedNode();
    // The root cannot be renamed, and no message says so.
    if (!node || !node->parent)
        return;
    const auto name = m_askName(CategoryTreeEditor::renameCaption(*node), node->data.Name);
    if (!name || name->trimmed().isEmpty())
        return;
    const auto outcome = m_editor->rename(node, name->trimmed());
    show(outcome);
    // Only the current item's text changes: the nodes below keep their names, and only their
    // paths, which no item shows, were rewritten.
    if (outcome.node)
        m_tree->currentItem()->setText(0, node->data.Name);
}

void CategoryTreeWindow::deleteNode()
{
    TreeNode *node = selectedNode();
    if (!node)
        return;
    // For the root, remove is called only to fill in the refusal message, and no confirmation is
    // asked.
    if (!node->parent) {
        CategoryTreeEditor::Outcome refusal;
        m_editor->remove(node, &refusal);
        show(refusal);
        return;
    }
    if (m_context.prompter().ShowMess(CategoryTreeEditor::deleteQuestion(*node), MessageKind::Confirm) == Prompter::No)
        return;
    // The item and its parent item are taken before remove, because remove destroys the node and
    // its subtree and the item would then hold a freed address.
    QTreeWidgetItem *item = m_tree->currentItem();
    QTreeWidgetItem *parent = item->parent();
    if (!m_editor->remove(node))
        return;
    // Deleting the item also deletes its child items, matching the subtree the editor removed.
    delete item; // the node it showed is gone
    // The parent item becomes current and its icon is rechecked, because it may have lost its last
    // child.
    setIcons(parent);
    m_tree->setCurrentItem(parent);
}

bool CategoryTreeWindow::pick()
{
    TreeNode *node = selectedNode();
    if (!node)
        return false;
    // The root is refused with a message in either mode, before the mode is checked.
    if (!node->parent) {
        m_context.prompter().ShowMess(tr("不能选择根节点！"), MessageKind::Information);
        return false;
    }
    if (m_mode != Picking)
        return false;
    // The stored path is handed back, not the name. accept ends the exec that PickNode is waiting
    // on.
    m_chosen = node->data.Path;
    accept();
    return true;
}

void CategoryTreeWindow::selectPath(const QString &path)
{
    // Each node findByPath returns has its ancestors expanded and is made current in turn, so the
    // last one found stays selected. With no tree or no match, the selection stays where it was.
    const QList<const TreeNode *> found
        = m_editor->root() ? CategoryTree::findByPath(*m_editor->root(), path) : QList<const TreeNode *>();
    for (const TreeNode *node : found) {
        if (QTreeWidgetItem *item = itemOf(node)) {
            for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
                up->setExpanded(true);
            item->setExpanded(true);
            m_tree->setCurrentItem(item);
        }
    }
    m_tree->setFocus();
}

QString CategoryTreeWindow::PickNode(const QString &start)
{
    // Cleared first so a choice from an earlier run cannot leak. A cancelled dialog gives back
    // `start` unchanged.
    m_chosen.clear();
    selectPath(start);
    if (exec() == QDialog::Accepted)
        return m_chosen;
    return start;
}

void CategoryTreeWindow::keyPressEvent(QKeyEvent *event)
{
    // Enter picks only in picking mode and only while the tree has focus. Any other Enter goes to
    // the default handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_mode == Picking
        && focusWidget() == m_tree) {
        pick();
        return;
    }
    // Escape closes the dialog as rejected in both modes.
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
