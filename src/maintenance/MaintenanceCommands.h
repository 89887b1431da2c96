#pragma once

#include "maintenance/EmailExport.h"

#include <functional>
#include <optional>

class AppContext;
class QAction;
class QStatusBar;
class QWidget;

// The main window's commands on the database as a whole.
struct MaintenanceActions
{
    QAction *compactDatabase = nullptr; // 504 "压缩修复数据库"
    QAction *connectDatabase = nullptr; // 505 "连接网络数据库"
    QAction *backup = nullptr; // 503 "数据备份恢复"
    QAction *clearing = nullptr; // 502 "系统数据清理"
    QAction *exportEmails = nullptr; // 313 "导出客户电子信箱"
    QAction *importClients = nullptr; // 501 "导入客户资料"
    // The clients the window lists now, for "当前客户记录" of the e-mail export.
    std::function<std::optional<EmailExport::Source>()> listedClients;
    // Gets the date of the newest verified backup.
    QStatusBar *statusBar = nullptr;
    QAction *migrateLegacy = nullptr; // "导入旧版数据库…", shown with 503
};

// Makes each command run, with `window` as the owner of its dialogs. `reread` runs after the
// database was closed and opened again under the open lists (their background counts were dropped
// with the connection), and after a restore or a clearing changed the data under them.
void connectMaintenanceCommands(AppContext &context, QWidget *window, const MaintenanceActions &actions,
                                std::function<void()> reread);
