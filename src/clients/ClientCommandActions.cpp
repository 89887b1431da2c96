/*
 * Connects the main window's client list panel to the client commands. deleteCurrent takes the
 * panel's current client and hands it to ClientCommands::deleteClient, then refreshes the list and
 * puts the cursor back near the deleted row. changeSelected asks for confirmation and for a value
 * through a NameDialog, reads the grid's selected ids and passes them to
 * ClientCommands::changeClients. The object is parented to the window and keeps the context by
 * reference.
 */
#include "ClientCommandActions.h"

#include "ClientListPanel.h"

#include "core/AppContext.h"
#include "core/Prompter.h"
#include "reference/NameDialog.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QItemSelectionModel>
#include <QTableView>

ClientCommandActions::ClientCommandActions(AppContext &context, ClientListPanel *clients, QWidget *window)
    : QObject(window)
    , m_context(context)
    , m_clients(clients)
    , m_window(window)
{
}

// An empty list or a current row that yields no values ends the command before any question is
// asked.
void ClientCommandActions::deleteCurrent()
{
    if (m_clients->isEmpty())
        return;
    const QVariantMap client = m_clients->currentClient();
    if (client.isEmpty())
        return;
    QTableView *view = m_clients->grid()->view();
    // The position is taken before the deletion and the refresh, so the row that was current can
    // be found again afterwards.
    const QModelIndex was = view->currentIndex();
    // The list is read again only once the deletion is committed.
    if (ClientCommands::deleteClient(m_context, client) != ClientCommands::Outcome::Done)
        return;
    m_clients->RefreshClientList();
    // The client that took the deleted one's place becomes current, not the first of the list.
    const SqlListModel *model = m_clients->model();
    if (was.isValid() && model->rowCount() > 0) {
        // The old row is clamped to the new last row: if row 4 of 5 rows was deleted, 4 rows
        // remain, min(4, 3) gives 3 and the new last row becomes current; the column is kept, and
        // an invalid column becomes 0.
        const QModelIndex next = model->index(std::min(was.row(), model->rowCount() - 1), std::max(was.column(), 0));
        view->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
}

void ClientCommandActions::changeSelected(ClientCommands::Field field)
{
    if (!ClientCommands::confirmChange(m_context, field))
        return;
    // Industry is asked as free text; the salesman goes through the dialog's salesman form.
    NameDialog dialog(m_context,
                      field == ClientCommands::Field::Industry ? NameDialog::Form::Text : NameDialog::Form::Salesman,
                      m_window);
    const std::optional<QString> value = dialog.AskText(ClientCommands::fieldChange(field).caption);
    if (!value || value->trimmed().isEmpty())
        return;
    // An empty optional means the selection could not be read, which is not the same as an empty
    // list. An empty list is left to changeClients, which reports that nothing is selected.
    const auto ids = m_clients->grid()->readSelectedIds();
    if (!ids) {
        m_context.prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
        return;
    }
    // The refresh keeps the selected clients selected, where the list still holds them.
    if (ClientCommands::changeClients(m_context, field, *value, *ids) == ClientCommands::Outcome::Done)
        m_clients->RefreshClientList();
}
