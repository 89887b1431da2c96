/*
 * Prints messages to standard error and answers every question No.
 */
#include "ConsolePrompter.h"

#include <cstdio>

int ConsolePrompter::ShowMess(const QString &text, MessageKind kind)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return isQuestion(kind) ? No : 0;
}
