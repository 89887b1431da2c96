#pragma once

class AppContext;
class QAction;
class QWidget;

// The main window's sales commands.
struct SalesActions
{
    QAction *dayDocuments = nullptr; // tool bar "销售管理": the day's sales documents
    QAction *query = nullptr; // 214, the menu's "销售管理": the sales query
};

// Makes each command open its window, modal over `window`.
void connectSalesCommands(AppContext &context, QWidget *window, const SalesActions &actions);
