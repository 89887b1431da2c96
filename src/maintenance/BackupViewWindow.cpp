/*
 * Builds the read-only backup dialog and drives BackupClients from it. The constructor lays out
 * the summary label, the search row, the client list and the buttons, then opens the backup. Only
 * when the file opens and its summary reads does it set m_ready and run the first search, so
 * search() does nothing for a file that failed. search() fills the list from
 * BackupClients::clients, and copyChosen() copies the current row's client into the live database,
 * offering a fresh number and code when the first attempt comes back Taken; m_changed records that
 * a copy succeeded.
 */
#include "BackupViewWindow.h"

#include "core/AppContext.h"
#include "core/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

BackupViewWindow::BackupViewWindow(AppContext &context, const QString &file, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("FrmBackupView"));
    setWindowTitle(tr("查看备份 - %1").arg(QFileInfo(file).fileName()));
    auto *layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(tr("查找（名称、编码或电话）："), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtSearch"));
    searchRow->addWidget(m_search, 1);
    auto *find = new QPushButton(tr("查找"), this);
    find->setObjectName(QStringLiteral("btnSearch"));
    // Not auto-default, so Enter in the search field runs the search through returnPressed rather
    // than also pressing a dialog button.
    find->setAutoDefault(false);
    searchRow->addWidget(find);
    layout->addLayout(searchRow);

    m_clients = new QTreeWidget(this);
    m_clients->setObjectName(QStringLiteral("lvClients"));
    m_clients->setRootIsDecorated(false);
    m_clients->setHeaderLabels({tr("编号"), tr("客户编码"), tr("客户名称"), tr("电话"), tr("修改日期")});
    // The name column takes the spare width; the last column keeps its own size.
    m_clients->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_clients->header()->setStretchLastSection(false);
    layout->addWidget(m_clients, 1);
    m_more = new QLabel(this);
    m_more->setObjectName(QStringLiteral("lblMore"));
    layout->addWidget(m_more);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_copy = new QPushButton(tr("恢复此客户"), this);
    m_copy->setObjectName(QStringLiteral("btnCopyClient"));
    m_copy->setAutoDefault(false);
    // Disabled until a row is current; the lambda on currentItemChanged and the end of search()
    // keep it in step with the selection.
    m_copy->setEnabled(false);
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    buttons->addWidget(m_copy);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::returnPressed, this, &BackupViewWindow::search);
    connect(find, &QPushButton::clicked, this, &BackupViewWindow::search);
    connect(m_copy, &QPushButton::clicked, this, &BackupViewWindow::copyChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_clients, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { m_copy->setEnabled(current != nullptr); });
    resize(720, 520);

    // On either failure below the message is shown and m_ready stays false, which the caller reads
    // through isReady().
    QString error;
    if (!m_backup.open(file, &error)) {
        context.prompter().ShowMess(error, MessageKind::Warning);
        return;
    }
    const auto summary = m_backup.summary(&error);
    if (!summary) {
        context.prompter().ShowMess(tr("不能读取备份文件 %1：%2").arg(QDir::toNativeSeparators(file), error),
                                    MessageKind::Warning);
        return;
    }
    // An invalid first date means no client or record in the backup carries a date.
    const QString span = summary->first.isValid()
        ? tr("资料日期 %1 至 %2").arg(summary->first.toString(Qt::ISODate), summary->last.toString(Qt::ISODate))
        : tr("没有带日期的资料");
    m_summary->setText(tr("备份文件 %1：共有客户 %2 个，%3。只读打开，不会改动备份。")
                           .arg(QDir::toNativeSeparators(file))
                           .arg(summary->clients)
                           .arg(span));
    // Set before the first search, because search() returns at once while m_ready is false.
    m_ready = true;
    search();
}

void BackupViewWindow::search()
{
    if (!m_ready)
        return;
    QString error;
    // One more than is shown tells whether there are more.
    const auto found = m_backup.clients(m_search->text(), ListLimit + 1, &error);
    m_clients->clear();
    if (!found) {
        m_context.prompter().ShowMess(tr("查找失败：%1").arg(error), MessageKind::Warning);
        return;
    }
    // At most ListLimit rows are shown: with 501 found, 500 are listed and the label asks for a
    // narrower search.
    for (qsizetype i = 0; i < std::min<qsizetype>(found->size(), ListLimit); ++i) {
        const BackupClients::Client &client = found->at(i);
        auto *item = new QTreeWidgetItem(m_clients);
        // The backup's F_ID rides along in the row; copyChosen() reads it back, since the shown
        // number need not identify the row.
        item->setData(0, Qt::UserRole, client.id);
        item->setText(0, QString::number(client.number));
        item->setText(1, client.code);
        item->setText(2, client.name);
        item->setText(3, client.phone);
        item->setText(4, client.edited);
    }
    m_more->setText(found->size() > ListLimit ? tr("只列出前 %1 个客户，请输入查找条件缩小范围。").arg(ListLimit)
                                              : tr("找到 %1 个客户。").arg(found->size()));
    // clear() dropped the current item, so the button follows whatever is current after the
    // refill.
    m_copy->setEnabled(m_clients->currentItem() != nullptr);
}

void BackupViewWindow::copyChosen()
{
    QTreeWidgetItem *item = m_clients->currentItem();
    if (!item)
        return;
    Prompter &prompter = m_context.prompter();
    const QString name = item->text(2);
    if (prompter.ShowMess(tr("把备份中的客户“%1”及其联系人、业务记录和销售单复制到当前数据中吗？").arg(name),
                          MessageKind::Question)
        != Prompter::Yes)
        return;
    // First attempt keeps the backup's own number and code (asNew false).
    const qint64 id = item->data(0, Qt::UserRole).toLongLong();
    BackupClients::CopyResult result = m_backup.copyClient(m_context.database(), id, false, m_context.clock().today());
    // Taken means a live client already has the number or code, or live records carry the number;
    // only then is a second copy as a new client offered.
    if (result.kind == BackupClients::Copied::Taken) {
        if (prompter.ShowMess(result.message + tr("\n要把它作为新客户复制（使用新的编号和编码）吗？"),
                              MessageKind::Question)
            != Prompter::Yes)
            return;
        // The second result replaces the first, so the message shown below is the one for the copy
        // as a new client.
        result = m_backup.copyClient(m_context.database(), id, true, m_context.clock().today());
    }
    const bool done = result.kind == BackupClients::Copied::Done;
    // Once any copy is done the flag stays true for the life of the dialog.
    m_changed = m_changed || done;
    // Done is shown as information, Failed as an error, Taken and Busy as warnings.
    prompter.ShowMess(result.message,
                      done
                          ? MessageKind::Information
                          : (result.kind == BackupClients::Copied::Failed ? MessageKind::Error : MessageKind::Warning));
}
