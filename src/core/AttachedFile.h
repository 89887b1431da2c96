#pragma once

#include <QString>

class AppContext;

// A file path stored with a record (a quotation's or a contract's document) as "打开" treats it:
// a web page, an existing local file, or something the desktop is never handed. Paths come from
// other machines too ("C:\合同\2019.doc" in an old database), so a missing file is said, not
// passed on; and a program is never started through a record.
namespace AttachedFile {

enum class Kind {
    Empty,
    WebPage, // http(s)://… or www.…
    LocalFile, // an existing file that is no program
    Missing, // no such file here
    Program, // an executable file, never opened from a record
};

struct Target
{
    Kind kind = Kind::Empty;
    QString location; // the page's address or the file's absolute path
};

Target resolve(const QString &text);

// "打开": hands the page or the file to the desktop, telling the user when nothing opens it. False
// when the path itself is wrong (missing, a program), after saying so: the caller goes back to it.
bool open(AppContext &context, const QString &text);

} // namespace AttachedFile
