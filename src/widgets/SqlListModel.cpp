/*
 * A table model that reads an SQL statement's rows on demand, PageSize rows at a time, into a
 * bounded cache of pages keyed by page index, while the row count, totals and footer sums come
 * later. setStatement, setTotalsStatement, setGridColumns and setSort configure it; refresh then
 * learns the statement's fields, checks the sort against them and reads page 0. A page is read by
 * a keyset condition from a held neighbour when there is one, otherwise by LIMIT and OFFSET from
 * whichever end is nearer. requestTotals counts and sums on the background reader, and a ticket
 * ties each answer to the request still current, so a refresh or cancel drops older answers.
 */
#include "SqlListModel.h"

#include "core/Money.h"
#include "core/NumberFormat.h"
#include "db/Database.h"
#include "db/MoneySql.h"
#include "db/PostgresResult.h"
#include "db/Schema.h"
#include "db/SqlExec.h"

#include "db/BackgroundReader.h"
#include "db/SqlDialect.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

SqlListModel::SqlListModel(Database &database, QObject *parent)
    : GridModel(parent)
    , m_database(database)
{
}

SqlListModel::~SqlListModel()
{
    // The reader must not deliver to a model that is gone.
    cancelTotals();
}

void SqlListModel::setStatement(const QString &sql, const QVariantList &params)
{
    m_sql = sql;
    m_params = params;
    // Totals statements belong to the statement they came with, so setTotalsStatement must be
    // called after setStatement.
    m_totalsSql.clear();
    m_totalsParams.clear();
    m_totalsChoice.reset();
}

void SqlListModel::setTotalsStatement(const QString &sql, const QVariantList &params,
                                      const std::optional<TotalsChoice> &choice)
{
    m_totalsSql = sql;
    m_totalsParams = params;
    m_totalsChoice = choice;
}

void SqlListModel::setGridColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // Before the first refresh m_record is empty, so every column maps to no field and shows
    // nothing until refresh resolves the kinds again.
    resolveKinds();
    endResetModel();
    emit footerChanged();
}

QStringList SqlListModel::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_record.count(); ++i)
        names.append(m_record.fieldName(i));
    return names;
}

QList<SortKey> SqlListModel::parseSortText(const QString &text)
{
    QList<SortKey> keys;
    for (const QString &part : text.split(u',', Qt::SkipEmptyParts)) {
        // simplified collapses runs of spaces, so " f_code   desc " splits into "f_code" and
        // "desc".
        const QStringList words = part.simplified().split(u' ');
        if (words.isEmpty() || words.front().isEmpty())
            continue;
        // Any second word other than DESC, including ASC or none at all, means ascending: "f_code
        // ASC,f_name desc" gives f_code ascending, f_name descending.
        const bool descending
            = words.size() > 1 && words.at(1).compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0;
        keys.append({words.front(), !descending});
    }
    return keys;
}

QList<SortKey> SqlListModel::setSort(const QList<SortKey> &keys)
{
    m_sort = keys;
    // Without fields the keys are stored unchecked; refresh calls setSort again once it has
    // described the statement.
    if (m_record.isEmpty())
        return m_sort; // checked against the statement's fields at the next refresh
    QList<SortKey> kept;
    for (const SortKey &key : keys) {
        // Only a field the statement itself returns is ever written into ORDER BY.
        const int index = m_record.indexOf(key.field);
        // QSqlRecord::indexOf ignores case, so a key is kept under the record's own spelling of
        // the field; unknown fields are dropped, and the returned list tells the caller what
        // survived.
        if (index >= 0)
            kept.append({m_record.fieldName(index), key.ascending});
    }
    m_sort = kept;
    return m_sort;
}

QList<SortKey> SqlListModel::setSortText(const QString &text)
{
    return setSort(parseSortText(text));
}

