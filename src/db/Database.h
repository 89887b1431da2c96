#pragma once

#include "ConnectionSettings.h"
#include "SqlDialect.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

class BackgroundReader;

// One connection to the program's database. Each instance has its own Qt connection name, so
// several may be open at once (a second copy of the program in tests, a worker thread).
class Database
{
public:
    enum class Missing { Fail, Create };

    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // A missing SQLite file is created only with Missing::Create: a folder chosen by the user that
    // holds no database must fail, not gain an empty one.
    bool open(const ConnectionSettings &settings, Missing missing = Missing::Fail);
    // A connection that only reads (the background reader's): nothing is created or changed.
    bool openReader(const ConnectionSettings &settings);
    void close();
    bool isOpen() const;

    const QString &lastError() const { return m_lastError; }
    const ConnectionSettings &settings() const { return m_settings; }
    const SqlDialect &dialect() const { return m_dialect; }
    Engine engine() const { return m_dialect.engine(); }
    QSqlDatabase connection() const;

    // The second connection, on its own thread, for counts and sums; opened at its first job
    // and closed with this one.
    BackgroundReader &background();

private:
    bool fail(const QString &message);
    bool openConnection(const ConnectionSettings &settings, Missing missing, bool readOnly);

    QString m_connectionName;
    ConnectionSettings m_settings;
    SqlDialect m_dialect {Engine::Sqlite};
    QString m_lastError;
    std::unique_ptr<BackgroundReader> m_background;
};
