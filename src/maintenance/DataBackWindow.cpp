/*
 * Builds the backup-and-restore dialog and runs its actions. backUp hands the copy to
 * ManualBackup, and listBackups fills the tree from Backup::list for the folder in the line edit.
 * viewBackup opens a chosen SQLite backup in BackupViewWindow. restore goes through the restore
 * permission, the operator's password, the file's own checks and a confirmation before
 * Backup::restore replaces the data. Each copy the dialog learns of is announced through backedUp,
 * and m_restored keeps, across calls, whether data was replaced or changed from a view. Only the
 * OK button stores the folder and the at-exit mode.
 */
#include "DataBackWindow.h"

#include "BackupClients.h"
#include "BackupViewWindow.h"
#include "ManualBackup.h"
#include "OperatorPasswordDialog.h"
#include "RestoreAuthorization.h"
#include "core/AppContext.h"
#include "core/BackupRestore.h"
#include "core/ConfigKeys.h"
#include "core/Prompter.h"
#include "core/ServerRoles.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Also the title that restore puts back after showing its progress title.
const QString Caption = QStringLiteral("系统备份及恢复");

// The database-wait cursor for the scope.
struct WaitCursor
{
    // The cursor is set for the object's lifetime, so every way out of the scope restores it;
    // copying is deleted so that one override is never restored twice.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// What a SQLite backup holds, said before it replaces the data: "备份中有客户 N 个，…" and a line
// break; nothing when it cannot be read (the restore's own checks then say why).
QString contentsOf(Database &database, const QString &file)
{
    // Only a SQLite backup is opened for its summary; for any other engine the restore question is
    // asked without one.
    if (database.engine() != Engine::Sqlite)
        return {};
    BackupClients backup;
    if (!backup.open(file, nullptr))
        return {};
    const auto summary = backup.summary();
    if (!summary)
        return {};
    // With no valid first date, only the count is said, e.g. 120 clients give the one-sentence
    // form with 120; otherwise the ISO first and last dates follow. The trailing line break lets
    // the caller append its question directly.
    return summary->first.isValid()
        ? QStringLiteral("备份中有客户 %1 个，资料日期 %2 至 %3。\n")
              .arg(summary->clients)
              .arg(summary->first.toString(Qt::ISODate), summary->last.toString(Qt::ISODate))
        : QStringLiteral("备份中有客户 %1 个。\n").arg(summary->clients);
}

} // namespace

