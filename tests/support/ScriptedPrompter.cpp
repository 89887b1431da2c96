/*
 * Stands in for user dialogs in tests: messages are recorded, and answers, file names and texts
 * come from queues the test fills.
 */
#include "ScriptedPrompter.h"

int ScriptedPrompter::ShowMess(const QString &text, MessageKind kind)
{
    messages.append({text, kind});
    // Only questions consume a queued answer. Other messages return 0.
    if (kind != MessageKind::Question)
        return 0;
    return answers.isEmpty() ? No : answers.dequeue();
}

QString ScriptedPrompter::chooseOpenFile(const QString &, const QString &, const QString &)
{
    return files.isEmpty() ? QString() : files.dequeue();
}

QString ScriptedPrompter::chooseSaveFile(const QString &, const QString &folder, const QString &)
{
    // The folder is recorded even when no file name is queued.
    proposedFiles.append(folder);
    return files.isEmpty() ? QString() : files.dequeue();
}

QString ScriptedPrompter::chooseFolder(const QString &, const QString &)
{
    return files.isEmpty() ? QString() : files.dequeue();
}

bool ScriptedPrompter::askText(const QString &, const QString &, QString &text, bool)
{
    if (texts.isEmpty())
        return false;
    const std::optional<QString> answer = texts.dequeue();
    // A queued nullopt behaves as a cancel and leaves `text` unchanged.
    if (!answer)
        return false;
    text = *answer;
    return true;
}

QStringList ScriptedPrompter::messageTexts() const
{
    QStringList list;
    for (const Message &m : messages)
        list.append(m.text);
    return list;
}

// Compares whole message texts exactly.
bool ScriptedPrompter::saw(const QString &text) const
{
    return messageTexts().contains(text);
}
