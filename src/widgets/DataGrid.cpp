#include "DataGrid.h"

#include "EllipsisDelegate.h"

#include "GridFooter.h"
#include "GridLayouts.h"
#include "GridModel.h"
#include "ModelGridSource.h"
#include "NumberCells.h"
#include "SqlListModel.h"
#include "widgets/ColumnChooserDialog.h"
#include "widgets/SortOrderDialog.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent)
{
    m_view = new QTableView(this);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->verticalHeader()->setMinimumWidth(16);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(255, 205, 155); }"));
    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::clickTitle);
    // A column the user sizes keeps its width: written to the grid's layout when the grid goes.
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!m_sizing)
            m_widthsChanged = true;
    });
    m_view->setItemDelegate(new NumberCellDelegate(m_view));
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::widenToNumbers);
    connect(m_view, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowActivated(index.row()); });

    QScrollBar *rows = m_view->verticalScrollBar();
    connect(rows, &QScrollBar::sliderPressed, this, [this] {
        if (SqlListModel *list = listModel())
            list->setReadsDeferred(true);
    });
    connect(rows, &QScrollBar::sliderReleased, this, [this] {
        if (SqlListModel *list = listModel())
            list->setReadsDeferred(false);
        m_view->viewport()->update();
    });

    m_footer = new GridFooter(m_view, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
}

void DataGrid::setModel(GridModel *model)
{
    if (m_model)
        disconnect(m_model, &QAbstractItemModel::headerDataChanged, this, nullptr);
    m_model = model;
    // Whether a column shows is the model's: the header follows it.
    if (model)
        connect(model, &QAbstractItemModel::headerDataChanged, this,
                [this](Qt::Orientation orientation, int first, int last) {
                    if (orientation == Qt::Horizontal)
                        showVisibleSections(first, last);
                });
    m_view->setModel(model);
    m_footer->setModel(model);
    m_announced.reset();
    if (model) {
        connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::announceCurrent);
        connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::announceCurrent);
        connect(model, &QAbstractItemModel::modelReset, this, &DataGrid::widenToNumbers);
        connect(model, &QAbstractItemModel::rowsInserted, this, &DataGrid::widenToNumbers);
        connect(model, &QAbstractItemModel::dataChanged, this, &DataGrid::widenToNumbers);
        connect(model, &GridModel::footerChanged, this, &DataGrid::widenToNumbers);
    }
    if (model && model->gridColumns().isEmpty() && !m_designed.isEmpty())
        model->setGridColumns(m_designed);
    applyHeader();
}

SqlListModel *DataGrid::listModel() const
{
    return qobject_cast<SqlListModel *>(m_model);
}

void DataGrid::setDesignedColumns(const QList<GridColumn> &columns)
{
    m_designed = columns;
    if (m_model && m_model->gridColumns().isEmpty())
        setColumns(columns);
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    if (!m_model)
        return;
    m_model->setGridColumns(columns);
    applyHeader();
}

void DataGrid::applyHeader()
{
    if (!m_model)
        return;
    QHeaderView *header = m_view->horizontalHeader();
    // The model's order is the display order: undo any earlier moves of the sections.
    for (int logical = 0; logical < m_model->columnCount(); ++logical) {
        const int visual = header->visualIndex(logical);
        if (visual != logical)
            header->moveSection(visual, logical);
    }
    {
        const QScopedValueRollback sizing(m_sizing, true);
        for (int c = 0; c < m_model->columnCount(); ++c)
            header->resizeSection(c, std::max(m_model->gridColumns().at(c).width, 16));
    }
    showVisibleSections(0, m_model->columnCount() - 1);
    showSortOfList();
    widenToNumbers();
    m_footer->update();
}

void DataGrid::widenToNumbers()
{
    if (!m_model || m_model->rowCount() < 0)
        return;
    QHeaderView *header = m_view->horizontalHeader();
    const int rows = m_model->rowCount();
    int first = std::max(m_view->rowAt(0), 0);
    int last = m_view->rowAt(m_view->viewport()->height() - 1);
    // Before the view is laid out: as many rows as the viewport will hold.
    if (last < 0)
        last = std::min(
                   rows,
                   first + m_view->viewport()->height() / std::max(m_view->verticalHeader()->defaultSectionSize(), 1))
            - 1;
    const QFontMetrics metrics = m_view->fontMetrics();
    const QScopedValueRollback sizing(m_sizing, true);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn &column = m_model->gridColumns().at(c);
        if (header->isSectionHidden(c))
            continue;
        // Money holds the figures a business has at any width, a stored one included.
        const QString money = NumberCells::largestMoney(column);
        int needed = money.isEmpty()
            ? 0
            : std::max(NumberCells::neededWidth(metrics, m_view->style(), m_view, money), m_footer->textWidth(money));
        if (!column.storedWidth) {
            needed = std::max(needed, m_footer->neededWidth(c));
        }
        if (column.kind == ColumnKind::Number && !column.storedWidth) {
            for (int row = first; row <= last && row < rows; ++row) {
                const QString text = m_model->index(row, c).data(Qt::DisplayRole).toString();
                if (!text.isEmpty())
                    needed = std::max(needed, NumberCells::neededWidth(metrics, m_view->style(), m_view, text));
            }
        }
        // Only ever wider: a column never shrinks under the user's hands.
        if (needed > header->sectionSize(c))
            header->resizeSection(c, needed);
    }
}

