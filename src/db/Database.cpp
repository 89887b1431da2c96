#include "Database.h"

#include "BackgroundReader.h"
#include "CharTokenizer.h"
#include "ChineseCollation.h"
#include "PostgresResult.h"
#include "SqliteBinding.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

namespace {

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("varnel-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

Database::Database()
    : m_connectionName(nextConnectionName())
{
}

Database::~Database()
{
    close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && connection().isOpen();
}

void Database::close()
{
    m_background.reset();
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = connection();
        db.close();
    }
}

bool Database::fail(Failure failure, const QString &message)
{
    m_failure = failure;
    m_lastError = message;
    close();
    return false;
}

BackgroundReader &Database::background()
{
    if (!m_background)
        m_background = std::make_unique<BackgroundReader>(m_settings);
    return *m_background;
}

void Database::refuseWrites(const QString &reason)
{
    m_writesRefused = reason;
    QSqlQuery query(connection());
    query.exec(engine() == Engine::Sqlite ? QStringLiteral("PRAGMA query_only = 1")
                                          : QStringLiteral("SET default_transaction_read_only = on"));
    if (engine() == Engine::Postgres)
        PostgresResult::setSessionSetup(connection().driver(),
                                        QStringLiteral("SET client_min_messages = warning; "
                                                       "SET default_transaction_read_only = on"));
}

void Database::closeBackground()
{
    m_background.reset();
}

bool Database::open(const ConnectionSettings &settings, Missing missing)
{
    return openConnection(settings, missing, false);
}

bool Database::openReader(const ConnectionSettings &settings)
{
    return openConnection(settings, Missing::Fail, true);
}

bool Database::openConnection(const ConnectionSettings &settings, Missing missing, bool readOnly)
{
    close();
    m_settings = settings;
    m_dialect = SqlDialect(settings.engine);
    m_lastError.clear();
    m_failure = Failure::None;
    m_busyTimeout = BusyTimeoutMs;
    m_writesRefused.clear();

    if (!QSqlDatabase::isDriverAvailable(m_dialect.driverName()))
        return fail(Failure::NotOpened, QStringLiteral("缺少数据库驱动 %1").arg(m_dialect.driverName()));

    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? connection()
        : QSqlDatabase::addDatabase(m_dialect.driverName(), m_connectionName);

    if (settings.engine == Engine::Sqlite) {
        const QFileInfo file(settings.sqliteFile);
        if (!file.exists()) {
            if (missing == Missing::Fail)
                return fail(Failure::MissingFile, QStringLiteral("数据库文件 %1 不存在").arg(settings.sqliteFile));
            if (!QDir().mkpath(file.absolutePath()))
                return fail(Failure::NotOpened, QStringLiteral("无法创建目录 %1").arg(file.absolutePath()));
        } else if (!file.isFile()) {
            return fail(Failure::NotOpened, QStringLiteral("%1 不是数据库文件").arg(settings.sqliteFile));
        } else if (!readOnly && !file.isWritable()) {
            // SQLite would open it read-only and fail at every save instead.
            return fail(Failure::ReadOnlyFile, file.absoluteFilePath());
        }
        // The journal and the WAL files are made beside the database.
        if (!readOnly && !QFileInfo(file.absolutePath()).isWritable())
            return fail(Failure::ReadOnlyFolder, file.absolutePath());
        db.setDatabaseName(settings.sqliteFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs)
                             + (readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    } else {
        db.setHostName(settings.host);
        if (settings.port > 0)
            db.setPort(settings.port);
        db.setDatabaseName(settings.databaseName);
        db.setUserName(settings.user);
        db.setPassword(settings.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=varnel-crm"));
    }

    if (!db.open())
        return fail(Failure::NotOpened, db.lastError().text());

    QSqlQuery query(db);
    if (settings.engine == Engine::Sqlite) {
        // A file that is not a database opens fine and fails at its first read.
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next())
            return fail(Failure::NotOpened, query.lastError().text());
        query.finish();
        if (!query.exec(QStringLiteral("PRAGMA foreign_keys=OFF")))
            return fail(Failure::NotOpened, query.lastError().text());
        // A write to t_client fires the search index's triggers, so SQLite journals every page the
        // statement touches (one or more per index) in case it must undo it; in a file that made
        // an import many times slower.
        if (!query.exec(QStringLiteral("PRAGMA temp_store=MEMORY")))
            return fail(Failure::NotOpened, query.lastError().text());
        QString why;
        if (!ChineseCollation::attach(db, &why))
            return fail(Failure::NotOpened, why);
        // The client list's contains-search index reads and writes through it.
        if (!CharTokenizer::registerOn(SqliteBinding::handle(db), &why))
            return fail(Failure::NotOpened, why);
    } else {
        // In one round trip; the same again when the connection is made anew after the server
        // went away.
        const QString setup = readOnly
            ? QStringLiteral("SET client_min_messages = warning; SET default_transaction_read_only = on")
            : QStringLiteral("SET client_min_messages = warning");
        if (!query.exec(setup))
            return fail(Failure::NotOpened, query.lastError().text());
        PostgresResult::setSessionSetup(db.driver(), setup);
        PostgresResult::setInTransaction(db.driver(), false);
    }
    return true;
}

bool Database::enableWriteAheadLog(QString *error, bool *busy)
{
    if (engine() != Engine::Sqlite)
        return true;
    QSqlQuery query(connection());
    if (execWhileBusy(query, QStringLiteral("PRAGMA journal_mode=WAL"), busy) && query.next()
        && query.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0)
        return true;
    if (error)
        *error = query.lastError().isValid() ? query.lastError().text()
                                             : QStringLiteral("journal mode stays %1").arg(query.value(0).toString());
    return false;
}

void Database::setBusyTimeout(int milliseconds)
{
    if (engine() != Engine::Sqlite || milliseconds == m_busyTimeout)
        return;
    QSqlQuery query(connection());
    if (query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds)))
        m_busyTimeout = milliseconds;
}

