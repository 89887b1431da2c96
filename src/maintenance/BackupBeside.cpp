/*
 * Runs Backup::writeCopy on a thread of its own while a local event loop keeps the window painting
 * behind a window-modal progress dialog. A 100 ms timer compares the size of the partly written
 * ".part" file with the database file's size to move the bar. When the copy returns, the thread
 * ends the loop through a queued call, and the result and error text are read only after the
 * thread is joined.
 */
#include "BackupBeside.h"

#include "core/Backup.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace BackupBeside {

bool writeCopy(Database &database, const QString &target, QWidget *window, QString *error)
{
    // The copy is written under this name first; its growth against the file copied is the progress.
    const QString part = target + QStringLiteral(".part");
    // Only a SQLite database has a file whose size can be compared; it is at least 1 so the
    // percentage never divides by zero. Any other engine gets 0, which gives the dialog a range of
    // 0 to 0, Qt's busy indicator with no percentage.
    const qint64 size = database.engine() == Engine::Sqlite
        ? std::max<qint64>(QFileInfo(database.settings().sqliteFile).size(), 1)
        : 0;

    QProgressDialog dialog(QCoreApplication::translate("BackupBeside", "正在备份数据…"), QString(), 0,
                           size > 0 ? 100 : 0, window);
    dialog.setObjectName(QStringLiteral("dlgBackupProgress"));
    dialog.setWindowTitle(QCoreApplication::translate("BackupBeside", "数据备份"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setCancelButton(nullptr);
    dialog.setMinimumDuration(300);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setValue(0);

    // Atomic because the copier sets it while this thread reads it; `written` and `why` are plain,
    // as they are read only after join().
    std::atomic<bool> done {false};
    bool written = false;
    QString why;
    QEventLoop loop;
    std::thread copier([&] {
        written = Backup::writeCopy(database, target, &why);
        done = true;
        // Queued, so quit() runs on the loop's own thread; a quit posted before exec() starts is
        // still delivered once the loop runs.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (size <= 0)
            return;
        const qint64 copied = QFileInfo(part).size();
        // At 95 % the file is almost all copied and the label turns to checking. For example, 960
        // of 1000 bytes shows 96 with the checking text, and the bar stops at 99 until the dialog
        // closes.
        if (copied >= size * 95 / 100)
            dialog.setLabelText(QCoreApplication::translate("BackupBeside", "正在校验备份…"));
        dialog.setValue(int(std::min<qint64>(99, copied * 100 / size)));
    });
    poll.start(100);
    // The window's events run at least once, however soon the copy ends.
    QCoreApplication::processEvents();
    if (!done)
        loop.exec();
    copier.join();
    if (!written && error)
        *error = why;
    return written;
}

} // namespace BackupBeside
