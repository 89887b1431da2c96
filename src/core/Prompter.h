#pragma once

#include <QString>

// The kinds of message box the program shows. A question whose 是 deletes, overwrites or drops
// what the user has (Confirm) opens with 否 as its default button, so Enter never destroys.
enum class MessageKind { Information = 0, Question = 1, Warning = 2, Error = 3, Confirm = 4 };

// Questions answer Yes or No; the other kinds only tell.
constexpr bool isQuestion(MessageKind kind)
{
    return kind == MessageKind::Question || kind == MessageKind::Confirm;
}

// Everything that asks the user something. Windows get it from AppContext; tests script it,
// so no test ever blocks on a modal box.
class Prompter
{
public:
    static constexpr int Yes = 1;
    static constexpr int No = 2;

    virtual ~Prompter() = default;

    // Questions (Question, Confirm) return exactly Yes or No (Esc and the close box answer No); other kinds return 0.
    virtual int ShowMess(const QString &text, MessageKind kind) = 0;

    // Empty text when cancelled.
    virtual QString chooseOpenFile(const QString &title, const QString &folder, const QString &filter) = 0;
    virtual QString chooseSaveFile(const QString &title, const QString &folder, const QString &filter) = 0;
    virtual QString chooseFolder(const QString &title, const QString &folder) = 0;

    // False when cancelled; the text is left as it was then.
    virtual bool askText(const QString &title, const QString &label, QString &text, bool password = false) = 0;
};
