// The .xlsx export of ReportExport: one sheet, a row per line of text, numbers as numbers.
#include "ReportExport.h"
#include "ReportTable.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cerrno>
#include <filesystem>

namespace {

// Plain numbers become numeric cells; "0012", "1,234.50" and codes stay text as they were shown.
bool isPlainNumber(const QString &text, double *value)
{
    static const QRegularExpression number(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]+)?$"));
    if (!number.match(text).hasMatch())
        return false;
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok;
}

QString sheetName(const QString &title)
{
    QString name = title;
    static const QRegularExpression refused(QStringLiteral("[\\[\\]:*?/\\\\]"));
    name.remove(refused);
    name = name.left(31).trimmed();
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

} // namespace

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
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName(title).toUtf8().constData());
    if (!sheet) {
        workbook_close(workbook);
        QFile::remove(QFile::decodeName(partial));
        *error = tr("无法创建文件 %1").arg(target);
        return false;
    }
    const QList<QStringList> rows = ReportTable::rows(pages);
    constexpr int MaxCellText = 32767;
    QHash<int, lxw_format *> formats; // by decimals; owned by the workbook
    for (int r = 0; r < rows.size() && r < LXW_ROW_MAX; ++r) {
        const QStringList &row = rows.at(r);
        for (int c = 0; c < row.size() && c < LXW_COL_MAX; ++c) {
            const QString &text = row.at(c);
            if (text.isEmpty())
                continue;
            double number = 0;
            if (isPlainNumber(text, &number)) {
                // The decimals the report showed stay: "10.00" is 10 shown as 0.00.
                const qsizetype point = text.indexOf(u'.');
                const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
                lxw_format *&format = formats[decimals];
                if (!format && decimals > 0) {
                    format = workbook_add_format(workbook);
                    format_set_num_format(format,
                                          (QStringLiteral("0.") + QString(decimals, u'0')).toUtf8().constData());
                }
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), number, format);
            } else
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.left(MaxCellText).toUtf8().constData(),
                                       nullptr);
        }
    }
    errno = 0;
    const lxw_error closed = workbook_close(workbook);
    const int systemError = errno;
    if (closed != LXW_NO_ERROR) {
        QFile::remove(QFile::decodeName(partial));
        QString reason = tr("错误代码 %1").arg(int(closed));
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
    std::filesystem::rename(partial.constData(), QFile::encodeName(fileName).constData(), renamed);
    if (renamed) {
        QFile::remove(QFile::decodeName(partial));
        *error = tr("无法写入文件 %1：%2").arg(target, QString::fromLocal8Bit(renamed.message()));
        return false;
    }
    return true;
}
