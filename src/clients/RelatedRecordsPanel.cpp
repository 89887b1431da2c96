/*
 * Builds the lower panel: a kind list on the left, and a stack with one grid page per related
 * kind, where the sales page sets its documents over their lines. Records are read only when
 * needed. setClient marks every kind stale and reloads only the kind shown; chooseKind reloads a
 * stale kind when it comes up. chooseKind shows page kind - 1 while pages are added in the order
 * of RelatedKinds::all(), so that list must run in number order from 1. The lines grid follows the
 * current sales document through refreshLines.
 */
#include "RelatedRecordsPanel.h"

#include "RelatedRecords.h"
#include "access/CommandVisibility.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

RelatedRecordsPanel::RelatedRecordsPanel(AppContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    m_kindList = new QListWidget(this);
    m_kindList->setObjectName(QStringLiteral("lstKind"));
    m_kindList->setMaximumWidth(110);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("rpcList"));
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbDetail"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // Each kind gets its own model and grid and starts stale, so its first showing opens it.
    for (const RelatedKind &kind : RelatedKinds::all()) {
        auto *model = new SqlListModel(context.database(), this);
        model->setTable(kind.table);
        // The designed order until the user chooses another, which then holds for every client.
        model->setSort({{kind.orderBy, true}});
        auto *grid = new DataGrid(m_pages);
        // Names run one above the kind number: kind 5 gets "DBGridEh6".
        grid->setObjectName(QStringLiteral("DBGridEh%1").arg(kind.number + 1));
        grid->setDesignedColumns(kind.designed);
        grid->setModel(model);
        m_grids.insert(kind.number, grid);
        m_stale.insert(kind.number, true);
        // Every kind but Sales is a whole page. Sales gets a splitter with the single lines grid
        // below it, so only one kind can be Sales.
        if (kind.number != RelatedKinds::Sales) {
            m_pages->addWidget(grid);
            continue;
        }
        // Sales documents over their lines.
        m_linesModel = new SqlListModel(context.database(), this);
        m_linesModel->setTable(QStringLiteral("t_XSdetail"));
        m_lines = new DataGrid(m_pages);
        m_lines->setObjectName(QStringLiteral("DBGridEhLines"));
        m_lines->setDesignedColumns(RelatedKinds::salesLineColumns());
        m_lines->setModel(m_linesModel);
        auto *page = new QSplitter(Qt::Vertical, m_pages);
        page->addWidget(grid);
        page->addWidget(m_lines);
        m_pages->addWidget(page);
        // Moving to another document reads that document's lines.
        connect(grid, &DataGrid::currentRecordChanged, this, &RelatedRecordsPanel::refreshLines);
    }

    // The item is null while buildKinds clears the list. Items carry kind numbers rather than rows
    // because hidden kinds leave gaps.
    connect(m_kindList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        if (item)
            chooseKind(item->data(Qt::UserRole).toInt());
    });

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(m_toolBar);
    rightLayout->addWidget(m_pages);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_kindList);
    layout->addWidget(right, 1);
}

void RelatedRecordsPanel::buildKinds(const CommandVisibility &visibility)
{
    m_kindList->clear();
    for (const RelatedKind &kind : RelatedKinds::all()) {
        // A kind with an empty code is always listed. Otherwise "Action" plus its code must be
        // visible: a code "7" checks "Action7".
        if (!kind.actionCode.isEmpty() && !visibility.action(QStringLiteral("Action") + kind.actionCode))
            continue;
        auto *item = new QListWidgetItem(kind.entry, m_kindList);
        item->setData(Qt::UserRole, kind.number);
    }
}

// The kinds listed, in list order, which are the ones the operator's permissions allow.
QList<int> RelatedRecordsPanel::kinds() const
{
    QList<int> list;
    for (int i = 0; i < m_kindList->count(); ++i)
        list.append(m_kindList->item(i)->data(Qt::UserRole).toInt());
    return list;
}