QList<SortKey> SqlListModel::orderKeys() const
{
    QList<SortKey> keys = m_sort;
    // The check ignores case, so a sort that already names f_id gets no second identity key.
    const bool hasId = std::any_of(keys.cbegin(), keys.cend(), [](const SortKey &key) {
        return key.field.compare(QStringLiteral("F_ID"), Qt::CaseInsensitive) == 0;
    });
    // Pages must not overlap: equal sort values are kept apart by the row identity. It runs the way
    // the last key does, so an index on (key, F_ID) read backwards serves a descending sort too.
    if (!hasId && m_idField >= 0)
        keys.append({m_record.fieldName(m_idField), m_sort.isEmpty() || m_sort.last().ascending});
    return keys;
}

QString SqlListModel::sortExpression(const QString &field) const
{
    // Fields listed in m_storedOrder sort by their raw value, bypassing the dialect's text
    // ordering.
    if (m_storedOrder.contains(field, Qt::CaseInsensitive))
        return field;
    // Text sorts in pinyin order. The schema tells text from dates, which SQLite reports as text.
    const TableDef *table = Schema::table(m_table);
    const ColumnDef *column = table ? table->column(field) : nullptr;
    // Without a schema column, the type the statement reported for the field decides.
    const bool text = column ? column->type == ColumnType::Text || column->type == ColumnType::Memo
                             : m_record.field(field).metaType().id() == QMetaType::QString;
    return text ? m_database.dialect().orderByText(field) : field;
}

