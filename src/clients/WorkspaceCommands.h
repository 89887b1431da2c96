#pragma once

class AppContext;
class MainWindow;

// The commands of the client workspace itself, on the main window's client list and record pages:
// the client editor, deleting and changing clients, grid layouts and exports, the client reports,
// "新增"/"修改" of the pages, the help menu and the desktop tools.
void connectWorkspaceCommands(AppContext &context, MainWindow &window);
