/*
 * Wires the two sales actions so that each opens its window as a modal dialog over the main
 * window. While the dialog runs, its documentsChanged signal is forwarded to the optional
 * callback.
 */
#include "SalesCommands.h"

#include "SalesDocumentWindow.h"
#include "SalesQueryWindow.h"
#include "core/AppContext.h"
#include "core/Clock.h"
#include "widgets/FormPlacement.h"
#include "widgets/WindowCommands.h"

#include <QWidget>

void connectSalesCommands(AppContext &context, QWidget *window, const SalesActions &actions,
                          const std::function<void()> &documentsChanged)
{
    // The day's documents open on today.
    connectCommand(actions.dayDocuments, window, [&context, window, documentsChanged] {
        // The dialog lives on the lambda's stack, so exec blocks until it closes and the signal
        // connection goes away with it; `context` is captured by reference and must outlive the
        // actions.
        SalesDocumentWindow documents(context, window);
        if (documentsChanged)
            QObject::connect(&documents, &SalesDocumentWindow::documentsChanged, window, documentsChanged);
        documents.setBrowseDate(context.clock().today());
        documents.exec();
    });
    connectCommand(actions.query, window, [&context, window, documentsChanged] {
        SalesQueryWindow query(context, window);
        if (documentsChanged)
            QObject::connect(&query, &SalesQueryWindow::documentsChanged, window, documentsChanged);
        // The query window is placed at the list position relative to `window` before it is shown.
        DispFormPos(&query, FormPosition::List, window);
        query.exec();
    });
}
