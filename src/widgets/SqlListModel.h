#pragma once

#include "GridModel.h"

#include <QColor>
#include <QSqlRecord>

#include "ListPager.h"
#include "db/RowPage.h"
#include "db/SqlExec.h"

#include <functional>
#include <optional>
#include <unordered_map>

class Database;

struct SortKey
{
    QString field;
    bool ascending = true;
};

// A list that never loads its whole table: the statement is read a page at a time, sorted by
// ORDER BY, counted and summed by aggregates over the same conditions.
// The statement is a base with its conditions ("select * from t_client where (1=1) and ..."),
// its values bound; sort fields come only from the statement's own columns.
//
// Once the count is known the model has all its rows, so the scroll bar and Ctrl+End reach the
// last one; only the pages of rows that are shown are read (a cell of a page not read yet reads
// its page), and a bounded number of pages is kept. A page next to one already read continues
// from that page's last (or first) row by its sort values; any other page is read by OFFSET from
// the nearer end of the list.
class SqlListModel : public GridModel
{
    Q_OBJECT
public:
    explicit SqlListModel(Database &database, QObject *parent = nullptr);
    ~SqlListModel() override;
    Database &database() const { return m_database; }

    // The table whose schema tells the kinds of the columns (dates, yes/no, numbers).
    void setTable(const QString &table) { m_table = table; }
    // Text fields sorted as stored rather than in pinyin order: numbers the program makes itself,
    // whose own index then serves the list's order.
    void setStoredOrder(const QStringList &fields) { m_storedOrder = fields; }
    const QString &table() const { return m_table; }
    void setStatement(const QString &sql, const QVariantList &params = {});
    // A statement of one number, read before the totals: below `below`, the totals read the
    // statement given with it, otherwise the list's own.
    struct TotalsChoice
    {
        QString sql;
        QVariantList params;
        qint64 below = 0;
        // A statement of the list's count alone, read instead when no column is summed; empty
        // when there is none.
        QString countSql;
        QVariantList countParams;
    };
    // The same rows chosen another way, for their count and sums only: a search that reads the table
    // in the list's order fills its first screen soonest, and is counted sooner through an index,
    // unless it is in so many rows that reading the table is sooner (`choice` tells, off the
    // window's thread as the totals are). After the next setStatement, the totals come from the
    // statement itself again.
    void setTotalsStatement(const QString &sql, const QVariantList &params,
                            const std::optional<TotalsChoice> &choice = std::nullopt);
    void setGridColumns(const QList<GridColumn> &columns) override;
    const QString &statement() const { return m_sql; }
    const QVariantList &parameters() const { return m_params; }

    // Fields that are not columns of the statement are dropped. Returns the keys kept.
    QList<SortKey> setSort(const QList<SortKey> &keys);
    const QList<SortKey> &sort() const { return m_sort; }
    // "F_code ASC,F_name DESC" as the sort dialog writes it; empty removes the sort.
    QList<SortKey> setSortText(const QString &text);
    static QList<SortKey> parseSortText(const QString &text);

    // Runs the statement again from its first page. False when it failed (lastError()). Until the
    // count comes, a list whose first page is full shows the rows read so far; when the statement
    // and its values are those of the run before, it keeps its earlier row count meanwhile.
    bool refresh();
    // Whether the last refresh ran the same statement with the same values as the one before
    // (after an edit or a deletion) rather than a new search.
    bool refreshKeptStatement() const { return m_keptStatement; }

    // count(*) and the sums of the Sum footers over the whole list, on this thread.
    bool refreshTotals();
    // The same on the database's background reader; totalsChanged() when they come. A refresh or
    // another request cancels a request still waiting or running.
    void requestTotals();
    bool totalsKnown() const { return m_totalsKnown; }
    bool totalsPending() const { return m_totalsTicket != 0; }
    qint64 totalCount() const { return m_total; }
    const QString &lastError() const { return m_lastError; }

    // The complete statement with its ORDER BY, for exports and printouts.
    QString orderedStatement() const;
    // The statement as it stands now, for reading the whole list a page at a time.
    ListPager pager() const;
    // " ORDER BY ..." as the list sorts its rows (empty when unsorted), for a statement over the
    // same columns that must keep the list's order within an order of its own.
    QString orderByClause() const { return orderBy(); }
    QStringList fieldNames() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant value(int row, int column) const override;
    QVariant value(int row, const QString &field) const;
    // Every field of a row, by the names the statement returns.
    QVariantMap rowValues(int row) const;
    QString footerText(int column) const override;

