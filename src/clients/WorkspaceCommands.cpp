/*
 * Connects the main window's commands to their work: client editing and bulk changes, statistics
 * and reports, the grid commands of both lists, the page editors, and help and tools.
 * connectWorkspaceCommands runs the four connectors. Their lambdas capture the context and the
 * window by reference, and most connections are tied to the window, so the context must outlive
 * it. The client list drives the related panel: after editing, setClient is called whenever the
 * current client or its saved lines changed.
 */
#include "WorkspaceCommands.h"

#include "AboutDialog.h"
#include "ClientCommandActions.h"
#include "ClientEditor.h"
#include "ClientListPanel.h"
#include "ClientRecord.h"
#include "ClientReports.h"
#include "ClientStatisticsWindow.h"
#include "HelpCommands.h"
#include "MainWindow.h"
#include "RecordPageCommands.h"
#include "RelatedKinds.h"
#include "RelatedRecordsPanel.h"
#include "ReportManagerDialog.h"
#include "core/AppContext.h"
#include "core/DataServices.h"
#include "core/Desktop.h"
#include "core/PickLists.h"
#include "core/Prompter.h"
#include "db/Database.h"
#include "db/RecordValues.h"
#include "reports/ListWindowCommands.h"
#include "reports/ReportCatalogue.h"
#include "widgets/DataGrid.h"
#include "widgets/FormPlacement.h"
#include "widgets/GridCursor.h"
#include "widgets/WindowCommands.h"

#include <QAction>
#include <QTableView>

