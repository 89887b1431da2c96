/*
 * Exposes a RowBuffer to Qt views: each grid column names a buffer field, reads go through
 * value(), and setData() converts typed text, asks the optional value check and stores through
 * RowBuffer::setValue() before signalling the changed cells and the footer. The model holds only a
 * reference to the buffer plus a weak lifetime flag taken from it. Reads, edits and row insertion
 * and removal check liveBuffer() first and do nothing once the buffer is gone. Sorting remaps
 * persistent indexes, so the current and selected cells follow their rows.
 */
#include "RowBufferModel.h"

#include "RowBuffer.h"
#include "core/Money.h"
#include "core/NumberFormat.h"

#include <QLocale>

#include <cmath>

// The weak flag expires when the buffer object is destroyed, while m_buffer still refers to it;
// liveBuffer() tells the two apart.
RowBufferModel::RowBufferModel(RowBuffer &buffer, QObject *parent)
    : GridModel(parent)
    , m_buffer(buffer)
    , m_bufferAlive(buffer.lifetime())
{
}

// A full reset: views drop every index, persistent ones included, and the footer is recomputed.
void RowBufferModel::refresh()
{
    beginResetModel();
    endResetModel();
    emit footerChanged();
}

QVariant RowBufferModel::data(const QModelIndex &index, int role) const
{
    // Reports a Text column's character limit; null when the field has none.
    if (role == TextSizeRole && index.isValid() && index.column() < m_columns.size()) {
        const RowBuffer *buffer = liveBuffer();
        const int size = buffer ? buffer->textSize(m_columns.at(index.column()).fieldName) : 0;
        return size > 0 ? QVariant(size) : QVariant();
    }
    // The colours apply to every cell of the row; a callback returning nullopt falls through to
    // the grid's own colours.
    if (m_rowColours && index.isValid() && (role == Qt::ForegroundRole || role == Qt::BackgroundRole)) {
        if (const auto colours = m_rowColours(index.row()))
            return role == Qt::ForegroundRole ? colours->first : colours->second;
    }
    return GridModel::data(index, role);
}

int RowBufferModel::rowCount(const QModelIndex &parent) const
{
    const RowBuffer *buffer = liveBuffer();
    return parent.isValid() || !buffer ? 0 : buffer->rowCount();
}

QVariant RowBufferModel::value(int row, int column) const
{
    const RowBuffer *buffer = liveBuffer();
    if (column < 0 || column >= m_columns.size() || !buffer)
        return {};
    return buffer->value(row, m_columns.at(column).fieldName);
}