    qint64 idAt(int row) const;
    // The F_ID of every row from `first` to `last`: from the pages held, the others in one
    // statement per stretch not held, without keeping their pages. Nothing when a read failed.
    std::optional<QList<qint64>> idsOfRows(int first, int last) const;
    // Whether the row's page is held (reading it costs nothing).
    bool holdsRow(int row) const { return row >= 0 && row < m_rows && m_pages.count(row / PageSize) > 0; }
    // The row of a record: among the pages held (Loaded), or else by its place in the list's
    // order, counted in one statement (Query). -1 when it is not in the list.
    enum class RowLookup { Loaded, Query };
    int rowOfId(qint64 id, RowLookup lookup = RowLookup::Query);
    // Reads the row again after an edit of it, in place, when it still belongs to the list at the
    // same place (same sort values): the list is not run again and the count stays. False when
    // the row must be found anew (a full refresh()).
    bool refreshRow(int row);
    // The statement refreshRow() reads a record's row with, for a caller that sends it ahead.
    std::optional<ReadAhead::Statement> rowRead(qint64 id) const;

private:
    // The statement of the first page as refresh() will likely read it: with the schema's fields
    // for a whole table's rows, else with the fields of the list before or those it is sorted by
    // (nothing when a sort key is not a plain name).
    std::optional<ReadAhead::Statement> likelyFirstPage();

public:
    // Colours a row (disabled clients in red): foreground colour or nothing.
    void setRowColour(std::function<std::optional<QColor>(const SqlListModel &, int row)> colour)
    {
        m_rowColour = std::move(colour);
    }

    // While the user drags the scroll bar's thumb over a large list, painting reads no page: the
    // rows not read show empty until the thumb is let go.
    void setReadsDeferred(bool deferred) { m_readsDeferred = deferred; }

    static constexpr int PageSize = 200;
    // Pages kept in memory; the least recently used one goes first.
    static constexpr int MaxPages = 32;
    int pagesHeld() const { return int(m_pages.size()); }

signals:
    // The count and the sums have come (from either kind of request).
    void totalsChanged();
    // Every statement the list runs on this thread (page reads, look-ups, totals), for tests.
    void statementRun(const QString &sql);

private:
    struct Page
    {
        RowPage rows;
        bool reversed = false; // read in the opposite order
        quint64 used = 0;
        int count() const { return rows.rowCount(); }
        int local(int i) const { return reversed ? rows.rowCount() - 1 - i : i; }
    };

    QString orderBy(bool reversed = false) const;
    // The sort keys of the ORDER BY, the row identity last.
    QList<SortKey> orderKeys() const;
    // A sort key as ORDER BY writes it: text in the Chinese collation.
    QString sortExpression(const QString &field) const;
    // "the row comes after `values` in the list's order" (before it when reversed); binds into `params`.
    QString keysetCondition(const QVariantList &values, bool reversed, QVariantList &params) const;
    QList<OrderKey> orderKeyExpressions() const;
    QVariantList sortValues(const Page &page, int row) const;
    const Page *page(int index) const;
    bool loadPage(int index) const;
    std::optional<RowPage> run(const QString &sql, const QVariantList &params) const;
    void setRowCount(int rows, bool known);
    void applyTotals(const QVariantList &row);
    void cancelTotals();
    // A footer sum: of the column's values, or (places >= 0) of its money figures in 10^-places.
    struct SummedColumn
    {
        int column = 0;
        int places = -1;
    };
    // The count and sums over the list's own rows, or over those of setTotalsStatement.
    QString totalsStatement(QList<SummedColumn> *summed, bool alternative) const;
    // Reads the totals on the background reader under `ticket`.
    void readTotals(quint64 ticket, bool alternative);
    // The totals read by `sql` on the background reader, shown unless another was asked for since.
    void runTotals(quint64 ticket, const QString &sql, const QVariantList &params);
    void resolveKinds();

    Database &m_database;
    QString m_table;
    QStringList m_storedOrder;
    QString m_sql;
    QVariantList m_params;
    QString m_totalsSql; // empty: the totals read m_sql
    QVariantList m_totalsParams;
    std::optional<TotalsChoice> m_totalsChoice;
    QList<SortKey> m_sort;
    QSqlRecord m_record;
    QString m_recordSql; // the statement m_record describes
    QList<int> m_fieldOfColumn;
    int m_idField = -1;
    QString m_ranSql;
    QVariantList m_ranParams;
    bool m_keptStatement = false;

    mutable std::unordered_map<int, Page> m_pages;
    mutable quint64 m_useCounter = 0;
    int m_rows = 0;
    bool m_countKnown = true;
    bool m_readsDeferred = false;
    bool m_allRead = false; // the count is the rows read: the list ended within them
    mutable QString m_lastError;

    qint64 m_total = 0;
    bool m_totalsKnown = false;
    quint64 m_totalsTicket = 0; // the request waiting for its result
    quint64 m_lastTicket = 0;
    QHash<int, double> m_sums;
    QList<SummedColumn> m_summed;
    std::function<std::optional<QColor>(const SqlListModel &, int)> m_rowColour;
};