DataBackWindow::DataBackWindow(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("FrmDataBack"));
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);

    auto *actions = new QHBoxLayout;
    auto *backUpButton = new QPushButton(tr("备份"), this);
    backUpButton->setObjectName(QStringLiteral("BackData"));
    m_restore = new QPushButton(tr("恢复"), this);
    m_restore->setObjectName(QStringLiteral("RecoverData"));
    m_view = new QPushButton(tr("查看备份"), this);
    m_view->setObjectName(QStringLiteral("btnViewBackup"));
    // The view button stays off until a row is current; listBackups turns it off again on every
    // refill.
    m_view->setEnabled(false);
    actions->addWidget(backUpButton);
    actions->addWidget(m_restore);
    actions->addWidget(m_view);
    actions->addStretch();
    layout->addLayout(actions);

    auto *pathGroup = new QGroupBox(tr("备份路径"), this);
    auto *pathLayout = new QVBoxLayout(pathGroup);
    auto *pathRow = new QHBoxLayout;
    m_folder = new QLineEdit(pathGroup);
    m_folder->setObjectName(QStringLiteral("edtBackPath"));
    auto *choose = new QToolButton(pathGroup);
    choose->setObjectName(QStringLiteral("SpeedButton1"));
    choose->setText(QStringLiteral("..."));
    choose->setToolTip(tr("选择文件路径"));
    pathRow->addWidget(m_folder);
    pathRow->addWidget(choose);
    pathLayout->addLayout(pathRow);
    pathLayout->addWidget(new QLabel(tr("注意：路径指的是数据库所在机器上的目录"), pathGroup));
    layout->addWidget(pathGroup);

    auto *atExitGroup = new QGroupBox(tr("自动备份"), this);
    atExitGroup->setObjectName(QStringLiteral("RadioGroup1"));
    auto *atExitLayout = new QHBoxLayout(atExitGroup);
    // Button ids 0 to 3 follow the order of the choices and are the values storeSettings stores as
    // the at-exit mode.
    m_atExit = new QButtonGroup(this);
    const QStringList choices {tr("不备份"), tr("每次系统关闭备份"), tr("每周星期一备份"), tr("每月一号备份")};
    for (int i = 0; i < choices.size(); ++i) {
        auto *choice = new QRadioButton(choices.at(i), atExitGroup);
        choice->setObjectName(QStringLiteral("RadioGroup1_%1").arg(i));
        m_atExit->addButton(choice, i);
        atExitLayout->addWidget(choice);
    }
    layout->addWidget(atExitGroup);

    m_backups = new QTreeWidget(this);
    m_backups->setObjectName(QStringLiteral("lvBackups"));
    m_backups->setRootIsDecorated(false);
    m_backups->setHeaderLabels({tr("备份文件"), tr("日期"), tr("大小"), tr("已验证")});
    // Only the file-name column stretches; date, size and verified columns size to their text.
    m_backups->header()->setStretchLastSection(false);
    m_backups->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < 4; ++column)
        m_backups->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    layout->addWidget(m_backups, 1);
    // Viewing, double-click and the enabling of the view button are wired only for SQLite; on
    // other engines the note says why the button never turns on.
    const bool viewable = context.database().engine() == Engine::Sqlite;
    if (!viewable) {
        auto *note = new QLabel(tr("网络数据库（PostgreSQL）的备份是 pg_dump 归档，不能只读打开查看其中的客户，"
                                   "只能用“恢复”整体恢复。"),
                                this);
        note->setObjectName(QStringLiteral("lblViewNote"));
        note->setWordWrap(true);
        layout->addWidget(note);
        m_view->setToolTip(note->text());
    }

    // On a database whose server checks the operators only its owner copies or replaces all of it.
    if (context.operatorsSignInToServer() && !ServerRoles::holdsWholeDatabase(context.database())) {
        auto *note = new QLabel(ServerRoles::wholeDatabaseMessage(), this);
        note->setObjectName(QStringLiteral("lblOwnerNote"));
        note->setWordWrap(true);
        layout->addWidget(note);
        // Backup and restore are disabled with the note as their tooltip; viewing and the settings
        // stay usable.
        for (QPushButton *button : {backUpButton, m_restore}) {
            button->setEnabled(false);
            button->setToolTip(note->text());
        }
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(ok);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(backUpButton, &QPushButton::clicked, this, &DataBackWindow::backUp);
    connect(m_restore, &QPushButton::clicked, this, &DataBackWindow::restore);
    connect(choose, &QToolButton::clicked, this, &DataBackWindow::chooseFolder);
    connect(ok, &QPushButton::clicked, this, &DataBackWindow::storeSettings);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The list is refreshed when editing of the folder ends, not on each keystroke.
    connect(m_folder, &QLineEdit::editingFinished, this, &DataBackWindow::listBackups);
    connect(m_view, &QPushButton::clicked, this, &DataBackWindow::viewBackup);
    if (viewable) {
        connect(m_backups, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *current) { m_view->setEnabled(current != nullptr); });
        connect(m_backups, &QTreeWidget::itemDoubleClicked, this, &DataBackWindow::viewBackup);
    }

    m_folder->setText(ManualBackup::storedFolder(context));
    using ConfigKeys::BackupAtExit;
    const int mode = context.config().intValue(BackupAtExit.sectionName(), BackupAtExit.keyName(), 0);
    // A stored mode outside 0 to 3, e.g. 7 or -1, checks the first choice instead of leaving no
    // button checked.
    if (QAbstractButton *current = m_atExit->button(mode >= 0 && mode <= 3 ? mode : 0))
        current->setChecked(true);
    // Must follow setting the folder text, since listBackups reads the folder from the line edit.
    listBackups();
    resize(620, 460);
}

QString DataBackWindow::folder() const
{
    // Trimmed, so a folder of spaces alone counts as empty in listBackups, restore and
    // storeSettings.
    return m_folder->text().trimmed();
}

