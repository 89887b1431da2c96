#pragma once

class QWidget;

// Hides the separators of a tool bar or menu that would stand at its start, at its end or next to
// another one once the commands between them are hidden (a role without those permissions), and
// shows them again when there is something to separate.
void hideStraySeparators(QWidget *bar);