namespace {

// Finds a command by its permission code, so 208 looks up "Action208". A missing action aborts
// through qFatal while the commands are being connected.
QAction *governed(const MainWindow &window, int code)
{
    QAction *action = window.action(QStringLiteral("Action%1").arg(code));
    if (!action)
        qFatal("The permission catalogue has no command %d", code);
    return action;
}

// "新增", "修改" and "复制" of a client.
void openClientEditor(AppContext &context, MainWindow &window, EditMode mode)
{
    ClientListPanel *clients = window.clients();
    RelatedRecordsPanel *related = window.related();
    // 新增 needs no current client. 修改 and 复制 on an empty list report the problem and stop.
    if (mode != EditMode::New && clients->isEmpty()) {
        context.prompter().ShowMess(mode == EditMode::Change ? QStringLiteral("此表为空，没有客户记录需要修改！")
                                                             : QStringLiteral("此表为空，没有客户记录需要复制！"),
                                    MessageKind::Error);
        return;
    }
    // Everything the editor reads as it opens goes to a distant server in one round trip.
    QList<ReadAhead::Statement> reads {context.data().codeListsRead()};
    // Adds the salesman list only when the session supplies a statement for it. The client's own
    // records are added only for 修改 and 复制, keyed by the current row's F_ID and F_cltID.
    if (const auto salesmen = PickLists::salesmanRead(context.session()))
        reads.append(*salesmen);
    if (mode != EditMode::New) {
        const QVariantMap current = clients->currentClient();
        reads += ClientRecord::readsOf(recordValue(current, QStringLiteral("F_ID")).toLongLong(),
                                       recordValue(current, QStringLiteral("F_cltID")).toLongLong());
    }
    // ahead lives until the function returns, and so covers the whole modal editor.
    const ReadAhead ahead(context.database().connection(), reads);
    // The editor moves through the client list with this cursor, which is why the list may stand
    // on another row afterwards.
    GridCursor cursor(*clients->grid());
    ClientEditor editor(context, &cursor, &window);
    // The list's row of a changed client is read with the save's COMMIT.
    editor.setReadsAfterSave([clients](qint64 id) {
        QList<ReadAhead::Statement> after;
        if (const auto row = clients->model()->rowRead(id))
            after.append(*row);
        return after;
    });
    QObject::connect(&editor, &ClientEditor::clientSaved, &window, [clients, related, &editor](qint64 id) {
        // The list shows the saved client, found by its row, whatever its code.
        clients->showSavedClient(id, editor.mode() == EditMode::Change);
        // The pages below change with another client or with the contacts and products saved.
        if (related->client() != clients->currentClientNumber() || editor.linesSaved())
            related->setClient(clients->currentClientNumber());
    });
    DispFormPos(&editor, FormPosition::List, &window);
    editor.OpenEditor(mode, clients->currentClient());
    // However the editor closed, the list's current row is the client last saved, shown selected:
    // 修改 and 删除 act on the row the user sees.
    if (editor.savedId() > 0)
        clients->grid()->selectIds({editor.savedId()}, editor.savedId());
    if (QTableView *view = clients->grid()->view(); view->currentIndex().isValid())
        view->scrollTo(view->currentIndex());
    // The navigator may have moved the list; the pages below follow what is stored now.
    if (related->client() != clients->currentClientNumber() || editor.linesSaved())
        related->setClient(clients->currentClientNumber());
}

// Shows the warning for that tool when there is no desktop or the tool fails to start.
void startTool(AppContext &context, bool calculator)
{
    Desktop *desktop = context.desktop();
    const bool started = desktop && (calculator ? desktop->startCalculator() : desktop->startEditor());
    if (!started)
        context.prompter().ShowMess(calculator ? QStringLiteral("没有找到可用的计算器程序！")
                                               : QStringLiteral("没有找到可用的文本编辑程序！"),
                                    MessageKind::Warning);
}

void connectClientCommands(AppContext &context, MainWindow &window)
{
    const MainCommands &c = window.commands();
    ClientListPanel *clients = window.clients();
    // All three client commands open the same editor and differ only in the mode, which each
    // lambda keeps by copy.
    for (auto [command, mode] : {std::pair {c.newClient, EditMode::New}, std::pair {c.editClient, EditMode::Change},
                                 std::pair {c.copyClient, EditMode::Copy}})
        connectCommand(command, &window,
                       [&context, &window, editMode = mode] { openClientEditor(context, window, editMode); });
    // A double-click on a client runs 修改 only while that command is visible.
    QObject::connect(clients->grid(), &DataGrid::rowActivated, &window, [edit = c.editClient] {
        if (edit->isVisible())
            edit->trigger();
    });

    // Parented to the window, so it lives as long as the window and is shared by the commands
    // below.
    auto *actions = new ClientCommandActions(context, clients, &window);
    connectCommand(c.deleteClient, &window, [actions] { actions->deleteCurrent(); });
    connectCommand(governed(window, 208), &window,
                   [actions] { actions->changeSelected(ClientCommands::Field::Industry); });
    connectCommand(governed(window, 218), &window,
                   [actions] { actions->changeSelected(ClientCommands::Field::Salesman); });
    QObject::connect(c.clearEmptyClients, &QAction::triggered, &window, [&context, clients] {
        // The list is read again only when deleteBlankClients reports success.
        if (ClientCommands::deleteBlankClients(context))
            clients->RefreshClientList();
    });

    // "统计": a slice's clients are listed here, and the chart gives way to the list.
    connectCommand(governed(window, 401), &window, [&context, &window, clients] {
        ClientStatisticsWindow statistics(context, &window);
        DispFormPos(&statistics, FormPosition::Analysis, &window);
        QObject::connect(&statistics, &ClientStatisticsWindow::listClients, &window,
                         [clients, &statistics](const ClientSearch &search) {
                             // The statistics window stays open if the search cannot be shown.
                             if (clients->showAdvancedSearch(search))
                                 statistics.accept();
                         });
        statistics.exec();
    });
    connectCommand(governed(window, 302), &window,
                   [&context, &window, clients] { ReportManagerDialog(context, *clients, &window).exec(); });
    const QList<ReportEntry> reports = ReportCatalogue::clientReports(); // Action303 ... Action312, in order
    // Report i is run by Action303 plus i: the third report (i = 2) answers Action305. A catalogue
    // longer than ten entries would reach a code with no action, and governed would abort.
    for (int i = 0; i < reports.size(); ++i)
        connectCommand(governed(window, 303 + i), &window, [&context, &window, clients, file = reports.at(i).fileName] {
            ClientReports::preview(context, &window, *clients, file);
        });
}

void connectGridCommands(AppContext &context, MainWindow &window)
{
    const MainCommands &c = window.commands();
    ClientListPanel *clients = window.clients();
    RelatedRecordsPanel *related = window.related();
    connectCommand(c.sortClients, &window, [clients] { clients->grid()->chooseSortOrder(); });
    connectCommand(c.clientColumns, &window, [clients] { clients->grid()->chooseColumns(); });
    connectCommand(c.saveClientLayout, &window, [&context, clients] {
        ListWindowCommands::saveLayout(context, *clients->grid(), QStringLiteral("clientmain"));
    });
    connectCommand(c.exportClients, &window, [&context, &window, clients] {
        ListWindowCommands::exportList(context, &window, *clients->grid(), QStringLiteral("客户档案资料"));
    });
    connectCommand(c.deleteRecord, &window, [related] { related->deleteCurrent(); });
    connectCommand(c.sortRecords, &window, [related] {
        if (DataGrid *grid = related->currentGrid())
            grid->chooseSortOrder();
    });
    connectCommand(c.recordColumns, &window, [related] {
        if (DataGrid *grid = related->currentGrid())
            grid->chooseColumns();
    });
    connectCommand(c.saveRecordLayout, &window, [&context, related] {
        // currentKind is 0 before any kind is chosen; currentGrid would then be null, so nothing
        // is saved.
        if (related->currentKind() > 0)
            ListWindowCommands::saveLayout(context, *related->currentGrid(),
                                           RelatedKinds::kind(related->currentKind()).layout);
    });
    connectCommand(c.exportRecords, &window, [&context, &window, related] {
        // Uses the same guard as the layout save; the kind's sheet title names the export.
        if (related->currentKind() > 0)
            ListWindowCommands::exportList(context, &window, *related->currentGrid(),
                                           RelatedKinds::kind(related->currentKind()).sheetTitle);
    });
}

// "新增" and "修改" of the pages, for the kinds that have an editor.
void connectPageCommands(AppContext &context, MainWindow &window)
{
    const MainCommands &c = window.commands();
    RelatedRecordsPanel *related = window.related();
    auto *pages = new RecordPageCommands(context, *window.clients(), *related, &window);
    QObject::connect(c.newRecord, &QAction::triggered, pages, &RecordPageCommands::newRecord);
    // A page's 修改 runs only while the client's 修改 command is visible.
    QObject::connect(c.editRecord, &QAction::triggered, pages, [pages, editClient = c.editClient] {
        if (editClient->isVisible())
            pages->editRecord();
    });
    // Each time a kind is chosen, 新增 and 修改 are marked built or not built, depending on whether
    // that kind has an editor.
    QObject::connect(related, &RelatedRecordsPanel::kindChosen, &window,
                     [newRecord = c.newRecord, editRecord = c.editRecord](int kind) {
                         for (QAction *command : {newRecord, editRecord})
                             RecordPageCommands::hasEditor(kind) ? markBuilt(command) : markNotBuilt(command);
                     });
    // A double-click on any page goes through editRecord, so the checks above apply to it as well.
    for (const RelatedKind &kind : RelatedKinds::all())
        QObject::connect(related->grid(kind.number), &DataGrid::rowActivated, &window, [editRecord = c.editRecord] {
            if (editRecord->isVisible())
                editRecord->trigger();
        });
}

void connectHelpAndTools(AppContext &context, MainWindow &window)
{
    const MainCommands &c = window.commands();
    using HelpCommands::Document;
    connectCommand(c.helpFile, &window, [&context] { HelpCommands::openDocument(context, Document::Guide); });
    HelpCommands::installHelpKey(context, &window);
    connectCommand(c.readme, &window, [&context] { HelpCommands::openDocument(context, Document::Readme); });
    connectCommand(c.whatsNew, &window, [&context] { HelpCommands::openDocument(context, Document::WhatsNew); });
    connectCommand(c.webSite, &window, [&context] { HelpCommands::openWebSite(context); });
    connectCommand(c.about, &window, [&context, &window] { AboutDialog(context, &window).exec(); });
    QObject::connect(c.calculator, &QAction::triggered, &window, [&context] { startTool(context, true); });
    QObject::connect(c.notepad, &QAction::triggered, &window, [&context] { startTool(context, false); });
}

} // namespace

void connectWorkspaceCommands(AppContext &context, MainWindow &window)
{
    // Client commands are connected first, since the later connectors also use the actions from
    // window.commands().
    connectClientCommands(context, window);
    connectGridCommands(context, window);
    connectPageCommands(context, window);
    connectHelpAndTools(context, window);
}
