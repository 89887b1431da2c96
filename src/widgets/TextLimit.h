#pragma once

#include <QString>

class Prompter;
class QLineEdit;
class QModelIndex;
class QWidget;

// The message of a text longer than its column: "‹label›不能超过N个字！". The label is taken as a
// form shows it ("姓    名：" is "姓名").
QString textTooLongMessage(const QString &label, int size);
// The message of a text holding a NUL character, which PostgreSQL cannot store: "‹label›不能含有空字符！".
QString textWithNulMessage(const QString &label);
// The caption of the label whose buddy is `control` or a widget holding it, as textTooLongMessage
// takes it; empty when there is none.
QString fieldLabel(QWidget *control);

// Shows `text` as a tip just below the field, without a box to close: the user's next keys go on
// to the form. The tip leaves when the focus moves or after a while.
void showFieldTip(QWidget *field, const QString &text);

// Refuses typing or pasting that would make the box's text longer than `size` characters (or put a
// NUL character in it) and says so in a tip beside the box; the text stays as it was before the
// refused key or paste, and the keys after it go on as typed. A longer text the program shows (a
// value stored before) stays whole, and the user may shorten it. An empty label is taken from the
// label whose buddy the box is.
void limitText(QLineEdit *edit, int size, const QString &label = {});
// The same, for the callers that hand their prompter: nothing is asked through it.
void limitText(QLineEdit *edit, int size, Prompter &prompter, const QString &label = {});
// Limits a grid cell's line editor to its column's size (the model's GridModel::TextSizeRole),
// named in the tip by the column's title. Any other editor is left as it is.
void limitCellText(QWidget *editor, const QModelIndex &index);
