#pragma once

#include <QString>

class Prompter;
class QLineEdit;

// The message of a text longer than its column: "‹label›不能超过N个字！". The label is taken as a
// form shows it ("姓    名：" is "姓名").
QString textTooLongMessage(const QString &label, int size);

// Refuses typing or pasting that would make the box's text longer than `size` characters (or put a
// NUL character in it) and says so through the prompter; the text stays as it was before the
// refused key or paste. A longer text the program shows (a value stored before) stays whole, and
// the user may shorten it. An empty label is taken from the label whose buddy the box is.
void limitText(QLineEdit *edit, int size, Prompter &prompter, const QString &label = {});