bool RowBufferModel::sortRows(int column, bool ascending)
{
    if (column < 0 || column >= m_columns.size() || !m_buffer.hasField(m_columns.at(column).fieldName))
        return false;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QList<int> order = m_buffer.sortRows(m_columns.at(column).fieldName, ascending);
    // newPlace inverts the buffer's order: order 1, 2, 0 gives newPlace 2, 0, 1, so a persistent
    // index on former row 0 moves to row 2.
    QList<int> newPlace(order.size());
    for (qsizetype to = 0; to < order.size(); ++to)
        newPlace[order.at(to)] = int(to);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(index.row() < newPlace.size() ? this->index(newPlace.at(index.row()), index.column()) : index);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

Qt::ItemFlags RowBufferModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return Qt::NoItemFlags;
    // Read-only columns are only selectable; yes/no columns are toggled through their check state
    // instead of an editor.
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn &column = m_columns.at(index.column());
    if (column.readOnly)
        return result;
    return result | (column.kind == ColumnKind::YesNo ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

// Null or blank input gives 0. Strings are parsed with the C locale after every comma and one
// leading yen sign are removed, so "￥1,234.5" gives 1234.5.
std::optional<double> RowBufferModel::parseNumber(const QVariant &value)
{
    if (value.isNull())
        return 0.0;
    double number = 0;
    bool ok = false;
    if (value.metaType().id() == QMetaType::QString) {
        QString text = value.toString().trimmed();
        text.remove(u',');
        if (text.startsWith(u'￥') || text.startsWith(u'¥'))
            text = text.mid(1).trimmed();
        if (text.isEmpty())
            return 0.0;
        number = QLocale::c().toDouble(text, &ok);
    } else {
        number = value.toDouble(&ok);
    }
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool RowBufferModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    RowBuffer *buffer = liveBuffer();
    if (!buffer || !checkIndex(index, CheckIndexOption::IndexIsValid) || index.column() >= m_columns.size())
        return false;
    const GridColumn &column = m_columns.at(index.column());
    if (column.readOnly)
        return false;

    QVariant stored;
    // Yes/no columns accept the check-state role or an edit role; every other column takes only
    // EditRole.
    if (column.kind == ColumnKind::YesNo) {
        if (role == Qt::CheckStateRole)
            stored = static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked;
        else if (role == Qt::EditRole)
            stored = value.toBool();
        else
            return false;
    } else if (role != Qt::EditRole) {
        return false;
    } else if (column.kind == ColumnKind::Number) {
        // A number that does not parse is refused before the value check or the buffer sees it.
        const auto number = parseNumber(value);
        if (!number)
            return false;
        stored = *number;
    } else {
        stored = value;
    }
    if (m_valueCheck && !m_valueCheck(index.row(), column.fieldName, stored))
        return false;
    if (!buffer->setValue(index.row(), column.fieldName, stored))
        return false;
    // Runs only after the buffer has accepted the value, so refused edits emit nothing.
    fieldChanged(index.row(), column.fieldName);
    return true;
}

bool RowBufferModel::setFieldValue(int row, const QString &field, const QVariant &value)
{
    RowBuffer *buffer = liveBuffer();
    if (!buffer || !buffer->setValue(row, field, value))
        return false;
    fieldChanged(row, field);
    return true;
}

void RowBufferModel::fieldChanged(int row, const QString &field)
{
    // Every column showing the field is signalled, since two columns may show the same field, and
    // the footer is signalled because a sum may include it.
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).fieldName.compare(field, Qt::CaseInsensitive) == 0)
            emit dataChanged(index(row, int(c)), index(row, int(c)));
    }
    emit footerChanged();
}

bool RowBufferModel::insertRows(int row, int count, const QModelIndex &parent)
{
    if (!liveBuffer() || parent.isValid() || count < 1 || row < 0 || row > rowCount())
        return false;
    beginInsertRows(parent, row, row + count - 1);
    // Rows go in at row, row + 1 and so on, so they end up in order, each with m_newRowDefaults.
    for (int i = 0; i < count; ++i)
        m_buffer.insertRow(row + i, m_newRowDefaults);
    endInsertRows();
    emit footerChanged();
    return true;
}

bool RowBufferModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (!liveBuffer() || parent.isValid() || count < 1 || row < 0 || row + count > rowCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    // Removing from the last to the first keeps the indexes still to be removed valid: removing
    // rows 2 to 4 takes 4, then 3, then 2.
    for (int i = row + count - 1; i >= row; --i)
        m_buffer.removeRow(i);
    endRemoveRows();
    emit footerChanged();
    return true;
}

QString RowBufferModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn &description = m_columns.at(column);
    switch (description.footerType) {
    case FooterType::Text:
        return description.footerValue;
    case FooterType::Sum: {
        // The sum of the figures the column shows, added exactly: the lines as they read add up
        // to the footer (and to a document's total, which sums them the same way).
        Money::Sum sum(NumberFormat::decimalsOf(description.displayFormat));
        for (int row = 0; row < rowCount(); ++row)
            sum.add(value(row, column).toDouble());
        return sum.isValid() ? NumberFormat::formatNumber(sum.value(), description.displayFormat) : QString();
    }
    case FooterType::None:
        break;
    }
    return {};
}
