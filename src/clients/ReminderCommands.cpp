#include "ReminderCommands.h"

#include "ClientListPanel.h"
#include "MainWindow.h"
#include "RelatedKinds.h"
#include "RelatedRecordsPanel.h"
#include "core/AppContext.h"
#include "core/ConfigKeys.h"
#include "core/IniConfig.h"
#include "core/Prompter.h"
#include "records/ReminderOverview.h"
#include "widgets/DataGrid.h"
#include "widgets/WindowCommands.h"

#include <QAction>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Makes the client current wherever it stands in the list, then opens the reminder on its own
// page below (事务提醒), whatever page was shown, when the operator may use 修改.
void locate(AppContext &context, MainWindow &window, qint64 clientRowId, qint64 reminderId)
{
    ClientListPanel *clients = window.clients();
    DataGrid *grid = clients->grid();
    grid->selectIds({clientRowId}, clientRowId);
    if (grid->currentId() != clientRowId && clients->isAdvancedSearch()) {
        // A search that leaves the client out gives way to the plain list, which may hold it.
        clients->RefreshClientList();
        grid->selectIds({clientRowId}, clientRowId);
    }
    if (grid->currentId() != clientRowId) {
        context.prompter().ShowMess(QStringLiteral("该客户不在当前客户列表中，请调整列表的筛选条件后再试！"),
                                    MessageKind::Information);
        return;
    }
    RelatedRecordsPanel *related = window.related();
    if (!related->kinds().contains(RelatedKinds::Reminders))
        return;
    related->setClient(clients->currentClientNumber());
    related->chooseKind(RelatedKinds::Reminders);
    DataGrid *reminders = related->grid(RelatedKinds::Reminders);
    reminders->selectIds({reminderId}, reminderId);
    // Never the editor of another kind: without its row, the page shows the client's reminders.
    if (reminders->currentId() != reminderId)
        return;
    QAction *edit = window.commands().editRecord;
    if (edit->isVisible() && edit->isEnabled())
        edit->trigger();
}

void connectLocate(AppContext &context, ReminderOverview &overview, MainWindow &window)
{
    QObject::connect(
        &overview, &ReminderOverview::locateReminder, &window,
        [&context, &window](qint64 client, qint64 reminder) { locate(context, window, client, reminder); });
}

// After sign-in: a window that stays on top while it lists anything; an empty one never stays.
void showAtStart(AppContext &context, MainWindow &window)
{
    using ConfigKeys::ReminderAtStart;
    if (!context.config().boolValue(ReminderAtStart.sectionName(), ReminderAtStart.keyName(), false))
        return;
    auto *overview = new ReminderOverview(context, &window);
    if (!overview->prepare() || overview->isEmpty()) {
        delete overview;
        return;
    }
    overview->setAttribute(Qt::WA_DeleteOnClose);
    overview->setWindowFlag(Qt::WindowStaysOnTopHint);
    overview->setModal(false);
    connectLocate(context, *overview, window);
    overview->show();
}

// Watches the main window for its first showing, which follows sign-in.
class FirstShow : public QObject
{
public:
    FirstShow(AppContext &context, MainWindow &window)
        : QObject(&window)
        , m_context(context)
        , m_window(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show) {
            m_window.removeEventFilter(this);
            // Once the list stands, so 定位到此客户 finds its client.
            QTimer::singleShot(0, &m_window,
                               [context = &m_context, window = &m_window] { showAtStart(*context, *window); });
            deleteLater();
        }
        return false;
    }

private:
    AppContext &m_context;
    MainWindow &m_window;
};

} // namespace

void connectReminderCommands(AppContext &context, MainWindow &window)
{
    QAction *command = window.action(QStringLiteral("Action402"));
    connectCommand(command, &window, [&context, &window] {
        ReminderOverview overview(context, &window);
        connectLocate(context, overview, window);
        overview.exec();
    });
    new FirstShow(context, window);
}
