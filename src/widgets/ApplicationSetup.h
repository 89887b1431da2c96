#pragma once

class QApplication;

// What every window of the program relies on from the application object: its name, Qt's own
// texts (standard buttons, file and print dialogs) in Chinese, and Chinese as the default locale.
// No display name is set: on X11 it would be appended to every window caption.
// False when Qt's Chinese translation is not installed (the dialogs then stay in English).
bool setUpApplication(QApplication &app);

// Makes Qt's own dialogs (the file dialog's dates and month names) write dates in Chinese. Call
// before the application object is made.
void useChineseDatesInQtDialogs();
