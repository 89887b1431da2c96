/*
 * A table model of an import sheet preview. It holds each row only as its sheet row number, plus a
 * window of read cell values and the user's edits keyed by sheet row. build reads the whole sheet
 * once, announcing rows in batches and keeping the first window. Cells outside the window are read
 * again on demand: at once for editing, or through the background reader for display, whose posted
 * result is taken only if m_windowRead is unchanged. sortBy and removeRowsAt change the row order.
 * feed rereads the file for the import, applies the edits, and refuses when the file no longer
 * matches. stopWindowRead must run before anything renumbers rows or reads the source.
 */
#include "ImportPreview.h"

#include <QColor>

#include "SheetSource.h"

#include <QCollator>
#include <QScopeGuard>

#include <algorithm>

namespace {

// For example, 1200 rows are announced after rows 500 and 1000, then once more after the read
// ends.
constexpr int AnnounceEvery = 500; // rows read between telling the views and the progress

QString changedMessage()
{
    return QStringLiteral("源文件在建立预览后已被修改，请返回上一步重新建立预览！");
}

} // namespace

ImportPreview::ImportPreview(QObject *parent)
    : QAbstractTableModel(parent)
{
}

ImportPreview::~ImportPreview()
{
    // Before anything it reads is gone, and before a finished read could post to a dying model.
    stopWindowRead();
}

bool ImportPreview::build(SheetSource &source, int sheet, const QList<ImportField> &fields,
                          const ImportProgressSink &progress, QString *error)
{
    // A background read still running would post a window for the source being replaced.
    stopWindowRead();
    beginResetModel();
    m_source = &source;
    m_sheet = sheet;
    m_fields = fields;
    m_sheetRows.clear();
    m_inSheetOrder = true;
    m_rowOfSheetRow.clear();
    m_shown = 0;
    // One hash per field, each mapping a sheet row number to the text typed for it.
    m_edits = QList<QHash<int, QString>>(fields.size());
    m_window.clear();
    m_complete = false;
    endResetModel();

    bool stopped = false;
    ImportProgress reached;
    // Turns rows read but not yet shown into model rows in one insert. For example, with m_shown
    // 500 and 1000 rows read, rows 500 to 999 are inserted. It returns false once the progress
    // sink refuses, which ends the read.
    const auto announce = [this, &progress, &stopped, &reached] {
        const int rows = int(m_sheetRows.size());
        if (rows > m_shown) {
            beginInsertRows({}, m_shown, rows - 1);
            m_shown = rows;
            endInsertRows();
        }
        reached.rows = rows;
        if (progress && !progress(reached))
            stopped = true;
        return !stopped;
    };
    // Rows arrive in sheet order, which keeps m_sheetRows ascending as m_inSheetOrder = true above
    // promises to rowOfSheetRow's binary search.
    const ImportRowFeed rows = ClientImport::sheetFeed(source, sheet, fields, ClientImport::Reading::Direct);
    const bool read = rows(
        [this, &announce](int sheetRow, const QStringList &values) {
            m_sheetRows.push_back(sheetRow);
            // The first rows are the first screen: kept, so it shows without reading again.
            if (m_sheetRows.size() <= std::size_t(WindowRows))
                m_window.emplace(sheetRow, values);
            // Only every AnnounceEvery-th row calls announce. Other rows keep the read going
            // without touching the view.
            return m_sheetRows.size() % AnnounceEvery != 0 || announce();
        },
        [&reached, &announce](qint64 done, qint64 total) {
            reached.done = done;
            reached.total = total;
            return announce();
        },
        error);
    // Shows the last, partial batch. After a stop, the rows announced so far stay visible.
    if (!stopped)
        announce();
    // While this is false, cell never reads the file, and sortBy and feed refuse.
    m_complete = read && !stopped;
    // Keeps any error text the feed gave, and adds this text only for a stop without one.
    if (stopped && error && error->isEmpty())
        *error = QStringLiteral("预览没有完整建立。");
    return m_complete;
}

void ImportPreview::clear()
{
    stopWindowRead();
    beginResetModel();
    m_source = nullptr;
    m_fields.clear();
    m_sheetRows.clear();
    m_inSheetOrder = true;
    m_rowOfSheetRow.clear();
    m_refusals.clear();
    m_shown = 0;
    m_edits.clear();
    m_window.clear();
    m_complete = false;
    endResetModel();
}

