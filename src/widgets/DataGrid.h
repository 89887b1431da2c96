#pragma once

#include "GridColumn.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class DataServices;
class QAbstractItemDelegate;
class EllipsisDelegate;
class GridFooter;
class GridModel;
class GridSource;
class QTableView;
class SqlListModel;
struct SortKey;

// The grid every list of the program uses: a table over a GridModel (a lazy SQL list or editable
// rows in memory), a footer row, title-click sorting, several selected rows, saved layouts, the
// column chooser and the sort dialog.
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    QTableView *view() const { return m_view; }
    GridFooter *footer() const { return m_footer; }
    void setModel(GridModel *model);
    GridModel *model() const { return m_model; }
    SqlListModel *listModel() const;

    // The columns the window was designed with; used whenever no saved layout exists.
    void setDesignedColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &designedColumns() const { return m_designed; }
    // Shows exactly these columns in this order.
    void setColumns(const QList<GridColumn> &columns);
    // The columns as the user sees them now: display order, widths, visibility.
    QList<GridColumn> columns() const;
    QList<int> displayOrder() const;

    // Loads the saved layout `name`, or the designed columns when it has no rows. False when the
    // read failed (reported); the grid keeps its columns then.
    bool loadLayout(DataServices &services, const QString &name);
    bool saveLayout(DataServices &services, const QString &name);
    // Writes the widths of columns the user sized to the layout the grid was loaded from (done
    // when the grid is hidden, as its window closes).
    void saveColumnWidths();

    // Title click: a column without a mark gets the first direction (ascending unless set
    // otherwise), a marked one turns round; each column keeps its own mark. Memo columns only
    // change their mark.
    void clickTitle(int column);
    void setFirstTitleSortDescending(bool descending) { m_firstDescending = descending; }
    // Sorts the list by these keys from its next refresh and forgets every title mark.
    void setListSort(const QList<SortKey> &keys);
    // A sort text from the sort dialog ("f_code ASC,f_name DESC"); empty removes the sort.
    void setSortText(const QString &text);

    // Runs the list again keeping the current and the selected rows (by F_ID); then the totals:
    // on the background reader, here and now, or not at all when the caller asks for them later
    // (a list refreshed on every keystroke). After a new search the rows are looked for only
    // among those read; after a refresh of the same statement (an edit, a deletion) wherever
    // they are.
    enum class Totals { Background, Now, Later };
    bool refresh(Totals totals = Totals::Background);
    qint64 currentId() const;
    QList<qint64> selectedIds() const;
    // Every selected row's F_ID, also of rows whose pages were never read or were let go (a
    // command that acts on the selection must not skip them). Nothing when a read failed.
    std::optional<QList<qint64>> readSelectedIds() const;
    void selectIds(const QList<qint64> &ids, qint64 current, bool anywhere = true);

    // Column chooser and sort dialog on this grid; false when cancelled.
    bool chooseColumns();
    // Shows or hides the columns in display order, as the column chooser returns them.
    void applyVisibility(const QList<bool> &visible);
    bool chooseSortOrder();

    // Everything the list holds, for exports and printouts.
    std::unique_ptr<GridSource> makeSource();

    // Editable rows (a RowBufferModel): cells open for editing, Enter moves to the next editable
    // cell (to the next row after the last) and tells the window through enterPressed.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }
    // Keeps what is typed in an open cell editor and closes it (before a save or a new row).
    void commitOpenEditor();
    // An always-visible "..." button on a column (a picker opens from its buttonClicked).
    EllipsisDelegate *setButtonColumn(int column);

signals:
    // The current record is another one (by F_ID); a refresh that ends on the same record, or
    // passes through none on its way, says nothing.
    void currentRecordChanged();
    void rowActivated(int row);
    void refreshFailed(const QString &error);
    void enterPressed(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyHeader();
    // The header's sort mark shows the list's sort (its first key); the mark is the header's own
    // state, the sort the model's.
    void showSortOfList();
    void showVisibleSections(int first, int last);
    // Columns without a stored width widen to their footer and their widest number on screen.
    void widenToNumbers();
    void moveToNextEditable();
    void watchEditorEnter(QAbstractItemDelegate *delegate);
    void announceCurrent();

    QTableView *m_view;
    GridFooter *m_footer;
    GridModel *m_model = nullptr;
    QList<GridColumn> m_designed;
    // Each column's title mark by field name: true ascending, false descending.
    QHash<QString, bool> m_titleMarks;
    bool m_firstDescending = false;
    bool m_editable = false;
    QList<EllipsisDelegate *> m_buttonColumns; // owned by the view
    bool m_refreshing = false;
    bool m_sorting = false; // a title click: the current record is kept only if it is at hand
    std::optional<qint64> m_announced;
    QList<QAbstractItemDelegate *> m_watchedDelegates;
    bool m_sizing = false; // the grid sizes its sections itself: no user's width
    bool m_widthsChanged = false;
    DataServices *m_layoutServices = nullptr;
    QString m_layoutName;
    // The cell editor whose Enter the grid acted on itself, before its delegate's queued close.
    QPointer<QWidget> m_enterTakenFrom;
};
