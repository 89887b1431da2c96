/*
 * Keeps a per-code count of wrong passwords, and the time of the last one, in t_loginguard, and
 * turns them into a wait before the next password check. reserve() and recordFailure() each open a
 * Transaction that carries lockAndReadStatements(). They take the code's lock where the dialect
 * has one, read the row through read(), and write it back with commitState() as the commit.
 * secondsLeft() and beginsBurst() judge the state read against the clock's now. recordSuccess()
 * deletes the row, so the next read finds none and the count starts from zero.
 */
#include "SignInGuard.h"

#include "core/Clock.h"
#include "db/Database.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QDebug>
#include <QSqlQuery>

#include <cmath>

namespace {

// Fixed-width text with milliseconds; read() parses with the same format, so a stored value that
// does not match comes back invalid and gives no wait.
const QString TimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
const QString StateRead = QStringLiteral("SELECT F_Failures, F_LastFailure FROM t_loginguard WHERE F_OperCode = ?");

// Every read, write and lock uses the trimmed code, so "001 " and "001" share one row.
QString key(const QString &code)
{
    return code.trimmed();
}

} // namespace

SignInGuard::SignInGuard(Database &database, const Clock &clock)
    : m_database(database)
    , m_clock(clock)
{
}

int SignInGuard::waitAfter(int failures)
{
    // Worked: 4 failures give 0; 5 give 2^0 = 1 s, 6 give 2 s and 8 give 8 s; 10 or more cap the
    // doublings at 5, giving 32 s, cut to MaxWaitSeconds.
    if (failures < FreeFailures)
        return 0;
    const int doublings = std::min(failures - FreeFailures, 5); // 2^5 is past the longest wait
    return std::min(1 << doublings, MaxWaitSeconds);
}

QString SignInGuard::waitMessage(int seconds)
{
    return QStringLiteral("密码错误次数过多，请等待 %1 秒后再试！").arg(seconds);
}

SignInGuard::State SignInGuard::read(const QString &code, bool *ok, QString *error)
{
    State state;
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    QString failure;
    *ok = execBound(query, StateRead, {key(code)}, &failure);
    if (!*ok) {
        qWarning().noquote() << "sign-in guard not read:" << failure;
        if (error)
            *error = failure;
        return state;
    }
    // With no row for the code the default state stays: no failures and an invalid time, which
    // together give no wait.
    if (query.next()) {
        state.failures = query.value(0).toInt();
        state.lastFailure = QDateTime::fromString(query.value(1).toString(), TimeFormat);
    }
    return state;
}

int SignInGuard::secondsLeft(const State &state, const QDateTime &now)
{
    const int wait = waitAfter(state.failures);
    // An invalid last failure, either none stored or not parsable, means no wait even when
    // failures are counted.
    if (wait == 0 || !state.lastFailure.isValid())
        return 0;
    const qint64 passedMs = state.lastFailure.msecsTo(now);
    // A clock set back never makes the wait longer than the rule gives.
    const qint64 leftMs = std::clamp<qint64>(qint64(wait) * 1000 - passedMs, 0, qint64(wait) * 1000);
    // Rounds up so that a part of a second still counts: a 4 s wait with 1.5 s passed leaves 2500
    // ms, shown as 3.
    return int(std::ceil(double(leftMs) / 1000.0));
}

bool SignInGuard::beginsBurst(const State &state, const QDateTime &now)
{
    // A burst begins with the first refusal, after a pause of at least BurstPauseMinutes, or when
    // the stored time lies after now.
    return !state.lastFailure.isValid() || state.lastFailure.secsTo(now) >= qint64(BurstPauseMinutes) * 60
        || state.lastFailure > now;
}

int SignInGuard::secondsToWait(const QString &code)
{
    bool ok = false;
    const State state = read(code, &ok);
    // A failed read gives 0, so an unreadable guard never blocks the code.
    return ok ? secondsLeft(state, m_clock.now()) : 0;
}

int SignInGuard::failures(const QString &code)
{
    bool ok = false;
    return read(code, &ok).failures;
}

