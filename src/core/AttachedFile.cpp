#include "AttachedFile.h"

#include "WebAddress.h"

#include <QFileInfo>

namespace AttachedFile {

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

} // namespace AttachedFile