void DataGrid::showVisibleSections(int first, int last)
{
    QHeaderView *header = m_view->horizontalHeader();
    const QScopedValueRollback sizing(m_sizing, true);
    for (int c = std::max(first, 0); c <= last && c < m_model->columnCount(); ++c) {
        const GridColumn &column = m_model->gridColumns().at(c);
        header->setSectionHidden(c, !column.visible);
        if (column.visible && header->sectionSize(c) < 16)
            header->resizeSection(c, std::max(column.width, 16));
    }
    m_footer->update();
}

void DataGrid::showSortOfList()
{
    const SqlListModel *list = listModel();
    if (!list)
        return;
    QHeaderView *header = m_view->horizontalHeader();
    const QList<SortKey> &keys = list->sort();
    const int column = keys.isEmpty() ? -1 : m_model->columnOf(keys.front().field);
    header->setSortIndicatorShown(column >= 0);
    if (column >= 0) {
        header->setSortIndicator(column, keys.front().ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        m_titleMarks.insert(keys.front().field.toLower(), keys.front().ascending);
    }
}

QList<int> DataGrid::displayOrder() const
{
    QList<int> order;
    if (!m_model)
        return order;
    const QHeaderView *header = m_view->horizontalHeader();
    for (int visual = 0; visual < m_model->columnCount(); ++visual)
        order.append(header->logicalIndex(visual));
    return order;
}

QList<GridColumn> DataGrid::columns() const
{
    QList<GridColumn> list;
    if (!m_model)
        return list;
    const QHeaderView *header = m_view->horizontalHeader();
    for (int logical : displayOrder()) {
        GridColumn column = m_model->gridColumns().at(logical);
        if (column.visible)
            column.width = header->sectionSize(logical);
        list.append(column);
    }
    return list;
}

bool DataGrid::loadLayout(DataServices &services, const QString &name)
{
    const auto saved = GridLayouts::LoadGridLayout(services, name);
    if (!saved)
        return false;
    m_layoutServices = &services;
    m_layoutName = name;
    if (saved->isEmpty()) {
        setColumns(m_designed);
        return true;
    }
    // A stored layout says how columns look, not what their values are: the kind (number, date ...)
    // the window designed stays, or numbers would show without their display format.
    QList<GridColumn> columns = *saved;
    for (GridColumn &column : columns) {
        column.storedWidth = true;
        for (const GridColumn &designed : std::as_const(m_designed)) {
            if (designed.fieldName.compare(column.fieldName, Qt::CaseInsensitive) == 0) {
                column.kind = designed.kind;
                break;
            }
        }
    }
    setColumns(columns);
    return true;
}

void DataGrid::saveColumnWidths()
{
    if (!m_widthsChanged || !m_layoutServices || m_layoutName.isEmpty())
        return;
    m_widthsChanged = false;
    GridLayouts::SaveColumnWidths(*m_layoutServices, m_layoutName, columns());
}

void DataGrid::hideEvent(QHideEvent *event)
{
    saveColumnWidths();
    QWidget::hideEvent(event);
}

bool DataGrid::saveLayout(DataServices &services, const QString &name)
{
    return GridLayouts::SaveGridLayout(services, name, columns());
}

void DataGrid::clickTitle(int column)
{
    if (!m_model || column < 0 || column >= m_model->columnCount())
        return;
    const GridColumn &description = m_model->gridColumns().at(column);
    // The header turns its own mark before it reports the click, so the direction comes from the
    // marks kept here, never from the header.
    const auto mark = m_titleMarks.constFind(description.fieldName.toLower());
    const bool ascending = mark == m_titleMarks.cend() ? !m_firstDescending : !mark.value();
    m_titleMarks.insert(description.fieldName.toLower(), ascending);
    QHeaderView *header = m_view->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (!description.isSortable())
        return;
    SqlListModel *list = listModel();
    if (!list) {
        // Rows in memory (a document's lines) move at once; a cell being typed in keeps its text.
        commitOpenEditor();
        m_model->sortRows(column, ascending);
        return;
    }
    list->setSort({{description.fieldName, ascending}});
    // The new order is shown from its top. Finding where the current record went would count
    // the rows before it and read its page by offset: seconds deep in a list of a million.
    m_view->scrollToTop();
    m_sorting = true;
    refresh();
    m_sorting = false;
}

void DataGrid::setListSort(const QList<SortKey> &keys)
{
    SqlListModel *list = listModel();
    if (!list)
        return;
    list->setSort(keys);
    m_titleMarks.clear();
    showSortOfList();
}

void DataGrid::setSortText(const QString &text)
{
    SqlListModel *list = listModel();
    if (!list)
        return;
    list->setSortText(text);
    m_titleMarks.clear();
    showSortOfList();
    refresh();
}

qint64 DataGrid::currentId() const
{
    const SqlListModel *list = listModel();
    const QModelIndex current = m_view->currentIndex();
    return list && current.isValid() ? list->idAt(current.row()) : 0;
}

QList<qint64> DataGrid::selectedIds() const
{
    QList<qint64> ids;
    const SqlListModel *list = listModel();
    if (!list || !m_view->selectionModel())
        return ids;
    // By ranges: a selection from the top to the end of a million rows reads no page; its rows
    // that were never read are not kept.
    QSet<int> seen;
    for (const QItemSelectionRange &range : m_view->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (list->holdsRow(row) && !seen.contains(row)) {
                seen.insert(row);
                ids.append(list->idAt(row));
            }
        }
    }
    return ids;
}

