#pragma once

#include <functional>
#include <optional>

#include "core/Clock.h"
#include "core/DataServices.h"
#include "core/IniConfig.h"
#include "core/ProgramHome.h"
#include "core/Session.h"
#include "db/Database.h"

#include <memory>

class Desktop;
class Prompter;

// Everything a window needs, created by main() (or a test on a temporary home) and handed to
// each window's constructor. There are no globals.
class AppContext
{
public:
    AppContext(const QString &homeFolder, Prompter &prompter, Clock &clock, Desktop *desktop = nullptr);

    ProgramHome &home() { return m_home; }
    IniConfig &config() { return m_config; }
    Database &database() { return m_database; }
    DataServices &data() { return m_data; }
    Session &session() { return m_session; }
    Prompter &prompter() { return m_prompter; }
    Clock &clock() { return m_clock; }
    Desktop *desktop() { return m_desktop; }

    // How closely connect() looks at an existing database: the schema's tables and columns at
    // every start; every page too (SQLite's quick_check) when the home is provisioned.
    enum class Verification { Schema, SchemaAndPages };

    // Opens the database config.ini names (the home's data/client.db by default, created there on
    // first start), checks it and brings its schema up to date. A database that is read-only, not
    // the program's, incomplete or damaged is refused without a write. *error gets a message for
    // the user that names the database. An upgrade of an existing database tells `status` how far
    // it has come, and then also waits for another copy that is upgrading it.
    bool connect(QString *error, Verification verification = Verification::Schema,
                 const std::function<void(const QString &)> &status = {});
    // On a team database whose server checks the operators (ServerRoles): every operator connects
    // as himself, so sign-in opens the connection. Known once connected, or assumed when the
    // server refused a connection without an operator's password.
    bool operatorsSignInToServer() const { return m_serverRoles; }
    void expectOperatorSignIn() { m_serverRoles = true; }
    // connect() for work an operator signs in to: where the server refuses a connection without
    // an operator's password, true with nothing opened, and the sign-in connects as the operator.
    bool connectBeforeSignIn(QString *error);
    // The connection an operator's sign-in would open: config.ini's server and database, his role
    // and his password.
    ConnectionSettings operatorSettings(const QString &code, const QString &password);
    // Connects (as connect() does) as the operator of `settings` from now on; the connection of
    // the operator before stays when this fails.
    bool connectAsOperator(const ConnectionSettings &settings, QString *error);

    // What the start-up window says while the database is upgraded.
    static QString upgradeStatus(int percent, bool waitingForOther);

    // The stamp of the newest restore, read at connect() and again after this copy's own restore.
    // Every write transaction compares it with the stamp in the database and is refused, with
    // "数据已被恢复，请重新启动程序", once another copy restored a backup.
    void rememberRestoreStamp();
    // Whether the data is still the one this copy connected to. Once another copy restored a
    // backup over it, says "数据已被恢复，请重新启动程序" (once) and refuses every write from then on.
    // One short read: cheap enough for each window activation.
    bool dataStillCurrent();
    // The same for a stamp read elsewhere (on the background connection); nothing means the read
    // failed, which is no sign of a restore.
    bool stampStillCurrent(const std::optional<QString> &stamp);

private:
    ProgramHome m_home;
    IniConfig m_config;
    Database m_database;
    Prompter &m_prompter;
    DataServices m_data;
    Clock &m_clock;
    Desktop *m_desktop;
    Session m_session;
    std::optional<QString> m_restoreStamp; // nothing while it could not be read
    bool m_serverRoles = false;
    std::optional<ConnectionSettings> m_operatorConnection; // the signed-in operator's own
};
