#include "PostgresRestore.h"

#include "BackupEngines.h"
#include "db/ConnectionSettings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

namespace PostgresBackup {

namespace {

// How long the session waits for the tables' locks before the restore is given up.
constexpr int LockTimeoutSeconds = 30;

// The statements before the archive: the session is alone on the database, and every table of the
// schema is locked against writers (readers, pg_dump among them, go on) before the transaction
// takes its snapshot, so the snapshot holds every row any writer committed. The table names are
// read first, as identifiers the server quotes: a query inside the transaction would take the
// snapshot before the locks.
const char *const Opening = R"sql(
SET lock_timeout = '%1s';
SELECT 'others:' || count(*) FROM pg_stat_activity
 WHERE datname = current_database() AND backend_type = 'client backend'
   AND pid <> pg_backend_pid() AND pid <> :self;
SELECT string_agg(format('%I.%I', schemaname, tablename), ', ') AS tables
  FROM pg_tables WHERE schemaname = current_schema() \gset
BEGIN ISOLATION LEVEL REPEATABLE READ;
LOCK TABLE :tables IN EXCLUSIVE MODE;
SELECT 'others:' || count(*) FROM pg_stat_activity
 WHERE datname = current_database() AND backend_type = 'client backend'
   AND pid <> pg_backend_pid() AND pid <> :self;
SELECT 'snapshot:' || pg_export_snapshot();
)sql";

// Before the archive, once the current data is saved: the policies of a team database whose server
// checks the operators name other tables (a record is seen when its client is) and would hold the
// tables the archive drops. The archive brings its own back; the caller puts the rules on again.
const char *const ClearingPolicies = R"sql(
SELECT format('DROP POLICY %I ON %I.%I', policyname, schemaname, tablename) FROM pg_policies
 WHERE schemaname = current_schema() AND policyname LIKE 'varnel%' \gexec
)sql";

// After the archive: its stamp, in the same transaction.
const char *const Closing = R"sql(
RESET search_path;
INSERT INTO t_restorelog (F_Stamp, F_RestoredAt, F_File) VALUES (:'stamp', :'at', left(:'file', 255));
COMMIT;
)sql";

// psql reading the restore's statements from this program, one line at a time. Nothing is
// committed before the last line: if this program dies, psql reads the end of its input and
// leaves, and the server rolls the transaction back with the session.
class PsqlSession
{
public:
    PsqlSession(const ConnectionSettings &settings, const Replacement &replacement)
        : m_password(settings)
    {
        m_password.applyTo(m_psql);
        m_psql.setProgram(QStandardPaths::findExecutable(QStringLiteral("psql")));
        m_psql.setArguments(connectionArguments(settings)
                            << QStringLiteral("--no-psqlrc") << QStringLiteral("--quiet")
                            << QStringLiteral("--no-align") << QStringLiteral("--tuples-only")
                            << QStringLiteral("--set=ON_ERROR_STOP=1")
                            << QStringLiteral("--set=self=%1").arg(replacement.ownSession)
                            << QStringLiteral("--set=stamp=") + replacement.stamp
                            << QStringLiteral("--set=at=") + replacement.restoredAt
                            << QStringLiteral("--set=file=") + replacement.archive);
    }
    ~PsqlSession() { abandon(); }

    bool start(QString *error)
    {
        m_psql.start();
        if (m_psql.program().isEmpty() || !m_psql.waitForStarted()) {
            *error = QStringLiteral("psql: %1").arg(m_psql.errorString());
            return false;
        }
        return true;
    }

    bool send(const QByteArray &text, QString *error)
    {
        m_psql.write(text);
        // Keep little in flight, so a psql that stopped at an error is heard of soon.
        while (m_psql.bytesToWrite() > 0) {
            if (m_psql.state() != QProcess::Running)
                return failed(error);
            m_psql.waitForBytesWritten(200);
        }
        return m_psql.state() == QProcess::Running || failed(error);
    }

