/*
 * Opens web pages, local files, mail and desktop tools for the application; each call reports
 * false when nothing could be started.
 */
#include "SystemDesktop.h"

#include "core/WebAddress.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Tries the names in order; the first one found on PATH that starts detached wins, and false means
// none did.
bool startFirstOf(const QStringList &programs)
{
    for (const QString &program : programs) {
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return true;
    }
    return false;
}

} // namespace

bool SystemDesktop::openUrl(const QString &url)
{
    // Web pages only: a path or another scheme could make the desktop run a program.
    const auto page = WebAddress::homepage(url);
    return page && QDesktopServices::openUrl(*page);
}

bool SystemDesktop::openFile(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool SystemDesktop::mailTo(const QString &address)
{
    // WebAddress::mail turns the address into a mail link or into nothing, and nothing returns
    // false without opening anything.
    const auto message = WebAddress::mail(address);
    return message && QDesktopServices::openUrl(*message);
}

bool SystemDesktop::startCalculator()
{
    return startFirstOf({QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
                         QStringLiteral("xcalc")});
}

bool SystemDesktop::startEditor()
{
    return startFirstOf({QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("kate"),
                         QStringLiteral("mousepad"), QStringLiteral("xed")});
}
