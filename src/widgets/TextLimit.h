#pragma once

#include <QString>

class Prompter;
class QLineEdit;
class QWidget;

// The message of a text longer than its column: "‹label›不能超过N个字！". The label is taken as a
// form shows it ("姓    名：" is "姓名").
QString textTooLongMessage(const QString &label, int size);
// The message of a text holding a NUL character, which PostgreSQL cannot store: "‹label›不能含有空字符！".
QString textWithNulMessage(const QString &label);
// The caption of the label whose buddy is `control` or a widget holding it, as textTooLongMessage
// takes it; empty when there is none.
QString fieldLabel(QWidget *control);

// Refuses typing or pasting that would make the box's text longer than `size` characters (or put a
// NUL character in it) and says so through the prompter; the text stays as it was before the
// refused key or paste. A longer text the program shows (a value stored before) stays whole, and
// the user may shorten it. An empty label is taken from the label whose buddy the box is.
void limitText(QLineEdit *edit, int size, Prompter &prompter, const QString &label = {});
