#pragma once

#include "CategoryTreeEditor.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class AppContext;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "客户行业类别资料": the industry tree, maintained (each change written at once) or, in picking mode,
// offered for choosing one category, whose path the caller stores.
class CategoryTreeWindow : public QDialog
{
    Q_OBJECT
public:
    enum Mode { Maintenance = 1, Picking = 2 };
    // Asks for a node's name: the caption and the text to start from; nothing when cancelled.
    using NameAsker = std::function<std::optional<QString>(const QString &caption, const QString &initial)>;

    CategoryTreeWindow(AppContext &context, QWidget *parent = nullptr);
    ~CategoryTreeWindow() override;

    // Loads the tree and sets the mode; the root expanded.
    void Prepare(int mode);
    // Picking: shows the window modally from `start` (a stored path) and gives the chosen node's
    // path, or `start` itself when the window is cancelled.
    QString PickNode(const QString &start);
    // What PickNode does before the window runs: the nodes of that path selected and opened.
    void selectPath(const QString &path);

    int mode() const { return m_mode; }
    QTreeWidget *tree() const { return m_tree; }
    CategoryTreeEditor &editor() { return *m_editor; }
    void setNameAsker(NameAsker asker) { m_askName = std::move(asker); }
    // The node under the selection; null when none is selected.
    TreeNode *selectedNode() const;
    QTreeWidgetItem *itemOf(const TreeNode *node) const;
    // The stored path of the node chosen in picking mode.
    const QString &chosenPath() const { return m_chosen; }

    void addSibling();
    void addChild();
    void renameNode();
    void deleteNode();
    // Double click, Enter or "确定": in picking mode closes with the selected node; never the root.
    bool pick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showTree();
    QTreeWidgetItem *makeItem(QTreeWidgetItem *parent, TreeNode *node);
    void setIcons(QTreeWidgetItem *item);
    void show(const CategoryTreeEditor::Outcome &outcome);

    AppContext &m_context;
    std::unique_ptr<CategoryTreeEditor> m_editor;
    int m_mode = Maintenance;
    QTreeWidget *m_tree;
    QWidget *m_pickPanel;
    QString m_chosen;
    NameAsker m_askName;
};
