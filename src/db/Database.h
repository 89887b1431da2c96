#pragma once

#include "ConnectionSettings.h"
#include "SqlDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BackgroundReader;
class QSqlQuery;

// One connection to the program's database. Each instance has its own Qt connection name, so
// several may be open at once (a second copy of the program in tests, a worker thread).
class Database
{
public:
    enum class Missing { Fail, Create };
    // Why open() failed, so the caller can word it for the user.
    enum class Failure {
        None,
        MissingFile, // lastError() names the file
        ReadOnlyFile, // the file cannot be written; lastError() is its path
        ReadOnlyFolder, // the journal cannot be made beside it; lastError() is the folder
        NotOpened, // the driver's text: no server, not a database file, ...
    };

    // SQLite's own wait for a lock, per statement.
    static constexpr int BusyTimeoutMs = 5000;
    // The first try of a write waits only this long inside SQLite, so a wait is said at once.
    static constexpr int FirstTryTimeoutMs = 150;
    // How long a write waits for other copies of the program before it gives up.
    static constexpr std::chrono::milliseconds DefaultWritePatience {30000};
    // How long compact() waits for the file to itself: another copy's open connection does not
    // go away by waiting, so the user hears of it at once.
    static constexpr std::chrono::milliseconds CompactPatience {300};

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // A missing SQLite file is created only with Missing::Create: a folder chosen by the user that
    // holds no database must fail, not gain an empty one. Opening only reads, so a file that the
    // start then refuses is left exactly as it was; see enableWriteAheadLog().
    bool open(const ConnectionSettings &settings, Missing missing = Missing::Fail);
    // A connection that only reads (the background reader's): nothing is created or changed.
    bool openReader(const ConnectionSettings &settings);
    void close();
    bool isOpen() const;

    const QString &lastError() const { return m_lastError; }
    Failure failure() const { return m_failure; }
    const ConnectionSettings &settings() const { return m_settings; }
    const SqlDialect &dialect() const { return m_dialect; }
    Engine engine() const { return m_dialect.engine(); }
    QSqlDatabase connection() const;

    // Switches a SQLite database to WAL, so readers never wait for a writer. It writes the file's
    // header, so it is done only once the file is known to be the program's. Nothing on PostgreSQL.
    bool enableWriteAheadLog(QString *error = nullptr, bool *busy = nullptr);

    // From now on every write on this connection is refused, in the database itself (SQLite's
    // query_only, PostgreSQL's read-only transactions), and a Transaction fails with `reason`: the
    // data was replaced under this copy of the program. Lasts until the connection is opened again.
    void refuseWrites(const QString &reason);
    const QString &writesRefused() const { return m_writesRefused; }

    // Asked inside every write transaction, once it has begun: the data may have been replaced
    // (restored) since this copy read what it is about to write over. `read` (a SELECT without
    // values, first column of its first row) goes with the BEGIN, in the same message on
    // PostgreSQL; `judge` is told its answer (nothing when the read failed). A non-empty answer of
    // judge rolls the transaction back and refuses every write from then on with that answer as
    // the reason. The read should also keep a replacement out until the transaction ends.
    struct WriteCheck
    {
        QString read;
        std::function<QString(const std::optional<QVariant> &answer)> judge;
        explicit operator bool() const { return bool(judge); }
    };
    // Whether a Transaction of this connection is open now.
    bool inWriteTransaction() const { return m_inWriteTransaction; }
    void setWriteCheck(WriteCheck check) { m_writeCheck = std::move(check); }
    const WriteCheck &writeCheck() const { return m_writeCheck; }

    // How long a write on PostgreSQL waits for a row another connection holds before the save
    // gives up as busy, with nothing of it written.
    static constexpr std::chrono::milliseconds DefaultLockTimeout {5000};
    std::chrono::milliseconds lockTimeout() const { return m_lockTimeout; }
    void setLockTimeout(std::chrono::milliseconds timeout) { m_lockTimeout = timeout; }

    std::chrono::milliseconds writePatience() const { return m_writePatience; }
    void setWritePatience(std::chrono::milliseconds patience) { m_writePatience = patience; }

    // Told true once a write finds other copies holding the database and starts to wait for
    // them, and false when that wait ends either way; the window says so meanwhile.
    using WaitObserver = std::function<void(bool waiting)>;
    void setWaitObserver(WaitObserver observer) { m_waitObserver = std::move(observer); }

    // Runs `attempt` (one statement on `query`, a query of this connection), trying again while
    // other connections hold the database, for up to writePatience(). *busy tells whether it gave
    // up for that reason.
    bool retryWhileBusy(QSqlQuery &query, const std::function<bool()> &attempt, bool *busy = nullptr);
    bool execWhileBusy(QSqlQuery &query, const QString &sql, bool *busy = nullptr);

    // The second connection, on its own thread, for counts and sums; opened at its first job
    // and closed with this one.
    BackgroundReader &background();
    // Closes that connection now; jobs waiting or running are dropped unheard. The next job
    // opens it again.
    void closeBackground();

    // Rebuilds the SQLite file to reclaim space, but only while no other connection has it
    // open: leaving WAL needs the file to itself, so that step tells at once that other copies
    // are connected (*busy), and nothing has changed then. The rebuild runs in the rollback
    // journal, all or nothing, and the file returns to the journal mode it had. The background
    // reader is closed first, as it would count as another copy. False on PostgreSQL.
    bool compact(QString *error = nullptr, bool *busy = nullptr);

    // Takes the SQLite file for this connection alone: it leaves WAL, which tells at once that other
    // connections have the file open (*busy, nothing changed), and keeps an exclusive lock, so no
    // other connection reads or writes until releaseFile() puts the file back in WAL. False on
    // PostgreSQL.
    bool holdFileAlone(QString *error = nullptr, bool *busy = nullptr);
    bool releaseFile(QString *error = nullptr);

private:
    bool fail(Failure failure, const QString &message);
    bool openConnection(const ConnectionSettings &settings, Missing missing, bool readOnly);
    void setBusyTimeout(int milliseconds);
    // PRAGMA journal_mode=DELETE, which needs the file to itself: *busy when others have it open.
    bool leaveWriteAheadLog(QString *error, bool *busy);

    QString m_connectionName;
    ConnectionSettings m_settings;
    SqlDialect m_dialect {Engine::Sqlite};
    QString m_lastError;
    Failure m_failure = Failure::None;
    std::chrono::milliseconds m_writePatience = DefaultWritePatience;
    std::chrono::milliseconds m_lockTimeout = DefaultLockTimeout;
    QString m_writesRefused;
    WriteCheck m_writeCheck;
    bool m_inWriteTransaction = false;
    friend class Transaction;
    int m_busyTimeout = BusyTimeoutMs;
    WaitObserver m_waitObserver;
    std::unique_ptr<BackgroundReader> m_background;
};