QList<ReadAhead::Statement> SignInGuard::lockAndReadStatements(const QString &code) const
{
    // SQLite's write transaction already holds the whole database; PostgreSQL needs the code's own
    // lock, which also covers a code that has no row yet. Sent with the begin, the read after the
    // lock: the server runs them in order, so the read sees what the last holder wrote.
    QList<ReadAhead::Statement> statements;
    const QString lock = m_database.dialect().lockSeriesStatement();
    if (!lock.isEmpty())
        statements.append({lock, {QString(QStringLiteral("t_loginguard/") + key(code))}});
    statements.append({StateRead, {key(code)}});
    return statements;
}

bool SignInGuard::lockAndRead(const QString &code, State *state, QString *error)
{
    const QList<ReadAhead::Statement> statements = lockAndReadStatements(code);
    // A single statement means this dialect has no lock, and only the read is needed.
    if (statements.size() > 1) {
        QSqlQuery query(m_database.connection());
        if (!execBound(query, statements.first().sql, statements.first().params, error))
            return false;
    }
    bool ok = false;
    *state = read(code, &ok, error);
    return ok;
}

bool SignInGuard::commitState(Transaction &transaction, const QString &code, int failures, const QDateTime &lastFailure,
                              QString *error)
{
    // An upsert: the first failure inserts the row, and later ones overwrite both columns.
    const bool ok = transaction.commitWith(
        QStringLiteral("INSERT INTO t_loginguard (F_OperCode, F_Failures, F_LastFailure) VALUES (?, ?, ?) "
                       "ON CONFLICT (F_OperCode) DO UPDATE SET F_Failures = excluded.F_Failures, "
                       "F_LastFailure = excluded.F_LastFailure"),
        {key(code), failures, lastFailure.toString(TimeFormat)});
    if (!ok && error)
        *error = transaction.error();
    return ok;
}

SignInGuard::Attempt SignInGuard::reserve(const QString &code)
{
    Attempt attempt;
    Transaction transaction(m_database, lockAndReadStatements(code));
    if (!transaction.isActive()) {
        attempt.busy = transaction.isBusy();
        attempt.error = transaction.error();
        return attempt;
    }
    const QDateTime now = m_clock.now();
    State state;
    QString error;
    if (!lockAndRead(code, &state, &error)) {
        attempt.error = error;
        return attempt;
    }
    // A wait found here returns without committing, so a refused try adds nothing to the count.
    if (const int left = secondsLeft(state, now); left > 0) {
        attempt.result = Attempt::Result::MustWait;
        attempt.secondsToWait = left;
        return attempt;
    }
    // The try is counted as wrong in advance, with now as its time; a correct password later
    // deletes the row through recordSuccess().
    if (!commitState(transaction, code, state.failures + 1, now, &error)) {
        attempt.busy = transaction.isBusy();
        attempt.error = error;
        return attempt;
    }
    attempt.result = Attempt::Result::Granted;
    attempt.failures = state.failures + 1;
    // Judged on the state before this try, so the pause is measured from the previous refusal.
    attempt.newBurst = beginsBurst(state, now);
    return attempt;
}

bool SignInGuard::recordFailure(const QString &code, bool wrongPassword)
{
    const QDateTime now = m_clock.now();
    Transaction transaction(m_database, lockAndReadStatements(code));
    State state;
    QString error;
    if (!transaction.isActive() || !lockAndRead(code, &state, &error)
        || !commitState(transaction, code, state.failures + (wrongPassword ? 1 : 0), now, &error)) {
        qWarning().noquote() << "sign-in guard not written:" << error << transaction.error();
        return true; // the attempt is logged on its own rather than lost
    }
    return beginsBurst(state, now);
}

ReadAhead::Statement SignInGuard::successStatement(const QString &code) const
{
    return {QStringLiteral("DELETE FROM t_loginguard WHERE F_OperCode = ?"), {key(code)}};
}

void SignInGuard::recordSuccess(const QString &code)
{
    QSqlQuery query(m_database.connection());
    QString error;
    const ReadAhead::Statement reset = successStatement(code);
    // A reset that fails is only logged, so the sign-in still succeeds and the old count stays in
    // the table.
    if (!m_database.retryWhileBusy(query, [&] { return execBound(query, reset.sql, reset.params, &error); }))
        qWarning().noquote() << "sign-in guard not reset:" << error;
}