    // The value psql printed after "label:"; nothing when it stopped or took longer than `within`.
    std::optional<QByteArray> valueOf(const QByteArray &label, int within, QString *error)
    {
        const QByteArray prefix = label + ':';
        const QDeadlineTimer deadline(within);
        for (;;) {
            while (m_psql.canReadLine()) {
                const QByteArray line = m_psql.readLine().trimmed();
                if (line.startsWith(prefix))
                    return line.mid(prefix.size());
            }
            if (m_psql.state() != QProcess::Running || deadline.hasExpired()) {
                failed(error);
                return std::nullopt;
            }
            m_psql.waitForReadyRead(100);
        }
    }

    // The end of the input: psql runs what it has and leaves; true when all of it succeeded.
    bool finish(QString *error)
    {
        m_psql.closeWriteChannel();
        if (!m_psql.waitForFinished(-1) || m_psql.exitStatus() != QProcess::NormalExit || m_psql.exitCode() != 0)
            return failed(error);
        return true;
    }

    // Ends the session without its COMMIT.
    void abandon()
    {
        if (m_psql.state() == QProcess::NotRunning)
            return;
        m_psql.kill();
        m_psql.waitForFinished();
    }

private:
    ToolPassword m_password;
    bool failed(QString *error)
    {
        if (m_psql.state() == QProcess::Running && !m_psql.waitForFinished(0))
            abandon();
        const QString said = QString::fromLocal8Bit(m_psql.readAllStandardError()).trimmed();
        *error = said.isEmpty() ? QStringLiteral("psql stopped: %1").arg(m_psql.errorString()) : said;
        return false;
    }

    QProcess m_psql;
};

} // namespace

Replaced replace(const ConnectionSettings &settings, const Replacement &replacement, QString *error)
{
    QString why;
    const auto failed = [&why, error](Replaced outcome = Replaced::Failed) {
        if (error)
            *error = why;
        return outcome;
    };
    // The archive as statements psql runs inside the session's transaction.
    QTemporaryDir work;
    const QString script = work.filePath(QStringLiteral("restore.sql"));
    if (!work.isValid()
        || !runTool(QStringLiteral("pg_restore"),
                    {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                     QStringLiteral("--no-privileges"), QStringLiteral("--file=") + script, replacement.archive},
                    nullptr, &why))
        return failed();

    PsqlSession session(settings, replacement);
    if (!session.start(&why)
        || !session.send(QByteArray(Opening).replace("%1", QByteArray::number(LockTimeoutSeconds)), &why))
        return failed();
    const int patience = (LockTimeoutSeconds + 30) * 1000;
    for (int check = 0; check < 2; ++check) {
        const auto others = session.valueOf("others", patience, &why);
        if (!others)
            return failed();
        if (others->toLongLong() != 0) {
            why = QStringLiteral("%1 other sessions use the database").arg(QString::fromLatin1(*others));
            return failed(Replaced::InUse);
        }
    }
    const auto snapshot = session.valueOf("snapshot", patience, &why);
    if (!snapshot)
        return failed();
    if (replacement.saveCurrent && !replacement.saveCurrent(QString::fromLatin1(*snapshot), &why))
        return failed();

    if (!session.send(ClearingPolicies, &why))
        return failed();
    QFile statements(script);
    if (!statements.open(QIODevice::ReadOnly)) {
        why = statements.errorString();
        return failed();
    }
    while (!statements.atEnd()) {
        const QByteArray chunk = statements.read(1 << 20);
        if (chunk.isEmpty() && statements.error() != QFileDevice::NoError) {
            why = statements.errorString();
            return failed();
        }
        if (!session.send(chunk, &why))
            return failed();
    }
    if (!session.send(Closing, &why) || !session.finish(&why))
        return failed();
    return Replaced::Done;
}

} // namespace PostgresBackup
