/*
 * Keeps one category tree of t_treecode (the rows of one flag) in step with the database. Each
 * add, rename or delete is checked against the loaded tree, then written in its own transaction.
 * The in-memory tree changes only after that write succeeds, so a refused or failed change leaves
 * it as loaded. Paths are built from names joined by backslashes, so a name is checked for that
 * character, for its length and its path's length against the schema's column sizes, and against
 * its siblings' names. A rename also rewrites the stored paths below the node and every client
 * F_hangye value that starts with the old path.
 */
#include "CategoryTreeEditor.h"

#include "core/DataServices.h"
#include "core/Numbering.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QSqlQuery>

#include <algorithm>

namespace {

// The text passed with the transaction to DataServices::writeFailedMessage whenever a numbering
// read, write or commit fails.
QString writeFailed()
{
    return QStringLiteral("数据连接失败，请与作者联系... ");
}

// Counts Unicode code points, not UTF-16 units, so a character outside the Basic Multilingual
// Plane counts once against the sizes read from Schema.
qsizetype characters(const QString &text)
{
    return QStringView(text).toUcs4().size();
}

// A refusal carries no node, so the window changes nothing in its tree and only shows the message.
CategoryTreeEditor::Outcome refused(const QString &message, MessageKind kind = MessageKind::Information)
{
    return {nullptr, message, kind};
}

// The node and everything under it, parents first.
void collect(TreeNode *node, QList<TreeNode *> &nodes)
{
    // Each parent is appended before its children; rename relies on this order, because a node's
    // new path is built from its parent's new path, which must already be in the hash.
    nodes.append(node);
    for (const auto &child : node->children)
        collect(child.get(), nodes);
}

// Counts descendants only, not the node itself: a node with two children, one of which has a child
// of its own, gives 3.
int countBelow(const TreeNode &node)
{
    int count = 0;
    for (const auto &child : node.children)
        count += 1 + countBelow(*child);
    return count;
}

} // namespace

CategoryTreeEditor::CategoryTreeEditor(DataServices &data, const QString &flag, const QString &rootCaption)
    : m_data(data)
    , m_flag(flag)
    , m_rootCaption(rootCaption)
{
}

bool CategoryTreeEditor::load()
{
    auto tree = CategoryTree::LoadTree(m_data, m_rootCaption, m_flag);
    if (!tree)
        return false;
    m_root = std::move(tree);
    return true;
}

QString CategoryTreeEditor::siblingCaption(const TreeNode &selected)
{
    return QStringLiteral("添加 ") + selected.data.Code + u' ' + selected.data.Name + QStringLiteral(" 同类");
}

QString CategoryTreeEditor::childCaption(const TreeNode &selected)
{
    return QStringLiteral("添加 ") + selected.data.Code + u' ' + selected.data.Name + QStringLiteral(" 子类");
}

QString CategoryTreeEditor::renameCaption(const TreeNode &node)
{
    return QStringLiteral("修改类别 ") + node.data.Code + u' ' + node.data.Name + QStringLiteral(" 子类");
}

QString CategoryTreeEditor::deleteQuestion(const TreeNode &node)
{
    // The root gets no question, because remove refuses it without asking.
    if (!node.parent)
        return {};
    if (!node.children.empty())
        return QStringLiteral("此节点包含有 %1 个子节点，真的要删除所有的子节点吗？").arg(countBelow(node));
    return QStringLiteral("真的要删除当前节点 “") + node.data.Code + node.data.Name + QStringLiteral("” 吗？");
}

QString CategoryTreeEditor::pathUnder(const TreeNode &parent, const QString &name)
{
    // Children of the root start with two backslashes and leave out the root's own name: "Food"
    // under the root gives \\Food, and "Fruit" under that gives \\Food\Fruit.
    if (!parent.parent)
        return QStringLiteral("\\\\") + name;
    return parent.data.Path + u'\\' + name;
}

