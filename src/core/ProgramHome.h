#pragma once

#include <QString>
#include <QStringList>

// The folder "beside the program": config.ini, data/client.db, report templates, exports and
// backups live in it.
class ProgramHome
{
public:
    explicit ProgramHome(QString folder);

    // --home, else VARNEL_HOME, else the executable's folder when writable (and not an installed
    // program's, such as /usr/bin), else ~/.local/share/varnel-crm.
    static QString resolve(const QString &homeOption, const QString &environmentValue, const QString &executableFolder);

    // An installed program keeps its read-only files in ../share/varnel-crm beside its folder.
    static bool isInstalled(const QString &executableFolder);
    // Where the program's read-only files (the help) are: help/ beside the program in a build
    // tree, else the installed share folder.
    static QString sharedDataFolder(const QString &executableFolder);

    const QString &folder() const { return m_folder; }
    QString configFile() const;
    QString defaultDataFolder() const; // with its trailing separator
    QString reportsFolder() const;
    QString exportsFolder() const;

    bool ensureExists(QString *error = nullptr) const;
    // Copies each report template shipped with the program into reportsFolder() when no file of
    // that name is there; a template already there, perhaps changed by its user, is never
    // replaced. The names copied go to `copied`. False, with the reason, when one cannot be written.
    bool provideTemplates(QStringList *copied = nullptr, QString *error = nullptr) const;
    static constexpr auto ShippedTemplatesFolder = ":/reports";

    static constexpr auto DatabaseFileName = "client.db";

private:
    QString m_folder;
};
