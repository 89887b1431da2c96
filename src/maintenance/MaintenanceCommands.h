#pragma once

#include <functional>

class AppContext;
class QAction;
class QWidget;

// The main window's commands on the database as a whole.
struct MaintenanceActions
{
    QAction *compactDatabase = nullptr; // 504 "压缩修复数据库"
    QAction *connectDatabase = nullptr; // 505 "连接网络数据库"
};

// Makes each command run, with `window` as the owner of its dialogs. `reread` runs after the
// database was closed and opened again under the open lists (their background counts were dropped
// with the connection).
void connectMaintenanceCommands(AppContext &context, QWidget *window, const MaintenanceActions &actions,
                                std::function<void()> reread);
