/*
 * Ties each maintenance command of the main window to the dialog or operation it runs, each dialog
 * owned by and placed over `window`. After a command that can change the data under the open
 * lists, the caller's `reread` runs; the backup and clearing dialogs run it only when they report
 * a restore or a change. When a status bar is given, a LastBackupLabel there is told of each
 * verified backup these dialogs make. A RestoreNotice installed on the whole application watches
 * window activations.
 */
#include "MaintenanceCommands.h"

#include "DataBackWindow.h"
#include "DataClearWindow.h"
#include "EmailExportWindow.h"
#include "ExcelImportWizard.h"
#include "LastBackupLabel.h"
#include "LegacyMigrationWizard.h"
#include "RestoreNotice.h"

#include "core/AppContext.h"
#include "core/Backup.h"
#include "core/ConnectionRecovery.h"
#include "core/Prompter.h"
#include "widgets/FormPlacement.h"
#include "widgets/WindowCommands.h"

#include <QApplication>
#include <QPointer>
#include <QStatusBar>
#include <QWidget>

void connectMaintenanceCommands(AppContext &context, QWidget *window, const MaintenanceActions &actions,
                                std::function<void()> reread)
{
    // The context is captured by reference in every command, so it must outlive the actions.
    connectCommand(actions.connectDatabase, window, [&context] { chooseDatabaseFolder(context); });
    // Parented to the window, so the filter is deleted with it, which also takes it off the
    // application.
    qApp->installEventFilter(new RestoreNotice(context, window));
    // A QPointer, so the commands see null once the status bar and its label are gone instead of
    // using a deleted label.
    QPointer<LastBackupLabel> lastBackup;
    if (actions.statusBar) {
        lastBackup = new LastBackupLabel(context, actions.statusBar);
        actions.statusBar->addPermanentWidget(lastBackup);
    }
    connectCommand(actions.backup, window, [&context, window, reread, lastBackup] {
        DataBackWindow dialog(context, window);
        DispFormPos(&dialog, FormPosition::Editor, window);
        if (lastBackup)
            QObject::connect(&dialog, &DataBackWindow::backedUp, lastBackup, &LastBackupLabel::noteBackup);
        dialog.exec();
        // Refreshed whether or not a backup was made, so the label matches the folder after the
        // dialog closes.
        if (lastBackup)
            lastBackup->refresh();
        if (dialog.restored() && reread)
            reread();
    });
    connectCommand(actions.clearing, window, [&context, window, reread, lastBackup] {
        DataClearWindow dialog(context, window);
        DispFormPos(&dialog, FormPosition::Editor, window);
        // The safety copy taken before a clearing is a verified backup like any other.
        if (lastBackup)
            QObject::connect(&dialog, &DataClearWindow::backedUp, lastBackup, &LastBackupLabel::noteBackup);
        dialog.exec();
        if (dialog.changed() && reread)
            reread();
    });
    connectCommand(actions.exportEmails, window, [&context, window, listed = actions.listedClients] {
        // Without a `listedClients` callback the dialog gets no current list.
        EmailExportWindow dialog(context, listed ? listed() : std::nullopt, window);
        DispFormPos(&dialog, FormPosition::Editor, window);
        dialog.exec();
    });
    // An import, or the undo of one, changes the clients under the list: it is read again either way.
    connectCommand(actions.importClients, window, [&context, window, reread] {
        ExcelImportWizard wizard(context, window);
        DispFormPos(&wizard, FormPosition::Editor, window);
        wizard.exec();
        if (reread)
            reread();
    });
    connectCommand(actions.migrateLegacy, window, [&context, window, reread] {
        LegacyMigrationWizard wizard(context, window);
        DispFormPos(&wizard, FormPosition::Editor, window);
        wizard.exec();
        if (wizard.migrated() && reread)
            reread();
    });
    // `reread` is moved only into this last command; the commands above already hold copies of it,
    // so they keep a working callback.
    connectCommand(actions.compactDatabase, window, [&context, reread = std::move(reread)] {
        const Backup::Compaction result = Backup::CompactDatabase(context.database());
        context.prompter().ShowMess(Backup::compactionMessage(result), Backup::compactionMessageKind(result));
        // NotAvailable means nothing was compacted, so the lists need no reread.
        if (result != Backup::Compaction::NotAvailable && reread)
            reread();
    });
}
