/*
 * Marks commands, actions or widgets, as not built with a dynamic property, which also disables
 * them and sets a tooltip, and clears the mark when a command is connected. EnableNavButtons finds
 * a window's navigation commands by object name and skips the marked ones, so they stay disabled.
 */
#include "WindowCommands.h"

#include <QAction>
#include <QLoggingCategory>
#include <QWidget>

namespace {
// A value of false after markBuilt reads the same as never marked.
constexpr const char *NotBuiltProperty = "varnelNotBuilt";
}

QString notBuiltText()
{
    return QStringLiteral("尚未提供");
}

void markNotBuilt(QObject *command)
{
    if (!command)
        return;
    command->setProperty(NotBuiltProperty, true);
    // Any other QObject gets only the property; its state and tooltip are left as they are.
    if (auto *action = qobject_cast<QAction *>(command)) {
        action->setEnabled(false);
        action->setToolTip(notBuiltText());
    } else if (auto *widget = qobject_cast<QWidget *>(command)) {
        widget->setEnabled(false);
        widget->setToolTip(notBuiltText());
    }
}

void markBuilt(QObject *command)
{
    if (!command)
        return;
    command->setProperty(NotBuiltProperty, false);
    if (auto *action = qobject_cast<QAction *>(command)) {
        action->setEnabled(true);
        action->setToolTip(QString());
    } else if (auto *widget = qobject_cast<QWidget *>(command)) {
        widget->setEnabled(true);
        widget->setToolTip(QString());
    }
}

void connectCommand(QAction *command, QObject *context, std::function<void()> run)
{
    markBuilt(command);
    QObject::connect(command, &QAction::triggered, context, [run = std::move(run)] { run(); });
}

bool isNotBuilt(const QObject *command)
{
    return command && command->property(NotBuiltProperty).toBool();
}

bool EnableNavButtons(QWidget *window, bool enabled)
{
    if (!window)
        return false;
    bool all = true;
    for (const char *name : {"tbFirst", "tbPrior", "tbNext", "tbLast", "tbPrint", "tbSet", "tbExpert"}) {
        const QString objectName = QString::fromLatin1(name);
        // A widget with the name comes first; an action is looked up only when no widget has it.
        QObject *command = window->findChild<QWidget *>(objectName);
        if (!command)
            command = window->findChild<QAction *>(objectName);
        if (!command) {
            qWarning("EnableNavButtons: %s has no %s", qPrintable(window->objectName()), name);
            all = false;
            continue;
        }
        // A marked command still counts as found, so it does not make the result false, but it is
        // left disabled.
        if (isNotBuilt(command))
            continue;
        if (auto *action = qobject_cast<QAction *>(command))
            action->setEnabled(enabled);
        else
            static_cast<QWidget *>(command)->setEnabled(enabled);
    }
    return all;
}