// Checks run in this order and the first problem is returned as the message to show: backslash,
// name length, full path length, duplicate among siblings. `parent` must not be null. `except` is
// the node being renamed, so it is not compared with itself.
std::optional<QString> CategoryTreeEditor::checkName(const TreeNode *parent, const QString &name,
                                                     const TreeNode *except) const
{
    // A backslash would split the name into two levels of every path built from it.
    if (name.contains(u'\\'))
        return QStringLiteral("类别名称不能包含“\\”！");
    const int nameSize = Schema::textSize(QStringLiteral("t_treecode"), QStringLiteral("F_name"));
    if (characters(name) > nameSize)
        return QStringLiteral("类别名称不能超过%1个字！").arg(nameSize);
    const int pathSize = Schema::textSize(QStringLiteral("t_treecode"), QStringLiteral("F_likecode"));
    // The whole path is checked as well, because a short name under a deep parent can still
    // overflow F_likecode.
    if (characters(pathUnder(*parent, name)) > pathSize)
        return QStringLiteral("类别路径太长，不能超过%1个字！").arg(pathSize);
    // Two siblings of one name would share one path: a client could not tell them apart.
    for (const auto &sibling : parent->children) {
        if (sibling.get() != except && sibling->data.Name == name)
            return QStringLiteral("同一级中已有类别“%1”！").arg(name);
    }
    return std::nullopt;
}

// Shared by addSibling and addChild. `code` and `mode` go unchanged to Numbering::GetNextTreeCode,
// which runs inside the same transaction as the insert.
CategoryTreeEditor::Outcome CategoryTreeEditor::insert(TreeNode *parent, const QString &code, int mode,
                                                       const QString &name)
{
    if (const auto problem = checkName(parent, name, nullptr))
        return refused(*problem);
    const QString path = pathUnder(*parent, name);
    Transaction transaction(m_data.database());
    const NextCode next = Numbering::GetNextTreeCode(transaction, code, m_flag, mode);
    if (!next.ok()) {
        // A full level is the user's to know; a failed read is the connection's.
        const bool connection = !transaction.isActive() || next.error.contains(QStringLiteral("数据连接"));
        return refused(connection ? (DataServices::writeFailedMessage(transaction, writeFailed())) : next.error,
                       connection ? MessageKind::Error : MessageKind::Information);
    }
    QSqlQuery query(m_data.database().connection());
    // A failed insert and a failed commit give the same error refusal, and the tree is not
    // touched.
    if (!execBound(query,
                   QStringLiteral("INSERT INTO t_treecode (F_code, F_name, F_likecode, F_flag) VALUES (?, ?, ?, ?)"),
                   {next.code, name, path, m_flag})
        || !transaction.commit())
        return refused(DataServices::writeFailedMessage(transaction, writeFailed()), MessageKind::Error);
    // Only after the commit does the node join the in-memory tree, as the parent's last child,
    // with the new code's length as the first field of its data.
    TreeNode *node = parent->addChild({int(next.code.size()), next.code, name, path});
    return {node, {}, MessageKind::Information};
}

CategoryTreeEditor::Outcome CategoryTreeEditor::addSibling(TreeNode *selected, const QString &name)
{
    if (!selected)
        return {};
    // The root has no parent to add under, so the request is refused with a message instead of
    // being ignored.
    if (!selected->parent)
        return refused(QStringLiteral("不能增加根节点的同类节点，该节点只能增加子节点！"));
    return insert(selected->parent, selected->data.Code, 1, name);
}

CategoryTreeEditor::Outcome CategoryTreeEditor::addChild(TreeNode *selected, const QString &name)
{
    if (!selected)
        return {};
    // The root's own code is never passed on: a child of the root is numbered from an empty code.
    return insert(selected, selected->parent ? selected->data.Code : QString(), 2, name);
}

