#pragma once

#include "ConnectionSettings.h"

#include <QString>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

// A second, read-only connection to the database on a thread of its own, for statements that
// take long on a large database (the count and the sums of a list) and must not hold up the
// window. A connection belongs to the thread that opened it, so the reader opens its own from
// the same settings; on SQLite the WAL lets it read beside the writer.
//
// Each job belongs to an owner (a list model). A new job of an owner replaces the one it has
// waiting and stops the one it has running: SQLite through sqlite3_interrupt, PostgreSQL
// through the server's cancel request. A stopped job's result is never delivered.
class BackgroundReader
{
public:
    struct Result
    {
        bool ok = false;
        QVariantList row; // the first row
        QList<QVariantList> rows; // every row, for runAll()
        QString error;
    };
    using Done = std::function<void(const Result &)>;

    explicit BackgroundReader(const ConnectionSettings &settings);
    ~BackgroundReader();
    BackgroundReader(const BackgroundReader &) = delete;
    BackgroundReader &operator=(const BackgroundReader &) = delete;

    // Runs `sql` with `params` bound and calls `done` with its first row on `owner`'s thread,
    // unless the owner cancels it or runs another job first. An owner cancels its job before it
    // is destroyed.
    void run(QObject *owner, const QString &sql, const QVariantList &params, Done done);
    // The same for a statement of a few rows (counts by group): `done` gets every row; none is
    // a result too.
    void runAll(QObject *owner, const QString &sql, const QVariantList &params, Done done);
    void cancel(QObject *owner);

    // Jobs of `owner` waiting or running.
    bool isBusy(const QObject *owner) const;
    // A statement of `owner` is on the reader, stopped or not.
    bool isRunning(const QObject *owner) const;
    // Statements stopped while they were running, and jobs dropped before they started.
    int interrupted() const;
    int dropped() const;

private:
    struct Job
    {
        quint64 ticket = 0;
        QObject *owner = nullptr;
        QString sql;
        QVariantList params;
        Done done;
        bool allRows = false;
    };
    void enqueue(Job job);
    struct Handles;

    void work();
    void interruptRunning(); // with m_mutex held
    // Drops the owner's waiting jobs and stops its running one; with m_mutex held.
    void dropJobsOf(const QObject *owner);

    ConnectionSettings m_settings;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    const QObject *m_runningOwner = nullptr;
    quint64 m_runningTicket = 0;
    quint64 m_stoppedTicket = 0;
    quint64 m_nextTicket = 1;
    bool m_quit = false;
    std::atomic<bool> m_stopRunning = false; // read by SQLite's progress handler
    int m_interrupted = 0;
    int m_dropped = 0;
    std::unique_ptr<Handles> m_handles; // set by the worker once its connection is open
    QThread *m_thread = nullptr;
};
