#pragma once

#include <QByteArray>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>
#include <vector>

class Database;

// A block of rows read at once. On SQLite the cells stay as the engine gave them (numbers as
// numbers, text as UTF-8 bytes) and a QVariant is made only for a cell that is asked for: a
// screen of a list shows a few hundred of the tens of thousands of cells it reads. Other engines
// keep the QVariants Qt Sql makes.
class RowPage
{
public:
    int rowCount() const { return m_rows; }
    int fieldCount() const { return m_fields; }
    QVariant value(int row, int field) const;
    // A cell as a whole number without making a QVariant (row identities).
    qint64 integer(int row, int field) const;
    // Puts the first row of `source` (read by the same statement, so with the same fields) in
    // place of `row`; false when the shapes differ.
    bool replaceRow(int row, const RowPage &source);
    // Cells and text held, for keeping the cache within bounds.
    qsizetype byteSize() const;

    // Runs `sql` with its values bound and keeps every row.
    static std::optional<RowPage> read(Database &database, const QString &sql, const QVariantList &params,
                                       QString *error);
    // The fields `sql` returns, without reading a row where the engine allows it (SQLite prepares
    // the statement only). `ran` tells whether a statement was executed.
    static std::optional<QSqlRecord> describe(Database &database, const QString &sql, const QVariantList &params,
                                              QString *error, bool *ran = nullptr);

private:
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob, Variant };
    struct Cell
    {
        union {
            qint64 integer;
            double real;
            struct
            {
                quint32 offset;
                quint32 size;
            } bytes;
        };
        Kind kind;
    };

    static std::optional<RowPage> readSqlite(void *handle, const QString &sql, const QVariantList &params,
                                             QString *error);

    int m_rows = 0;
    int m_fields = 0;
    std::vector<Cell> m_cells;
    QByteArray m_text;
    QVariantList m_variants; // Qt Sql's values, row after row, when not on SQLite
    bool m_holdsVariants = false;
};