bool Database::execWhileBusy(QSqlQuery &query, const QString &sql, bool *busy)
{
    return retryWhileBusy(
        query, [&query, &sql] { return query.exec(sql); }, busy);
}

bool Database::retryWhileBusy(QSqlQuery &query, const std::function<bool()> &attempt, bool *busy)
{
    const QDeadlineTimer deadline(m_writePatience);
    int pause = 1;
    bool waiting = false;
    const auto endWait = qScopeGuard([this, &waiting] {
        if (waiting && m_waitObserver)
            m_waitObserver(false);
    });
    for (;;) {
        // SQLite's own wait must not outlast ours, or a short patience would not be kept; the
        // first try is short, so a wait is said before it is long.
        const int timeout = waiting ? BusyTimeoutMs : FirstTryTimeoutMs;
        setBusyTimeout(int(std::clamp<qint64>(deadline.remainingTime(), 0, timeout)));
        const bool ok = attempt();
        const bool locked = !ok && m_dialect.isBusy(query.lastError());
        if (ok || !locked || deadline.hasExpired()) {
            setBusyTimeout(BusyTimeoutMs);
            if (busy)
                *busy = locked;
            return ok;
        }
        if (!waiting) {
            waiting = true;
            if (m_waitObserver)
                m_waitObserver(true);
        }
        // A short random pause, so copies that met at the lock do not meet there again.
        const qint64 sleep
            = std::min<qint64>(pause + QRandomGenerator::global()->bounded(pause + 1), deadline.remainingTime());
        QThread::msleep(std::max<qint64>(sleep, 0));
        pause = std::min(pause * 2, 64);
    }
}

bool Database::leaveWriteAheadLog(QString *error, bool *busy)
{
    const std::chrono::milliseconds patience = m_writePatience;
    const auto restorePatience = qScopeGuard([this, patience] { m_writePatience = patience; });
    m_writePatience = std::min(patience, CompactPatience);
    QSqlQuery query(connection());
    bool locked = false;
    const bool ran = execWhileBusy(query, QStringLiteral("PRAGMA journal_mode=DELETE"), &locked);
    const QString now = ran && query.next() ? query.value(0).toString().toLower() : QString();
    query.finish();
    // Refused as locked, or answered by staying WAL: other connections hold the file.
    if (locked || now == QLatin1String("wal")) {
        if (busy)
            *busy = true;
        if (error)
            *error = QStringLiteral("the database is open in other connections");
        return false;
    }
    if (!ran || now.isEmpty()) {
        if (error)
            *error
                = query.lastError().isValid() ? query.lastError().text() : QStringLiteral("journal mode not changed");
        return false;
    }
    return true;
}