int ImportPreview::rowCount(const QModelIndex &parent) const
{
    // Counts only the rows announced so far, so during build the rows read since the last
    // announcement are not yet visible.
    return parent.isValid() ? 0 : m_shown;
}

int ImportPreview::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant ImportPreview::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shown)
        return {};
    if (role == Qt::BackgroundRole || role == Qt::ToolTipRole) {
        if (m_refusals.isEmpty())
            return {};
        // Refusals are keyed by sheet row, so they stay on the right row after sorting or removal.
        const auto refused = m_refusals.constFind(m_sheetRows[std::size_t(index.row())]);
        if (refused == m_refusals.cend())
            return {};
        return role == Qt::ToolTipRole ? QVariant(*refused) : QVariant(QColor(255, 205, 205));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // An editor starts from the real text, never from the placeholder.
    return cell(index.row(), index.column(), role == Qt::DisplayRole ? Unread::ReadBeside : Unread::ReadNow);
}

bool ImportPreview::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() >= m_shown)
        return false;
    // Stored by sheet row, not by model row, so the edit follows its row through sorting and
    // removal and overrides the file in feed.
    m_edits[index.column()].insert(m_sheetRows[std::size_t(index.row())], value.toString());
    emit dataChanged(index, index);
    emit edited();
    return true;
}

Qt::ItemFlags ImportPreview::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant ImportPreview::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::InitialSortOrderRole && orientation == Qt::Horizontal)
        return Qt::AscendingOrder; // a new column always starts going up
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_fields.size() ? QVariant(m_fields.at(section).caption) : QVariant();
    // Rows are numbered by their sheet row, so numbers keep their meaning after sorting and show
    // gaps after removal.
    return section >= 0 && section < m_shown ? QVariant(m_sheetRows[std::size_t(section)]) : QVariant(section + 1);
}

void ImportPreview::setRefusals(const QHash<int, QString> &reasons)
{
    m_refusals = reasons;
    // Refusals can touch any row, so every cell is told to repaint its background and tooltip.
    if (m_shown > 0)
        emit dataChanged(index(0, 0), index(m_shown - 1, columnCount() - 1), {Qt::BackgroundRole, Qt::ToolTipRole});
}

void ImportPreview::setValue(const QList<int> &rows, int column, const QString &value)
{
    if (column < 0 || column >= m_fields.size() || rows.isEmpty())
        return;
    // first and last start crossed, so a list with no row in range emits nothing. Otherwise one
    // dataChanged spans the lowest to the highest row touched.
    int first = m_shown;
    int last = -1;
    for (const int row : rows) {
        if (row < 0 || row >= m_shown)
            continue;
        m_edits[column].insert(m_sheetRows[std::size_t(row)], value);
        first = std::min(first, row);
        last = std::max(last, row);
    }
    if (last >= first) {
        emit dataChanged(index(first, column), index(last, column));
        emit edited();
    }
}

void ImportPreview::removeRowsAt(QList<int> rows)
{
    // After sorting, removing duplicates and dropping out-of-range rows, {5, 3, 4, 4} becomes {3,
    // 4, 5}. That is one block, so it is removed with beginRemoveRows(3, 5). A list like {2, 7}
    // resets the model instead.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int row) { return row < 0 || row >= m_shown; }),
               rows.end());
    if (rows.isEmpty())
        return;
    stopWindowRead(); // it would be taken for the rows as they were numbered
    const bool block = rows.constLast() - rows.constFirst() + 1 == rows.size();
    if (block)
        beginRemoveRows({}, rows.constFirst(), rows.constLast());
    else
        beginResetModel();
    // Edits and held cells of the removed sheet rows are dropped, so they cannot reach feed.
    for (const int row : std::as_const(rows)) {
        const int sheetRow = m_sheetRows[std::size_t(row)];
        for (QHash<int, QString> &edits : m_edits)
            edits.remove(sheetRow);
        m_window.erase(sheetRow);
    }
    // One pass over the row list, however many rows go.
    std::size_t kept = std::size_t(rows.constFirst());
    qsizetype next = 0;
    for (std::size_t i = kept; i < m_sheetRows.size(); ++i) {
        if (next < rows.size() && std::size_t(rows.at(next)) == i) {
            ++next;
            continue;
        }
        m_sheetRows[kept++] = m_sheetRows[i];
    }
    m_sheetRows.resize(kept);
    // The cached row positions are stale after the shift.
    m_rowOfSheetRow.clear();
    m_shown -= int(rows.size());
    if (block)
        endRemoveRows();
    else
        endResetModel();
}

