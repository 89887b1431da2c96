#pragma once

class QApplication;
class QIcon;

// What every window of the program relies on from the application object: its name, Qt's own
// texts (standard buttons, file and print dialogs) in Chinese, and Chinese as the default locale.
// No display name is set: on X11 it would be appended to every window caption.
// Every window carries the program's icon, and the desktop finds the menu entry of the program by
// the desktop file name. False when Qt's Chinese translation is not installed (the dialogs then stay in English).
bool setUpApplication(QApplication &app);

// Makes Qt's own dialogs (the file dialog's dates and month names) write dates in Chinese. Call
// before the application object is made.
void useChineseDatesInQtDialogs();

// The program's own icon, at every size it ships in.
QIcon programIcon();
