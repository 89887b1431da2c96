/*
 * Decides what an attached path is before anything is opened. resolve() classifies the trimmed
 * text by its prefix and, for local paths, by the file system; open() acts on that kind through
 * the context's desktop and prompter.
 */
#include "AttachedFile.h"

#include "AppContext.h"
#include "Desktop.h"
#include "Prompter.h"
#include "WebAddress.h"

#include <QFileInfo>

namespace AttachedFile {

// Web-looking text goes through WebAddress::homepage, and text it rejects counts as Missing. A
// local path passes only as an existing regular file. It counts as a program when it is executable
// or has one of the listed suffixes, compared in lower case, so "Setup.EXE" gives "exe".
Target resolve(const QString &text)
{
    const QString path = text.trimmed();
    if (path.isEmpty())
        return {};
    // Only what is written as a web address is one: a bare "报价单.doc" is a file name, not a host.
    const bool web = path.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
        || path.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)
        || path.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
    if (web) {
        if (const auto page = WebAddress::homepage(path))
            return {Kind::WebPage, page->toString(QUrl::FullyEncoded)};
        return {Kind::Missing, path};
    }
    const QFileInfo file(path);
    if (!file.isFile())
        return {Kind::Missing, path};
    const QString suffix = file.suffix().toLower();
    if (file.isExecutable() || suffix == QStringLiteral("desktop") || suffix == QStringLiteral("exe")
        || suffix == QStringLiteral("bat") || suffix == QStringLiteral("cmd") || suffix == QStringLiteral("com"))
        return {Kind::Program, file.absoluteFilePath()};
    return {Kind::LocalFile, file.absoluteFilePath()};
}

// A failed hand-off to the desktop, or no desktop at all, is reported but still returns true,
// because the path itself is fine. Only Missing and Program return false.
bool open(AppContext &context, const QString &text)
{
    const Target target = resolve(text);
    Desktop *desktop = context.desktop();
    Prompter &prompter = context.prompter();
    switch (target.kind) {
    case Kind::Empty:
        return true;
    case Kind::WebPage:
        if (!desktop || !desktop->openUrl(target.location))
            prompter.ShowMess(QStringLiteral("没有找到可以打开网址的浏览器！"), MessageKind::Warning);
        return true;
    case Kind::LocalFile:
        if (!desktop || !desktop->openFile(target.location))
            prompter.ShowMess(QStringLiteral("没有找到可以打开此文件的程序！"), MessageKind::Warning);
        return true;
    case Kind::Missing:
        prompter.ShowMess(QStringLiteral("文件不存在：") + target.location, MessageKind::Warning);
        return false;
    case Kind::Program:
        prompter.ShowMess(QStringLiteral("不能打开可执行程序：") + target.location, MessageKind::Warning);
        return false;
    }
    return true;
}

} // namespace AttachedFile
