#pragma once

#include "ClientMatching.h"
#include "access/CommandLineSignIn.h"

#include <QString>

#include <optional>

class AppContext;

// varnel-crm --home D --operator CODE --import FILE [--sheet NAME] [--match KEY] [--skip-refused]
// [--dry-run]: imports
// clients with the stored pairing (cfg_import), matching existing clients by name (or the --match key:
// name, mobile, code, taxno) and leaving them as they are,
// for an operator whose role holds "导入客户资料", under whose name the import is recorded. Prints
// what it read, imported, skipped and refused; the exit code is 0 only when nothing was refused and
// the rows were written (or, with --dry-run, would be).
namespace ImportCommandLine {

struct Request
{
    QString file;
    QString sheet; // empty: the first sheet
    bool dryRun = false;
    CommandLineSignIn::Credentials credentials;
    QString match = QStringLiteral("name"); // name, mobile, code or taxno
    bool skipRefused = false; // write the good rows; the refused go to an error workbook in exports/
};

// The match key a --match word names; nullopt for any other word.
std::optional<MatchKey> matchKey(const QString &word);

// On a context whose database is connected; signs the operator in first.
int run(AppContext &context, const Request &request);

} // namespace ImportCommandLine
