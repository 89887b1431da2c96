/*
 * Shows in the status bar the date of the newest verified backup and marks it red when it is
 * missing or too old. refresh asks Backup for the newest verified entry in the configured folder,
 * and a file handed to noteBackup replaces it when that file is newer and still has its checksum
 * file beside it.
 */
#include "LastBackupLabel.h"

#include "core/AppContext.h"
#include "core/Backup.h"

#include <QDir>
#include <QFileInfo>

LastBackupLabel::LastBackupLabel(AppContext &context, QWidget *parent)
    : QLabel(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("lblLastBackup"));
    refresh();
}

void LastBackupLabel::refresh()
{
    const QString folder = Backup::folderOf(m_context.data(), m_context.home());
    auto last = Backup::lastVerified(folder);
    if (!m_noted.isEmpty()) {
        const QFileInfo noted(m_noted);
        // The noted file counts only while both it and its checksum file still exist and it is
        // newer than what the folder gives.
        if (noted.exists() && QFileInfo::exists(Backup::checksumFileOf(m_noted))
            && (!last || noted.lastModified() > last->written))
            last = Backup::Entry {noted.absoluteFilePath(), noted.lastModified(), noted.size(), true};
    }
    // Stale when there is no backup or its day is more than StaleDays days before the clock's
    // today, so a copy exactly seven days old is still shown in the normal colour.
    m_stale = !last || last->written.date().daysTo(m_context.clock().today()) > StaleDays;
    setText(last ? tr(" 最近备份：%1 ").arg(last->written.date().toString(QStringLiteral("yyyy-MM-dd")))
                 : tr(" 尚无已验证的备份 "));
    setToolTip(last ? QDir::toNativeSeparators(last->file) : QDir::toNativeSeparators(folder));
    setStyleSheet(m_stale ? QStringLiteral("color: red;") : QString());
}

void LastBackupLabel::noteBackup(const QString &file)
{
    m_noted = file;
    refresh();
}
