/*
 * Opens a workbook through XlsxReader and streams one sheet's rows to a sink as text. readRows
 * reuses one SheetRow for every row, turns each cell into text with cellText, and keeps column
 * indexes only for rows with gaps.
 */
#include "XlsxSheetSource.h"

#include "CellText.h"

std::unique_ptr<XlsxSheetSource> XlsxSheetSource::open(const QString &file, QString *error)
{
    auto source = std::make_unique<XlsxSheetSource>();
    // A failed open leaves its reason in `error` and gives no source.
    if (!source->m_reader.open(file, error))
        return nullptr;
    return source;
}

QString XlsxSheetSource::cellText(const XlsxReader &reader, const XlsxCell &cell)
{
    switch (cell.value.typeId()) {
    case QMetaType::Double: {
        const double number = cell.value.toDouble();
        const QString format = reader.numberFormatOfStyle(cell.style);
        const bool date = XlsxReader::isDateFormat(format);
        // The DateTime is worked out only when the cell's number format is a date format.
        return CellText::ofNumber(number, format, date, date ? reader.dateTime(number) : QDateTime());
    }
    case QMetaType::Bool:
        return cell.value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::QDateTime:
        return CellText::ofMoment(cell.value.toDateTime(), true);
    default:
        return cell.value.toString();
    }
}

bool XlsxSheetSource::readRows(int sheet, const SheetRowSink &sink, QString *error, const SheetProgress &progress)
{
    SheetRow row;
    return m_reader.streamSheet(
        sheet,
        [this, &row, &sink](XlsxRow &&read) {
            // The reader counts rows from 0; sheet rows are numbered from 1.
            row.row = read.row + 1;
            row.cells.clear();
            row.columns.clear();
            // Columns are named only where the row leaves a gap, so a plain row stays plain.
            const bool gaps = !read.cells.isEmpty() && read.cells.constLast().column + 1 != read.cells.size();
            // For cells at columns 0, 1 and 2, last column + 1 equals the count of 3, so no
            // columns are kept; for columns 0 and 4 it is 5 against 2, so every cell's column is
            // kept.
            for (const XlsxCell &cell : std::as_const(read.cells)) {
                row.cells.append(cellText(m_reader, cell));
                if (gaps)
                    row.columns.append(cell.column);
            }
            // A blank row is passed over without reaching the sink, and reading goes on.
            return row.isBlank() || sink(row);
        },
        error, XlsxReader::MaxColumns, progress);
}
