/*
 * Runs read queries on one worker thread that has a connection of its own, and hands each result
 * back on the owner's thread through a queued call. A new job from an owner drops that owner's
 * queued jobs and stops its running statement, so only the latest request of each owner is
 * answered. A mutex guards the queue and the running job's owner and ticket. Tickets tell jobs
 * apart, so a cancel aimed at one job is not taken as stopping the next. Stopping uses
 * sqlite3_interrupt and a progress handler on SQLite, and PQcancel on PostgreSQL.
 */
#include "BackgroundReader.h"

#include "Database.h"
#include "SqlExec.h"

#include <QMetaObject>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>

#include <libpq-fe.h>
#include <sqlite3.h>

// What the window's thread may touch of the worker's connection to stop a running statement:
// both calls are documented as safe from another thread.
struct BackgroundReader::Handles
{
    // Both are set by the worker once its connection is open; each stays null when the driver is
    // the other kind or the connection failed.
    sqlite3 *sqlite = nullptr;
    PGcancel *postgres = nullptr;

    // The PQgetCancel object is freed here; the sqlite3 pointer belongs to the connection and is
    // not freed.
    ~Handles()
    {
        if (postgres)
            PQfreeCancel(postgres);
    }
};

namespace {

template<typename Handle> Handle *driverHandle(const QSqlDatabase &db, const char *typeName)
{
    // The driver wraps its native handle in a QVariant whose type name tells its kind; a missing
    // driver or another type name gives null.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle *const *>(handle.constData());
}

// SQLite says "interrupted", PostgreSQL "canceling statement due to user request" (57014).
bool wasStopped(const QSqlError &error)
{
    return error.nativeErrorCode() == QLatin1String("57014")
        || error.nativeErrorCode() == QString::number(SQLITE_INTERRUPT)
        || error.databaseText().contains(QLatin1String("interrupted"), Qt::CaseInsensitive);
}

} // namespace

BackgroundReader::BackgroundReader(const ConnectionSettings &settings)
    : m_settings(settings)
{
}

// Queued jobs are counted as dropped, and the running one is stopped; with m_quit set it never
// posts its result. The wait keeps the worker from touching members after they are gone.
BackgroundReader::~BackgroundReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_dropped += int(m_queue.size());
        m_queue.clear();
        if (m_runningOwner)
            interruptRunning();
    }
    m_wake.notify_all();
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

void BackgroundReader::run(QObject *owner, const QString &sql, const QVariantList &params, Done done)
{
    // Ticket 0 is replaced in enqueue; run asks for the first row only, runAll for every row.
    enqueue({0, owner, sql, params, std::move(done), false});
}

void BackgroundReader::runAll(QObject *owner, const QString &sql, const QVariantList &params, Done done)
{
    enqueue({0, owner, sql, params, std::move(done), true});
}

void BackgroundReader::enqueue(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        // Only the owner's newest job survives: its earlier queued jobs are dropped and its
        // running statement is interrupted.
        dropJobsOf(job.owner);
        job.ticket = m_nextTicket++;
        m_queue.push_back(std::move(job));
        if (!m_thread) {
            // The thread is made on the first job, so a reader that is never used opens no
            // connection.
            m_thread = QThread::create([this] { work(); });
            m_thread->setObjectName(QStringLiteral("varnel-reader"));
            m_thread->start(QThread::LowPriority);
        }
    }
    m_wake.notify_one();
}

void BackgroundReader::cancel(QObject *owner)
{
    std::lock_guard lock(m_mutex);
    dropJobsOf(owner);
}

void BackgroundReader::dropJobsOf(const QObject *owner)
{
    // Called with m_mutex held; the erased jobs are added to m_dropped.
    const auto before = m_queue.size();
    std::erase_if(m_queue, [owner](const Job &job) { return job.owner == owner; });
    m_dropped += int(before - m_queue.size());
    if (m_runningOwner == owner)
        interruptRunning();
}

bool BackgroundReader::isBusy(const QObject *owner) const
{
    std::lock_guard lock(m_mutex);
    // A running job that is already stopped counts as not busy, because its result will never
    // come.
    if (m_runningOwner == owner && m_stoppedTicket != m_runningTicket)
        return true;
    return std::any_of(m_queue.cbegin(), m_queue.cend(), [owner](const Job &job) { return job.owner == owner; });
}

bool BackgroundReader::isRunning(const QObject *owner) const
{
    std::lock_guard lock(m_mutex);
    return m_runningOwner == owner;
}

int BackgroundReader::interrupted() const
{
    std::lock_guard lock(m_mutex);
    return m_interrupted;
}

int BackgroundReader::dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