QString SqlListModel::orderBy(bool reversed) const
{
    QStringList parts;
    for (const SortKey &key : orderKeys()) {
        // reversed flips every key, for a page read upward or from the end of the list.
        const bool ascending = key.ascending != reversed;
        parts.append(sortExpression(key.field) + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    }
    // With no keys at all (no sort and no F_ID) the statement gets no ORDER BY.
    return parts.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

QString SqlListModel::keysetCondition(const QVariantList &values, bool reversed, QVariantList &params) const
{
    // The same order keys and expressions as orderBy, so the condition and the ORDER BY it is
    // paired with agree.
    return ::keysetCondition(m_database.dialect(), orderKeyExpressions(), values, reversed, params);
}

QList<OrderKey> SqlListModel::orderKeyExpressions() const
{
    QList<OrderKey> keys;
    for (const SortKey &key : orderKeys())
        keys.append({key.field, sortExpression(key.field), key.ascending});
    return keys;
}

ListPager SqlListModel::pager() const
{
    QList<int> keyFields;
    for (const SortKey &key : orderKeys())
        keyFields.append(m_record.indexOf(key.field));
    // The order is unique only when F_ID is present (orderKeys then ends with it) and every key is
    // a field the statement returns.
    const bool unique = m_idField >= 0 && !keyFields.contains(-1);
    return ListPager(m_sql, m_params, fieldNames(), orderKeyExpressions(), keyFields, unique);
}

QString SqlListModel::orderedStatement() const
{
    return m_sql + orderBy();
}

void SqlListModel::resolveKinds()
{
    m_fieldOfColumn.clear();
    for (GridColumn &column : m_columns) {
        const int field = m_record.indexOf(column.fieldName);
        m_fieldOfColumn.append(field);
        // Only columns still of kind Text are refined from the schema and the field's type; any
        // other kind set on the column is kept.
        if (field >= 0 && column.kind == ColumnKind::Text)
            column.kind = GridFormat::kindOf(m_table, column.fieldName, QVariant(m_record.field(field).metaType()));
    }
    // -1 when the statement returns no F_ID; keyset reads, idAt, refreshRow and rowOfId then do
    // nothing.
    m_idField = m_record.indexOf(QStringLiteral("F_ID"));
}

std::optional<RowPage> SqlListModel::run(const QString &sql, const QVariantList &params) const
{
    // Every statement is announced through statementRun, even from const readers; a failure leaves
    // its error in m_lastError.
    emit const_cast<SqlListModel *>(this)->statementRun(sql);
    return RowPage::read(m_database, sql, params, &m_lastError);
}

QVariantList SqlListModel::sortValues(const Page &page, int row) const
{
    QVariantList values;
    // local maps a position in the page to the stored row, so a page read in reverse still gives
    // its rows in list order.
    const int local = page.local(row);
    for (const SortKey &key : orderKeys())
        values.append(page.rows.value(local, m_record.indexOf(key.field)));
    return values;
}

bool SqlListModel::loadPage(int index) const
{
    const int first = index * PageSize;
    // With a known count the last page asks only for what remains: with 250 rows and a PageSize of
    // 100, page 2 wants 50.
    const int wanted = m_countKnown ? std::min(PageSize, m_rows - first) : PageSize;
    // A page at or past the end of a known count is not read.
    if (first < 0 || wanted <= 0)
        return false;
    QVariantList params = m_params;
    QString sql;
    bool reversed = false;
    const auto before = m_pages.find(index - 1);
    const auto after = m_pages.find(index + 1);
    // The statement is wrapped as a subquery so the keyset condition can name its output fields.
    const QString list = QStringLiteral("SELECT * FROM (%1) AS list_rows WHERE ").arg(m_sql);
    // Only a full page above ends right before this page, so its last row is where this one
    // starts.
    if (m_idField >= 0 && before != m_pages.end() && before->second.count() == PageSize) {
        // Scrolling down: on from the last row above.
        sql = list + keysetCondition(sortValues(before->second, PageSize - 1), false, params) + orderBy();
    } else if (m_idField >= 0 && after != m_pages.end() && after->second.count() > 0 && wanted == PageSize) {
        // Scrolling up: back from the first row below, in the opposite order.
        reversed = true;
        // wanted == PageSize keeps the short last page off this path; reading back from the first
        // row below, in reverse, gives exactly the page's rows.
        sql = list + keysetCondition(sortValues(after->second, 0), true, params) + orderBy(true);
    } else if (m_countKnown && first > m_rows / 2) {
        // Deep in the list: by OFFSET from its end, which is nearer.
        reversed = true;
        sql = m_sql + orderBy(true);
        // Example: 1000 rows, PageSize 100, page 8 (rows 800–899): 800 > 500, so the reversed
        // order skips 1000 − 800 − 100 = 100 rows and reads 899 down to 800.
        params << wanted << qint64(m_rows - first - wanted);
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
    } else {
        sql = m_sql + orderBy();
        params << PageSize << qint64(first);
        sql += QStringLiteral(" LIMIT ? OFFSET ?");
    }
    // The keyset paths still need a limit; the OFFSET paths already carry theirs.
    if (!sql.endsWith(QStringLiteral(" OFFSET ?"))) {
        sql += QStringLiteral(" LIMIT ?");
        params << wanted;
    }
    std::optional<RowPage> rows = run(sql, params);
    // A failed read caches nothing; the caller sees no page.
    if (!rows)
        return false;
    // The least recently used page is evicted until there is room; used is bumped on every access.
    while (m_pages.size() >= size_t(MaxPages)) {
        auto oldest = std::min_element(m_pages.begin(), m_pages.end(),
                                       [](const auto &a, const auto &b) { return a.second.used < b.second.used; });
        m_pages.erase(oldest);
    }
    // The reversed flag lets local read the rows back in list order.
    m_pages[index] = Page {std::move(*rows), reversed, ++m_useCounter};
    return true;
}

const SqlListModel::Page *SqlListModel::page(int index) const
{
    auto found = m_pages.find(index);
    if (found == m_pages.end()) {
        if (!loadPage(index))
            return nullptr;
        found = m_pages.find(index);
    }
    // Each access renews the page's use, so pages in view outlast others; the returned pointer
    // points into the cache and a later load can evict it.
    found->second.used = ++m_useCounter;
    return &found->second;
}

void SqlListModel::setRowCount(int rows, bool known)
{
    if (rows > m_rows) {
        // The insert signals let views add the rows that appear once the count is larger.
        beginInsertRows({}, m_rows, rows - 1);
        m_rows = rows;
        m_countKnown = known;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows({}, rows, m_rows - 1);
        m_rows = rows;
        m_countKnown = known;
        // A page past the end, or cut by it, is read again if needed.
        std::erase_if(m_pages, [rows](const auto &entry) { return (entry.first + 1) * PageSize > rows; });
        endRemoveRows();
    } else {
        m_countKnown = known;
    }
}

bool SqlListModel::refresh()
{
    // Pending totals belong to the statement before, so they are dropped first.
    cancelTotals();
    // Same text and values as last time, as after an edit: the earlier row count is kept below.
    const bool kept = m_sql == m_ranSql && m_params == m_ranParams;
    const int previousRows = m_rows;
    beginResetModel();
    m_pages.clear();
    m_rows = 0;
    m_countKnown = true;
    m_totalsKnown = false;
    m_allRead = false;
    m_sums.clear();
    m_lastError.clear();

    bool ok = true;
    // The statement's fields first, so the sort is checked against them; known already when the
    // same statement runs again with other values. SQLite tells them without running it.
    const bool describe = m_recordSql != m_sql || m_record.isEmpty();
    // A distant server is asked for the fields and the first page in one round trip: the page as
    // it will likely be read. Should the server's fields order it otherwise, the page is read
    // again; kept only for this refresh. Not inside a transaction, which a guess that fails would
    // end.
    std::optional<ReadAhead> ahead;
    if (describe && m_database.engine() == Engine::Postgres
        && !PostgresResult::inTransaction(m_database.connection().driver())) {
        if (const auto page = likelyFirstPage())
            ahead.emplace(m_database.connection(),
                          QList<ReadAhead::Statement> {{m_sql + QStringLiteral(" LIMIT 0"), m_params}, *page});
    }
    if (describe) {
        bool ran = false;
        const auto record = RowPage::describe(m_database, m_sql, m_params, &m_lastError, &ran);
        // The describe may not execute the statement at all, so statementRun is emitted only when
        // it did.
        if (ran)
            emit statementRun(m_sql);
        if (record) {
            m_record = *record;
            m_recordSql = m_sql;
            resolveKinds();
        } else {
            // The model ends the reset with no rows and a known count, so nothing further is
            // fetched.
            ok = false;
        }
    }
    if (ok) {
        // Sort fields the new statement lacks drop out of m_sort for good.
        setSort(m_sort);
        // With the count still marked known and m_rows at 0, loadPage would want no rows and fail;
        // unknown makes it ask for a full page.
        m_countKnown = false;
        ok = loadPage(0);
    }
    // Recorded even on failure, so the next refresh compares against this statement.
    m_ranSql = m_sql;
    m_ranParams = m_params;
    m_keptStatement = kept;
    if (ok) {
        const int first = m_pages.at(0).count();
        // A short first page is the whole list: 37 rows with a PageSize of 100 give a known count
        // of 37, all read.
        m_countKnown = first < PageSize;
        m_allRead = m_countKnown;
        // Until the count comes: the rows read, or the earlier count when nothing but an edit
        // can have changed it.
        m_rows = m_countKnown ? first : std::max(first, kept ? previousRows : 0);
        if (m_countKnown) {
            m_total = m_rows;
        }
    } else {
        m_countKnown = true;
        m_allRead = true;
    }
    endResetModel();
    if (!ok)
        return false;
    // The fields may have changed with the statement, so every header is asked again.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1));
    return true;
}

std::optional<ReadAhead::Statement> SqlListModel::likelyFirstPage()
{
    // Only a whole table's rows have the table's fields.
    static const QRegularExpression wholeRows(QStringLiteral("^\\s*select\\s+\\*\\s+from\\s+(\\w+)(\\s+where\\s.*)?$"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    // Matches "select * from t" with an optional where clause, where t must be the model's own
    // table.
    const QRegularExpressionMatch match = wholeRows.match(m_sql);
    const TableDef *table = Schema::table(m_table);
    // Named as the server names them: in lower case.
    QSqlRecord fields;
    if (match.hasMatch() && table && match.captured(1).compare(m_table, Qt::CaseInsensitive) == 0) {
        // Every schema column becomes a field in lower case, the spelling the server reports.
        for (const ColumnDef &column : table->columns)
            fields.append(QSqlField(column.name.toLower(), QMetaType(QMetaType::QString)));
    } else if (!m_record.isEmpty()) {
        // The same list with other conditions, as a rule.
        fields = m_record;
    } else {
        // A statement of its own (a join): it returns the fields it is sorted by and the row's
        // F_ID, as the lists of records do. A wrong guess only costs the page read again; but
        // nothing unchecked but a plain name is ever written into the statement.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        for (const SortKey &key : m_sort) {
            // A sort field that is not a plain name stops the guess, and no read-ahead is made.
            if (!plainName.match(key.field).hasMatch())
                return std::nullopt;
            fields.append(QSqlField(key.field.toLower(), QMetaType(QMetaType::QString)));
        }
        // indexOf ignores case, so an existing f_id is found and not added twice.
        if (fields.indexOf(QStringLiteral("F_ID")) < 0)
            fields.append(QSqlField(QStringLiteral("f_id"), QMetaType(QMetaType::LongLong)));
    }
    // The guessed fields replace the model's only long enough to build the ORDER BY, then the
    // model's state is put back untouched.
    const QSqlRecord before = m_record;
    const int idBefore = m_idField;
    const QList<SortKey> sortBefore = m_sort;
    m_record = fields;
    m_idField = m_record.indexOf(QStringLiteral("F_ID"));
    setSort(m_sort);
    ReadAhead::Statement page {m_sql + orderBy() + QStringLiteral(" LIMIT ? OFFSET ?"),
                               m_params + QVariantList {PageSize, qint64(0)}};
    m_record = before;
    m_idField = idBefore;
    m_sort = sortBefore;
    return page;
}

QString SqlListModel::totalsStatement(QList<SummedColumn> *summed, bool alternative) const
{
    // The count is always the first column; each sum follows in the order it is appended to
    // summed.
    QStringList aggregates {QStringLiteral("count(*)")};
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        // Guards columns added after the last resolveKinds, which have no field yet.
        const int field = c < m_fieldOfColumn.size() ? m_fieldOfColumn.at(c) : -1;
        if (m_columns.at(c).footerType == FooterType::Sum && field >= 0) {
            // Money adds the figures the rows show, as integers; other columns their values.
            const QString name = m_record.fieldName(field);
            int places = NumberFormat::decimalsOf(m_columns.at(c).displayFormat);
            // More decimals than money stores means a plain sum of the values, not a sum of shown
            // figures.
            if (places > Money::StoredPlaces)
                places = -1;
            aggregates.append(QStringLiteral("sum(%1)").arg(places >= 0 ? MoneySql::units(name, places) : name));
            // summed is only appended to; every caller clears it first.
            summed->append({int(c), places});
        }
    }
    return QStringLiteral("SELECT %1 FROM (%2) AS list_rows")
        .arg(aggregates.join(QStringLiteral(", ")), alternative && !m_totalsSql.isEmpty() ? m_totalsSql : m_sql);
}

void SqlListModel::applyTotals(const QVariantList &row)
{
    // Column 0 is the count; the sums follow at i + 1, in m_summed's order.
    m_total = row.value(0).toLongLong();
    m_sums.clear();
    for (qsizetype i = 0; i < m_summed.size(); ++i) {
        const SummedColumn &summed = m_summed.at(i);
        const QVariant value = row.value(int(i) + 1);
        // A money sum is a whole number of 10^-places (numeric text from PostgreSQL).
        m_sums.insert(summed.column,
                      summed.places >= 0 && !value.isNull() ? Money::fromPlaces(value.toLongLong(), summed.places)
                                                            : value.toDouble());
    }
    m_totalsKnown = true;
    // Clamped to int range; marking the count known stops fetchMore.
    setRowCount(int(std::min<qint64>(m_total, std::numeric_limits<int>::max())), true);
    emit footerChanged();
    emit totalsChanged();
}

bool SqlListModel::refreshTotals()
{
    cancelTotals();
    m_summed.clear();
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    bool alternative = !m_totalsSql.isEmpty();
    // With nothing summed, the choice's own count statement gives the total in one step.
    if (alternative && m_totalsChoice && !m_totalsChoice->countSql.isEmpty()) {
        // Called only to fill m_summed; the statement itself is discarded.
        totalsStatement(&m_summed, false); // tells which columns are summed
        if (m_summed.isEmpty()) {
            emit statementRun(m_totalsChoice->countSql);
            if (!execBound(query, m_totalsChoice->countSql, m_totalsChoice->countParams, &m_lastError) || !query.next())
                return false;
            applyTotals({query.value(0)});
            return true;
        }
        // totalsStatement appends again below, so the list is emptied.
        m_summed.clear();
    }
    if (alternative && m_totalsChoice) {
        emit statementRun(m_totalsChoice->sql);
        if (!execBound(query, m_totalsChoice->sql, m_totalsChoice->params, &m_lastError) || !query.next())
            return false;
        // The alternative totals statement is used only when the choice's count is below its
        // threshold.
        alternative = query.value(0).toLongLong() < m_totalsChoice->below;
        // finish releases the result so the same query object can run the totals statement.
        query.finish();
    }
    const QString sql = totalsStatement(&m_summed, alternative);
    emit statementRun(sql);
    // The values must match the statement chosen: m_totalsParams go with m_totalsSql.
    if (!execBound(query, sql, alternative ? m_totalsParams : m_params, &m_lastError) || !query.next())
        return false;
    QVariantList row;
    // One more value than sums, for the count in column 0.
    for (int i = 0; i <= int(m_summed.size()); ++i)
        row.append(query.value(i));
    applyTotals(row);
    return true;
}

void SqlListModel::requestTotals()
{
    cancelTotals();
    m_summed.clear();
    totalsStatement(&m_summed, false); // tells which columns are summed
    // With every row read and nothing to sum, the count is already m_rows and no statement is run.
    if (m_allRead && m_summed.isEmpty()) {
        applyTotals({qint64(m_rows)}); // every row is read: nothing to count
        return;
    }
    // A fresh ticket makes any earlier answer still on its way be ignored.
    const quint64 ticket = ++m_lastTicket;
    m_totalsTicket = ticket;
    // Without a choice the alternative statement is used whenever one is set.
    if (m_totalsSql.isEmpty() || !m_totalsChoice) {
        readTotals(ticket, !m_totalsSql.isEmpty());
        return;
    }
    if (m_summed.isEmpty() && !m_totalsChoice->countSql.isEmpty()) {
        runTotals(ticket, m_totalsChoice->countSql, m_totalsChoice->countParams);
        return;
    }
    // The choice first, on the same reader; a refresh meanwhile drops its answer with the ticket.
    const qint64 below = m_totalsChoice->below;
    m_database.background().run(this, m_totalsChoice->sql, m_totalsChoice->params,
                                [this, ticket, below](const BackgroundReader::Result &result) {
                                    if (ticket != m_totalsTicket)
                                        return;
                                    // A failed choice falls back to the main statement; the ticket
                                    // stays the same for the totals read.
                                    readTotals(ticket, result.ok && result.row.value(0).toLongLong() < below);
                                });
}

void SqlListModel::readTotals(quint64 ticket, bool alternative)
{
    // totalsStatement appends, and the previous request may have filled m_summed.
    m_summed.clear();
    runTotals(ticket, totalsStatement(&m_summed, alternative), alternative ? m_totalsParams : m_params);
}

void SqlListModel::runTotals(quint64 ticket, const QString &sql, const QVariantList &params)
{
    m_database.background().run(this, sql, params, [this, ticket](const BackgroundReader::Result &result) {
        if (ticket != m_totalsTicket)
            return;
        // Zero marks nothing pending, so cancelTotals later has nothing to cancel.
        m_totalsTicket = 0;
        if (!result.ok) {
            // The error stays in m_lastError and the totals stay unknown.
            m_lastError = result.error;
            return;
        }
        applyTotals(result.row);
    });
}

void SqlListModel::cancelTotals()
{
    if (m_totalsTicket == 0)
        return;
    m_totalsTicket = 0;
    // Drops whatever this model still has queued on the background reader.
    m_database.background().cancel(this);
}

int SqlListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

bool SqlListModel::canFetchMore(const QModelIndex &parent) const
{
    // Before the count comes, the view reaches further rows as it used to: a page at a time.
    return !parent.isValid() && !m_countKnown && !m_keptStatement && m_rows % PageSize == 0 && m_rows > 0;
}

void SqlListModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // m_rows is a multiple of PageSize here, so this is the first page not yet read.
    const int index = m_rows / PageSize;
    if (!loadPage(index))
        return;
    const int read = m_pages.at(index).count();
    if (read > 0)
        setRowCount(m_rows + read, read < PageSize);
    else
        m_countKnown = true;
    m_allRead = m_countKnown;
    if (m_countKnown)
        m_total = m_rows;
}

QVariant SqlListModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_fieldOfColumn.size())
        return {};
    const int field = m_fieldOfColumn.at(column);
    // A column whose field the statement does not return shows nothing.
    if (field < 0)
        return {};
    const Page *held = page(row / PageSize);
    // A page that fails to load gives an empty value.
    return held ? held->rows.value(held->local(row % PageSize), field) : QVariant();
}