int ImportPreview::sheetRow(int row) const
{
    return row >= 0 && row < m_shown ? m_sheetRows[std::size_t(row)] : -1;
}

int ImportPreview::rowOfSheetRow(int sheetRow) const
{
    // In a sorted order, the map from sheet row to model row is built once on first use. Every
    // reorder or removal clears it.
    if (!m_inSheetOrder) {
        if (m_rowOfSheetRow.isEmpty()) {
            m_rowOfSheetRow.reserve(m_shown);
            for (int row = 0; row < m_shown; ++row)
                m_rowOfSheetRow.insert(m_sheetRows[std::size_t(row)], row);
        }
        return m_rowOfSheetRow.value(sheetRow, -1);
    }
    // In sheet order, the first m_shown entries are ascending, so a binary search finds the row.
    const auto end = m_sheetRows.cbegin() + m_shown;
    const auto found = std::lower_bound(m_sheetRows.cbegin(), end, sheetRow);
    return found != end && *found == sheetRow ? int(found - m_sheetRows.cbegin()) : -1;
}

QStringList ImportPreview::rowValues(int row) const
{
    // Each cell is read at once. For a row outside the window, the first cell reads a new window
    // around it and the others come from that window.
    QStringList values;
    for (int c = 0; c < m_fields.size(); ++c)
        values.append(cell(row, c, Unread::ReadNow));
    return values;
}

// Callers have checked row and column. An edit takes precedence over the value read from the file.
// A held row with fewer values gives an empty string for the missing column.
std::optional<QString> ImportPreview::heldCell(int row, int column) const
{
    const int sheetRow = m_sheetRows[std::size_t(row)];
    const auto edited = m_edits.at(column).constFind(sheetRow);
    if (edited != m_edits.at(column).cend())
        return edited.value();
    const auto held = m_window.find(sheetRow);
    if (held != m_window.end())
        return held->second.value(column);
    return std::nullopt;
}

QString ImportPreview::cell(int row, int column, Unread unread) const
{
    if (row < 0 || row >= m_shown || column < 0 || column >= m_fields.size())
        return {};
    if (const auto held = heldCell(row, column))
        return *held;
    // Not while the file is being read through (a repaint during the test run's progress): the
    // cell shows when the reading is done.
    if (!m_complete || m_reading)
        return {};
    if (unread == Unread::ReadBeside) {
        readWindowLater(row);
        return pendingText();
    }
    readWindow(row);
    return heldCell(row, column).value_or(QString());
}

std::pair<int, int> ImportPreview::windowAround(int row) const
{
    // A little of it above, for scrolling both ways.
    const int first = std::max(0, std::min(row - WindowRows / 4, m_shown - WindowRows));
    return {first, std::min(m_shown - 1, first + WindowRows - 1)};
}

// Runs on the calling thread and replaces the held window. A failed read leaves no window, but
// edits are kept.
void ImportPreview::readWindow(int row) const
{
    stopWindowRead(); // the source is read here, and this window replaces any other
    m_window.clear();
    if (!m_source)
        return;
    m_window = PreviewWindowReader::read(*m_source, m_sheet, m_fields, windowRows(row))
                   .value_or(PreviewWindowReader::Window());
}

// Gives the sheet row numbers of the model rows in the window, sorted when the view is sorted,
// since the reader works through the sheet in its own order.
std::vector<int> ImportPreview::windowRows(int row) const
{
    const auto [first, last] = windowAround(row);
    std::vector<int> rows(m_sheetRows.cbegin() + first, m_sheetRows.cbegin() + last + 1);
    if (!m_inSheetOrder)
        std::sort(rows.begin(), rows.end()); // the source gives them in its own order
    return rows;
}

