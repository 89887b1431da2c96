/*
 * Offers the clearing boxes of DataClearing::boxes and the removal of duplicate clients as a
 * dialog. Both actions follow one order: count what would go, ask with those counts, write a
 * verified safety copy through safetyCopy, and only then call DataClearing, reporting Done, Busy
 * or Failed. A failed safety copy stops the action before anything is deleted. m_changed turns
 * true after a successful removal and stays true, telling the caller to reload.
 */
#include "DataClearWindow.h"

#include "DataClearing.h"
#include "core/AppContext.h"
#include "core/Backup.h"
#include "core/Clock.h"
#include "core/Prompter.h"

#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

DataClearWindow::DataClearWindow(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("FrmDataClear"));
    setWindowTitle(tr("数据清理"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *title = new QLabel(tr("数据清理"), this);
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 4);
    font.setBold(true);
    title->setFont(font);
    auto *duplicates = new QPushButton(tr("清空重复名称客户"), this);
    duplicates->setObjectName(QStringLiteral("Button5"));
    top->addWidget(title);
    top->addStretch();
    top->addWidget(duplicates);
    layout->addLayout(top);

    auto *group = new QGroupBox(this);
    auto *grid = new QGridLayout(group);
    // m_boxes is filled in the order of DataClearing::boxes(), so an index into m_boxes is the box
    // number handed to counts and clear, and ClientBox and the record-box range index both lists.
    const QList<DataClearing::Box> &boxes = DataClearing::boxes();
    for (int i = 0; i < boxes.size(); ++i) {
        auto *box = new QCheckBox(boxes.at(i).caption, group);
        box->setObjectName(boxes.at(i).objectName);
        // Three boxes per row: box 7 lands in row 2, column 1.
        grid->addWidget(box, i / 3, i % 3);
        m_boxes.append(box);
    }
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    auto *all = new QPushButton(tr("全选"), this);
    all->setObjectName(QStringLiteral("Button3"));
    auto *none = new QPushButton(tr("不选"), this);
    none->setObjectName(QStringLiteral("Button4"));
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    auto *note = new QLabel(tr("    清理掉不需要的数据，及测试数据，数据被清理将不能恢复，请做好备份"), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    setMinimumWidth(440);

    connect(m_boxes.at(DataClearing::ClientBox), &QCheckBox::toggled, this, &DataClearWindow::clientBoxToggled);
    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(ok, &QPushButton::clicked, this, &DataClearWindow::clearTicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(duplicates, &QPushButton::clicked, this, &DataClearWindow::removeDuplicates);
}

void DataClearWindow::clientBoxToggled(bool ticked)
{
    // Clients go with their records: a client made later takes an old number again and would
    // show the removed client's records as its own.
    for (int i = DataClearing::FirstRecordBox; i <= DataClearing::LastRecordBox; ++i) {
        // Ticking the client box ticks and locks the record boxes; unticking unlocks them but
        // leaves them ticked.
        if (ticked)
            m_boxes.at(i)->setChecked(true);
        m_boxes.at(i)->setEnabled(!ticked);
        m_boxes.at(i)->setToolTip(ticked ? tr("清理客户档案时，客户的各项记录一并清理") : QString());
    }
}

void DataClearWindow::tickAll(bool ticked)
{
    // The client box first, so that unticking it frees the record boxes.
    m_boxes.at(DataClearing::ClientBox)->setChecked(ticked);
    for (QCheckBox *box : std::as_const(m_boxes))
        box->setChecked(ticked);
}

void DataClearWindow::clearTicked()
{
    Prompter &prompter = m_context.prompter();
    // Indices of ticked boxes, in box order; DataClearing adds the record boxes for the client box
    // itself.
    QList<int> ticked;
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes.at(i)->isChecked())
            ticked.append(i);
    if (ticked.isEmpty()) {
        prompter.ShowMess(tr("请先选择要清理的数据。"), MessageKind::Information);
        return;
    }
    QString error;
    // Any failed count stops before the question, with the reason logged and a general message
    // shown.
    const auto counted = DataClearing::counts(m_context.database(), ticked, &error);
    if (!counted) {
        qWarning().noquote() << "clearing not counted:" << error;
        prompter.ShowMess(tr("操作失败，请检查数据连接... "), MessageKind::Error);
        return;
    }
    // The question says what goes, and 否 is what Enter answers.
    QStringList going;
    qint64 total = 0;
    const QLocale locale(QLocale::Chinese, QLocale::China);
    for (const DataClearing::Count &count : *counted) {
        going.append(tr("%1 %2条").arg(DataClearing::boxes().at(count.box).caption, locale.toString(count.rows)));
        // The heading's total sums every box, e.g. 3 rows and 40 rows give 43.
        total += count.rows;
    }
    // Parts are joined with '\r' line breaks; anything but Yes leaves the data as it is.
    if (prompter.ShowMess(tr("数据清理将删除以下数据，共%1条：").arg(locale.toString(total)) + u'\r'
                              + going.join(tr("、")) + u'\r' + tr("清理之前将自动备份当前数据。真的要清除这些数据吗？"),
                          MessageKind::Confirm)
        != Prompter::Yes)
        return;
    // Written after the answer and before any deletion; no value means safetyCopy has already said
    // why.
    const std::optional<QString> safety = safetyCopy();
    if (!safety)
        return;
    switch (DataClearing::clear(m_context.database(), ticked, &error)) {
    case DataClearing::Result::Done:
        m_changed = true;
        prompter.ShowMess(tr("数据清理成功！") + u'\r' + undoText(*safety), MessageKind::Information);
        return;
    // Busy is a warning with the shared busy message and is not logged.
    case DataClearing::Result::Busy:
        prompter.ShowMess(DataServices::busyMessage(), MessageKind::Warning);
        return;
    case DataClearing::Result::Failed:
        break;
    }
    // Only Failed reaches here, with DataClearing's reason in the log.
    qWarning().noquote() << "clearing failed:" << error;
    prompter.ShowMess(tr("操作失败，请检查连接..."), MessageKind::Error);
}

void DataClearWindow::removeDuplicates()
{
    Prompter &prompter = m_context.prompter();
    QString error;
    // Counted only for the question; removeDuplicates reads the list again inside its transaction,
    // and its removed count is the one reported.
    const auto count = DataClearing::duplicateCount(m_context.database(), &error);
    if (!count) {
        qWarning().noquote() << "duplicates not counted:" << error;
        prompter.ShowMess(tr("操作失败，请检查数据连接... "), MessageKind::Error);
        return;
    }
    // With nothing to remove no safety copy is written.
    if (*count == 0) {
        prompter.ShowMess(tr("没有编号和名称都相同的重复客户。"), MessageKind::Information);
        return;
    }
    if (prompter.ShowMess(tr("有 %1 个客户与更早录入的客户编号和名称都相同，将被删除；"
                             "它们的业务记录、联系人和销售单据将转到保留的客户名下。\r"
                             "清理之前将自动备份当前数据。真的要清除这些重复客户吗？")
                              .arg(*count),
                          MessageKind::Confirm)
        != Prompter::Yes)
        return;
    const std::optional<QString> safety = safetyCopy();
    if (!safety)
        return;
    int removed = 0;
    switch (DataClearing::removeDuplicates(m_context.database(), &removed, &error)) {
    case DataClearing::Result::Done:
        m_changed = true;
        prompter.ShowMess(tr("已清除 %1 个重复名称的客户。").arg(removed) + u'\r' + undoText(*safety),
                          MessageKind::Information);
        return;
    case DataClearing::Result::Busy:
        prompter.ShowMess(DataServices::busyMessage(), MessageKind::Warning);
        return;
    case DataClearing::Result::Failed:
        break;
    }
    qWarning().noquote() << "duplicates not removed:" << error;
    prompter.ShowMess(tr("操作失败，请检查数据连接... "), MessageKind::Error);
}

std::optional<QString> DataClearWindow::safetyCopy()
{
    // A verified copy first, kept beside the other backups, so that a clearing regretted is undone
    // the way a restore is: by restoring this copy in 数据备份恢复.
    const QString folder = Backup::folderOf(m_context.data(), m_context.home());
    QString error;
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        error = tr("不能建立备份目录 %1").arg(QDir::toNativeSeparators(folder));
    } else {
        const QString file = Backup::clearingSafetyFileName(folder, m_context.clock().now());
        if (Backup::writeCopy(m_context.database(), file, &error)) {
            // Announced only after writeCopy reports success, before any clearing starts.
            emit backedUp(file);
            return file;
        }
    }
    qWarning().noquote() << "safety copy before clearing failed:" << error;
    m_context.prompter().ShowMess(tr("清理之前的自动备份没有成功，没有清理任何数据。") + u'\r' + error,
                                  MessageKind::Error);
    return std::nullopt;
}

QString DataClearWindow::undoText(const QString &safetyCopy) const
{
    return tr("清理之前的数据已备份到：%1").arg(QDir::toNativeSeparators(safetyCopy)) + u'\r'
        + tr("如需找回，请在“数据备份恢复”中恢复这个备份。");
}