QVariant SqlListModel::value(int row, const QString &field) const
{
    // The field name is matched regardless of case.
    const int index = m_record.indexOf(field);
    if (row < 0 || row >= m_rows || index < 0)
        return {};
    const Page *held = page(row / PageSize);
    return held ? held->rows.value(held->local(row % PageSize), index) : QVariant();
}

QVariantMap SqlListModel::rowValues(int row) const
{
    QVariantMap values;
    if (row < 0 || row >= m_rows)
        return values;
    const Page *held = page(row / PageSize);
    // The count may run ahead of the rows the page holds, as after a kept refresh; such a row
    // gives an empty map.
    if (!held || held->local(row % PageSize) >= held->count())
        return values;
    for (int i = 0; i < m_record.count(); ++i)
        values.insert(m_record.fieldName(i), held->rows.value(held->local(row % PageSize), i));
    return values;
}

QVariant SqlListModel::data(const QModelIndex &index, int role) const
{
    // While reads are deferred, a row not held gives nothing rather than a page read.
    if (m_readsDeferred && index.isValid() && !holdsRow(index.row()))
        return {};
    if (role == Qt::ForegroundRole && m_rowColour && index.isValid()) {
        // The callback decides each row's colour; with none it leaves the default.
        if (const auto colour = m_rowColour(*this, index.row()))
            return *colour;
        return {};
    }
    return GridModel::data(index, role);
}

