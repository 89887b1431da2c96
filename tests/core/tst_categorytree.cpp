/*
 * Tests that CategoryTree::build turns flat "code=name" rows into a tree under a named root, and
 * that GetTreePath and findByPath work on the result. The helper rows() makes the input records
 * and shape() prints a built tree as nested text so one string comparison checks the whole
 * structure. Each test calls build first and then inspects the returned root.
 */
#include "core/CategoryTree.h"

#include <QTest>

using namespace CategoryTree;

namespace {

QList<TreeNodeData> rows(const QStringList &codesAndNames)
{
    // Every item must contain '=', because parts.at(1) reads the name after it; the first and
    // fourth fields stay at their defaults.
    QList<TreeNodeData> list;
    for (const QString &item : codesAndNames) {
        const QStringList parts = item.split(u'=');
        list.append({0, parts.at(0), parts.at(1), QString()});
    }
    return list;
}

// "name(child,child(grandchild))" — the shape of the tree for comparison.
QString shape(const TreeNode &node)
{
    QString text = node.data.Name;
    // A leaf prints its name with no parentheses, so an empty input prints only the root, e.g.
    // "行业".
    if (!node.children.empty()) {
        QStringList parts;
        for (const auto &child : node.children)
            parts.append(shape(*child));
        text += u'(' + parts.join(u',') + u')';
    }
    return text;
}

} // namespace

class TestCategoryTree : public QObject
{
    Q_OBJECT
private slots:
    void build_data();
    void build();
    void rootData();
    void paths();
};

void TestCategoryTree::build_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QStringList() << "行业";
    QTest::newRow("siblings and children")
        << QStringList {"001=工业", "001001=机械", "001002=化工", "002=商业"} << "行业(工业(机械,化工),商业)";
    QTest::newRow("climbs two levels") << QStringList {"001=A", "001001=B", "001001001=C", "002=D", "002001=E"}
                                       << "行业(A(B(C)),D(E))";
    // Neither 002 nor 002001 exists, so X hangs directly under the root, between A and B in code
    // order.
    QTest::newRow("missing parent: under the root, not a stranger")
        << QStringList {"001=A", "002001001=X", "003=B"} << "行业(A,X,B)";
    // 001002 is absent but 001 exists, so X goes under A rather than the root.
    QTest::newRow("missing parent: under the nearest ancestor")
        << QStringList {"001=A", "001001=B", "001002003=X", "001003=C"} << "行业(A(B,X,C))";
    // Siblings come out in code order, A before D, although 002 is the first input row.
    QTest::newRow("any order") << QStringList {"002=D", "001001=B", "002001=E", "001=A"} << "行业(A(B),D(E))";
}

void TestCategoryTree::build()
{
    QFETCH(QStringList, input);
    QFETCH(QString, expected);
    const auto root = CategoryTree::build(QStringLiteral("行业"), rows(input));
    QCOMPARE(shape(*root), expected);
}

void TestCategoryTree::rootData()
{
    const auto root = CategoryTree::build(QStringLiteral("客户行业类别"), rows({"001=工业", "001001=机械"}));
    // The root gets code "000", length 0 and a path of two backslashes, whatever its name.
    QCOMPARE(root->data.Code, QStringLiteral("000"));
    QCOMPARE(root->data.CodeLength, 0);
    QCOMPARE(root->data.Path, QStringLiteral("\\\\"));
    const TreeNode &level1 = *root->children.front();
    // Only first-level nodes start expanded; the grandchild check below shows deeper ones do not.
    QVERIFY(level1.expanded);
    QCOMPARE(level1.data.CodeLength, 3);
    QVERIFY(!level1.children.front()->expanded);
}

void TestCategoryTree::paths()
{
    QList<TreeNodeData> data = rows({"001=工业", "001001=机械", "001001001=机床"});
    // Only the middle row carries a stored Path, so the deeper path must be built from it.
    data[1].Path = QStringLiteral("\\\\工业\\机械");
    const auto root = CategoryTree::build(QStringLiteral("行业"), data);
    const TreeNode &industry = *root->children.front();
    const TreeNode &machines = *industry.children.front();
    const TreeNode &tools = *machines.children.front();
    // A second argument of 1 gives the node's own path and 2 gives its parent's; the root and its
    // direct children have no parent path.
    QCOMPARE(GetTreePath(industry, 1), QStringLiteral("\\\\工业"));
    QCOMPARE(GetTreePath(tools, 1), QStringLiteral("\\\\工业\\机械\\机床"));
    QCOMPARE(GetTreePath(tools, 2), QStringLiteral("\\\\工业\\机械"));
    QCOMPARE(GetTreePath(industry, 2), QString());
    QCOMPARE(GetTreePath(*root, 1), QString());
    const auto found = findByPath(*root, QStringLiteral("\\\\工业\\机械"));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.front(), &machines);
}

QTEST_APPLESS_MAIN(TestCategoryTree)
#include "tst_categorytree.moc"
