/*
 * Turns t_treecode rows into a tree of TreeNode that owns itself: each parent holds its children
 * through unique_ptr, and each child points back to its parent. LoadTree runs loadStatement's read
 * and hands the rows to build, which places each row by code prefix. GetTreePath then walks the
 * finished tree up through parent links, and findByPath walks it by depth-first search.
 */
#include "CategoryTree.h"

#include "core/DataServices.h"
#include "db/Database.h"

#include <QSqlQuery>

#include <algorithm>

int TreeNode::level() const
{
    // Counts parent hops on each call, with no stored depth, so the root gives 0 and its children
    // give 1.
    int n = 0;
    for (const TreeNode *p = parent; p; p = p->parent)
        ++n;
    return n;
}

TreeNode *TreeNode::addChild(TreeNodeData childData)
{
    auto child = std::make_unique<TreeNode>();
    child->data = std::move(childData);
    child->parent = this;
    children.push_back(std::move(child));
    // The returned pointer stays valid as long as this node owns the child, so build can keep it
    // as the last node of the chain.
    return children.back().get();
}

namespace CategoryTree {

std::unique_ptr<TreeNode> build(const QString &rootCaption, const QList<TreeNodeData> &rowsByCode)
{
    auto root = std::make_unique<TreeNode>();
    // The root's CodeLength of 0 is shorter than any row's code, but the climb below stops at the
    // root because it has no parent, not because of its code.
    root->data = {0, QStringLiteral("000"), rootCaption, QStringLiteral("\\\\")};
    // In code order every ancestor of a row comes before it and stays on the previous row's chain.
    QList<TreeNodeData> rows = rowsByCode;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TreeNodeData &a, const TreeNodeData &b) { return a.Code < b.Code; });
    TreeNode *previous = root.get();
    for (TreeNodeData row : rows) {
        // CodeLength is recomputed from the code, whatever the row held, because the climb
        // compares lengths.
        row.CodeLength = int(row.Code.size());
        // The nearest node on that chain whose code begins the row's code; the root when none does,
        // so a row whose parent is missing never lands under a stranger.
        TreeNode *parent = previous;
        // For codes "001", "001002", "003": "001002" stays under "001" because "001" is shorter
        // and a prefix. "003" climbs past "001002" and "001" and ends at the root.
        while (parent->parent && !(parent->data.CodeLength < row.CodeLength && row.Code.startsWith(parent->data.Code)))
            parent = parent->parent;
        TreeNode *node = parent->addChild(std::move(row));
        // Only the first level under the root opens expanded.
        if (node->level() == 1)
            node->expanded = true;
        previous = node;
    }
    return root;
}

ReadAhead::Statement loadStatement(const SqlDialect &dialect, const QString &flag)
{
    // F_flag is matched without regard to case, and the flag itself is bound as a parameter.
    return {QStringLiteral("SELECT F_code, F_name, F_likecode FROM t_treecode WHERE %1 ORDER BY F_code")
                .arg(dialect.equalsIgnoreCase(QStringLiteral("F_flag"))),
            {flag}};
}

std::unique_ptr<TreeNode> LoadTree(DataServices &data, const QString &rootCaption, const QString &flag)
{
    QSqlQuery query(data.database().connection());
    query.setForwardOnly(true);
    const ReadAhead::Statement statement = loadStatement(data.database().dialect(), flag);
    if (!data.OpenQuery(query, statement.sql, statement.params))
        return nullptr;
    QList<TreeNodeData> rows;
    while (query.next())
        rows.append({0, query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return build(rootCaption, rows);
}

QString GetTreePath(const TreeNode &node, int mode)
{
    // Any mode other than 2 starts at the node itself.
    const TreeNode *current = mode == 2 ? node.parent : &node;
    if (!current || !current->parent)
        return {};
    QString path = u'\\' + current->data.Name;
    while (current->level() > 1) {
        current = current->parent;
        path = u'\\' + current->data.Name + path;
    }
    // Trace for node B under A under the root, mode 1: the path is "\B", then "\A\B", and the
    // extra leading backslash gives "\\A\B".
    return u'\\' + path;
}

QList<const TreeNode *> findByPath(const TreeNode &root, const QString &path)
{
    QList<const TreeNode *> found;
    std::vector<const TreeNode *> stack {&root};
    while (!stack.empty()) {
        const TreeNode *node = stack.back();
        stack.pop_back();
        if (node->parent && node->data.Path == path)
            found.append(node);
        // Children are pushed in reverse so they come off the stack in their own order, which
        // gives a pre-order result. The root is visited but never matched.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
            stack.push_back(it->get());
    }
    return found;
}

} // namespace CategoryTree