QString SqlListModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn &c = m_columns.at(column);
    switch (c.footerType) {
    case FooterType::Text:
        return c.footerValue;
    case FooterType::Sum:
        // Until this list's sums come: said while they are counted, never the sums of the list before.
        if (m_totalsKnown)
            return NumberFormat::formatNumber(m_sums.value(column), c.displayFormat);
        return totalsPending() ? tr("统计中…") : QString();
    case FooterType::None:
        break;
    }
    return {};
}

qint64 SqlListModel::idAt(int row) const
{
    // 0 also stands for no identity or a page that failed to load.
    if (row < 0 || row >= m_rows || m_idField < 0)
        return 0;
    const Page *held = page(row / PageSize);
    return held ? held->rows.integer(held->local(row % PageSize), m_idField) : 0;
}

std::optional<QList<qint64>> SqlListModel::idsOfRows(int first, int last) const
{
    QList<qint64> ids;
    first = std::max(first, 0);
    last = std::min(last, m_rows - 1);
    // An empty list, not a failure, when there is no identity field or the range is empty.
    if (m_idField < 0 || first > last)
        return ids;
    ids.reserve(last - first + 1);
    const QString idField = m_record.fieldName(m_idField);
    int row = first;
    while (row <= last) {
        if (holdsRow(row)) {
            ids.append(idAt(row));
            ++row;
            continue;
        }
        int end = row;
        // Runs of rows not held are read in one statement, with the list's own ORDER BY so offsets
        // match the model's rows: for rows 10–14 with only 12 held, rows 10–11 are one read, 12
        // comes from the cache, 13–14 another read.
        while (end < last && !holdsRow(end + 1))
            ++end;
        QVariantList params = m_params;
        params << (end - row + 1) << qint64(row);
        const auto read
            = run(QStringLiteral("SELECT %1 FROM (%2) AS list_rows%3 LIMIT ? OFFSET ?").arg(idField, m_sql, orderBy()),
                  params);
        if (!read)
            return std::nullopt;
        for (int i = 0; i < read->rowCount(); ++i)
            ids.append(read->integer(i, 0));
        row = end + 1;
    }
    return ids;
}

