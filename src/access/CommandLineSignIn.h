#pragma once

#include <QCommandLineOption>
#include <QString>

#include <optional>

class AppContext;
class QCommandLineParser;

// Who runs a verb of the command line that reads or changes data: --operator CODE and that
// operator's password, typed on the terminal without echo, or for cron read from --password-file
// (a file only its owner may read; an empty file is the empty password). The password is checked
// as the login dialog checks it, with the same waits after wrong ones, and the operator's role must
// hold the permission of the window that does the same work.
class CommandLineSignIn
{
public:
    struct Credentials
    {
        QString code;
        QString password;
    };

    // Adds --operator and --password-file to `parser`, before it processes the arguments.
    explicit CommandLineSignIn(QCommandLineParser &parser);

    // After processing, before the database is opened: the code, and the password from the file
    // or the terminal. Nothing, with the reason in *refusal, when either is missing or the file may
    // not be used.
    std::optional<Credentials> credentials(QString *refusal) const;
    // Whether --operator was given at all.
    bool operatorGiven() const;

    // On a connected context: signs the operator in for work that needs the permission `code`
    // (an ActionNNN number). True leaves the operator's state in the context's session; false the
    // reason in *refusal, with nothing written but what a failed sign-in writes in the window.
    static bool signIn(AppContext &context, const Credentials &credentials, const QString &permission,
                       QString *refusal);

    // For --init on a team database: the first administrator's (operator 000's) new password,
    // from --password-file or typed twice on the terminal; nothing when neither is at hand.
    std::optional<QString> firstAdministratorPassword(QString *refusal) const;
    bool hasPasswordFile() const;

    // The password in a file: refused when group or others may read it. An empty file is the
    // empty password; blanks around it do not count, as in the login dialog.
    static std::optional<QString> readPasswordFile(const QString &path, QString *refusal);

private:
    QCommandLineParser &m_parser;
    QCommandLineOption m_operator;
    QCommandLineOption m_passwordFile;
};
