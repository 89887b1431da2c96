#pragma once

#include "core/Prompter.h"

#include <QString>

class QWidget;

// A file's size as the file dialogs show it: "100 字节", "2 KB", "1.5 MB", "4.66 GB".
QString fileSizeText(qint64 bytes);

// The real prompter: Qt message boxes and dialogs with Chinese captions and buttons, modal over
// the active window.
class MessageBoxPrompter final : public Prompter
{
public:
    int ShowMess(const QString &text, MessageKind kind) override;
    QString chooseOpenFile(const QString &title, const QString &folder, const QString &filter) override;
    QString chooseSaveFile(const QString &title, const QString &folder, const QString &filter) override;
    QString chooseFolder(const QString &title, const QString &folder) override;
    bool askText(const QString &title, const QString &label, QString &text, bool password) override;

private:
    static QWidget *owner();
};
