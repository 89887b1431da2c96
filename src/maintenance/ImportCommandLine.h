#pragma once

#include <QString>

class AppContext;

// varnel-crm --home D --import FILE [--sheet NAME] [--dry-run]: imports clients with the stored
// pairing (cfg_import), matching existing clients by name and leaving them as they are. Prints what
// it read, imported, skipped and refused; the exit code is 0 only when nothing was refused and
// the rows were written (or, with --dry-run, would be).
namespace ImportCommandLine {

struct Request
{
    QString file;
    QString sheet; // empty: the first sheet
    bool dryRun = false;
};

// On a context whose database is connected.
int run(AppContext &context, const Request &request);

} // namespace ImportCommandLine
