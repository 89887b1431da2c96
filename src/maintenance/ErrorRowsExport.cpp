/*
 * Writes the refused import rows to an .xlsx workbook through libxlsxwriter. write() puts the
 * titles in row 0 with "错误原因" after them, then each row's cells and its reason, all with a text
 * format. writeWholeRows() reads the sheet again through SheetSource and takes its first row as
 * the titles. It keeps only the rows that have a reason, lays the values the import took over
 * their mapped columns, and hands the result to write().
 */
#include "ErrorRowsExport.h"

#include "SheetSource.h"

#include <QFile>

#include <algorithm>

#include <xlsxwriter.h>

namespace ErrorRowsExport {

bool write(const QString &file, const QStringList &titles, const QList<Row> &rows, QString *error)
{
    // The path is encoded for the file system, because the C library takes a byte string.
    const QByteArray path = QFile::encodeName(file);
    // libxlsxwriter builds the workbook in memory and writes the file when it is closed, so most
    // write failures show up at workbook_close.
    lxw_workbook *workbook = workbook_new(path.constData());
    if (!workbook) {
        if (error)
            *error = QStringLiteral("无法写入文件：") + file;
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "Sheet1");
    lxw_format *text = workbook_add_format(workbook);
    format_set_num_format(text, "@"); // codes and ID numbers stay text when mended and read again
    const auto put = [sheet, text](int row, int column, const QString &value) {
        // Every cell, titles included, goes through the text format.
        worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(column), value.toUtf8().constData(), text);
    };
    for (int c = 0; c < titles.size(); ++c)
        put(0, c, titles.at(c));
    // The reason column's index equals the number of titles, so it sits right after the last one.
    put(0, int(titles.size()), QStringLiteral("错误原因"));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < titles.size(); ++c)
            put(r + 1, c, rows.at(r).cells.value(c));
        put(r + 1, int(titles.size()), rows.at(r).reason);
    }
    const lxw_error closed = workbook_close(workbook);
    if (closed != LXW_NO_ERROR) {
        if (error)
            *error = QStringLiteral("无法写入文件：") + file + u' ' + QString::fromUtf8(lxw_strerror(closed));
        return false;
    }
    return true;
}

int writeWholeRows(SheetSource &source, int sheet, const QList<ImportField> &fields,
                   const QMap<int, QStringList> &taken, const QMap<int, QString> &reasons, const QString &file,
                   QString *error)
{
    QStringList titles;
    QList<int> columns; // the sheet column of each field, -1 for none
    QList<Row> rows;
    // The first row the reader yields is taken as the header, whichever sheet row it is.
    bool header = true;
    const bool read = source.readRows(
        sheet,
        [&](const SheetRow &row) {
            if (header) {
                header = false;
                titles = row.spread();
                // The result holds, for each field in the order of `fields`, the sheet column
                // whose title matches the field's source, or -1.
                columns = ImportMapping::sourceColumns(fields, titles);
                return true;
            }
            const auto reason = reasons.constFind(row.row);
            // A row without a reason is skipped, but returning true keeps the reading going.
            if (reason == reasons.cend())
                return true;
            QStringList cells = row.spread();
            // A row missing from `taken` gives an empty list, so the sheet's own cells stay as
            // they are.
            const QStringList values = taken.value(row.row);
            // For example, fields mapped to columns [2, -1] with taken values ["x", "y"] put "x"
            // into column 2. "y" has no column and is dropped.
            for (qsizetype f = 0; f < columns.size() && f < values.size(); ++f) {
                const int column = columns.at(f);
                if (column < 0)
                    continue;
                // A row shorter than a mapped column is padded with empty cells before the value
                // is set.
                if (cells.size() <= column)
                    cells.resize(column + 1);
                cells[column] = values.at(f);
            }
            // The titles grow to the widest row, with empty titles, so that write() places the
            // reason after every cell.
            titles.resize(std::max(titles.size(), cells.size()));
            rows.append({cells, *reason});
            return true;
        },
        error);
    // A failed read or write returns -1, and *error holds the text of the one that failed.
    if (!read || !write(file, titles, rows, error))
        return -1;
    return int(rows.size());
}

} // namespace ErrorRowsExport
