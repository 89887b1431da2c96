/*
 * Connects the password and permissions commands so that each opens its dialog modally over
 * `window`. The lambdas capture `context` by reference, so it must outlive the window's actions.
 */
#include "AccessCommands.h"

#include "OperatorsWindow.h"
#include "PasswordDialog.h"
#include "widgets/FormPlacement.h"
#include "widgets/WindowCommands.h"

#include <QWidget>

void connectAccessCommands(AppContext &context, QWidget *window, const AccessActions &actions)
{
    connectCommand(actions.password, window, [&context, window] {
        PasswordDialog dialog(context, window);
        dialog.exec();
    });
    connectCommand(actions.permissions, window, [&context, window] {
        OperatorsWindow operators(context, window);
        DispFormPos(&operators, FormPosition::List, window);
        operators.exec();
    });
}
