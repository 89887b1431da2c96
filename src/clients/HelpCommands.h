#pragma once

#include <QString>

class AppContext;
class QObject;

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

// The page of the guide that explains the window of this objectName; empty for a window the guide
// has no section of.
QString guidePage(const QString &windowObjectName);
// Opens that page of the guide in `folder`, reporting what cannot be opened as openDocument does.
bool openGuidePage(AppContext &context, const QString &page, const QString &folder = defaultFolder());

// F1 anywhere in the program, in the main window or a dialog in front of it, opens the guide at
// the section of that window (or of the window it belongs to), else at its contents. Lives as long
// as `owner`.
void installHelpKey(AppContext &context, QObject *owner);

} // namespace HelpCommands
