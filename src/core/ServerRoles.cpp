/*
 * Installs and drives the PostgreSQL side of operator security. The Functions script defines
 * server functions that map each operator code to a login role named database.code. They decide
 * the signed-in role's client rule and permissions, and they manage roles and passwords with their
 * owner's rights. The Rules script creates the operators' group, grants table rights and puts
 * row-level policies on the client table, on the tables keyed by client and on the administration
 * tables. install runs both scripts in one transaction, then gives each operator row a role and
 * drops roles that have no operator. The C++ wrappers send SCRAM verifiers computed on the client
 * rather than typed passwords.
 */
#include "ServerRoles.h"

#include "db/Database.h"
#include "db/PostgresResult.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace ServerRoles {

namespace {

// Tables limited to the operator's clients. Caller records are shown to every operator, so they
// stay open.
const char *const ClientTables[] = {"t_linkman", "t_lxrec",   "t_bjrec", "t_htrec", "t_xsrec",       "t_hfrec",
                                    "t_tsrec",   "t_goodrec", "t_txrec", "t_cjrec", "t_importchange"};
// Written only by operators who manage operators and roles; read by all (sign-in, permissions).
const char *const AdminTables[] = {"operlist", "partlist", "partlimit", "limits"};

// The functions every policy and command rests on. Each reads OperList and PartList as their
// owner, so an operator needs no right on them beyond reading, and cannot change his own rule.
const char *const Functions = R"sql(
CREATE OR REPLACE FUNCTION varnel_role_of(code text) RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_database() || '.' || btrim(code) $$;

CREATE OR REPLACE FUNCTION varnel_operator_group() RETURNS text
LANGUAGE sql STABLE AS $$ SELECT current_database() || ':operators' $$;

CREATE OR REPLACE FUNCTION varnel_is_operator_role(name text) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT EXISTS (SELECT 1 FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member
                 JOIN pg_roles g ON g.oid = m.roleid
                 WHERE r.rolname = name AND g.rolname = varnel_operator_group()) $$;

-- The salesmen of a role as the program reads them: 'a','b''c' or bare names, blanks around a
-- bare name not counting.
CREATE OR REPLACE FUNCTION varnel_salesmen(list text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  names text[] := '{}';
  cur text := '';
  quoted boolean := false;
  was_quoted boolean := false;
  i integer := 1;
  n integer := coalesce(length(list), 0);
  c text;
  nm text;
BEGIN
  WHILE i <= n + 1 LOOP
    c := CASE WHEN i <= n THEN substr(list, i, 1) ELSE NULL END;
    IF c IS NOT NULL AND quoted THEN
      IF c = '''' THEN
        IF i < n AND substr(list, i + 1, 1) = '''' THEN
          cur := cur || c;
          i := i + 1;
        ELSE
          quoted := false;
        END IF;
      ELSE
        cur := cur || c;
      END IF;
    ELSIF c = '''' THEN
      IF NOT was_quoted THEN cur := ''; END IF;
      quoted := true;
      was_quoted := true;
    ELSIF c IS NULL OR c = ',' THEN
      nm := CASE WHEN was_quoted THEN cur ELSE regexp_replace(cur, '^\s+|\s+$', '', 'g') END;
      IF nm <> '' THEN names := names || nm; END IF;
      cur := '';
      was_quoted := false;
    ELSIF NOT was_quoted THEN
      cur := cur || c;
    END IF;
    i := i + 1;
  END LOOP;
  RETURN names;
END $$;

-- The signed-in operator's rule: 0 all clients, 1 and 2 the clients of `names`; -1 for a
-- connection that is no operator's, which sees no client.
CREATE OR REPLACE FUNCTION varnel_rule(OUT flag integer, OUT names text[])
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE r record;
BEGIN
  SELECT o.f_name AS oname, p.f_empflag AS eflag, p.f_empname AS enames INTO r
    FROM operlist o LEFT JOIN partlist p ON o.f_partcode = p.f_code
   WHERE varnel_role_of(o.f_code) = session_user ORDER BY o.f_id, p.f_id LIMIT 1;
  IF NOT FOUND THEN
    flag := -1; names := '{}'; RETURN;
  END IF;
  flag := coalesce(r.eflag, 0);
  IF flag = 1 THEN
    names := ARRAY[r.oname];
  ELSIF flag = 2 THEN
    names := varnel_salesmen(r.enames);
  ELSE
    flag := 0; names := '{}';
  END IF;
END $$;

-- Whether the signed-in operator's role holds a permission (operator 000 holds all).
CREATE OR REPLACE FUNCTION varnel_may(permission text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT EXISTS (
    SELECT 1 FROM operlist o WHERE varnel_role_of(o.f_code) = session_user AND NOT o.f_flag
       AND (btrim(o.f_code) = '000'
            OR EXISTS (SELECT 1 FROM partlist p JOIN partlimit l ON l.f_partcode = p.f_code
                        WHERE p.f_code = o.f_partcode AND NOT p.f_flag AND l.f_lmtcode = permission
                          AND l.f_id > 0))) $$;

-- Operators and roles are managed by the database owner and by operators holding 用户权限.
CREATE OR REPLACE FUNCTION varnel_manages_operators() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT varnel_may('103')
      OR pg_has_role(session_user, (SELECT datdba FROM pg_database WHERE datname = current_database()),
                     'MEMBER') $$;

-- Deleting clients: the client command and the data windows that remove clients.
CREATE OR REPLACE FUNCTION varnel_may_delete_clients() RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT varnel_may('203') OR varnel_may('501') OR varnel_may('502') OR varnel_may('503') $$;

CREATE OR REPLACE FUNCTION varnel_set_operator_role(old_code text, new_code text, can_login boolean,
                                                    set_password boolean, verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  old_name text := CASE WHEN coalesce(btrim(old_code), '') = '' THEN NULL ELSE varnel_role_of(old_code) END;
  new_name text := varnel_role_of(new_code);
BEGIN
  IF NOT varnel_manages_operators() THEN
    RAISE EXCEPTION 'only administrators manage operators' USING ERRCODE = '42501';
  END IF;
  IF octet_length(new_name) > 63 THEN
    RAISE EXCEPTION 'role name % is too long', new_name USING ERRCODE = '22023';
  END IF;
  IF old_name IS NOT NULL AND varnel_is_operator_role(old_name) THEN
    IF old_name <> new_name THEN
      EXECUTE format('ALTER ROLE %I RENAME TO %I', old_name, new_name);
    END IF;
  ELSIF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = new_name) THEN
    IF NOT varnel_is_operator_role(new_name) THEN
      RAISE EXCEPTION 'role % exists and is not an operator of this database', new_name USING ERRCODE = '42710';
    END IF;
  ELSE
    EXECUTE format('CREATE ROLE %I NOLOGIN IN ROLE %I', new_name, varnel_operator_group());
  END IF;
  EXECUTE format('ALTER ROLE %I %s', new_name, CASE WHEN can_login THEN 'LOGIN' ELSE 'NOLOGIN' END);
  IF set_password THEN
    IF coalesce(verifier, '') = '' THEN
      EXECUTE format('ALTER ROLE %I PASSWORD NULL', new_name);
    ELSIF verifier !~ '^SCRAM-SHA-256\$' THEN
      RAISE EXCEPTION 'a password is accepted only as a SCRAM verifier' USING ERRCODE = '22023';
    ELSE
      EXECUTE format('ALTER ROLE %I PASSWORD %L', new_name, verifier);
    END IF;
  END IF;
END $$;

CREATE OR REPLACE FUNCTION varnel_drop_operator_role(code text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE name text := varnel_role_of(code);
BEGIN
  IF NOT varnel_manages_operators() THEN
    RAISE EXCEPTION 'only administrators manage operators' USING ERRCODE = '42501';
  END IF;
  IF varnel_is_operator_role(name) THEN
    EXECUTE format('DROP ROLE %I', name);
  END IF;
END $$;

-- Hands clients over to another salesman. The server lets an operator change only the clients he
-- sees, and a changed row must stay in his sight: a limited operator handing his client to someone
-- outside his rule could not do it directly. Here the rows are those he sees now.
CREATE OR REPLACE FUNCTION varnel_hand_over(ids bigint[], salesman text) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
  r record;
  changed integer;
BEGIN
  IF NOT varnel_may('218') THEN
    RAISE EXCEPTION 'not permitted to hand clients over' USING ERRCODE = '42501';
  END IF;
  SELECT * INTO r FROM varnel_rule();
  UPDATE t_client SET f_empname = salesman
   WHERE f_id = ANY(ids) AND (r.flag = 0 OR f_empname = ANY(r.names));
  GET DIAGNOSTICS changed = ROW_COUNT;
  RETURN changed;
END $$;

CREATE OR REPLACE FUNCTION varnel_set_own_password(verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
  IF NOT varnel_is_operator_role(session_user) THEN
    RAISE EXCEPTION 'not an operator of this database' USING ERRCODE = '42501';
  END IF;
  IF coalesce(verifier, '') !~ '^SCRAM-SHA-256\$' THEN
    RAISE EXCEPTION 'a password is accepted only as a SCRAM verifier' USING ERRCODE = '22023';
  END IF;
  EXECUTE format('ALTER ROLE %I PASSWORD %L', session_user, verifier);
  UPDATE operlist SET f_mustchange = false WHERE varnel_role_of(f_code) = session_user;
END $$;
)sql";

// Policies, grants and the group, in one DO block: identifiers go through format('%I').
const char *const Rules = R"sql(
DO $do$
DECLARE
  grp text := varnel_operator_group();
  t text;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = grp) THEN
    EXECUTE format('CREATE ROLE %I NOLOGIN', grp);
  END IF;
  EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());
  EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I', current_database(), grp);
  EXECUTE format('GRANT USAGE ON SCHEMA public TO %I', grp);
  EXECUTE format('REVOKE TRUNCATE, REFERENCES, TRIGGER ON ALL TABLES IN SCHEMA public FROM %I', grp);
  EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %I', grp);
  EXECUTE format('GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %I', grp);
  EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %I', grp);
  EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA public GRANT USAGE, SELECT, UPDATE ON SEQUENCES TO %I', grp);
  REVOKE ALL ON FUNCTION varnel_set_operator_role(text, text, boolean, boolean, text) FROM PUBLIC;
  REVOKE ALL ON FUNCTION varnel_drop_operator_role(text) FROM PUBLIC;
  REVOKE ALL ON FUNCTION varnel_set_own_password(text) FROM PUBLIC;
  REVOKE ALL ON FUNCTION varnel_hand_over(bigint[], text) FROM PUBLIC;
  EXECUTE format('GRANT EXECUTE ON FUNCTION varnel_hand_over(bigint[], text) TO %I', grp);
  EXECUTE format('GRANT EXECUTE ON FUNCTION varnel_set_operator_role(text, text, boolean, boolean, text) TO %I', grp);
  EXECUTE format('GRANT EXECUTE ON FUNCTION varnel_drop_operator_role(text) TO %I', grp);
  EXECUTE format('GRANT EXECUTE ON FUNCTION varnel_set_own_password(text) TO %I', grp);

  ALTER TABLE t_client ENABLE ROW LEVEL SECURITY;
  DROP POLICY IF EXISTS varnel_sees ON t_client;
  CREATE POLICY varnel_sees ON t_client
    USING ((SELECT flag FROM varnel_rule()) = 0 OR f_empname IN (SELECT unnest(names) FROM varnel_rule()))
    WITH CHECK (true);
  DROP POLICY IF EXISTS varnel_delete ON t_client;
  CREATE POLICY varnel_delete ON t_client AS RESTRICTIVE FOR DELETE USING (varnel_may_delete_clients());

  FOREACH t IN ARRAY ARRAY['t_linkman', 't_lxrec', 't_bjrec', 't_htrec', 't_xsrec', 't_hfrec', 't_tsrec',
                           't_goodrec', 't_txrec', 't_cjrec', 't_importchange'] LOOP
    EXECUTE format('ALTER TABLE %I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('DROP POLICY IF EXISTS varnel_sees ON %I', t);
    EXECUTE format('CREATE POLICY varnel_sees ON %I USING ((SELECT flag FROM varnel_rule()) = 0 '
                   'OR EXISTS (SELECT 1 FROM t_client c WHERE c.f_cltid = %I.f_cltid)) WITH CHECK (true)', t, t);
  END LOOP;
  ALTER TABLE t_xsdetail ENABLE ROW LEVEL SECURITY;
  DROP POLICY IF EXISTS varnel_sees ON t_xsdetail;
  CREATE POLICY varnel_sees ON t_xsdetail
    USING ((SELECT flag FROM varnel_rule()) = 0 OR EXISTS (SELECT 1 FROM t_xsrec x WHERE x.f_code = t_xsdetail.f_code))
    WITH CHECK (true);

  FOREACH t IN ARRAY ARRAY['operlist', 'partlist', 'partlimit', 'limits'] LOOP
    EXECUTE format('ALTER TABLE %I ENABLE ROW LEVEL SECURITY', t);
    EXECUTE format('DROP POLICY IF EXISTS varnel_read ON %I', t);
    EXECUTE format('CREATE POLICY varnel_read ON %I FOR SELECT USING (true)', t);
    EXECUTE format('DROP POLICY IF EXISTS varnel_admin ON %I', t);
    EXECUTE format('CREATE POLICY varnel_admin ON %I USING (varnel_manages_operators()) '
                   'WITH CHECK (varnel_manages_operators())', t);
  END LOOP;
END
$do$;
)sql";

// Without parameters the text goes to exec unprepared, which is the path the Functions and Rules
// scripts take. With parameters it goes through execBound. Either way, a failure leaves the
// driver's message in *error when one is asked for.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &params, QString *error)
{
    if (params.isEmpty() ? query.exec(sql) : execBound(query, sql, params)) {
        return true;
    }
    if (error)
        *error = query.lastError().text();
    return false;
}

} // namespace

// Builds the same name as varnel_role_of on the server. For example, database "crm" and code "
// 007" give "crm.007"; only the code is trimmed.
QString roleName(const QString &database, const QString &code)
{
    return database + u'.' + code.trimmed();
}

// The rules count as installed once the varnel_rule() function exists. A non-PostgreSQL database,
// a closed one or a failed query answers false.
bool isInstalled(Database &database)
{
    if (database.engine() != Engine::Postgres || !database.isOpen())
        return false;
    QSqlQuery query(database.connection());
    return query.exec(QStringLiteral("SELECT to_regprocedure('varnel_rule()') IS NOT NULL")) && query.next()
        && query.value(0).toBool();
}

// This is the opposite default from isInstalled: on a non-PostgreSQL or closed database the whole
// data is the user's, so the answer is true. On the server the answer is true when no rules are
// installed, when the current user is a superuser, or when the current user is a member of the
// owner's role. A failed query gives false.
bool holdsWholeDatabase(Database &database)
{
    if (database.engine() != Engine::Postgres || !database.isOpen())
        return true;
    QSqlQuery query(database.connection());
    return query.exec(QStringLiteral(
               "SELECT to_regprocedure('varnel_rule()') IS NULL OR r.rolsuper"
               " OR pg_has_role(current_user, d.datdba, 'MEMBER')"
               " FROM pg_roles r, pg_database d WHERE r.rolname = current_user AND d.datname = current_database()"))
        && query.next() && query.value(0).toBool();
}

// Fixed text telling the user that only the database owner may back up or restore everything, and
// naming the command-line options the owner should run.
QString wholeDatabaseMessage()
{
    return QStringLiteral("这个网络数据库由服务器检查每个操作员能看到哪些客户，只有数据库所有者才能备份或恢复"
                          "整个数据库。请数据库所有者在服务器上以所有者身份运行 varnel-crm --backup（恢复用 "
                          "--restore 备份文件）。");
}

// libpq computes the SCRAM-SHA-256 verifier over the open connection. The call fails early when
// connectionOf finds no libpq connection. The buffer libpq allocates is copied into a QString and
// then released with PQfreemem.
std::optional<QString> verifier(Database &database, const QString &password, QString *error)
{
    pg_conn *conn = PostgresResult::connectionOf(database.connection().driver());
    if (!conn) {
        if (error)
            *error = QStringLiteral("no PostgreSQL connection");
        return std::nullopt;
    }
    const QByteArray typed = password.toUtf8();
    char *made = PQencryptPasswordConn(conn, typed.constData(), "", "scram-sha-256");
    if (!made) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(conn));
        return std::nullopt;
    }
    const QString result = QString::fromLatin1(made);
    PQfreemem(made);
    return result;
}

// The optional password carries three cases. nullopt leaves the role's password alone
// (set_password false). Blank text clears it: set_password is true with an empty verifier, which
// the server turns into PASSWORD NULL. Any other text is trimmed and sent as its verifier. An
// empty oldCode makes the server create the role, or adopt an existing operator role of that name,
// instead of renaming one.
bool saveOperatorRole(Database &database, const QString &oldCode, const QString &newCode, bool canLogin,
                      const std::optional<QString> &password, QString *error)
{
    QString made;
    // The password is trimmed before hashing, so leading and trailing blanks are never part of a
    // password set here.
    if (password && !password->trimmed().isEmpty()) {
        const auto scram = verifier(database, password->trimmed(), error);
        if (!scram)
            return false;
        made = *scram;
    }
    QSqlQuery query(database.connection());
    return run(query, QStringLiteral("SELECT varnel_set_operator_role(?, ?, ?, ?, ?)"),
               {oldCode.trimmed(), newCode.trimmed(), canLogin, password.has_value(), made}, error);
}

// The server drops a role only when it is a member of this database's operators' group. A code
// with no such role succeeds and changes nothing.
bool dropOperatorRole(Database &database, const QString &code, QString *error)
{
    QSqlQuery query(database.connection());
    return run(query, QStringLiteral("SELECT varnel_drop_operator_role(?)"), {code.trimmed()}, error);
}

// Unlike saveOperatorRole, the password is hashed as typed, without trimming. The server also
// clears the must-change flag of the operator rows mapped to the session's role.
bool setOwnPassword(Database &database, const QString &password, QString *error)
{
    const auto scram = verifier(database, password, error);
    if (!scram)
        return false;
    QSqlQuery query(database.connection());
    return run(query, QStringLiteral("SELECT varnel_set_own_password(?)"), {*scram}, error);
}

// The ids travel as one array-literal text cast to bigint[] on the server, so any count fits one
// bound parameter. For example, ids 5 and 12 give "{5,12}", and an empty list gives "{}", which
// matches no row. The server changes only the rows the operator's rule lets him see.
bool handOver(Database &database, const QList<qint64> &ids, const QString &salesman, QString *error)
{
    QStringList list;
    for (const qint64 id : ids)
        list << QString::number(id);
    QSqlQuery query(database.connection());
    return run(query, QStringLiteral("SELECT varnel_hand_over(CAST(? AS bigint[]), ?)"),
               {QString(u'{' + list.join(u',') + u'}'), salesman}, error);
}

// The driver's message is matched case-insensitively against fixed phrases. Any one of them found
// counts as a failed sign-in.
bool isAuthenticationFailure(const QString &driverText)
{
    static const char *const signs[]
        = {"password authentication failed", "no password supplied",  "is not permitted to log in",    "does not exist",
           "SCRAM authentication",           "authentication failed", "permission denied for database"};
    for (const char *sign : signs) {
        if (driverText.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The session user must be a superuser or hold CREATEROLE, and must also be a member of the
// owner's role. Then, inside one transaction, install puts in the functions and rules, clears the
// stored passwords, gives every operator row a role and drops stray roles. For a superuser it also
// lists the roles that lack a password. Any failure returns before the commit and leaves *report
// untouched.
bool install(Database &database, const std::optional<QString> &firstAdminPassword, InstallReport *report,
             QString *error)
{
    InstallReport made;
    QSqlQuery query(database.connection());
    // The first column joins superuser and CREATEROLE. The second tests membership in the owner's
    // role, which pg_has_role also grants to a superuser.
    if (!run(query,
             QStringLiteral("SELECT r.rolsuper OR r.rolcreaterole, pg_has_role(session_user, d.datdba, 'MEMBER'), "
                            "r.rolsuper, current_database() FROM pg_roles r, pg_database d "
                            "WHERE r.rolname = session_user AND d.datname = current_database()"),
             {}, error))
        return false;
    // No row, or either test false, refuses the install with one message that covers both causes.
    if (!query.next() || !query.value(0).toBool() || !query.value(1).toBool()) {
        if (error)
            *error = QStringLiteral("须由数据库的所有者（具有 CREATEROLE 权限）执行。");
        return false;
    }
    // These values are read before finish() releases the row. superuser later decides whether
    // pg_authid is queried and which list reports a role without a password.
    const bool superuser = query.value(2).toBool();
    const QString databaseName = query.value(3).toString();
    // finish() ends this result before the same connection runs isInstalled's query and begins the
    // transaction.
    query.finish();
    // This is checked before the scripts run, since varnel_rule() exists once they succeed. It
    // only chooses which of the two change lines the report shows.
    const bool wasInstalled = isInstalled(database);

    Transaction transaction(database);
    if (!transaction.isActive()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    // Copies set up at once (several first starts) take turns: the server's catalogue refuses two
    // transactions creating the same function together.
    if (!run(query, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('varnel server roles'))"), {}, error)
        || !run(query, QString::fromUtf8(Functions), {}, error) || !run(query, QString::fromUtf8(Rules), {}, error))
        return false;
    made.changes << (wasInstalled ? QStringLiteral("已更新服务器端的规则函数、行级安全策略和授权")
                                  : QStringLiteral("已建立操作员组、规则函数、行级安全策略和授权"));

    // Passwords are the server's from now on: the program's stored forms would only be material
    // for guessing, readable by every operator.
    if (!run(query, QStringLiteral("UPDATE OperList SET F_PassWord = '' WHERE F_PassWord <> ''"), {}, error))
        return false;
    // numRowsAffected counts the rows this UPDATE emptied; zero adds no line to the report.
    if (query.numRowsAffected() > 0)
        made.changes
            << QStringLiteral("已清除程序保存的 %1 个操作员密码（密码改由服务器保存）").arg(query.numRowsAffected());

    // hadRole records whether a role for this code already belonged to the operators' group, read
    // before any role is changed.
    struct Operator
    {
        QString code;
        QString name;
        bool disabled;
        bool hadRole;
    };
    QList<Operator> operators;
    if (!run(query,
             QStringLiteral("SELECT o.F_Code, o.F_Name, o.F_Flag, varnel_is_operator_role(varnel_role_of(o.F_Code)) "
                            "FROM OperList o ORDER BY o.F_ID"),
             {}, error))
        return false;
    // Every row is read into the list, and the query is finished, before saveOperatorRole runs its
    // own statements on the same connection.
    while (query.next())
        operators.append(
            {query.value(0).toString(), query.value(1).toString(), query.value(2).toBool(), query.value(3).toBool()});
    query.finish();
    for (const Operator &op : operators) {
        // Only operator 000 receives firstAdminPassword. Every other operator passes nullopt, so
        // the password the server holds for that role stays as it is.
        const bool first = op.code.trimmed() == QStringLiteral("000");
        const std::optional<QString> password = first ? firstAdminPassword : std::nullopt;
        // An operator that already has a role passes its own code as the old code, so the server
        // keeps that role and only sets LOGIN or NOLOGIN. One without a role passes empty text, so
        // the server creates the role or adopts one instead. A disabled operator gets NOLOGIN.
        if (!saveOperatorRole(database, op.hadRole ? op.code : QString(), op.code, !op.disabled, password, error))
            return false;
        const QString role = roleName(databaseName, op.code);
        if (!op.hadRole)
            made.changes << QStringLiteral("已建立操作员 %1 %2 的登录角色 %3").arg(op.code, op.name, role);
        // A new, enabled operator without a password is listed here only for a non-superuser. For
        // a superuser, the pg_authid query below lists every such role, new ones included, so each
        // appears once.
        if (password)
            made.changes << QStringLiteral("已设置操作员 %1 的密码").arg(op.code);
        else if (!op.hadRole && !op.disabled && !superuser)
            made.withoutPassword << op.code + u' ' + op.name;
    }
    // A login role whose operator the data no longer has (a restored older file, a row removed
    // behind the program's back) would still connect: it goes.
    QStringList strays;
    // These are the members of this database's operators' group whose names match no operator
    // row's role name.
    if (!run(query,
             QStringLiteral("SELECT r.rolname FROM pg_roles r JOIN pg_auth_members m ON m.member = r.oid "
                            "JOIN pg_roles g ON g.oid = m.roleid WHERE g.rolname = varnel_operator_group() "
                            "AND NOT EXISTS (SELECT 1 FROM OperList o WHERE varnel_role_of(o.F_Code) = r.rolname) "
                            "ORDER BY r.rolname"),
             {}, error))
        return false;
    while (query.next())
        strays << query.value(0).toString();
    query.finish();
    // dropOperatorRole takes a code and rebuilds the name from it, so only roles with this
    // database's prefix are handled. For example, "crm.042" in database crm yields code "042";
    // other names are skipped.
    const QString prefix = databaseName + u'.';
    for (const QString &role : std::as_const(strays)) {
        if (!role.startsWith(prefix))
            continue;
        if (!dropOperatorRole(database, role.mid(prefix.size()), error))
            return false;
        made.changes << QStringLiteral("已删除没有对应操作员的登录角色 %1").arg(role);
    }
    // Which roles still have no password: they cannot sign in until the administrator sets one.
    // Only a superuser may read that of roles made before.
    if (superuser) {
        // Disabled operators are left out of this list, since they have no login for which a
        // password would be needed.
        if (!run(query,
                 QStringLiteral("SELECT o.F_Code, o.F_Name FROM OperList o JOIN pg_authid a "
                                "ON a.rolname = varnel_role_of(o.F_Code) WHERE a.rolpassword IS NULL "
                                "AND NOT o.F_Flag ORDER BY o.F_ID"),
                 {}, error))
            return false;
        while (query.next())
            made.withoutPassword << query.value(0).toString() + u' ' + query.value(1).toString();
        query.finish();
    }
    // Nothing collected reaches *report unless this commit succeeds.
    if (!transaction.commit()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    // This is read after the commit and outside the transaction, so its failure cannot undo the
    // install; it then leaves authDelayLoaded as made holds it. auth_delay anywhere in the preload
    // list counts as loaded.
    if (query.exec(QStringLiteral("SELECT current_setting('shared_preload_libraries')")) && query.next())
        made.authDelayLoaded = query.value(0).toString().contains(QLatin1String("auth_delay"));
    query.finish();
    if (report)
        *report = made;
    return true;
}

} // namespace ServerRoles
