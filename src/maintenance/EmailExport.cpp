/*
 * Builds the client e-mail export: the statement that lists the clients, the check of a typed file
 * name, the target path under the export folder, and the writer that streams the addresses into a
 * file. write() first narrows the source with restricted(), counts its rows for the progress
 * total, then reads the same statement forward-only into a QSaveFile. The file is committed only
 * when both the reading and the writing succeeded. The count and the row read share one query
 * object, so the count is finished before the rows are read.
 */
#include "EmailExport.h"

#include "core/ProgramHome.h"
#include "core/SalesmanRestriction.h"
#include "db/Database.h"
#include "db/SqlExec.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlRecord>

namespace EmailExport {

Source allClients()
{
    // F_empName is selected because restricted() filters on it, and ordering by F_ID fixes the
    // order in which the lines are written.
    return {QStringLiteral("SELECT F_email, F_empName FROM t_client ORDER BY F_ID"), {}};
}

Source restricted(const Source &source, const Session &session)
{
    // Whatever the window was handed, only the clients the operator's list may show.
    const SqlCondition restriction = salesmanRestriction(session, QStringLiteral("listed.F_empName"));
    // The (1=1) keeps the WHERE clause valid when the restriction is empty. The source's params
    // come first because its placeholders come first in the text, and the restriction's params
    // follow.
    return {QStringLiteral("SELECT listed.F_email FROM (%1) listed WHERE (1=1) %2").arg(source.sql, restriction.sql),
            source.params + restriction.params};
}

QString proposedName(const QDateTime &now)
{
    // Ten digits and no separators: the hour is on a 24-hour clock, and the name passes checkName
    // as it stands.
    return now.toString(QStringLiteral("yyyyMMddHH"));
}

QString checkName(const QString &name)
{
    const QString text = name.trimmed();
    if (text.isEmpty())
        return QStringLiteral("生成的文件名字不能为空！");
    // The checks run on the trimmed text, which targetFile also trims, so the name checked is the
    // name the file gets.
    if (text.contains(u'/') || text.contains(u'\\') || text.contains(QStringLiteral("..")))
        return QStringLiteral("文件名不能包含目录或“..”，请只输入文件的名字！");
    // Characters below 0x20 and DEL are refused as well as the characters listed here.
    static const QString forbidden = QStringLiteral(":*?\"<>|");
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            return QStringLiteral("文件名不能包含以下字符：\\ / : * ? \" < > | 及控制字符！");
    if (text.startsWith(u'.'))
        return QStringLiteral("文件名不能以“.”开头！");
    // The limit counts UTF-8 bytes with ".txt" added, and a Chinese character takes three bytes.
    // So 83 of them (249 + 4 bytes) pass, while 84 (252 + 4 bytes) are refused.
    if ((text + QStringLiteral(".txt")).toUtf8().size() > 255)
        return QStringLiteral("文件名太长！");
    return {};
}

QString targetFile(const ProgramHome &home, const QString &name)
{
    // The name is trimmed here too, so a name typed with blanks around it goes to the same file
    // that checkName accepted.
    return QDir(home.exportsFolder()).filePath(name.trimmed() + QStringLiteral(".txt"));
}

bool write(Database &database, const Session &session, const Source &listed, const QString &file,
           const std::function<void(int row, int total)> &progress, int *lines, QString *error)
{
    // The count starts at zero, so a caller that reads *lines after a failure sees 0.
    if (lines)
        *lines = 0;
    const Source source = restricted(listed, session);
    QSqlQuery query(database.connection());
    // The count wraps the narrowed statement as a subquery, so the total counts exactly the rows
    // that the second execution reads.
    const QString counting = QStringLiteral("SELECT count(*) FROM (%1) listed").arg(source.sql);
    // If execBound left *error empty, or the count returned no row, the query's own last error
    // text is used instead.
    if (!execBound(query, counting, source.params, error) || !query.next()) {
        if (error && error->isEmpty())
            *error = query.lastError().text();
        return false;
    }
    const int total = query.value(0).toInt();
    // finish() releases the count's result before the same query object runs the real statement.
    query.finish();

    // The folder is created first, so that QSaveFile can place its temporary file beside the
    // target.
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
        if (error)
            *error = QStringLiteral("无法创建目录 %1").arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
        return false;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    // Forward-only lets the driver hand over the rows without keeping them for scrolling back.
    query.setForwardOnly(true);
    if (!execBound(query, source.sql, source.params, error))
        return false;
    // The column is found by its name rather than taken to be column 0.
    const int column = query.record().indexOf(QStringLiteral("F_email"));
    if (column < 0) {
        if (error)
            *error = QStringLiteral("the statement has no F_email");
        return false;
    }
    int row = 0;
    int written = 0;
    // Every row read advances the progress, blank or not, so row reaches total while written can
    // stay smaller.
    while (query.next()) {
        const QString address = query.value(column).toString();
        if (!address.trimmed().isEmpty()) {
            // As stored, blanks around it included; CR LF as mailing programs on every desktop read.
            if (out.write(QByteArray(address.toUtf8() + "\r\n")) < 0)
                break;
            ++written;
        }
        if (progress)
            progress(++row, total);
    }
    // A read error discards the temporary file, so an existing file with the target's name is left
    // as it was.
    if (query.lastError().isValid()) {
        out.cancelWriting();
        if (error)
            *error = query.lastError().text();
        return false;
    }
    // A failed write above only leaves the loop. QSaveFile keeps the write error, so commit()
    // fails here and the target is not replaced.
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    // *lines is set only when the file was committed.
    if (lines)
        *lines = written;
    return true;
}

} // namespace EmailExport
