/*
 * Reads .xls workbooks through FreeXL. open() opens the file, refuses one with a password and
 * lists the sheet names, which readRows() then checks `sheet` against. The handle stays open for
 * the object's life and the destructor closes it. readRows() turns every cell within the sheet's
 * dimensions into text with cellText() and hands each row to the sink whole.
 */
#include "XlsSheetSource.h"

#include "CellText.h"

#include <QFile>

#include <freexl.h>

namespace {

const QString encrypted = QStringLiteral("文件已加密，请在Excel中取消密码后再导入");

QString failure(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足");
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在");
    default:
        return QStringLiteral("不是有效的Excel 97-2003文件（错误 %1）").arg(code);
    }
}

QString cellText(const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return CellText::general(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    // Times come from FreeXL already as UTF-8 text, like plain texts.
    case FREEXL_CELL_TIME:
        return QString::fromUtf8(value.value.text_value);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME: {
        // "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss"; a midnight time says nothing.
        QString text = QString::fromUtf8(value.value.text_value);
        // A date-time at midnight keeps only its date part: chop(9) drops the nine characters of "
        // 00:00:00"; any other time stays.
        if (text.endsWith(QStringLiteral(" 00:00:00")))
            text.chop(9);
        return text;
    }
    // Any other cell type gives an empty text, which the trailing trim in readRows() then drops.
    default:
        return {};
    }
}

} // namespace

XlsSheetSource::~XlsSheetSource()
{
    if (m_handle)
        freexl_close(m_handle);
}

std::unique_ptr<XlsSheetSource> XlsSheetSource::open(const QString &file, QString *error)
{
    auto source = std::make_unique<XlsSheetSource>();
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("无法读取Excel文件：") + why;
        return nullptr;
    };
    const int opened = freexl_open(QFile::encodeName(file).constData(), &source->m_handle);
    if (opened != FREEXL_OK) {
        // Cleared so the destructor does not call freexl_close on a handle that failed to open.
        source->m_handle = nullptr;
        return refuse(failure(opened));
    }
    unsigned int info = 0;
    // A password query that itself fails does not refuse the file; only a known state other than
    // plain does.
    if (freexl_get_info(source->m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info != FREEXL_BIFF_PLAIN)
        return refuse(encrypted);
    unsigned int sheets = 0;
    if (freexl_get_info(source->m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK)
        return refuse(failure(FREEXL_ILLEGAL_CELL_ROW_COL));
    for (unsigned short i = 0; i < sheets; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(source->m_handle, i, &name) != FREEXL_OK || !name)
            return refuse(failure(FREEXL_ILLEGAL_CELL_ROW_COL));
        source->m_sheetNames.append(QString::fromUtf8(name));
    }
    return source;
}

// The library has read the whole sheet before the first row comes: no progress to tell.
bool XlsSheetSource::readRows(int sheet, const SheetRowSink &sink, QString *error, const SheetProgress &)
{
    // `sheet` counts from 0, the message from 1.
    if (sheet < 0 || sheet >= m_sheetNames.size()) {
        if (error)
            *error = QStringLiteral("没有第%1个工作表").arg(sheet + 1);
        return false;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    int code = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(sheet));
    if (code == FREEXL_OK)
        code = freexl_worksheet_dimensions(m_handle, &rows, &columns);
    if (code != FREEXL_OK) {
        if (error)
            *error = QStringLiteral("无法读取Excel文件：") + failure(code);
        return false;
    }
    SheetRow row;
    for (unsigned int r = 0; r < rows; ++r) {
        // Counted from 1, as SheetRow::row is.
        row.row = int(r) + 1;
        row.cells.clear();
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            // A cell the library cannot give becomes an empty text rather than failing the row, so
            // every later cell keeps its column.
            if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK) {
                row.cells.append(QString());
                continue;
            }
            row.cells.append(cellText(value));
        }
        // Trailing empty cells are dropped; cells[i] is still column i, so `columns` stays empty.
        while (!row.cells.isEmpty() && row.cells.constLast().isEmpty())
            row.cells.removeLast();
        // Blank rows never reach the sink; a sink that returns false ends the reading with
        // success.
        if (!row.isBlank() && !sink(row))
            return true;
    }
    return true;
}

QStringList XlsSheetSource::notes() const
{
    return {QStringLiteral("注意：.xls文件中的公式单元格读作空白，如需导入公式的结果，请在Excel中将其复制并"
                           "“选择性粘贴”为数值，或另存为.xlsx文件。")};
}
