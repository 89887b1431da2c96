#include "MaintenanceCommands.h"

#include "core/AppContext.h"
#include "core/Backup.h"
#include "core/ConnectionRecovery.h"
#include "core/Prompter.h"
#include "widgets/WindowCommands.h"

#include <QWidget>

void connectMaintenanceCommands(AppContext &context, QWidget *window, const MaintenanceActions &actions,
                                std::function<void()> reread)
{
    connectCommand(actions.connectDatabase, window, [&context] { chooseDatabaseFolder(context); });
    connectCommand(actions.compactDatabase, window, [&context, reread = std::move(reread)] {
        const Backup::Compaction result = Backup::CompactDatabase(context.database());
        context.prompter().ShowMess(Backup::compactionMessage(result), Backup::compactionMessageKind(result));
        if (result != Backup::Compaction::NotAvailable && reread)
            reread();
    });
}