bool SqlListModel::refreshRow(int row)
{
    // Only a cached row can be replaced in place.
    if (m_idField < 0 || !holdsRow(row))
        return false;
    auto held = m_pages.find(row / PageSize);
    Page &page = held->second;
    const int local = page.local(row % PageSize);
    // rowRead gives a statement whenever there is an identity field, checked above.
    const ReadAhead::Statement read = *rowRead(page.rows.integer(local, m_idField));
    const auto fresh = run(read.sql, read.params);
    if (!fresh || fresh->rowCount() != 1)
        return false;
    for (const SortKey &key : orderKeys()) {
        const int field = m_record.indexOf(key.field);
        // A changed sort value may move the row elsewhere in the list, so it is left for a full
        // refresh.
        if (page.rows.value(local, field) != fresh->value(0, field))
            return false;
    }
    if (!page.rows.replaceRow(local, *fresh))
        return false;
    // Every column of the row is reported changed.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

std::optional<ReadAhead::Statement> SqlListModel::rowRead(qint64 id) const
{
    if (m_idField < 0)
        return std::nullopt;
    return ReadAhead::Statement {
        QStringLiteral("SELECT * FROM (%1) AS list_rows WHERE %2 = ?").arg(m_sql, m_record.fieldName(m_idField)),
        m_params + QVariantList {id}};
}

int SqlListModel::rowOfId(qint64 id, RowLookup lookup)
{
    if (m_idField < 0)
        return -1;
    // Cached pages are searched first, with no statement run.
    for (const auto &[index, held] : m_pages) {
        for (int i = 0; i < held.count(); ++i) {
            if (held.rows.integer(held.local(i), m_idField) == id)
                return index * PageSize + i;
        }
    }
    if (lookup == RowLookup::Loaded)
        return -1;
    // Its sort values, then the rows before it in the list's order.
    const QString list = QStringLiteral("SELECT * FROM (%1) AS list_rows WHERE ").arg(m_sql);
    const auto found = run(list + m_record.fieldName(m_idField) + QStringLiteral(" = ?"), m_params + QVariantList {id});
    if (!found || found->rowCount() == 0)
        return -1;
    QVariantList values;
    for (const SortKey &key : orderKeys())
        values.append(found->value(0, m_record.indexOf(key.field)));
    QVariantList params = m_params;
    // Counting the rows before it in the list's order gives its index: 42 rows before means row
    // 42.
    const QString condition = keysetCondition(values, true, params);
    const auto before
        = run(QStringLiteral("SELECT count(*) FROM (%1) AS list_rows WHERE %2").arg(m_sql, condition), params);
    if (!before || before->rowCount() == 0)
        return -1;
    const qint64 row = before->integer(0, 0);
    // A position beyond int range cannot be a model row.
    if (row >= std::numeric_limits<int>::max())
        return -1;
    // While the count is not known yet, the row count grows to reach the found row.
    if (row >= m_rows)
        setRowCount(int(row) + 1, false); // the count has not come yet
    return int(row);
}