void BackgroundReader::interruptRunning()
{
    // A second stop of the same job is neither counted again nor sent again to the server.
    if (m_stoppedTicket == m_runningTicket)
        return;
    m_stoppedTicket = m_runningTicket;
    m_stopRunning = true;
    ++m_interrupted;
    // The worker takes the mutex before it starts its next statement, so this reaches only the
    // statement of the job being stopped (or nothing, when it has just finished).
    if (!m_handles)
        return;
    if (m_handles->sqlite)
        sqlite3_interrupt(m_handles->sqlite);
    if (m_handles->postgres) {
        char message[256];
        // The error text written into message is not read; if the cancel fails, the statement
        // finishes and its result is discarded by ticket.
        PQcancel(m_handles->postgres, message, int(sizeof message));
    }
}

void BackgroundReader::work()
{
    // The connection is opened on the worker thread, the thread that uses it.
    Database reader;
    const bool open = reader.openReader(m_settings);
    {
        auto handles = std::make_unique<Handles>();
        if (open) {
            const QSqlDatabase db = reader.connection();
            // Non-null only on SQLite; the handler registered below runs every 1000 virtual
            // machine instructions and aborts the statement while m_stopRunning is true.
            handles->sqlite = driverHandle<sqlite3>(db, "sqlite3*");
            // sqlite3_interrupt is lost when it comes just before a statement starts; the progress
            // handler stops the statement whenever it comes.
            if (handles->sqlite)
                sqlite3_progress_handler(
                    handles->sqlite, 1000,
                    [](void *flag) { return static_cast<std::atomic<bool> *>(flag)->load() ? 1 : 0; }, &m_stopRunning);
            // Qt names the type by the struct's tag.
            PGconn *connection = driverHandle<PGconn>(db, "pg_conn*");
            if (!connection)
                connection = driverHandle<PGconn>(db, "PGconn*");
            if (connection)
                handles->postgres = PQgetCancel(connection);
        }
        // Published under the mutex because interruptRunning reads m_handles from the window's
        // thread.
        std::lock_guard lock(m_mutex);
        m_handles = std::move(handles);
    }

    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            // Quitting wins over queued jobs.
            m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_quit)
                break;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_runningOwner = job.owner;
            m_runningTicket = job.ticket;
            // Reset for each job, so a stop meant for the previous job does not abort this one
            // through the progress handler.
            m_stopRunning = false;
        }

        Result result;
        if (!open) {
            // With no connection, every job fails with the open error.
            result.error = reader.lastError();
        } else {
            // There are at most two tries; the second runs only when the first was stopped by a
            // cancel aimed at an earlier ticket.
            for (int attempt = 0; attempt < 2; ++attempt) {
                QSqlQuery query(reader.connection());
                query.setForwardOnly(true);
                result = {};
                if (job.allRows && execBound(query, job.sql, job.params, &result.error)) {
                    const int columns = query.record().count();
                    while (query.next()) {
                        QVariantList row;
                        for (int i = 0; i < columns; ++i)
                            row.append(query.value(i));
                        result.rows.append(row);
                    }
                    // A statement stopped halfway ends its rows early: it is not a result.
                    if (!query.lastError().isValid()) {
                        result.ok = true;
                        // rows.value(0) gives an empty row when nothing matched, so runAll
                        // succeeds with zero rows.
                        result.row = result.rows.value(0);
                        break;
                    }
                } else if (!job.allRows && execBound(query, job.sql, job.params, &result.error) && query.next()) {
                    result.ok = true;
                    for (int i = 0; i < query.record().count(); ++i)
                        result.row.append(query.value(i));
                    break;
                }
                if (result.error.isEmpty())
                    result.error = query.lastError().text();
                // A cancel meant for the job before can reach this one; it is run again then.
                std::lock_guard lock(m_mutex);
                if (m_stoppedTicket == job.ticket || !wasStopped(query.lastError()))
                    break;
            }
        }

        std::lock_guard lock(m_mutex);
        // A job stopped through its ticket posts nothing, and neither does any job while the
        // reader is closing.
        const bool stopped = m_stoppedTicket == job.ticket || m_quit;
        m_runningOwner = nullptr;
        m_runningTicket = 0;
        // Posted under the mutex: an owner that cancels (or is destroyed, cancelling first)
        // never receives a result afterwards.
        if (!stopped && job.done) {
            // The result is copied into the call, which runs on the owner's thread; if the owner
            // is destroyed first, Qt drops the call.
            QMetaObject::invokeMethod(
                job.owner, [done = std::move(job.done), result] { done(result); }, Qt::QueuedConnection);
        }
    }

    std::lock_guard lock(m_mutex);
    // The progress handler is removed and the cancel object is freed under the mutex, before
    // reader closes its connection at the end of this function, so interruptRunning finds no
    // handle afterwards.
    if (m_handles && m_handles->sqlite)
        sqlite3_progress_handler(m_handles->sqlite, 0, nullptr, nullptr);
    m_handles.reset();
}
