#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One row of a sheet with its cells as the sheet shows them: every digit and leading zero of a
// number kept, dates as yyyy-MM-dd. `row` counts the sheet's rows from 1.
struct SheetRow
{
    int row = 0;
    QStringList cells;
    // The column (from 0) of each of `cells` when the row leaves columns out: a row of an .xlsx may
    // hold a few cells far apart, and filling the gaps would cost a file's reader per column rather
    // than per cell. Empty when cells[i] is column i.
    QList<int> columns;

    bool isBlank() const;
    // The text of `column`, empty where the row has none.
    QString cell(int column) const;
    // The cells in their places, gaps filled with empty texts: for a row of titles.
    QStringList spread() const;
};

// Takes rows one at a time; returns false to stop reading.
using SheetRowSink = std::function<bool(const SheetRow &row)>;

// How far reading a sheet has come: `done` of `total` (bytes of the file, for an .xlsx of the
// sheet's inflated XML; total 0 when not known). Told about ten times a second, also while no row
// comes; returns false to stop reading, as a sink does.
using SheetProgress = std::function<bool(qint64 done, qint64 total)>;

// A workbook or text file read as sheets of text rows: .xlsx, .xls and .csv look the same to the
// import. Rows are handed over as they are read, so a file of any length costs the memory of one
// row (an .xls is the exception: the library behind it loads a sheet whole, and the format ends at
// 65,536 rows). Rows without any value are left out.
class SheetSource
{
public:
    enum class Encoding { Automatic, Utf8, Gb18030, Utf16Le, Utf16Be };

    virtual ~SheetSource() = default;

    // The file's sheets by their own names; a text file has one, named after the file.
    virtual QStringList sheetNames() const = 0;
    // Reads the sheet to its end or until `sink` or `progress` stops; false with a reason in Chinese
    // when the file cannot be read (rows handed over before stay handed over).
    virtual bool readRows(int sheet, const SheetRowSink &sink, QString *error, const SheetProgress &progress = {}) = 0;
    // The sheet's first row: the titles of its columns. Empty when the sheet has no rows.
    QStringList titles(int sheet, QString *error);
    // What the reader could not give and the user should know, in Chinese; empty when nothing.
    virtual QStringList notes() const { return {}; }
    // The encoding a text file was read in; Automatic for workbooks.
    virtual Encoding encoding() const { return Encoding::Automatic; }

    // The reader for the file's kind by its extension (.xlsx, .xls, .csv/.txt); null with a reason
    // when the file cannot be opened. `encoding` applies to text files.
    static std::unique_ptr<SheetSource> open(const QString &file, QString *error,
                                             Encoding encoding = Encoding::Automatic);
    // The file dialog's filter of the kinds open() takes.
    static QString fileFilter();
};