std::optional<QList<qint64>> DataGrid::readSelectedIds() const
{
    QList<qint64> ids;
    const SqlListModel *list = listModel();
    if (!list || !m_view->selectionModel())
        return ids;
    QSet<qint64> seen;
    for (const QItemSelectionRange &range : m_view->selectionModel()->selection()) {
        const auto read = list->idsOfRows(range.top(), range.bottom());
        if (!read)
            return std::nullopt;
        for (qint64 id : *read) {
            if (!seen.contains(id)) {
                seen.insert(id);
                ids.append(id);
            }
        }
    }
    return ids;
}

void DataGrid::announceCurrent()
{
    if (m_refreshing)
        return;
    // Rows without an identity (editable rows) are told apart by their place.
    const qint64 key = listModel() ? currentId() : m_view->currentIndex().row();
    if (m_announced == key)
        return;
    m_announced = key;
    emit currentRecordChanged();
}

void DataGrid::selectIds(const QList<qint64> &ids, qint64 current, bool anywhere)
{
    SqlListModel *list = listModel();
    QItemSelectionModel *selection = m_view->selectionModel();
    if (!list || !selection)
        return;
    // Each look-up outside the pages read is a statement: a few for a handful of selected rows.
    constexpr int MostLookedUp = 20;
    int lookUps = 0;
    auto rowOf = [&](qint64 id) {
        const bool query = anywhere && lookUps < MostLookedUp;
        const int row = list->rowOfId(id, SqlListModel::RowLookup::Loaded);
        if (row >= 0 || !query)
            return row;
        ++lookUps;
        return list->rowOfId(id, SqlListModel::RowLookup::Query);
    };
    selection->clearSelection();
    const int row = current > 0 ? rowOf(current) : -1;
    for (qint64 id : ids) {
        const int selected = id == current ? row : rowOf(id);
        if (selected >= 0)
            selection->select(list->index(selected, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    if (row >= 0)
        selection->setCurrentIndex(list->index(row, std::max(0, m_view->currentIndex().column())),
                                   QItemSelectionModel::NoUpdate);
    else if (list->rowCount() > 0 && !m_view->currentIndex().isValid())
        selection->setCurrentIndex(list->index(0, 0), QItemSelectionModel::NoUpdate);
    // The row commands act on is always shown selected.
    const QModelIndex now = m_view->currentIndex();
    if (row < 0 && now.isValid() && !selection->isRowSelected(now.row(), {}))
        selection->select(now, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool DataGrid::refresh(Totals totals)
{
    SqlListModel *list = listModel();
    if (!list)
        return false;
    const qint64 current = currentId();
    const QList<qint64> selected = selectedIds();
    m_refreshing = true;
    const bool ok = list->refresh() && (totals != Totals::Now || list->refreshTotals());
    if (ok) {
        selectIds(selected, current, list->refreshKeptStatement() && !m_sorting);
        if (totals == Totals::Background)
            list->requestTotals();
    }
    m_refreshing = false;
    announceCurrent();
    m_footer->update();
    if (!ok)
        emit refreshFailed(list->lastError());
    return ok;
}

bool DataGrid::chooseColumns()
{
    if (!m_model)
        return false;
    const auto visible = ColumnChooserDialog::choose(columns(), window());
    if (!visible)
        return false;
    applyVisibility(*visible);
    return true;
}

void DataGrid::applyVisibility(const QList<bool> &visible)
{
    if (!m_model)
        return;
    const QList<int> order = displayOrder();
    for (qsizetype i = 0; i < order.size() && i < visible.size(); ++i) {
        const int logical = order.at(i);
        GridColumn column = m_model->gridColumns().at(logical);
        if (column.visible == visible.at(i))
            continue;
        column.visible = visible.at(i);
        m_model->updateGridColumn(logical, column); // the header follows
    }
}

bool DataGrid::chooseSortOrder()
{
    const QString text = SortOrderDialog::ChooseSortOrder(columns(), window());
    // A cancelled dialog removes the sort, as an empty text does.
    setSortText(text);
    return !text.isEmpty();
}

std::unique_ptr<GridSource> DataGrid::makeSource()
{
    if (!m_model)
        return nullptr;
    // The export and the printout show what is on screen: hidden columns stay hidden there.
    return std::make_unique<ModelGridSource>(*m_model, displayOrder());
}

void DataGrid::setEditable(bool editable)
{
    m_editable = editable;
    m_view->setSelectionBehavior(editable ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
    m_view->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                    | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    if (editable)
        m_view->installEventFilter(this);
    else
        m_view->removeEventFilter(this);
    watchEditorEnter(m_view->itemDelegate());
    // A picker's button is of use only while the lines can be changed; browsing shows the names.
    for (EllipsisDelegate *buttons : std::as_const(m_buttonColumns))
        buttons->setButtonShown(editable);
    m_view->viewport()->update();
}

void DataGrid::watchEditorEnter(QAbstractItemDelegate *delegate)
{
    // Enter in an open cell editor commits the cell (the delegate closes it asking to submit);
    // the grid then goes on as for an Enter on a closed cell, so one key both keeps the value and
    // moves on.
    if (!delegate || m_watchedDelegates.contains(delegate))
        return;
    m_watchedDelegates.append(delegate);
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
                if (!m_editable || hint != QAbstractItemDelegate::SubmitModelCache)
                    return;
                if (editor && editor == m_enterTakenFrom) {
                    m_enterTakenFrom = nullptr;
                    return;
                }
                const QModelIndex current = m_view->currentIndex();
                moveToNextEditable();
                emit enterPressed(current);
            });
}

void DataGrid::commitOpenEditor()
{
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return;
    if (QWidget *editor = m_view->indexWidget(current)) {
        QAbstractItemDelegate *delegate = m_view->itemDelegateForIndex(current);
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

EllipsisDelegate *DataGrid::setButtonColumn(int column)
{
    auto *delegate = new EllipsisDelegate(m_view);
    delegate->setButtonShown(m_editable);
    m_buttonColumns.append(delegate);
    m_view->setItemDelegateForColumn(column, delegate);
    watchEditorEnter(delegate);
    return delegate;
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Keys typed into an open editor go to the editor: Enter there only commits the cell.
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // An Enter the open cell editor let through: moving on below commits the cell and
            // closes the editor at once. Its delegate has already queued the same commit and close
            // for a moment later; that one must not move on a second time (watchEditorEnter).
            QWidget *editor = QApplication::focusWidget();
            while (editor && editor->parentWidget() && editor->parentWidget() != m_view->viewport())
                editor = editor->parentWidget();
            m_enterTakenFrom = editor && editor->parentWidget() == m_view->viewport() ? editor : nullptr;
            if (m_enterTakenFrom)
                commitOpenEditor();
            const QModelIndex current = m_view->currentIndex();
            moveToNextEditable();
            emit enterPressed(current);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DataGrid::moveToNextEditable()
{
    if (!m_model)
        return;
    const QModelIndex current = m_view->currentIndex();
    const QList<int> order = displayOrder();
    int row = current.isValid() ? current.row() : 0;
    qsizetype position = current.isValid() ? order.indexOf(current.column()) : -1;
    for (int step = 0; step < order.size() * 2; ++step) {
        if (++position >= order.size()) {
            position = 0;
            if (row + 1 >= m_model->rowCount())
                return;
            ++row;
        }
        const int column = order.at(position);
        const GridColumn &description = m_model->gridColumns().at(column);
        if (!description.readOnly && !m_view->horizontalHeader()->isSectionHidden(column)) {
            m_view->setCurrentIndex(m_model->index(row, column));
            return;
        }
    }
}