CategoryTreeEditor::Outcome CategoryTreeEditor::rename(TreeNode *node, const QString &name)
{
    if (!node || !node->parent)
        return {};
    // An unchanged name needs no write, and the empty outcome shows nothing.
    if (name == node->data.Name)
        return {};
    if (const auto problem = checkName(node->parent, name, node))
        return refused(*problem);

    // The new paths of the node and of everything under it, from the names.
    QList<TreeNode *> nodes;
    collect(node, nodes);
    QHash<TreeNode *, QString> newPaths;
    // Example: renaming \\Food to Meal, where Food has a child Fruit, gives \\Meal for the node,
    // then \\Meal\Fruit for the child, taken from the node's new entry.
    newPaths.insert(node, pathUnder(*node->parent, name));
    for (TreeNode *below : std::as_const(nodes)) {
        if (below != node)
            newPaths.insert(below, newPaths.value(below->parent) + u'\\' + below->data.Name);
    }
    // Every new path is checked before anything is written, because a rename can lengthen paths
    // deep below the node.
    const int pathSize = Schema::textSize(QStringLiteral("t_treecode"), QStringLiteral("F_likecode"));
    for (const QString &path : std::as_const(newPaths)) {
        if (characters(path) > pathSize)
            return refused(QStringLiteral("类别路径太长，不能超过%1个字！").arg(pathSize));
    }

    const QString oldPath = node->data.Path;
    const QString newPath = newPaths.value(node);
    Database &database = m_data.database();
    Transaction transaction(database);
    QSqlQuery query(database.connection());
    const QString flagIs = database.dialect().equalsIgnoreCase(QStringLiteral("F_flag"));
    bool ok
        = transaction.isActive()
        && execBound(
              query,
              QStringLiteral("UPDATE t_treecode SET F_name = ?, F_likecode = ? WHERE F_code = ? AND %1").arg(flagIs),
              {name, newPath, node->data.Code, m_flag});
    // After the first failed statement the loop only skips, so no later update runs and no commit
    // is attempted.
    for (TreeNode *below : std::as_const(nodes)) {
        if (!ok || below == node)
            continue;
        ok = execBound(query,
                       QStringLiteral("UPDATE t_treecode SET F_likecode = ? WHERE F_code = ? AND %1").arg(flagIs),
                       {newPaths.value(below), below->data.Code, m_flag});
    }
    // Clients filed under the node or under one of its sub-categories follow the new name.
    if (ok && !oldPath.isEmpty()) {
        const QString oldHead = oldPath + u'\\';
        ok = execBound(query,
                       QStringLiteral("UPDATE t_client SET F_hangye = CAST(? AS TEXT) || substr(F_hangye, ?) "
                                      "WHERE F_hangye = ? OR substr(F_hangye, 1, ?) = ?"),
                       {newPath, qint64(characters(oldPath) + 1), oldPath, qint64(characters(oldHead)), oldHead});
    }
    if (!ok || !transaction.commit())
        return refused(DataServices::writeFailedMessage(transaction, writeFailed()), MessageKind::Error);

    // Names and paths in memory change only here, after the commit, so every refusal above leaves
    // the loaded tree as it was.
    node->data.Name = name;
    for (TreeNode *below : std::as_const(nodes))
        below->data.Path = newPaths.value(below);
    return {node, {}, MessageKind::Information};
}

bool CategoryTreeEditor::remove(TreeNode *node, Outcome *refusal)
{
    if (!node)
        return false;
    if (!node->parent) {
        if (refusal)
            *refusal = refused(QStringLiteral("不能删除根节点！"));
        return false;
    }
    // One statement removes every row of this flag whose code begins with the node's code, matched
    // by LIKE with a trailing %. When it fails, false is returned and the tree is left alone.
    if (!m_data.RunSQL(QStringLiteral("DELETE FROM t_treecode WHERE F_code LIKE ? AND %1")
                           .arg(m_data.database().dialect().equalsIgnoreCase(QStringLiteral("F_flag"))),
                       {QString(node->data.Code + u'%'), m_flag}))
        return false;
    // Erasing the owning unique_ptr destroys the node and its whole subtree, so `node` and every
    // pointer into that subtree are invalid after this.
    auto &siblings = node->parent->children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [node](const std::unique_ptr<TreeNode> &child) { return child.get() == node; }),
                   siblings.end());
    return true;
}
