#pragma once

#include <QString>

class CommandLineSignIn;
class Prompter;

// varnel-crm --home D --operator CODE --migrate-mdb FILE [--dry-run]: brings the earlier program's
// client.mdb into the home's database (new or without clients), for an operator whose role holds
// "数据备份恢复". Prints per table what was read, written and refused, the values to look at and
// the operators who must set a password; the exit code is 0 only when it was written (or, with
// --dry-run, could be).
namespace LegacyCommandLine {

int run(const QString &home, Prompter &prompter, const QString &file, bool dryRun, const CommandLineSignIn &signIn);

} // namespace LegacyCommandLine
