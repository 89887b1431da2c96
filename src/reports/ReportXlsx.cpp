// The .xlsx export of ReportExport: one sheet, a row per line of data, numbers as numbers with the
// display format, dates as dates, texts as text.
#include "ReportExport.h"
#include "ReportTable.h"

#include "widgets/GridExporter.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cerrno>
#include <filesystem>

// Writes the data rows of `pages` to a workbook at `fileName` and returns false with a reason in
// `error` on any failure; `title` only names the sheet. Each non-empty cell is typed through
// ReportTable::typed and written as a number, a date or a text, and every failing path deletes the
// partial file.
bool ReportExport::writeXlsx(const ReportPages &pages, const QString &title, const QString &fileName, QString *error)
{
    const QString target = QDir::toNativeSeparators(fileName);
    // Written beside the target and renamed over it, so a failure leaves an earlier file whole.
    const QByteArray partial = QFile::encodeName(fileName + QStringLiteral(".part"));
    lxw_workbook *workbook = workbook_new(partial.constData());
    if (!workbook) {
        *error = tr("无法创建文件 %1").arg(target);
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, GridExporter::sheetName(title).toUtf8().constData());
    if (!sheet) {
        // Closing frees the workbook, so it is closed before the partial file is removed.
        workbook_close(workbook);
        QFile::remove(QFile::decodeName(partial));
        *error = tr("无法创建文件 %1").arg(target);
        return false;
    }
    const QList<ReportTable::Line> rows = ReportTable::table(pages, ReportTable::Scope::Data);
    // The longest text a cell takes; longer texts are cut to this many UTF-16 units.
    constexpr int MaxCellText = 32767;
    QHash<QString, lxw_format *> numberFormats; // by display format; owned by the workbook
    lxw_format *dateFormat = workbook_add_format(workbook);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format *dateTimeFormat = workbook_add_format(workbook);
    format_set_num_format(dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    // Rows and columns beyond the worksheet's limits (LXW_ROW_MAX, LXW_COL_MAX) are dropped
    // without an error.
    for (int r = 0; r < rows.size() && r < LXW_ROW_MAX; ++r) {
        const ReportTable::Line &row = rows.at(r);
        for (int c = 0; c < row.size() && c < LXW_COL_MAX; ++c) {
            const ReportTable::Cell &cell = row.at(c);
            // Empty cells are not written at all, so the sheet has no blank string cells.
            if (cell.text.isEmpty())
                continue;
            const ReportTable::Typed value = ReportTable::typed(cell);
            switch (value.kind) {
            case ReportTable::Typed::Number: {
                // One format per display format, made on first use: ten cells sharing a display
                // format add one format to the workbook. A display format GridExporter cannot
                // translate is cached as null, so the number is written in the default format and
                // the translation is not tried again.
                auto format = numberFormats.find(cell.format);
                if (format == numberFormats.end()) {
                    const QString code = GridExporter::excelNumberFormat(cell.format);
                    lxw_format *made = nullptr;
                    if (!code.isEmpty()) {
                        made = workbook_add_format(workbook);
                        format_set_num_format(made, code.toUtf8().constData());
                    }
                    format = numberFormats.insert(cell.format, made);
                }
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), value.number, format.value());
                break;
            }
            case ReportTable::Typed::Date:
            case ReportTable::Typed::DateTime: {
                const QDate date = value.dateTime.date();
                const QTime time = value.dateTime.time();
                // Only whole seconds are kept; the milliseconds of the value are dropped.
                lxw_datetime moment {date.year(), date.month(),  date.day(),
                                     time.hour(), time.minute(), double(time.second())};
                worksheet_write_datetime(sheet, lxw_row_t(r), lxw_col_t(c), &moment,
                                         value.kind == ReportTable::Typed::Date ? dateFormat : dateTimeFormat);
                break;
            }
            case ReportTable::Typed::Text:
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                       cell.text.left(MaxCellText).toUtf8().constData(), nullptr);
                break;
            }
        }
    }
    // errno is cleared just before closing and read just after, so the system cause of a failed
    // write is neither left over from an earlier call nor overwritten by the removal below.
    errno = 0;
    const lxw_error closed = workbook_close(workbook);
    const int systemError = errno;
    if (closed != LXW_NO_ERROR) {
        QFile::remove(QFile::decodeName(partial));
        QString reason = tr("错误代码 %1").arg(int(closed));
        // The library's error code stays as the reason unless the system cause is one of these
        // common ones.
        if (systemError == ENOENT || systemError == ENOTDIR)
            reason = tr("目录不存在");
        else if (systemError == EACCES || systemError == EPERM || systemError == EROFS)
            reason = tr("权限不足");
        else if (systemError == ENOSPC)
            reason = tr("磁盘空间不足");
        *error = tr("无法写入文件 %1（%2）").arg(target, reason);
        return false;
    }
    std::error_code renamed;
    // Both paths are given in the local 8-bit encoding from QFile::encodeName.
    std::filesystem::rename(partial.constData(), QFile::encodeName(fileName).constData(), renamed);
    if (renamed) {
        QFile::remove(QFile::decodeName(partial));
        *error = tr("无法写入文件 %1：%2").arg(target, QString::fromLocal8Bit(renamed.message()));
        return false;
    }
    return true;
}
