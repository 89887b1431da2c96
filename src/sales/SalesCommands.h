#pragma once

#include <functional>

class AppContext;
class QAction;
class QWidget;

// The main window's sales commands.
struct SalesActions
{
    QAction *dayDocuments = nullptr; // tool bar "销售管理": the day's sales documents
    QAction *query = nullptr; // 214, the menu's "销售管理": the sales query
};

// Makes each command open its window, modal over `window`. `documentsChanged` runs whenever one of
// them saves or deletes a sales document, while it is still open.
void connectSalesCommands(AppContext &context, QWidget *window, const SalesActions &actions,
                          const std::function<void()> &documentsChanged = {});
