#include "BackupEngines.h"

#include "db/ConnectionSettings.h"
#include "db/Database.h"
#include "db/SqlExec.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

namespace SqliteBackup {

namespace {

sqlite3 *handleOf(const QSqlDatabase &connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

} // namespace

bool integrityOk(Database &database, QString *error)
{
    QSqlQuery query(database.connection());
    if (!query.exec(QStringLiteral("PRAGMA integrity_check"))) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    QStringList findings;
    while (query.next())
        findings.append(query.value(0).toString());
    if (findings == QStringList {QStringLiteral("ok")})
        return true;
    if (error)
        *error = findings.isEmpty() ? QStringLiteral("integrity_check gave no answer") : findings.join(u'\n');
    return false;
}

bool dump(Database &database, const QString &file, QString *error)
{
    sqlite3 *from = handleOf(database.connection());
    sqlite3 *out = nullptr;
    const auto failed = [error](sqlite3 *connection) {
        if (error)
            *error = QString::fromUtf8(connection ? sqlite3_errmsg(connection) : "no SQLite handle");
        return false;
    };
    if (!from)
        return failed(nullptr);
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        failed(out);
        sqlite3_close(out);
        return false;
    }
    // Page by page in one step: the source stays in one read transaction, a snapshot that writers
    // in WAL mode go on past, and nothing is rebuilt, so it runs at the speed of a file copy.
    sqlite3_backup *backup = sqlite3_backup_init(out, "main", from, "main");
    int step = SQLITE_ERROR;
    if (backup) {
        const QDeadlineTimer deadline(database.writePatience());
        for (;;) {
            step = sqlite3_backup_step(backup, -1);
            if ((step != SQLITE_BUSY && step != SQLITE_LOCKED) || deadline.hasExpired())
                break;
            QThread::msleep(20);
        }
        sqlite3_backup_finish(backup);
    }
    // A copy in WAL mode could not be opened read-only without its -shm file: it gets a rollback
    // journal, like any file handed around.
    const bool ok = step == SQLITE_DONE
        && sqlite3_exec(out, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        if (error)
            *error = QString::fromUtf8(step != SQLITE_DONE ? sqlite3_errstr(step) : sqlite3_errmsg(out));
        sqlite3_close(out);
        return false;
    }
    sqlite3_close(out);
    Database copy;
    if (!copy.open(ConnectionSettings::sqlite(file))) {
        if (error)
            *error = copy.lastError();
        return false;
    }
    return integrityOk(copy, error);
}

bool replaceContents(Database &database, Database &source, QString *error, bool *busy)
{
    if (busy)
        *busy = false;
    // The program's own reader would hold a snapshot of the old pages.
    database.closeBackground();
    sqlite3 *target = handleOf(database.connection());
    sqlite3 *from = handleOf(source.connection());
    if (!target || !from) {
        if (error)
            *error = QStringLiteral("no SQLite handle");
        return false;
    }
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", from, "main");
    if (!backup) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(target));
        return false;
    }
    const QDeadlineTimer deadline(database.writePatience());
    int step = SQLITE_OK;
    for (;;) {
        step = sqlite3_backup_step(backup, -1);
        if ((step != SQLITE_BUSY && step != SQLITE_LOCKED) || deadline.hasExpired())
            break;
        QThread::msleep(20);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (step == SQLITE_DONE && finished == SQLITE_OK)
        return true;
    if (busy)
        *busy = step == SQLITE_BUSY || step == SQLITE_LOCKED;
    if (error)
        *error = QString::fromUtf8(sqlite3_errstr(step != SQLITE_DONE ? step : finished));
    return false;
}

} // namespace SqliteBackup

namespace PostgresBackup {

namespace {

QStringList connectionArguments(const ConnectionSettings &settings)
{
    // What is left empty comes from libpq's environment, as for the program's own connection.
    QStringList arguments;
    if (!settings.host.isEmpty())
        arguments << QStringLiteral("--host=") + settings.host;
    if (settings.port > 0)
        arguments << QStringLiteral("--port=%1").arg(settings.port);
    if (!settings.user.isEmpty())
        arguments << QStringLiteral("--username=") + settings.user;
    if (!settings.databaseName.isEmpty())
        arguments << QStringLiteral("--dbname=") + settings.databaseName;
    return arguments << QStringLiteral("--no-password");
}

bool run(const QString &tool, const QStringList &arguments, QByteArray *output, QString *error)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 not found").arg(tool);
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(-1)) {
        if (error)
            *error = process.errorString();
        return false;
    }
    const QByteArray out = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return false;
    }
    if (output)
        *output = out;
    return true;
}

} // namespace

bool toolsInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pg_restore")).isEmpty();
}

bool dump(const ConnectionSettings &settings, const QString &file, QString *error)
{
    // pg_dump reads every table in one snapshot, so writers meanwhile never tear the copy.
    if (!run(QStringLiteral("pg_dump"),
             connectionArguments(settings) << QStringLiteral("--format=custom") << QStringLiteral("--file=") + file,
             nullptr, error))
        return false;
    const auto listed = tables(file, error);
    if (!listed)
        return false;
    if (!listed->contains(QStringLiteral("schemainfo"))) {
        if (error)
            *error = QStringLiteral("the archive holds no SchemaInfo");
        return false;
    }
    return true;
}

std::optional<QStringList> tables(const QString &file, QString *error)
{
    QByteArray listing;
    if (!run(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, &listing, error))
        return std::nullopt;
    // "215; 1259 16390 TABLE public t_client owner"
    static const QRegularExpression entry(QStringLiteral("^\\d+; \\d+ \\d+ TABLE \\S+ (\\S+)(?: |$)"),
                                          QRegularExpression::MultilineOption);
    QStringList names;
    for (const QRegularExpressionMatch &match : entry.globalMatch(QString::fromUtf8(listing)))
        names.append(match.captured(1).toLower());
    return names;
}

std::optional<int> schemaVersion(const QString &file, QString *error)
{
    QByteArray data;
    if (!run(QStringLiteral("pg_restore"),
             {QStringLiteral("--data-only"), QStringLiteral("--table=schemainfo"), QStringLiteral("--file=-"), file},
             &data, error))
        return std::nullopt;
    std::optional<int> version;
    bool inCopy = false;
    for (const QByteArray &line : data.split('\n')) {
        if (line.startsWith("COPY ")) {
            inCopy = true;
        } else if (inCopy && line == "\\.") {
            inCopy = false;
        } else if (inCopy) {
            bool ok = false;
            const int step = line.split('\t').value(0).toInt(&ok);
            if (ok)
                version = std::max(version.value_or(0), step);
        }
    }
    if (!version && error)
        *error = QStringLiteral("the archive's SchemaInfo is empty");
    return version;
}

bool restore(const ConnectionSettings &settings, const QString &file, QString *error)
{
    return run(QStringLiteral("pg_restore"),
               connectionArguments(settings)
                   << QStringLiteral("--clean") << QStringLiteral("--if-exists")
                   << QStringLiteral("--single-transaction") << QStringLiteral("--exit-on-error")
                   << QStringLiteral("--no-owner") << QStringLiteral("--no-privileges") << file,
               nullptr, error);
}

} // namespace PostgresBackup
