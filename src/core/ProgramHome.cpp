/*
 * Turns a chosen folder into the program's home and derives each per-user path from it. The
 * constructor stores the folder absolute and cleaned, and the path getters only append fixed names
 * to it. The static helpers choose that folder and find the read-only shipped files, treating a
 * program as installed when a share folder sits one level above its executable. ensureExists
 * creates the home with its data subfolder. provideTemplates fills the reports folder from the
 * shipped resource folder.
 */
#include "ProgramHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// The folder is stored absolute and cleaned, so a relative --home such as "." resolves against the
// working directory now, and the appended names never meet a doubled separator.
ProgramHome::ProgramHome(QString folder)
    : m_folder(QDir::cleanPath(QDir(folder).absolutePath()))
{
}

QString ProgramHome::resolve(const QString &homeOption, const QString &environmentValue,
                             const QString &executableFolder)
{
    // Each source is trimmed first. A value that is only blanks counts as not given and falls
    // through to the next source.
    if (!homeOption.trimmed().isEmpty())
        return homeOption.trimmed();
    if (!environmentValue.trimmed().isEmpty())
        return environmentValue.trimmed();
    const QFileInfo exe(executableFolder);
    // Root may write to /usr/bin, but the data of an installed program never goes there.
    if (!executableFolder.isEmpty() && exe.isDir() && exe.isWritable() && !isInstalled(executableFolder))
        return executableFolder;
    return QDir::homePath() + QStringLiteral("/.local/share/varnel-crm");
}

namespace {

// cleanPath folds the "..", so an executable folder /opt/x/bin yields a folder under /opt/x/share.
QString installedShare(const QString &executableFolder)
{
    return QDir::cleanPath(executableFolder + QStringLiteral("/../share/varnel-crm"));
}

} // namespace

bool ProgramHome::isInstalled(const QString &executableFolder)
{
    return !executableFolder.isEmpty() && QFileInfo(installedShare(executableFolder)).isDir();
}

QString ProgramHome::sharedDataFolder(const QString &executableFolder)
{
    // A help folder beside the executable wins even when a share folder also exists, so a build
    // tree inside an install prefix still reads its own help.
    if (!QFileInfo(executableFolder + QStringLiteral("/help")).isDir() && isInstalled(executableFolder))
        return installedShare(executableFolder);
    return executableFolder;
}

QString ProgramHome::configFile() const
{
    return m_folder + QStringLiteral("/config.ini");
}

QString ProgramHome::defaultDataFolder() const
{
    return m_folder + QStringLiteral("/data/");
}

QString ProgramHome::reportsFolder() const
{
    return m_folder + QStringLiteral("/Qr");
}

QString ProgramHome::exportsFolder() const
{
    return m_folder + QStringLiteral("/exports");
}

bool ProgramHome::ensureExists(QString *error) const
{
    // mkpath creates the home and its data folder together, and it also succeeds when both already
    // exist.
    if (QDir().mkpath(m_folder + QStringLiteral("/data")))
        return true;
    if (error)
        *error = QStringLiteral("无法创建程序目录 %1").arg(m_folder);
    return false;
}

bool ProgramHome::provideTemplates(QStringList *copied, QString *error) const
{
    const QDir shipped(QString::fromLatin1(ShippedTemplatesFolder));
    const QStringList names = shipped.entryList(QDir::Files, QDir::Name);
    // With no shipped templates nothing is created, not even the reports folder.
    if (names.isEmpty())
        return true;
    const QString folder = reportsFolder();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("无法创建报表目录 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    bool ok = true;
    for (const QString &name : names) {
        const QString target = folder + u'/' + name;
        if (QFileInfo::exists(target))
            continue;
        // A copy of a resource is read-only; the user edits these files in the designer.
        if (QFile::copy(shipped.filePath(name), target)) {
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
            if (copied)
                copied->append(name);
        } else if (ok) {
            ok = false;
            if (error)
                *error = QStringLiteral("无法复制报表模板 %1").arg(QDir::toNativeSeparators(target));
        }
    }
    return ok;
}
