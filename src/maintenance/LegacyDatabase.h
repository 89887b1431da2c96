#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

// The earlier program's Access file (client.mdb, Jet 4), read with libmdb. Values are decoded here
// from the rows' own bytes rather than from libmdb's text forms, which lose characters outside the
// basic plane, cut memos at the bind size and print doubles and dates rounded.
class LegacyDatabase
{
public:
    enum class ColumnKind { Long, Text, Memo, Date, YesNo, Double, Currency, Blob, Other };

    struct Column
    {
        QString name;
        ColumnKind kind = ColumnKind::Other;
    };

    // A value that could not be decoded: the row keeps a null there.
    struct BadValue
    {
        int column = 0;
        QString reason;
    };

    // Long: qint64; Text, Memo: QString; Date: QDate (the day; a time of day is not kept by this
    // program's date columns); YesNo: bool; Double: double; Currency: QString, the exact decimal
    // with four places; Blob: QByteArray; null: an invalid QVariant.
    using RowHandler = std::function<bool(const QVariantList &row, const QList<BadValue> &bad)>;

    ~LegacyDatabase();
    LegacyDatabase(const LegacyDatabase &) = delete;
    LegacyDatabase &operator=(const LegacyDatabase &) = delete;

    // The file opened, or nothing with a message in Chinese that says what the file is instead.
    static std::unique_ptr<LegacyDatabase> open(const QString &file, QString *error);

    // The user tables, as the file spells them.
    QStringList tables() const;
    // The table's columns; empty with `error` when its definition cannot be read.
    QList<Column> columns(const QString &table, QString *error) const;
    // The rows the table's definition counts.
    qint64 storedRowCount(const QString &table) const;
    // Hands each row to `each` until it returns false (then false with no error). False with
    // `error` when the table cannot be read; `rowsRead` counts the rows handed over.
    bool readRows(const QString &table, const RowHandler &each, qint64 *rowsRead, QString *error) const;

private:
    struct Private;
    explicit LegacyDatabase(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
