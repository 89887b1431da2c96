/*
 * Enables each given action and makes it open a modal record manager of its kind.
 */
#include "RecordManagerCommands.h"

#include "RecordManagerWindow.h"
#include "widgets/FormPlacement.h"

#include <QAction>

void connectRecordManagers(AppContext &context, QWidget *owner,
                           const QList<std::pair<QAction *, ManagerKind>> &commands)
{
    for (const auto &[command, kind] : commands) {
        command->setEnabled(true);
        command->setToolTip(QString());
        // The lambda keeps a reference to context, so context must outlive the actions. kind is
        // copied because a structured binding cannot be captured before C++20.
        QObject::connect(command, &QAction::triggered, owner, [&context, owner, kind = kind] {
            RecordManagerWindow window(context, kind, owner);
            DispFormPos(&window, FormPosition::List, owner);
            window.exec();
        });
    }
}
