#pragma once

#include <QString>

class AppContext;

// The help menu's documents, shipped in the folder "help" beside the program, and the maker's
// web site; all opened through the desktop.
namespace HelpCommands {

enum class Document { Guide, Readme, WhatsNew };

QString fileName(Document document);
// help/ in the program's own folder.
QString defaultFolder();
QString webSite();

// Opens the document of `folder` with the desktop's viewer; a missing file, or one the desktop
// cannot open, is reported.
bool openDocument(AppContext &context, Document document, const QString &folder = defaultFolder());
bool openWebSite(AppContext &context);

} // namespace HelpCommands
