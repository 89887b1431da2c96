/*
 * Holds what every reader shares: SheetRow's lookups over a row that may list only some of its
 * columns, a titles() that stops any reader after its first row, and open(), which picks the
 * reader by the file's lower-cased extension alone and passes the encoding on only to text files.
 */
#include "SheetSource.h"

#include "CsvSheetSource.h"
#include "XlsSheetSource.h"
#include "XlsxSheetSource.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

bool SheetRow::isBlank() const
{
    return std::all_of(cells.cbegin(), cells.cend(), [](const QString &cell) { return cell.trimmed().isEmpty(); });
}

QString SheetRow::cell(int column) const
{
    // With no column list, cells[i] is column i, and value() gives an empty text past the last
    // cell.
    if (columns.isEmpty())
        return cells.value(column);
    // lower_bound needs `columns` in ascending order; e.g. columns {0,4,9}: column 4 is found at
    // index 1 and gives cells[1], while column 5 gives an empty text.
    const auto at = std::lower_bound(columns.cbegin(), columns.cend(), column);
    return at != columns.cend() && *at == column ? cells.at(at - columns.cbegin()) : QString();
}

QStringList SheetRow::spread() const
{
    if (columns.isEmpty())
        return cells;
    // Sized by the last column, which is the largest in ascending order: columns {1,3} give four
    // texts, with 0 and 2 left empty.
    QStringList spread(columns.constLast() + 1);
    for (qsizetype i = 0; i < cells.size(); ++i)
        spread[columns.at(i)] = cells.at(i);
    return spread;
}

QStringList SheetSource::titles(int sheet, QString *error)
{
    QStringList first;
    readRows(
        sheet,
        [&first](const SheetRow &row) {
            // Returning false after the first row handed over stops the reader there; a reading
            // failure reaches the caller through `error`.
            first = row.spread();
            return false;
        },
        error);
    return first;
}

std::unique_ptr<SheetSource> SheetSource::open(const QString &file, QString *error, Encoding encoding)
{
    const QFileInfo info(file);
    if (!info.isFile()) {
        if (error)
            *error = QStringLiteral("文件不存在：") + QDir::toNativeSeparators(file);
        return nullptr;
    }
    const QString suffix = info.suffix().toLower();
    if (suffix == u"csv" || suffix == u"txt")
        return CsvSheetSource::open(file, encoding, error);
    if (suffix == u"xls")
        return XlsSheetSource::open(file, error);
    if (suffix == u"xlsx" || suffix == u"xlsm")
        return XlsxSheetSource::open(file, error);
    if (error)
        *error = QStringLiteral("不能读取此类文件，请选择 .xlsx、.xls 或 .csv 文件：") + info.fileName();
    return nullptr;
}

QString SheetSource::fileFilter()
{
    return QStringLiteral("Excel文件(*.xlsx *.xls *.csv);;Excel 2007及以上(*.xlsx);;Excel 97-2003(*.xls);;"
                          "逗号分隔文本(*.csv)");
}
