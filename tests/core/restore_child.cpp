// Restores a backup over the database of a program home the way a copy of the program does, for
// the test that kills a restore midway:
//
//     restore_child HOME FILE
//
// The safety copy goes to HOME/backup. Prints the outcome and exits 0 once restored.
#include "core/AppContext.h"
#include "core/BackupRestore.h"
#include "core/Clock.h"
#include "support/ScriptedPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return 2;
    ScriptedPrompter prompter;
    SystemClock clock;
    AppContext context(arguments.at(1), prompter, clock);
    QString error;
    QTextStream out(stdout);
    if (!context.connect(&error)) {
        out << error << Qt::endl;
        return 1;
    }
    const Backup::RestoreResult result = Backup::restore(
        context.database(), arguments.at(2), QDir(arguments.at(1)).filePath(QStringLiteral("backup")), clock.now());
    out << result.message << Qt::endl;
    return result.ok() ? 0 : 1;
}
