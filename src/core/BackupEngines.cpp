#include "BackupEngines.h"

#include "core/FileChecksum.h"
#include "db/CharTokenizer.h"
#include "db/ChineseCollation.h"
#include "db/ConnectionSettings.h"
#include "db/Database.h"
#include "db/SchemaCheck.h"
#include "db/SqlExec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStandardPaths>

#include <cstdlib>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <optional>
#include <thread>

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

namespace {

// PRAGMA `check` (integrity_check or quick_check): true when it finds nothing, else its findings
// in *error.
bool checkPasses(sqlite3 *connection, const char *check, QString *error)
{
    sqlite3_stmt *statement = nullptr;
    if (!connection || sqlite3_prepare_v2(connection, check, -1, &statement, nullptr) != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(connection ? sqlite3_errmsg(connection) : "no SQLite handle");
        return false;
    }
    QStringList findings;
    while (sqlite3_step(statement) == SQLITE_ROW)
        findings.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    const int finished = sqlite3_finalize(statement);
    if (finished == SQLITE_OK && findings == QStringList {QStringLiteral("ok")})
        return true;
    if (error)
        *error = finished != SQLITE_OK ? QString::fromUtf8(sqlite3_errmsg(connection))
            : findings.isEmpty()       ? QString::fromUtf8(check) + QStringLiteral(" gave no answer")
                                       : findings.join(u'\n');
    return false;
}

} // namespace

bool integrityOk(Database &database, QString *error)
{
    return checkPasses(handleOf(database.connection()), "PRAGMA integrity_check", error);
}

bool quickCheckOk(Database &database, QString *error)
{
    return checkPasses(handleOf(database.connection()), "PRAGMA quick_check", error);
}

