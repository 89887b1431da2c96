#pragma once

#include <QCommandLineOption>
#include <QString>

class CommandLineSignIn;
class Prompter;
class QCommandLineParser;

// The maintenance verbs for the machine's administrator and cron: --backup [DIR], --restore FILE
// [--yes], --export-emails FILE. Each runs for an operator signed in with --operator whose role
// holds the permission of the window that does the same, and is logged under that operator. Each
// prints what it did and ends non-zero on failure; they share the windows' code and checks.
class MaintenanceCommandLine
{
public:
    // Adds the options to `parser`, before it processes the arguments.
    explicit MaintenanceCommandLine(QCommandLineParser &parser);

    // After processing: whether one of the verbs was given.
    bool requested() const;
    // Runs it on the database the home's config.ini names for the operator `signIn` names.
    // Questions go to the terminal.
    int run(const QString &home, Prompter &prompter, const CommandLineSignIn &signIn) const;

private:
    QCommandLineParser &m_parser;
    QCommandLineOption m_backup;
    QCommandLineOption m_restore;
    QCommandLineOption m_yes;
    QCommandLineOption m_exportEmails;
};
