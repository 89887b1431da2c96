#pragma once

#include "core/Session.h"

#include <QString>

#include <optional>

class AppContext;

// What the login dialog does, without its widgets: name look-up, the password check with its
// count of failures, and filling the signed-in operator's state.
class OperatorLogin
{
public:
    enum class Outcome {
        Stay, // the dialog stays open (a message was shown)
        SignedIn, // the new operator's state is in the context's session
        Cancelled, // change of operator given up: the previous operator stays
        EndProgram, // first login given up or refused
        NewPasswordNeeded, // the password is right, but a new one must be set before signing in
    };
    enum class Focus { Code, Password };
    // What a password check came to.
    enum class Verdict {
        Accepted, // the password is right and the operator may sign in; the count starts again
        UnknownOperator,
        OperatorDisabled, // said whatever the password, which is not checked
        RoleUnusable, // the same
        MustWait, // the code must wait: the password was not checked
        WrongPassword,
        Unavailable, // the try could not be counted (the database busy or failing): nothing checked
    };
    struct Check
    {
        Verdict verdict = Verdict::Unavailable;
        int seconds = 0; // MustWait: seconds left; WrongPassword: the wait before the next try
        QString error; // Unavailable: the message for the user
        bool mustChange = false; // Accepted: the operator must set a new password before working
    };
    // Where the operator signs in.
    enum class Place { LoginDialog, CommandLine };

    OperatorLogin(AppContext &context, bool reLogin);

    bool isReLogin() const { return m_reLogin; }
    AppContext &context() const { return m_context; }
    int failCount() const { return m_failCount; }
    Focus focus() const { return m_focus; }

    // The code of the operator who last signed in ([Config] CurOperCode).
    QString initialCode() const;
    // The operator's name for a code (blanks around it do not count); empty when there is none.
    QString lookupName(const QString &code);

    // The check of a code and password that the dialog and the command line share: the waits
    // after wrong passwords, their count, the log rows of failed sign-ins. Shows nothing.
    // With `guardResetLater`, a right password's reset of the sign-in guard is left to the caller
    // (LoadOperatorState's `resetGuard`), which sends it with the reads of the sign-in.
    Check check(const QString &code, const QString &password, bool guardResetLater = false);
    Outcome confirm(const QString &code, const QString &name, const QString &password);
    // After NewPasswordNeeded: the new password was stored (`set`) and the operator signs in, or
    // it was not and he stays outside.
    Outcome afterNewPassword(const QString &code, const QString &name, bool set);
    Outcome cancel() const;
    // Whole seconds the code must still wait before its password is checked; 0 when it may try.
    int secondsToWait(const QString &code);

    // The message for a refused operator (disabled, role unusable, unknown, wrong password).
    static QString refusalText(Verdict verdict);
    // "用户名或密码不正确…", with the wait before the next try when there is one.
    static QString wrongPasswordText(int wait);

    // Fills the session for the operator as LoadOperatorState does; false leaves it untouched. In
    // the login dialog it also remembers the code in config.ini and logs the sign-in.
    // `resetGuard`: the code's password was just found right, and the sign-in guard's count of it
    // starts again, in the same round trip as the reads.
    static bool LoadOperatorState(AppContext &context, const QString &typedCode, const QString &name,
                                  Place place = Place::LoginDialog, bool resetGuard = false);

    static constexpr int MaxFailures = 3;

private:
    struct StoredOperator
    {
        QString password;
        bool disabled = false;
        bool roleUnusable = false; // disabled, or no such role
        bool mustChange = false;
    };
    std::optional<StoredOperator> readOperator(const QString &code);
    // The check where the server holds the passwords: the operator's own connection is the check.
    Check checkOnServer(const QString &code, const QString &password);
    // A failed attempt goes into the operator log with the code that was tried (never the
    // password), so an administrator can see guessing; the first of a burst only, so guessing
    // cannot flood the log. logRefusal counts a refusal that checked no password towards the burst.
    void logRefusal(const QString &code, const QString &reason);
    void logBurst(const QString &code, const QString &reason);

    AppContext &m_context;
    bool m_reLogin;
    int m_failCount = 0;
    bool m_loggedBurst = false; // one of this dialog's failures began a burst
    Focus m_focus = Focus::Code;
};
