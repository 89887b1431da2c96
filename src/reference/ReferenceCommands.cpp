/*
 * Wires the six reference-data actions to their windows. Each window is built on the stack inside
 * the slot and runs modally with exec, so it exists only while its command runs. The four list
 * windows are first placed in the list position relative to `window` by DispFormPos.
 */
#include "ReferenceCommands.h"

#include "CategoryTreeWindow.h"
#include "CodeListWindow.h"
#include "CompanyInfoWindow.h"
#include "CustomSettingsWindow.h"
#include "EmployeeListWindow.h"
#include "GoodsCatalogueWindow.h"
#include "widgets/FormPlacement.h"
#include "widgets/WindowCommands.h"

#include <QWidget>

// `context` is captured by reference and must outlive these connections. `industriesEdited` is
// moved into the industry lambda and runs after every close of the tree, when it is set.
void connectReferenceCommands(AppContext &context, QWidget *window, const ReferenceActions &actions,
                              std::function<void()> industriesEdited)
{
    connectCommand(actions.companyInfo, window, [&context, window] { CompanyInfoWindow(context, window).exec(); });
    connectCommand(actions.settings, window, [&context, window] { CustomSettingsWindow(context, window).exec(); });
    connectCommand(actions.codeLists, window, [&context, window] {
        CodeListWindow codeLists(context, window);
        DispFormPos(&codeLists, FormPosition::List, window);
        codeLists.exec();
    });
    connectCommand(actions.industries, window, [&context, window, industriesEdited = std::move(industriesEdited)] {
        CategoryTreeWindow tree(context, window);
        tree.Prepare(CategoryTreeWindow::Maintenance);
        DispFormPos(&tree, FormPosition::List, window);
        tree.exec();
        if (industriesEdited)
            industriesEdited();
    });
    connectCommand(actions.goods, window, [&context, window] {
        GoodsCatalogueWindow goods(context, window);
        DispFormPos(&goods, FormPosition::List, window);
        goods.exec();
    });
    connectCommand(actions.employees, window, [&context, window] {
        EmployeeListWindow employees(context, window);
        DispFormPos(&employees, FormPosition::List, window);
        employees.exec();
    });
}
