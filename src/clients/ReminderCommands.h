#pragma once

class AppContext;
class MainWindow;

// "业务提醒": the overview from the menu, and once after sign-in when config.ini asks for it. Its
// "定位到此客户" makes the client current in the main window's list and runs 修改 on the page shown.
void connectReminderCommands(AppContext &context, MainWindow &window);
