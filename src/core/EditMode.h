#pragma once

#include "core/Prompter.h"

#include <QString>

// The modes a record editor opens in.
enum class EditMode { New = 0, Change = 1, Copy = 2 };

// What a save came to: saved, or a message and the field to put the focus on.
struct SaveOutcome
{
    bool ok = false;
    QString message;
    MessageKind kind = MessageKind::Information;
    QString focusField;

    static SaveOutcome saved() { return {true, {}, MessageKind::Information, {}}; }
    static SaveOutcome refused(const QString &message, const QString &field = {},
                               MessageKind kind = MessageKind::Information)
    {
        return {false, message, kind, field};
    }
};