std::vector<int> ImportPreview::sheetRowsAscending() const
{
    std::vector<int> rows(m_sheetRows.cbegin(), m_sheetRows.cbegin() + m_shown);
    if (!m_inSheetOrder)
        std::sort(rows.begin(), rows.end());
    return rows;
}

bool ImportPreview::sortBy(int column, Qt::SortOrder order, const ImportProgressSink &progress, QString *error)
{
    // A negative column restores sheet order. A column past the fields is refused.
    if (!m_source || !m_complete || m_reading || column >= m_fields.size()) {
        if (error)
            *error = QStringLiteral("预览没有完整建立，不能排序。");
        return false;
    }
    std::vector<int> ascending = sheetRowsAscending();
    if (column < 0) {
        setRowOrder(std::move(ascending), true);
        return true;
    }
    // The column's text of every row, read through once; the rows held and edited need no reading.
    std::vector<QString> keys(ascending.size());
    std::vector<bool> known(ascending.size(), false);
    std::size_t unknown = 0;
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        const auto edited = m_edits.at(column).constFind(ascending[i]);
        const auto held = m_window.find(ascending[i]);
        if (edited != m_edits.at(column).cend())
            keys[i] = edited.value();
        else if (held != m_window.end())
            keys[i] = held->second.value(column);
        else {
            ++unknown;
            continue;
        }
        known[i] = true;
    }
    if (unknown > 0) {
        stopWindowRead();
        // Keeps cell from starting window reads while progress repaints the view. The scope guard
        // clears it on every return.
        m_reading = true;
        const auto done = qScopeGuard([this] { m_reading = false; });
        std::size_t next = 0;
        bool stopped = false;
        ImportProgress reached;
        const bool read = ClientImport::sheetFeed(*m_source, m_sheet, m_fields)(
            [&](int sheetRow, const QStringList &cells) {
                // Walks ascending alongside the file. Sheet rows removed from the preview are
                // passed over, and reading ends once no key is missing.
                while (next < ascending.size() && ascending[next] < sheetRow)
                    ++next;
                if (next < ascending.size() && ascending[next] == sheetRow) {
                    if (!known[next]) {
                        keys[next] = cells.value(column);
                        known[next] = true;
                        --unknown;
                    }
                    ++next;
                }
                return unknown > 0;
            },
            [&](qint64 doneBytes, qint64 total) {
                reached.done = doneBytes;
                reached.total = total;
                stopped = progress && !progress(reached);
                return !stopped;
            },
            error);
        if (!read || stopped) {
            if (stopped && error && error->isEmpty())
                *error = QStringLiteral("排序已取消。");
            return false;
        }
        // The file ended before every shown row was met, so it has changed since the preview was
        // built.
        if (unknown > 0) {
            if (error)
                *error = changedMessage();
            return false;
        }
    }
    // Numeric mode compares digit runs as numbers, so "2" comes before "10".
    QCollator collator {QLocale(QLocale::Chinese, QLocale::China)};
    collator.setNumericMode(true);
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(keys.size());
    for (const QString &key : keys)
        sortKeys.push_back(collator.sortKey(key));
    std::vector<std::size_t> positions(ascending.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    // Blank keys go first when ascending. Descending swaps the arguments, which puts them last.
    // The stable sort keeps sheet order among equal keys.
    const auto before = [&](std::size_t a, std::size_t b) {
        const bool aEmpty = keys[a].trimmed().isEmpty();
        const bool bEmpty = keys[b].trimmed().isEmpty();
        if (aEmpty || bEmpty)
            return aEmpty && !bEmpty;
        return sortKeys[a].compare(sortKeys[b]) < 0;
    };
    std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
        return order == Qt::AscendingOrder ? before(a, b) : before(b, a);
    });
    std::vector<int> sorted;
    sorted.reserve(positions.size());
    for (const std::size_t i : positions)
        sorted.push_back(ascending[i]);
    setRowOrder(std::move(sorted), false);
    return true;
}

