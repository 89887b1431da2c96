#pragma once

class AppContext;
class QAction;
class QWidget;

// The main window's commands on operators, roles and passwords.
struct AccessActions
{
    QAction *password = nullptr; // 102 "更改密码"
    QAction *permissions = nullptr; // 103 "用户权限"
};

// Makes each command open its window, modal over `window`.
void connectAccessCommands(AppContext &context, QWidget *window, const AccessActions &actions);
