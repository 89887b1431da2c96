/*
 * Runs "新增" and "修改" on the record pages: the sales page goes to a sales document entry, and every
 * other page goes to the form-driven record editor. Both paths first resolve a target. That is the
 * selected client's F_ID and, for a change, the page's current record. They then build a
 * GridCursor over the page's grid, connect the save signal to showSaved, and prepare the dialog
 * before showing it modally. After a save, showSaved reloads the page and selects the saved row.
 * It refreshes the client list first when the saved record carries a different client number.
 */
#include "RecordPageCommands.h"

#include "ClientListPanel.h"
#include "RelatedKinds.h"
#include "RelatedRecordsPanel.h"
#include "core/AppContext.h"
#include "db/RecordValues.h"
#include "records/ClientRecordEditor.h"
#include "records/RecordForms.h"
#include "sales/SalesEntryDialog.h"
#include "widgets/DataGrid.h"
#include "widgets/FormPlacement.h"
#include "widgets/GridCursor.h"
#include "widgets/SqlListModel.h"

#include <QTableView>

RecordPageCommands::RecordPageCommands(AppContext &context, ClientListPanel &clients, RelatedRecordsPanel &related,
                                       QWidget *window)
    : QObject(window)
    , m_context(context)
    , m_clients(clients)
    , m_related(related)
    , m_window(window)
{
}

RecordPageCommands::~RecordPageCommands() = default;

bool RecordPageCommands::hasEditor(int kind)
{
    // Sales has no RecordForm, since SalesEntryDialog edits it, so it has to be counted
    // separately.
    return kind == RelatedKinds::Sales || RecordForms::forKind(kind) != nullptr;
}

std::optional<RecordPageCommands::Target> RecordPageCommands::target(int kind, EditMode mode)
{
    const RelatedKind &related = RelatedKinds::kind(kind);
    Prompter &prompter = m_context.prompter();
    Target chosen;
    // A change needs an existing record, so an empty page is reported before a missing client is.
    if (mode == EditMode::Change) {
        chosen.current = m_related.currentRecord();
        if (chosen.current.isEmpty()) {
            prompter.ShowMess(related.emptyMessage, MessageKind::Error);
            return std::nullopt;
        }
    }
    // Checked in both modes; focus goes back to the client grid so the operator can pick a client
    // there.
    if (m_clients.isEmpty()) {
        prompter.ShowMess(related.noClientMessage, MessageKind::Information);
        m_clients.grid()->view()->setFocus();
        return std::nullopt;
    }
    // The client's F_ID comes from the current client row; toLongLong yields 0 when the value is
    // missing or not numeric.
    chosen.clientId = recordValue(m_clients.currentClient(), QStringLiteral("F_ID")).toLongLong();
    return chosen;
}

std::unique_ptr<ClientRecordEditor> RecordPageCommands::editorFor(EditMode mode)
{
    const int kind = m_related.currentKind();
    const RecordForm *form = RecordForms::forKind(kind);
    // A page without a form gives no editor and shows no message.
    if (!form)
        return nullptr;
    const std::optional<Target> chosen = target(kind, mode);
    if (!chosen)
        return nullptr;
    const qint64 clientId = chosen->clientId;
    const QVariantMap &current = chosen->current;

    // The cursor is owned here rather than by the editor, which only gets a raw pointer; each call
    // replaces it and destroys the previous one.
    m_cursor = std::make_unique<GridCursor>(*m_related.grid(kind));
    auto editor = std::make_unique<ClientRecordEditor>(m_context, *form, m_cursor.get(), m_window);
    // The lambda captures kind by value, so the refresh after a save targets the page the editor
    // was opened on.
    connect(editor.get(), &ClientRecordEditor::recordSaved, this,
            [this, kind](qint64 id, qint64 clientNumber) { showSaved(kind, id, clientNumber); });
    // When prepare refuses, the editor is destroyed here and the caller receives nothing.
    if (!editor->prepare(mode, clientId, current))
        return nullptr;
    return editor;
}

void RecordPageCommands::newRecord()
{
    run(EditMode::New);
}

void RecordPageCommands::editRecord()
{
    run(EditMode::Change);
}

void RecordPageCommands::run(EditMode mode)
{
    // The sales page is routed by kind before any form lookup, because it has no RecordForm.
    if (m_related.currentKind() == RelatedKinds::Sales) {
        runSales(mode);
        return;
    }
    const std::unique_ptr<ClientRecordEditor> editor = editorFor(mode);
    if (!editor)
        return;
    // Positioned, then run modally; the editor and its connection go away when run returns.
    DispFormPos(editor.get(), FormPosition::Editor, m_window);
    editor->exec();
}

std::unique_ptr<SalesEntryDialog> RecordPageCommands::salesEntryFor(EditMode mode)
{
    const int kind = RelatedKinds::Sales;
    const std::optional<Target> chosen = target(kind, mode);
    if (!chosen)
        return nullptr;
    const qint64 clientId = chosen->clientId;
    const QVariantMap &current = chosen->current;
    m_cursor = std::make_unique<GridCursor>(*m_related.grid(kind));
    auto entry = std::make_unique<SalesEntryDialog>(m_context, m_cursor.get(), m_window);
    connect(entry.get(), &SalesEntryDialog::documentSaved, this,
            [this, kind](qint64 id, qint64 clientNumber) { showSaved(kind, id, clientNumber); });
    // Any mode other than Change is passed on as New.
    if (!entry->prepare(mode == EditMode::Change ? EditMode::Change : EditMode::New, clientId, current))
        return nullptr;
    return entry;
}

void RecordPageCommands::runSales(EditMode mode)
{
    const std::unique_ptr<SalesEntryDialog> entry = salesEntryFor(mode);
    if (!entry)
        return;
    DispFormPos(entry.get(), FormPosition::Editor, m_window);
    entry->exec();
}

void RecordPageCommands::showSaved(int kind, qint64 id, qint64 clientNumber)
{
    // A client kept without a number got one with its first record: the list shows it now.
    if (clientNumber != m_clients.currentClientNumber()) {
        // The client list is refreshed and the related panel is moved to the saved client's number
        // before the page is reloaded.
        m_clients.RefreshClientList();
        m_related.setClient(clientNumber);
    }
    // Nothing is selected when the reload fails; otherwise the saved id becomes both the selection
    // and the current row.
    if (m_related.reload(kind))
        m_related.grid(kind)->selectIds({id}, id);
}
