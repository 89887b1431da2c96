#pragma once

#include <QCommandLineOption>
#include <QString>

class Prompter;
class QCommandLineParser;

// The maintenance verbs for the machine's administrator and cron (whoever can read the database
// already): --backup [DIR], --restore FILE [--yes], --export-emails FILE. Each prints what it did
// and ends non-zero on failure; they share the windows' code and checks.
class MaintenanceCommandLine
{
public:
    // Adds the options to `parser`, before it processes the arguments.
    explicit MaintenanceCommandLine(QCommandLineParser &parser);

    // After processing: whether one of the verbs was given.
    bool requested() const;
    // Runs it on the database the home's config.ini names. Questions go to the terminal.
    int run(const QString &home, Prompter &prompter) const;

private:
    QCommandLineParser &m_parser;
    QCommandLineOption m_backup;
    QCommandLineOption m_restore;
    QCommandLineOption m_yes;
    QCommandLineOption m_exportEmails;
};
