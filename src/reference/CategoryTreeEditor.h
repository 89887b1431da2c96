#pragma once

#include "core/CategoryTree.h"
#include "core/Prompter.h"

#include <QString>

#include <memory>

class DataServices;

// A category tree (t_treecode under one flag) as its window maintains it. Every change is written
// at once, in its own transaction, and only then shown in the tree held here.
class CategoryTreeEditor
{
public:
    CategoryTreeEditor(DataServices &data, const QString &flag, const QString &rootCaption);

    // Reads the tree again; false when the read failed (reported), the old tree stays then.
    bool load();
    TreeNode *root() const { return m_root.get(); }
    const QString &flag() const { return m_flag; }

    struct Outcome
    {
        TreeNode *node = nullptr; // the node added or renamed; null when nothing changed
        QString message; // to show when not empty
        MessageKind kind = MessageKind::Information;
    };

    // Captions of the name dialog for each action.
    static QString siblingCaption(const TreeNode &selected);
    static QString childCaption(const TreeNode &selected);
    static QString renameCaption(const TreeNode &node);
    // The question before deleting (kind 1); empty for the root, which is never deleted.
    static QString deleteQuestion(const TreeNode &node);

    // "添加同类": a node after the selected one's last sibling.
    Outcome addSibling(TreeNode *selected, const QString &name);
    // "添加子类": a last child of the selected node (the root included).
    Outcome addChild(TreeNode *selected, const QString &name);
    // "修改": the node's name, its path and its sub-categories' paths, and the industry of every client
    // filed under them, so nothing keeps pointing at the old name.
    Outcome rename(TreeNode *node, const QString &name);
    // "删除(包含子类)": the node and every node under it, in one statement. True when deleted; a
    // failure is reported by the data services.
    bool remove(TreeNode *node, Outcome *refusal = nullptr);

    // The path a node named `name` gets under `parent`.
    static QString pathUnder(const TreeNode &parent, const QString &name);

private:
    std::optional<QString> checkName(const TreeNode *parent, const QString &name, const TreeNode *except) const;
    Outcome insert(TreeNode *parent, const QString &code, int mode, const QString &name);

    DataServices &m_data;
    QString m_flag;
    QString m_rootCaption;
    std::unique_ptr<TreeNode> m_root;
};
