#pragma once

#include "core/EditMode.h"

#include <QObject>
#include <QVariantMap>

#include <memory>
#include <optional>

class AppContext;
class ClientListPanel;
class ClientRecordEditor;
class GridCursor;
class RelatedRecordsPanel;
class SalesEntryDialog;
class QWidget;

// "新增" and "修改" of the main window's record pages: the current page's editor for the selected
// client, its navigator over the page's list. After every save the page is read again and shows
// the saved record.
class RecordPageCommands : public QObject
{
    Q_OBJECT
public:
    RecordPageCommands(AppContext &context, ClientListPanel &clients, RelatedRecordsPanel &related, QWidget *window);
    ~RecordPageCommands() override;

    // Whether the kind's records are edited here.
    static bool hasEditor(int kind);

    void newRecord();
    void editRecord();

    // The editor the command would run on the current page, prepared; nothing when there is none
    // or the command said why not (no client, an empty page).
    std::unique_ptr<ClientRecordEditor> editorFor(EditMode mode);
    // The same for the sales page: the entry of a sales document of the selected client.
    std::unique_ptr<SalesEntryDialog> salesEntryFor(EditMode mode);

private:
    // What an editor of `kind` opens on: the selected client's F_ID and, when changing, the page's
    // current record. Nothing, after telling why, when the page is empty or no client is selected.
    struct Target
    {
        qint64 clientId = 0;
        QVariantMap current;
    };
    std::optional<Target> target(int kind, EditMode mode);
    void run(EditMode mode);
    void runSales(EditMode mode);
    void showSaved(int kind, qint64 id, qint64 clientNumber);

    AppContext &m_context;
    ClientListPanel &m_clients;
    RelatedRecordsPanel &m_related;
    QWidget *m_window;
    std::unique_ptr<GridCursor> m_cursor;
};
