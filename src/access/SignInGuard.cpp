#include "SignInGuard.h"

#include "core/Clock.h"
#include "db/Database.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QDebug>
#include <QSqlQuery>

#include <cmath>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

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
    if (failures < FreeFailures)
        return 0;
    const int doublings = std::min(failures - FreeFailures, 5); // 2^5 is past the longest wait
    return std::min(1 << doublings, MaxWaitSeconds);
}

QString SignInGuard::waitMessage(int seconds)
{
    return QStringLiteral("密码错误次数过多，请等待 %1 秒后再试！").arg(seconds);
}

SignInGuard::State SignInGuard::read(const QString &code, bool *ok)
{
    State state;
    QSqlQuery query(m_database.connection());
    query.setForwardOnly(true);
    QString error;
    *ok = execBound(query, QStringLiteral("SELECT F_Failures, F_LastFailure FROM t_loginguard WHERE F_OperCode = ?"),
                    {key(code)}, &error);
    if (!*ok) {
        qWarning().noquote() << "sign-in guard not read:" << error;
        return state;
    }
    if (query.next()) {
        state.failures = query.value(0).toInt();
        state.lastFailure = QDateTime::fromString(query.value(1).toString(), TimeFormat);
    }
    return state;
}

int SignInGuard::secondsToWait(const QString &code)
{
    bool ok = false;
    const State state = read(code, &ok);
    const int wait = waitAfter(state.failures);
    if (!ok || wait == 0 || !state.lastFailure.isValid())
        return 0;
    const qint64 passedMs = state.lastFailure.msecsTo(m_clock.now());
    // A clock set back never makes the wait longer than the rule gives.
    const qint64 leftMs = std::clamp<qint64>(qint64(wait) * 1000 - passedMs, 0, qint64(wait) * 1000);
    return int(std::ceil(double(leftMs) / 1000.0));
}

int SignInGuard::failures(const QString &code)
{
    bool ok = false;
    return read(code, &ok).failures;
}

bool SignInGuard::recordFailure(const QString &code, bool wrongPassword)
{
    const QDateTime now = m_clock.now();
    Transaction transaction(m_database);
    if (!transaction.isActive()) {
        qWarning().noquote() << "sign-in guard not written:" << transaction.error();
        return true; // the attempt is logged on its own rather than lost
    }
    bool ok = false;
    const State state = read(code, &ok);
    if (!ok)
        return true;
    const bool newBurst = !state.lastFailure.isValid()
        || state.lastFailure.secsTo(now) >= qint64(BurstPauseMinutes) * 60 || state.lastFailure > now;
    const int failures = state.failures + (wrongPassword ? 1 : 0);
    QSqlQuery query(m_database.connection());
    QString error;
    bool written = execBound(
        query, QStringLiteral("UPDATE t_loginguard SET F_Failures = ?, F_LastFailure = ? WHERE F_OperCode = ?"),
        {failures, now.toString(TimeFormat), key(code)}, &error);
    if (written && query.numRowsAffected() < 1)
        written = execBound(
            query, QStringLiteral("INSERT INTO t_loginguard (F_OperCode, F_Failures, F_LastFailure) VALUES (?, ?, ?)"),
            {key(code), failures, now.toString(TimeFormat)}, &error);
    if (!written || !transaction.commit()) {
        qWarning().noquote() << "sign-in guard not written:" << error << transaction.error();
        return true;
    }
    return newBurst;
}

void SignInGuard::recordSuccess(const QString &code)
{
    QSqlQuery query(m_database.connection());
    QString error;
    if (!m_database.retryWhileBusy(query, [&] {
            return execBound(query, QStringLiteral("DELETE FROM t_loginguard WHERE F_OperCode = ?"), {key(code)},
                             &error);
        }))
        qWarning().noquote() << "sign-in guard not reset:" << error;
}