bool Database::holdFileAlone(QString *error, bool *busy)
{
    if (busy)
        *busy = false;
    if (engine() != Engine::Sqlite) {
        if (error)
            *error = QStringLiteral("only a SQLite file can be held");
        return false;
    }
    closeBackground();
    if (!leaveWriteAheadLog(error, busy))
        return false;
    // In the exclusive locking mode the lock of the first write is kept after its commit: from
    // then on no other connection reads or writes the file until releaseFile().
    const std::chrono::milliseconds patience = m_writePatience;
    const auto restorePatience = qScopeGuard([this, patience] { m_writePatience = patience; });
    m_writePatience = std::min(patience, CompactPatience);
    QSqlQuery query(connection());
    bool locked = false;
    const bool held = query.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"))
        && execWhileBusy(query, QStringLiteral("BEGIN EXCLUSIVE"), &locked) && query.exec(QStringLiteral("COMMIT"))
        && query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next();
    // A copy that opened the file between leaving WAL and the lock may have gone back to WAL.
    const bool stillRollback
        = held && query.value(0).toString().compare(QStringLiteral("delete"), Qt::CaseInsensitive) == 0;
    const QString failure = query.lastError().isValid() ? query.lastError().text() : QString();
    query.finish();
    if (held && stillRollback)
        return true;
    m_writePatience = patience;
    releaseFile();
    if (busy)
        *busy = locked || (held && !stillRollback);
    if (error)
        *error = failure.isEmpty() ? QStringLiteral("the database is open in other connections") : failure;
    return false;
}

bool Database::releaseFile(QString *error)
{
    QSqlQuery query(connection());
    query.exec(QStringLiteral("ROLLBACK")); // whatever a failure left open
    // The lock goes with the next read once the mode is normal again.
    query.exec(QStringLiteral("PRAGMA locking_mode=NORMAL"));
    query.exec(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    query.finish();
    return enableWriteAheadLog(error);
}

bool Database::compact(QString *error, bool *busy)
{
    if (busy)
        *busy = false;
    auto failed = [error](const QSqlQuery &query, const QString &fallback = {}) {
        if (error)
            *error = query.lastError().isValid() ? query.lastError().text() : fallback;
        return false;
    };
    if (engine() != Engine::Sqlite) {
        if (error)
            *error = QStringLiteral("compaction is for SQLite files");
        return false;
    }
    closeBackground();
    QSqlQuery query(connection());
    if (!query.exec(QStringLiteral("PRAGMA journal_mode")) || !query.next())
        return failed(query);
    const QString mode = query.value(0).toString().toLower();
    query.finish();

    const std::chrono::milliseconds patience = m_writePatience;
    const auto restorePatience = qScopeGuard([this, patience] { m_writePatience = patience; });
    m_writePatience = std::min(patience, CompactPatience);
    const bool wal = mode == QLatin1String("wal");
    if (wal && !leaveWriteAheadLog(error, busy))
        return false;

    // The copy VACUUM builds goes to a temporary file, not into memory: it is as large as the
    // database.
    bool locked = false;
    const bool vacuumed = query.exec(QStringLiteral("PRAGMA temp_store=FILE"))
        && execWhileBusy(query, m_dialect.compactStatement(), &locked);
    const QString vacuumError = vacuumed ? QString() : query.lastError().text();
    query.finish();
    query.exec(QStringLiteral("PRAGMA temp_store=MEMORY"));
    query.finish();

    // Back to WAL whatever happened, waiting for a copy that started meanwhile as a write would.
    m_writePatience = patience;
    QString walError;
    if (wal && !enableWriteAheadLog(&walError)) {
        if (error)
            *error = walError;
        return false;
    }
    if (!vacuumed) {
        if (busy)
            *busy = locked;
        if (error)
            *error = vacuumError;
        return false;
    }
    return true;
}
