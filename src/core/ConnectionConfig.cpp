/*
 * Reads which database to connect to from config.ini. A PostgreSQL driver name yields the server's
 * host, port, name and user; anything else yields a SQLite file path.
 */
#include "ConnectionConfig.h"

#include "ConfigKeys.h"
#include "IniConfig.h"
#include "ProgramHome.h"

ConnectionSettings connectionFromConfig(const IniConfig &config, const ProgramHome &home)
{
    using namespace ConfigKeys;
    ConnectionSettings settings;
    const QString driver = config.value(DbDriver.sectionName(), DbDriver.keyName()).trimmed().toLower();
    // Driver names match after trimming and lower-casing; any other value, a blank one included,
    // falls through to SQLite.
    if (driver == QStringLiteral("postgres") || driver == QStringLiteral("postgresql")
        || driver == QStringLiteral("qpsql")) {
        // PostgreSQL settings leave sqliteFile unset.
        settings.engine = Engine::Postgres;
        settings.isDefaultLocation = false;
        settings.host = config.value(DbHost.sectionName(), DbHost.keyName());
        // A missing or non-numeric port gives 0.
        settings.port = config.intValue(DbPort.sectionName(), DbPort.keyName(), 0);
        settings.databaseName = config.value(DbName.sectionName(), DbName.keyName());
        settings.user = config.value(DbUser.sectionName(), DbUser.keyName());
        return settings;
    }

    // The folder must end with its separator: "ds" is used as written, like a path prefix.
    const QString folder = config.value(DatabaseFolder.sectionName(), DatabaseFolder.keyName());
    // A ds that is only spaces counts as blank and selects the home's data folder.
    settings.isDefaultLocation = folder.trimmed().isEmpty();
    settings.sqliteFile = (settings.isDefaultLocation ? home.defaultDataFolder() : folder)
        + QString::fromLatin1(ProgramHome::DatabaseFileName);
    return settings;
}
