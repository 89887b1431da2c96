/*
 * Builds connection settings for a SQLite file or a PostgreSQL database, and writes them as text
 * for messages.
 */
#include "ConnectionSettings.h"

ConnectionSettings ConnectionSettings::sqlite(const QString &file)
{
    ConnectionSettings settings;
    settings.sqliteFile = file;
    // Both factories mark the place as chosen, not the default folder.
    settings.isDefaultLocation = false;
    return settings;
}

ConnectionSettings ConnectionSettings::postgres(const QString &databaseName)
{
    ConnectionSettings settings;
    settings.engine = Engine::Postgres;
    settings.isDefaultLocation = false;
    settings.databaseName = databaseName;
    return settings;
}

QString ConnectionSettings::describe() const
{
    if (engine == Engine::Sqlite)
        return sqliteFile;
    // Empty host or database shows a placeholder, and port 0 is left out: host "db", port 5432,
    // database "crm" gives "PostgreSQL db:5432/crm".
    return QStringLiteral("PostgreSQL %1%2/%3")
        .arg(host.isEmpty() ? QStringLiteral("(默认主机)") : host,
             port > 0 ? QStringLiteral(":%1").arg(port) : QString(),
             databaseName.isEmpty() ? QStringLiteral("(默认数据库)") : databaseName);
}