void RelatedRecordsPanel::loadLayouts()
{
    // Works on every kind, listed or not; the constructor made a grid for each one.
    for (const RelatedKind &kind : RelatedKinds::all())
        m_grids.value(kind.number)->loadLayout(m_context.data(), kind.layout);
}

SqlListModel *RelatedRecordsPanel::model(int kind) const
{
    const DataGrid *g = grid(kind);
    return g ? g->listModel() : nullptr;
}

// Only the shown kind reads now; the others read when they are chosen. While m_kind is 0 (no kind
// chosen yet), nothing reads.
void RelatedRecordsPanel::setClient(qint64 clientNumber)
{
    m_client = clientNumber;
    for (auto it = m_stale.begin(); it != m_stale.end(); ++it)
        it.value() = true;
    if (m_kind > 0)
        reload(m_kind);
}

bool RelatedRecordsPanel::reload(int kind)
{
    SqlListModel *list = model(kind);
    if (!list)
        return false;
    const RelatedKind &description = RelatedKinds::kind(kind);
    // Only the WHERE changes here; the ORDER BY comes from the sort set on the model in the
    // constructor.
    list->setStatement(QStringLiteral("SELECT * FROM %1 WHERE F_cltID = ? ").arg(description.table), {m_client});
    // The kind counts as fresh even if the refresh fails, so choosing it again does not retry.
    // Only reload or setClient reads it again.
    m_stale[kind] = false;
    if (!grid(kind)->refresh()) {
        m_context.prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
        return false;
    }
    // The grid keeps its current document through a refresh and so says nothing; its lines may
    // have changed all the same.
    if (kind == RelatedKinds::Sales)
        refreshLines();
    return true;
}

void RelatedRecordsPanel::chooseKind(int kind)
{
    if (kind < 1 || kind > RelatedKinds::all().size())
        return;
    m_kind = kind;
    m_pages->setCurrentIndex(kind - 1);
    // Setting the row fires currentItemChanged and calls chooseKind again. In that second call the
    // row is already current, so the loop stops there.
    for (int i = 0; i < m_kindList->count(); ++i) {
        if (m_kindList->item(i)->data(Qt::UserRole).toInt() == kind && m_kindList->currentRow() != i)
            m_kindList->setCurrentRow(i);
    }
    // A kind missing from m_stale counts as stale.
    if (m_stale.value(kind, true))
        reload(kind);
    emit kindChosen(kind);
}

void RelatedRecordsPanel::refreshLines()
{
    SqlListModel *documents = model(RelatedKinds::Sales);
    // Reads the current row of the sales view itself, not of the shown page, so the lines are
    // right whichever page is up.
    const QModelIndex current = grid(RelatedKinds::Sales)->view()->currentIndex();
    const QString code
        = current.isValid() ? documents->value(current.row(), QStringLiteral("F_code")).toString() : QString();
    m_linesModel->setStatement(QStringLiteral("SELECT * FROM t_XSdetail WHERE F_code = ? "), {code});
    m_lines->refresh();
}

QVariantMap RelatedRecordsPanel::currentRecord() const
{
    const DataGrid *g = currentGrid();
    // Gives an empty map when no kind is chosen (m_grids holds no grid for 0) or when there is no
    // current row; deleteCurrent takes that as nothing to do.
    if (!g || !g->view()->currentIndex().isValid())
        return {};
    return g->listModel()->rowValues(g->view()->currentIndex().row());
}

void RelatedRecordsPanel::deleteCurrent()
{
    if (m_kind == 0) {
        m_context.prompter().ShowMess(QStringLiteral("请点击一下相关的表格。"), MessageKind::Information);
        return;
    }
    const QVariantMap record = currentRecord();
    if (record.isEmpty())
        return;
    // The lists are read again only after the deletion was committed.
    if (RelatedRecords::deleteRecord(m_context, m_kind, record) == RelatedRecords::Deleted::Yes)
        reload(m_kind);
}