// Persistent indexes, such as the selection, are moved to the new position of the same sheet row.
// Rows no longer shown get an invalid index.
void ImportPreview::setRowOrder(std::vector<int> sheetRows, bool inSheetOrder)
{
    stopWindowRead(); // its rows are counted in the order being replaced
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<int> sheetRowsBefore;
    sheetRowsBefore.reserve(before.size());
    for (const QModelIndex &index : before)
        sheetRowsBefore.append(sheetRow(index.row()));
    m_sheetRows = std::move(sheetRows);
    m_inSheetOrder = inSheetOrder;
    m_rowOfSheetRow.clear();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = rowOfSheetRow(sheetRowsBefore.at(i));
        after.append(row >= 0 ? index(row, before.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ImportPreview::readWindowLater(int row) const
{
    // A row inside the range already being read starts no second read.
    if (!m_source || (row >= m_pendingRows.first && row <= m_pendingRows.second))
        return; // on its way
    const auto [first, last] = windowAround(row);
    m_pendingRows = {first, last};
    // The number identifies this read. takeWindow accepts its result only if nothing has bumped
    // m_windowRead since.
    const quint64 read = ++m_windowRead;
    // cell is const but must start the read. self is used only inside the queued call, which runs
    // on the model's thread.
    auto *self = const_cast<ImportPreview *>(this);
    m_windowReader.start(
        *m_source, m_sheet, m_fields, windowRows(row), [self, read](PreviewWindowReader::Window &&window) {
            QMetaObject::invokeMethod(
                self, [self, read, window = std::move(window)]() mutable { self->takeWindow(read, std::move(window)); },
                Qt::QueuedConnection);
        });
}

void ImportPreview::takeWindow(quint64 read, PreviewWindowReader::Window &&window)
{
    // Older results are dropped so they cannot overwrite a newer window or one numbered for
    // another row order.
    if (read != m_windowRead)
        return; // a later read, or a change of the rows, came since
    m_window = std::move(window);
    m_pendingRows = {-1, -1};
    // Placeholders can be anywhere on screen, so every cell is told to repaint its text.
    if (m_shown > 0)
        emit dataChanged(index(0, 0), index(m_shown - 1, columnCount() - 1), {Qt::DisplayRole});
}

void ImportPreview::stopWindowRead() const
{
    m_windowReader.stop();
    // Bumping the counter makes takeWindow drop any result already posted by the stopped read.
    ++m_windowRead;
    m_pendingRows = {-1, -1};
}

ImportRowFeed ImportPreview::feed() const
{
    // The returned feed captures this, so the preview must outlive it. It yields only the rows
    // still shown, in sheet order, with the user's edits laid over the file's values.
    return [this](const std::function<bool(int, const QStringList &)> &take, const SheetProgress &progress,
                  QString *error) {
        if (!m_source || !m_complete) {
            if (error)
                *error = QStringLiteral("预览没有完整建立，请返回上一步重新建立后再导入！");
            return false;
        }
        stopWindowRead();
        m_reading = true;
        const auto done = qScopeGuard([this] { m_reading = false; });
        std::size_t next = 0;
        const std::vector<int> rows = sheetRowsAscending();
        const std::size_t count = rows.size();
        bool changed = false;
        bool stopped = false;
        QStringList values;
        const bool read = ClientImport::sheetFeed(*m_source, m_sheet, m_fields)(
            [&](int sheetRow, const QStringList &cells) {
                // The file went past a row the preview expects without giving it. For example,
                // with rows {3, 5}, the file giving 3 then 6 sets changed.
                if (next < count && rows[next] < sheetRow) {
                    changed = true; // a row of the preview the file no longer has
                    return false;
                }
                // For rows {3, 5}, sheet row 4 passes here silently.
                if (next >= count || rows[next] != sheetRow)
                    return true; // deleted from the preview
                ++next;
                values = cells;
                for (int c = 0; c < m_edits.size() && c < values.size(); ++c) {
                    const auto edited = m_edits.at(c).constFind(sheetRow);
                    if (edited != m_edits.at(c).cend())
                        values[c] = edited.value();
                }
                // A stop asked for by the consumer is not a change, so the check below is skipped.
                if (!take(sheetRow, values)) {
                    stopped = true;
                    return false;
                }
                return true;
            },
            [&progress, &stopped](qint64 reached, qint64 total) {
                stopped = progress && !progress(reached, total);
                return !stopped;
            },
            error);
        if (!read)
            return false;
        // next short of count means the file ended before some preview rows were met.
        if (!stopped && (changed || next != count)) {
            if (error)
                *error = changedMessage();
            return false;
        }
        return true;
    };
}
