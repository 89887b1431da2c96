/*
 * Wires the main window's record commands to their windows: the five manager actions each open a
 * RecordManagerWindow of their kind, the six statistics actions a StatisticsListWindow, the call
 * log a CallerListWindow and the quick-call action a CallerEditor. Each window is built on the
 * stack only when its action fires, placed by DispFormPos and run with exec, so it is destroyed
 * when it closes and nothing is kept between uses. The lambdas hold `context` by reference, so the
 * AppContext must outlive the connections.
 */
#include "RecordsCommands.h"

#include "CallerEditor.h"
#include "CallerListWindow.h"
#include "RecordManagerWindow.h"
#include "StatisticsListWindow.h"
#include "widgets/FormPlacement.h"
#include "widgets/WindowCommands.h"

#include <QWidget>

#include <utility>

void connectRecordsCommands(AppContext &context, QWidget *window, const RecordsActions &actions)
{
    for (auto [command, kind] :
         {std::pair {actions.activities, ManagerKind::Activities},
          std::pair {actions.quotations, ManagerKind::Quotations},
          std::pair {actions.contracts, ManagerKind::Contracts}, std::pair {actions.visits, ManagerKind::Visits},
          std::pair {actions.complaints, ManagerKind::Complaints}}) {
        // The kind is copied into the lambda by an init-capture, so each connection keeps its own
        // value after the loop has moved on.
        connectCommand(command, window, [&context, window, managerKind = kind] {
            RecordManagerWindow manager(context, managerKind, window);
            DispFormPos(&manager, FormPosition::List, window);
            manager.exec();
        });
    }
    // The pairs here are listed in a different order from the manager loop; each action still gets
    // its own StatisticsKind, so the order does not matter.
    for (auto [command, kind] : {std::pair {actions.activityStatistics, StatisticsKind::Activities},
                                 std::pair {actions.quotationStatistics, StatisticsKind::Quotations},
                                 std::pair {actions.visitStatistics, StatisticsKind::Visits},
                                 std::pair {actions.complaintStatistics, StatisticsKind::Complaints},
                                 std::pair {actions.contractStatistics, StatisticsKind::Contracts},
                                 std::pair {actions.salesStatistics, StatisticsKind::SalesLines}}) {
        connectCommand(command, window, [&context, window, statisticsKind = kind] {
            StatisticsListWindow list(context, statisticsKind, window);
            DispFormPos(&list, FormPosition::List, window);
            list.exec();
        });
    }
    connectCommand(actions.callLog, window, [&context, window] {
        CallerListWindow list(context, window);
        DispFormPos(&list, FormPosition::List, window);
        list.exec();
    });
    connectCommand(actions.quickCall, window, [&context, window] {
        CallerEditor editor(context, CallerEditor::Opening::Quick, {}, nullptr, window);
        DispFormPos(&editor, FormPosition::Editor, window);
        editor.exec();
    });
    markBuilt(actions.quickCallButton);
}
