#pragma once

#include "db/ConnectionSettings.h"

class IniConfig;
class ProgramHome;

// The database config.ini names: [db] driver/host/port/name/user for PostgreSQL, otherwise the
// client.db file in [config] ds (the home's data folder when that is blank).
ConnectionSettings connectionFromConfig(const IniConfig &config, const ProgramHome &home);
