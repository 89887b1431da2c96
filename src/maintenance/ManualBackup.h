#pragma once

#include "core/Backup.h"

#include <QString>

class AppContext;
class QWidget;

// What the backup window's buttons do, without the window: the questions and messages go through
// the context's prompter.
namespace ManualBackup {

// The folder shown when the window opens: SysInfo.F_BakPath as stored.
QString storedFolder(AppContext &context);

// Makes sure the folder exists, asking before creating it; false when it does not (cancelled or
// refused, already reported).
bool ensureFolder(AppContext &context, const QString &folder);

// "备份": today's copy into the folder, asking before replacing one of today; then offers to
// compact a SQLite database and reports. `file` gets the copy's path. With a `window`, the copy is
// made beside it, the window painting and showing the progress meanwhile.
Backup::Outcome backUp(AppContext &context, const QString &folderText, QString *file = nullptr,
                       QWidget *window = nullptr);

// "确定": the folder into SysInfo, the automatic backup into [config] ibak. False when the folder
// could not be made or stored (reported); nothing is stored then.
bool storeSettings(AppContext &context, const QString &folderText, int backupAtExit);
// A folder a backup was just written to becomes the stored backup folder, without a word: the user
// used it, and finds it there next time. False when it could not be stored.
bool rememberFolder(AppContext &context, const QString &folderText);

} // namespace ManualBackup