QString DataBackWindow::chosenBackup() const
{
    const QTreeWidgetItem *item = m_backups->currentItem();
    // The full path is kept as the first column's UserRole data by listBackups, while the shown
    // text is the file name alone; no current row gives an empty string, which viewBackup treats
    // as nothing to do.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void DataBackWindow::listBackups()
{
    m_backups->clear();
    m_view->setEnabled(false);
    // An empty folder leaves the list empty rather than listing a relative path.
    if (folder().isEmpty())
        return;
    const QLocale locale(QLocale::Chinese, QLocale::China);
    for (const Backup::Entry &entry : Backup::list(folder())) {
        auto *item = new QTreeWidgetItem(m_backups);
        item->setText(0, QFileInfo(entry.file).fileName());
        item->setToolTip(0, QDir::toNativeSeparators(entry.file));
        item->setData(0, Qt::UserRole, entry.file);
        item->setText(1, entry.written.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        // One decimal in 1024-based units, e.g. 1536 bytes shown as 1.5 kilobytes.
        item->setText(2, locale.formattedDataSize(entry.size, 1, QLocale::DataSizeTraditionalFormat));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(3, entry.verified ? tr("已验证") : QString());
    }
}

void DataBackWindow::chooseFolder()
{
    const QString given = folder();
    const QString chosen = m_context.prompter().chooseFolder(tr("选择文件路径"), given).trimmed();
    // An empty answer or the same folder leaves the field and the list untouched.
    if (!chosen.isEmpty() && chosen != given) {
        m_folder->setText(QDir::toNativeSeparators(chosen));
        listBackups();
    }
}

void DataBackWindow::backUp()
{
    QString file;
    {
        // The copy's progress dialog keeps the window's buttons from a second click meanwhile.
        WaitCursor wait;
        // The code below treats a non-empty file afterwards as a backup written.
        ManualBackup::backUp(m_context, folder(), &file, this);
    }
    // Relisted whether or not a copy was made.
    listBackups();
    if (!file.isEmpty()) {
        // The folder is remembered only when a copy was written into it.
        ManualBackup::rememberFolder(m_context, folder());
        emit backedUp(file);
    }
}

void DataBackWindow::viewBackup()
{
    const QString file = chosenBackup();
    // Guards the public call and double-clicks: only a selected backup on a SQLite database is
    // viewed.
    if (file.isEmpty() || m_context.database().engine() != Engine::Sqlite)
        return;
    BackupViewWindow view(m_context, file, this);
    // A backup the view window is not ready for returns without showing the window.
    if (!view.isReady())
        return;
    view.exec();
    // The OR keeps a flag set by an earlier restore or view.
    m_restored = m_restored || view.changed();
}

void DataBackWindow::restore()
{
    Prompter &prompter = m_context.prompter();
    QString refusal;
    // Permission comes before the password and both before a file is chosen, so no file or data
    // question reaches an operator who may not restore.
    if (!RestoreAuthorization::permitted(m_context, &refusal)) {
        prompter.ShowMess(refusal, MessageKind::Error);
        return;
    }
    OperatorPasswordDialog password(m_context.session().CurOperName, this);
    if (password.exec() != QDialog::Accepted)
        return;
    if (!RestoreAuthorization::passwordMatches(m_context, password.password(), &refusal)) {
        prompter.ShowMess(refusal, MessageKind::Error);
        return;
    }
    const QString file = prompter.chooseOpenFile(tr("选择备份文件"), folder(), tr("备份文件 (*.back);;所有文件 (*)"));
    if (file.isEmpty())
        return;
    // A file that cannot be used is said before any warning of lost data.
    if (const std::optional<Backup::RestoreResult> unusable = Backup::refusedFile(file)) {
        prompter.ShowMess(unusable->message, MessageKind::Warning);
        return;
    }
    // For SQLite the file is also opened through BackupClients first, so one it cannot read is
    // refused with its reason before the question about lost data.
    if (m_context.database().engine() == Engine::Sqlite) {
        BackupClients backup;
        QString why;
        if (!backup.open(file, &why)) {
            prompter.ShowMess(why + u'\n' + tr("当前数据没有任何改动。"), MessageKind::Warning);
            return;
        }
    }
    // The question opens with contentsOf's summary, which may be empty, and only Yes goes on.
    if (prompter.ShowMess(contentsOf(m_context.database(), file)
                              + tr("此操作将使上次备份以来的所有数据丢失，是否继续？"),
                          MessageKind::Question)
        != Prompter::Yes)
        return;

    // The button is off and the title changed while the restore runs; both are put back after the
    // result is shown.
    m_restore->setEnabled(false);
    setWindowTitle(tr("正在恢复数据...."));
    Backup::RestoreResult result;
    {
        WaitCursor wait;
        // The safety copy goes to the dialog's folder or, when that is empty, to Backup::folderOf,
        // the folder DataClearWindow uses for its safety copies.
        const QString safetyFolder
            = folder().isEmpty() ? Backup::folderOf(m_context.data(), m_context.home()) : folder();
        result = Backup::restore(m_context.database(), file, safetyFolder, m_context.clock().now());
    }
    m_restored = m_restored || result.ok();
    if (result.ok())
        m_context.rememberRestoreStamp(); // the new stamp is this copy's own
    // Announced whenever a safety copy path came back, even when the restore itself did not
    // succeed.
    if (!result.safetyCopy.isEmpty())
        emit backedUp(result.safetyCopy);
    // Success informs; a refused file or a database in use warns; any other result is an error.
    prompter.ShowMess(result.message,
                      result.ok() ? MessageKind::Information
                                  : (result.kind == Backup::RestoreResult::Kind::Refused
                                             || result.kind == Backup::RestoreResult::Kind::InUse
                                         ? MessageKind::Warning
                                         : MessageKind::Error));
    m_restore->setEnabled(true);
    setWindowTitle(Caption);
    // Relisted because the safety copy may now be in the folder.
    listBackups();
}

void DataBackWindow::storeSettings()
{
    // No checked button (id -1) is stored as 0; when storing fails the dialog stays open with the
    // folder focused.
    if (ManualBackup::storeSettings(m_context, folder(), m_atExit->checkedId() < 0 ? 0 : m_atExit->checkedId()))
        accept();
    else
        m_folder->setFocus();
}
