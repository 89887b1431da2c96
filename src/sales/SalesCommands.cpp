#include "SalesCommands.h"

#include "SalesDocumentWindow.h"
#include "SalesQueryWindow.h"
#include "core/AppContext.h"
#include "core/Clock.h"
#include "widgets/FormPlacement.h"
#include "widgets/WindowCommands.h"

#include <QWidget>

void connectSalesCommands(AppContext &context, QWidget *window, const SalesActions &actions)
{
    // The day's documents open on today.
    connectCommand(actions.dayDocuments, window, [&context, window] {
        SalesDocumentWindow documents(context, window);
        documents.setBrowseDate(context.clock().today());
        documents.exec();
    });
    connectCommand(actions.query, window, [&context, window] {
        SalesQueryWindow query(context, window);
        DispFormPos(&query, FormPosition::List, window);
        query.exec();
    });
}
