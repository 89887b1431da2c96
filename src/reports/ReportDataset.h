#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

// The rows a template reads through an alias (frxDM, frxDD, frxMain, frxDetail1 ...): named
// fields and rows read by index. Field names match without regard to case, as database columns do.
class ReportDataset
{
public:
    virtual ~ReportDataset() = default;

    virtual QStringList fieldNames() const = 0;
    virtual int rowCount() const = 0;
    // The value of a field (by its index in fieldNames()) in a row.
    virtual QVariant value(int row, int field) const = 0;

    // -1 when the dataset has no such field.
    int fieldIndex(const QString &name) const;

    // Rows read from the database as they are asked for rather than held: the report is laid out
    // beside the window, and the reading ends (its connection closed) on the thread that read.
    virtual bool readsAlongside() const { return false; }
    virtual void finishReading() const { }
    // Whether the rows may be read on a thread other than the one that made the dataset (a
    // window's model may not); the report is then laid out from a copy of them.
    virtual bool readsOnAnyThread() const { return true; }
};

// Rows held in memory: tests, small lists, and the copy of a query's result.
class MemoryDataset final : public ReportDataset
{
public:
    MemoryDataset() = default;
    MemoryDataset(QStringList fields, QList<QVariantList> rows);

    // Every row of an active SELECT, read from its current position to the end.
    static MemoryDataset fromQuery(QSqlQuery &query);
    // Every row of another dataset, read now.
    static MemoryDataset copyOf(const ReportDataset &dataset);

    void appendRow(const QVariantList &row) { m_rows.append(row); }

    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, int field) const override { return m_rows.value(row).value(field); }

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
};
