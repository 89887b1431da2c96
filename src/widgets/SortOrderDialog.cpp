/*
 * Lets the user choose the fields and directions of a sort. A two-column list shows each grid
 * column's caption and direction, and every change made by double-click, the direction editor,
 * dragging or the up and down buttons is applied to the SortOrderList m_rows. showRows() then
 * rebuilds the list from m_rows. m_showing is set during the rebuild so the itemChanged and
 * rowsInserted handlers ignore the changes it makes itself. ChooseSortOrder runs the dialog
 * modally and returns the sort text, or an empty string when it is cancelled.
 */
#include "SortOrderDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Rewritten by showRows(), so right after a drag an item still carries its position from before
// the drag.
constexpr int RowRole = Qt::UserRole + 1; // the item's position in m_rows

// The direction column's pick list: empty, 升序, 降序.
class DirectionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems({QString(), QStringLiteral("升序"), QStringLiteral("降序")});
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString());
    }
    // Writing the text back fires itemChanged, and the constructor's handler turns that text into
    // a direction.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

} // namespace

SortOrderDialog::SortOrderDialog(const QList<GridColumn> &columns, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("TfrmRowArrangeGl"));
    setWindowTitle(tr("排序对话框"));
    auto *hint = new QLabel(tr("提示：双击空白处切换排序方式（升降无），单击上下移动键调整优先顺序"), this);
    hint->setWordWrap(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstSort"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    // Editing starts on a click on an already selected item, which leaves double-click free for
    // cycling the direction.
    m_list->setEditTriggers(QAbstractItemView::SelectedClicked);
    m_list->setItemDelegateForColumn(1, new DirectionDelegate(m_list));
    m_list->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    m_list->header()->resizeSection(0, 150);
    // One row per grid column, in the grid's order.
    for (const GridColumn &column : columns)
        m_rows.addColumn(column.fieldName, column.caption);
    showRows();
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { cycle(m_list->indexOfTopLevelItem(item)); });
    // A direction picked in the list.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        // Only edits in column 1 are direction changes; the row is found through RowRole, not
        // through the item's position.
        if (!m_showing && column == 1)
            m_rows.setDirection(item->data(0, RowRole).toInt(), SortOrderList::directionFromText(item->text(1)));
    });
    // A row dragged to another place: the list moves it in the rows too, then shows them again.
    connect(m_list->model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &under, int first) {
        // Only top-level insertions made by a drag are handled; the moved item's RowRole gives its
        // source row and first gives its destination.
        if (m_showing || under.isValid())
            return;
        const int from = m_list->topLevelItem(first)->data(0, RowRole).toInt();
        m_rows.move(from, first);
        // The rebuild is deferred to the event loop instead of running inside the model's
        // insertion signal.
        QMetaObject::invokeMethod(this, &SortOrderDialog::showRows, Qt::QueuedConnection);
    });

    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // No button becomes the default on focus, so Enter does not press one.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *up = button(QStringLiteral("btnUp"), tr("上移"));
    QPushButton *down = button(QStringLiteral("btnDown"), tr("下移"));
    QPushButton *ok = button(QStringLiteral("btnOk"), tr("确定"));
    QPushButton *cancel = button(QStringLiteral("btnCancel"), tr("取消"));
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {up, down, ok, cancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *body = new QHBoxLayout;
    body->addWidget(m_list);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addLayout(body);
    setFixedSize(420, 400);
}

// Reuses the existing items, deleting surplus ones from the end and creating missing ones, then
// rewrites every text and RowRole; the current item is restored by position.
void SortOrderDialog::showRows()
{
    m_showing = true;
    const int current = m_list->indexOfTopLevelItem(m_list->currentItem());
    while (m_list->topLevelItemCount() > m_rows.rows().size())
        delete m_list->takeTopLevelItem(m_list->topLevelItemCount() - 1);
    for (qsizetype i = 0; i < m_rows.rows().size(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(int(i));
        if (!item) {
            item = new QTreeWidgetItem(m_list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
        }
        const SortOrderList::Row &row = m_rows.rows().at(i);
        item->setText(0, row.title);
        item->setText(1, SortOrderList::directionText(row.direction));
        item->setData(0, RowRole, int(i));
    }
    if (current >= 0)
        m_list->setCurrentItem(m_list->topLevelItem(current));
    m_showing = false;
}

void SortOrderDialog::cycle(int row)
{
    // Rows out of range, such as -1 for an item that was not found, are ignored.
    if (row < 0 || row >= m_rows.rows().size())
        return;
    m_rows.cycle(row);
    showRows();
}

void SortOrderDialog::moveCurrent(int step)
{
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0)
        return;
    // moveUp and moveDown return the row's new position, which becomes current so repeated clicks
    // keep moving the same row.
    const int moved = step < 0 ? m_rows.moveUp(row) : m_rows.moveDown(row);
    showRows();
    m_list->setCurrentItem(m_list->topLevelItem(moved));
}

QString SortOrderDialog::sortText() const
{
    return m_rows.sortText();
}

QString SortOrderDialog::ChooseSortOrder(const QList<GridColumn> &columns, QWidget *parent)
{
    SortOrderDialog dialog(columns, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.sortText() : QString();
}