namespace {

// Closes a handle of the C API at the end of the scope.
struct Handle
{
    sqlite3 *db = nullptr;
    ~Handle() { sqlite3_close(db); }
};

bool failedOn(sqlite3 *connection, QString *error)
{
    if (error)
        *error = QString::fromUtf8(connection ? sqlite3_errmsg(connection) : "no SQLite handle");
    return false;
}

// Opens the database file through the C API for the copy and its check, which keep out of the
// program's own connections, with pages read through a memory map instead of one read() each.
bool openSource(Database &database, int flags, Handle *handle, QString *error)
{
    if (sqlite3_open_v2(QFile::encodeName(database.settings().sqliteFile).constData(), &handle->db, flags, nullptr)
        != SQLITE_OK)
        return failedOn(handle->db, error);
    sqlite3_busy_timeout(handle->db, int(database.writePatience().count()));
    sqlite3_exec(handle->db, "PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr);
    return true;
}

// How long the copy waits for a moment without a writer before it checks the copy afterwards.
constexpr int LockPatienceMs = 1000;

bool run(sqlite3 *connection, const char *sql, QString *error)
{
    return sqlite3_exec(connection, sql, nullptr, nullptr, nullptr) == SQLITE_OK || failedOn(connection, error);
}

const char *const BeginReading = "BEGIN; SELECT count(*) FROM sqlite_schema";

// The copier and the checker begin reading on one snapshot: while they begin, a third connection
// holds the write lock, so no other copy of the program can commit between the two. False when
// another copy keeps the lock (a long import, say): the copy is then checked after it is written.
bool beginOnOneSnapshot(Database &database, sqlite3 *copier, sqlite3 *checker)
{
    Handle lock;
    if (!openSource(database, SQLITE_OPEN_READWRITE, &lock, nullptr))
        return false;
    sqlite3_busy_timeout(lock.db, LockPatienceMs);
    if (!run(lock.db, "BEGIN IMMEDIATE", nullptr))
        return false;
    const bool begun = run(copier, BeginReading, nullptr) && run(checker, BeginReading, nullptr);
    sqlite3_exec(lock.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return begun;
}

std::optional<qint64> pageCount(sqlite3 *connection)
{
    sqlite3_stmt *statement = nullptr;
    std::optional<qint64> pages;
    if (sqlite3_prepare_v2(connection, "PRAGMA page_count", -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        pages = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return pages;
}

// The copy in one step from the copier's snapshot, which writers in WAL mode go on past. The new
// file needs no journal (a failure throws it away) and no sync per step.
bool copyPages(sqlite3 *from, const QString &file, QString *error)
{
    Handle out;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &out.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
            != SQLITE_OK
        || !run(out.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", error))
        return failedOn(out.db, error);
    sqlite3_backup *backup = sqlite3_backup_init(out.db, "main", from, "main");
    if (!backup)
        return failedOn(out.db, error);
    // The snapshot is already read, so no step waits for a lock.
    const int step = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finished != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errstr(step != SQLITE_DONE ? step : finished));
        return false;
    }
    return true;
}

// The pages carry the source's WAL marks (bytes 18 and 19 of the header); a copy handed around is
// opened without its -shm file, so it gets the rollback journal's marks.
bool markRollbackJournal(const QString &file, QString *error)
{
    QFile copy(file);
    const char legacy[2] = {1, 1};
    if (!copy.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || !copy.seek(18) || copy.write(legacy, 2) != 2) {
        if (error)
            *error = QStringLiteral("无法写入 %1：%2").arg(file, copy.errorString());
        return false;
    }
    return true;
}

// The copy opens again as this program's database, whole: as many pages as the snapshot; and,
// when `check`, it passes quick_check.
bool copyComplete(const QString &file, qint64 pages, bool check, QString *error)
{
    Database copy;
    if (!copy.openReader(ConnectionSettings::sqlite(file))) {
        if (error)
            *error = copy.lastError();
        return false;
    }
    QSqlQuery(copy.connection()).exec(QStringLiteral("PRAGMA mmap_size=2147418112"));
    const auto contents = SchemaCheck::contents(copy, error);
    if (contents && *contents != SchemaCheck::Contents::Program) {
        if (error)
            *error = QStringLiteral("the copy holds no SchemaInfo");
        return false;
    }
    if (!contents)
        return false;
    QSqlQuery query(copy.connection());
    if (!query.exec(QStringLiteral("PRAGMA page_count")) || !query.next() || query.value(0).toLongLong() != pages) {
        if (error)
            *error = QStringLiteral("the copy has %1 pages, not %2").arg(query.value(0).toString()).arg(pages);
        return false;
    }
    query.finish();
    return !check || quickCheckOk(copy, error);
}

// The checksum of the copy as it lies in the page cache, read while the disk already writes it;
// then the copy on the disk.
std::optional<QByteArray> hashAndSync(const QString &file)
{
    QFile copy(file);
    if (!copy.open(QIODevice::ReadOnly))
        return std::nullopt;
    ::sync_file_range(copy.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    auto hash = FileChecksum::sha256Hex(file);
    if (!hash || ::fdatasync(copy.handle()) != 0)
        return std::nullopt;
    return hash;
}

} // namespace

bool dump(Database &database, const QString &file, QByteArray *sha256, QString *error)
{
    Handle copier, checker;
    if (!openSource(database, SQLITE_OPEN_READWRITE, &copier, error)
        || !openSource(database, SQLITE_OPEN_READONLY, &checker, error))
        return false;
    // The proof is quick_check of the very snapshot the copy is made of, run on the other core
    // beside the copy; the copy must then open as this program's database with every page, and its
    // checksum is read back from it. Without that snapshot the copy itself is checked afterwards.
    const bool beside = beginOnOneSnapshot(database, copier.db, checker.db);
    if (!beside) {
        sqlite3_close(checker.db);
        checker.db = nullptr;
        if (!run(copier.db, BeginReading, error))
            return false;
    }
    const auto pages = pageCount(copier.db);
    if (!pages)
        return failedOn(copier.db, error);
    QString checkError;
    bool sound = !beside; // checked with the copy below
    std::thread checking;
    if (beside) {
        if (!ChineseCollation::registerOn(checker.db, error) || !CharTokenizer::registerOn(checker.db, error))
            return false;
        checking = std::thread([&] { sound = checkPasses(checker.db, "PRAGMA quick_check", &checkError); });
    }
    QString copyError;
    std::optional<QByteArray> hash;
    const bool copied = copyPages(copier.db, file, &copyError) && markRollbackJournal(file, &copyError)
        && copyComplete(file, *pages, !beside, &copyError);
    if (copied) {
        hash = hashAndSync(file);
        if (!hash)
            copyError = QStringLiteral("无法读取或写入 %1").arg(file);
    } else if (beside) {
        sqlite3_interrupt(checker.db);
    }
    if (checking.joinable())
        checking.join();
    if (!copied || !hash || !sound) {
        if (error)
            *error = !copied || !hash ? copyError : checkError;
        return false;
    }
    if (sha256)
        *sha256 = *hash;
    return true;
}

bool dumpHeld(Database &database, const QString &file, QByteArray *sha256, QString *error)
{
    sqlite3 *held = handleOf(database.connection());
    if (!held)
        return failedOn(held, error);
    const auto pages = pageCount(held);
    if (!pages)
        return failedOn(held, error);
    const bool copied
        = copyPages(held, file, error) && markRollbackJournal(file, error) && copyComplete(file, *pages, true, error);
    if (!copied)
        return false;
    const auto hash = hashAndSync(file);
    if (!hash) {
        if (error)
            *error = QStringLiteral("无法读取或写入 %1").arg(file);
        return false;
    }
    if (sha256)
        *sha256 = *hash;
    return true;
}

bool replaceHeld(Database &database, Database &source, QString *error)
{
    sqlite3 *target = handleOf(database.connection());
    sqlite3 *from = handleOf(source.connection());
    if (!target || !from)
        return failedOn(nullptr, error);
    // The pages carry their file's journal mode in the header. WAL's marks would take the held file
    // into WAL while it is held exclusively, without shared memory, keeping every other copy out
    // for as long as this one runs.
    if (!run(from, "PRAGMA journal_mode=DELETE", error))
        return false;
    sqlite3_backup *backup = sqlite3_backup_init(target, "main", from, "main");
    if (!backup)
        return failedOn(target, error);
    // Out of WAL the pages may differ in size from the file's: the file takes the backup's.
    const int step = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (step == SQLITE_DONE && finished == SQLITE_OK)
        return true;
    if (error)
        *error = QString::fromUtf8(sqlite3_errstr(step != SQLITE_DONE ? step : finished));
    return false;
}

} // namespace SqliteBackup

namespace PostgresBackup {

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

ToolPassword::ToolPassword(const ConnectionSettings &settings)
{
    if (settings.password.isEmpty())
        return;
    // mkdtemp makes the folder 0700 and the file is made 0600 inside it: libpq ignores a password
    // file others could read.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/varnel-pass-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return;
    m_folder = QFile::decodeName(pattern);
    // host:port:database:user:password, any of the first four matching; ':' and '\\' escaped.
    QByteArray password = settings.password.toUtf8();
    password.replace('\\', "\\\\").replace(':', "\\:");
    const QByteArray line = "*:*:*:*:" + password + '\n';
    const QByteArray file = pattern + "/pgpass";
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    if (!written)
        ::unlink(file.constData());
}

ToolPassword::~ToolPassword()
{
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

void ToolPassword::applyTo(QProcess &process) const
{
    if (m_folder.isEmpty() || !QFileInfo::exists(m_folder + QStringLiteral("/pgpass")))
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PGPASSFILE"), m_folder + QStringLiteral("/pgpass"));
    environment.remove(QStringLiteral("PGPASSWORD"));
    process.setProcessEnvironment(environment);
}

bool runTool(const QString &tool, const QStringList &arguments, QByteArray *output, QString *error,
             const ConnectionSettings *login)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 not found").arg(tool);
        return false;
    }
    QProcess process;
    std::optional<ToolPassword> password;
    if (login)
        password.emplace(*login).applyTo(process);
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

bool toolsInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pg_dump")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pg_restore")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("psql")).isEmpty();
}

bool dump(const ConnectionSettings &settings, const QString &file, QString *error, const QString &snapshot)
{
    // pg_dump reads every table in one snapshot, so writers meanwhile never tear the copy.
    QStringList arguments = connectionArguments(settings)
        << QStringLiteral("--format=custom") << QStringLiteral("--file=") + file;
    if (!snapshot.isEmpty())
        arguments << QStringLiteral("--snapshot=") + snapshot;
    if (!runTool(QStringLiteral("pg_dump"), arguments, nullptr, error, &settings)) {
        QFile::remove(file); // what it wrote before it was refused
        return false;
    }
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
    if (!runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, &listing, error))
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
    if (!runTool(
            QStringLiteral("pg_restore"),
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

} // namespace PostgresBackup
