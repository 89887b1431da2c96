#pragma once

#include "db/SqlExec.h"

#include <QDateTime>
#include <QString>

class Clock;
class Database;
class Transaction;

// Slows down guessing: after FreeFailures wrong passwords in a row for one operator code, the code
// must wait before its password is checked again, 1 s, then 2 s, 4 s … up to MaxWaitSeconds. The
// count lives in the database (t_loginguard), so restarting the program does not reset it, and a
// correct password does. Refusals of one code that follow each other within BurstPauseMinutes form
// one burst; only the first of a burst goes into the operator log.
//
// A password is checked only after reserve() has counted the try in a write transaction that
// serialises the code's tries, so copies of the program started together cannot each get a check
// the wait would refuse, and no count is lost.
class SignInGuard
{
public:
    static constexpr int FreeFailures = 5;
    static constexpr int MaxWaitSeconds = 30;
    static constexpr int BurstPauseMinutes = 10;

    SignInGuard(Database &database, const Clock &clock);

    // The wait after `failures` wrong passwords in a row: 0 up to FreeFailures, then doubling.
    static int waitAfter(int failures);
    // "密码错误次数过多，请等待 N 秒后再试！"
    static QString waitMessage(int seconds);

    // The answer to reserve(): whether the password may be checked now.
    struct Attempt
    {
        enum class Result { Granted, MustWait, Unavailable };
        Result result = Result::Unavailable;
        int secondsToWait = 0; // MustWait: whole seconds left
        int failures = 0; // Granted: wrong passwords in a row, this try counted as one
        bool newBurst = false; // Granted: this try, if wrong, begins a burst
        bool busy = false; // Unavailable: other copies held the database for all of the write patience
        QString error; // Unavailable: the driver's reason otherwise
    };
    // Takes one password check for the code: refused while the code must wait, else counted at
    // once as a wrong password, which recordSuccess() takes back. No count, no check: a database
    // that cannot be written makes the answer Unavailable.
    Attempt reserve(const QString &code);

    // Whole seconds the code must still wait before a password is checked; 0 when it may try now.
    int secondsToWait(const QString &code);
    // A refused attempt for the code: `wrongPassword` counts towards the wait, other refusals
    // (unknown or disabled operator) only towards the burst. True when it begins a new burst.
    bool recordFailure(const QString &code, bool wrongPassword);
    // A correct password: the count starts again.
    void recordSuccess(const QString &code);
    // The statement recordSuccess() runs, to send ahead with the reads of the sign-in.
    ReadAhead::Statement successStatement(const QString &code) const;
    // Wrong passwords in a row for the code now (0 when none or unreadable).
    int failures(const QString &code);

private:
    struct State
    {
        int failures = 0;
        QDateTime lastFailure; // invalid when none
    };
    State read(const QString &code, bool *ok, QString *error = nullptr);
    // Inside a write transaction: waits for other copies' tries of the code to end, then reads
    // its state.
    bool lockAndRead(const QString &code, State *state, QString *error);
    QList<ReadAhead::Statement> lockAndReadStatements(const QString &code) const;
    // Writes the code's state as the transaction's last statement and commits.
    bool commitState(Transaction &transaction, const QString &code, int failures, const QDateTime &lastFailure,
                     QString *error);
    static int secondsLeft(const State &state, const QDateTime &now);
    static bool beginsBurst(const State &state, const QDateTime &now);

    Database &m_database;
    const Clock &m_clock;
};
