/*
 * Gives every dataset a field lookup by name and implements the in-memory dataset. MemoryDataset
 * can be filled from a query's remaining rows or by reading another dataset completely.
 */
#include "ReportDataset.h"

#include <QSqlQuery>
#include <QSqlRecord>

int ReportDataset::fieldIndex(const QString &name) const
{
    // fieldNames() is called, and its list copied, on every lookup. The first name that matches in
    // any letter case wins.
    const QStringList fields = fieldNames();
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

MemoryDataset::MemoryDataset(QStringList fields, QList<QVariantList> rows)
    : m_fields(std::move(fields))
    , m_rows(std::move(rows))
{
}

MemoryDataset MemoryDataset::fromQuery(QSqlQuery &query)
{
    MemoryDataset dataset;
    const QSqlRecord record = query.record();
    // Field names come from the query's record; values are read by the same column index.
    for (int i = 0; i < record.count(); ++i)
        dataset.m_fields.append(record.fieldName(i));
    // Rows are read from wherever the query currently stands. Rows already stepped past are not
    // included.
    while (query.next()) {
        QVariantList row;
        row.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            row.append(query.value(i));
        dataset.m_rows.append(row);
    }
    return dataset;
}

MemoryDataset MemoryDataset::copyOf(const ReportDataset &dataset)
{
    MemoryDataset copy;
    copy.m_fields = dataset.fieldNames();
    // Every value goes through the source's virtual value() on the calling thread. This is why
    // layoutJob() copies datasets that must stay on their own thread.
    const int rows = dataset.rowCount();
    copy.m_rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(copy.m_fields.size());
        for (int f = 0; f < copy.m_fields.size(); ++f)
            row.append(dataset.value(r, f));
        copy.m_rows.append(row);
    }
    return copy;
}
