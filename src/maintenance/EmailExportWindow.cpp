/*
 * Lets the user export client e-mail addresses, either of the clients the main window lists now or
 * of all clients, to a file in the export folder. The user types the file name beside a fixed
 * ".txt" and sees a progress bar. showEvent proposes a fresh name each time the dialog appears.
 * exportAddresses checks the name, picks the source, and runs EmailExport::write on the GUI thread
 * with a throttled progress callback. It then reports a failure, or opens the written file and
 * falls back to a message when the file cannot be opened. Without a listed statement, only "all
 * clients" can be chosen.
 */
#include "EmailExportWindow.h"

#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Prompter.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The progress callback rebuilds the window title from this caption and the row count.
const QString Caption = QStringLiteral("导出客户电子信箱");

} // namespace

EmailExportWindow::EmailExportWindow(AppContext &context, std::optional<EmailExport::Source> listed, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_listed(std::move(listed))
{
    setObjectName(QStringLiteral("frmExportEmail"));
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);

    auto *range = new QGroupBox(tr("导出客户范围"), this);
    range->setObjectName(QStringLiteral("RadioGroup1"));
    auto *rangeLayout = new QHBoxLayout(range);
    m_current = new QRadioButton(tr("当前客户记录"), range);
    m_current->setObjectName(QStringLiteral("rbCurrent"));
    m_all = new QRadioButton(tr("所有客户记录"), range);
    m_all->setObjectName(QStringLiteral("rbAll"));
    rangeLayout->addWidget(m_current);
    rangeLayout->addWidget(m_all);
    layout->addWidget(range);
    // Without a listed statement the "current" choice has nothing to export, so it is disabled and
    // "all" is ticked instead.
    if (m_listed) {
        m_current->setChecked(true);
    } else {
        m_current->setEnabled(false);
        m_all->setChecked(true);
    }

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tr("文件名："), this));
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(QStringLiteral("edtFilename"));
    nameRow->addWidget(m_fileName);
    // The extension is shown as a fixed label because targetFile always appends it, so a typed
    // "a.txt" would give "a.txt.txt".
    nameRow->addWidget(new QLabel(QStringLiteral(".txt"), this));
    layout->addLayout(nameRow);
    // The folder is read once, when the dialog is built.
    auto *where = new QLabel(tr("保存在：%1").arg(QDir::toNativeSeparators(context.home().exportsFolder())), this);
    where->setObjectName(QStringLiteral("lblFolder"));
    where->setWordWrap(true);
    layout->addWidget(where);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setValue(0);
    layout->addWidget(m_progress);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *run = new QPushButton(tr("导出"), this);
    run->setObjectName(QStringLiteral("btnExport"));
    run->setDefault(true);
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(run);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(run, &QPushButton::clicked, this, &EmailExportWindow::exportAddresses);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 220);
}

void EmailExportWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This runs on every show, so reopening the dialog replaces a name typed earlier with one
    // built from the current hour.
    m_fileName->setText(EmailExport::proposedName(m_context.clock().now()));
    m_fileName->setFocus();
}

void EmailExportWindow::exportAddresses()
{
    Prompter &prompter = m_context.prompter();
    const QString name = m_fileName->text().trimmed();
    // After a refused name, the focus goes back to the edit so the user can type again without
    // clicking.
    if (const QString refusal = EmailExport::checkName(name); !refusal.isEmpty()) {
        prompter.ShowMess(refusal, MessageKind::Information);
        m_fileName->setFocus();
        return;
    }
    // The listed statement is used only when it exists and "current" is ticked. Otherwise every
    // client is exported, still narrowed by the operator's restriction inside write().
    const EmailExport::Source source = m_current->isChecked() && m_listed ? *m_listed : EmailExport::allClients();
    const QString file = EmailExport::targetFile(m_context.home(), name);
    // The timer throttles the repaints of the progress bar.
    QElapsedTimer shown;
    shown.start();
    // The last row always paints, because it has row == total. For example, 10,000 rows read in
    // 200 ms repaint about four times plus that last one.
    const auto progress = [this, &shown](int row, int total) {
        // Repainting for every row would take longer than the export.
        if (row != total && shown.elapsed() < 50)
            return;
        shown.restart();
        // The bar repaints itself at once. No events are handled meanwhile: the list under this
        // window would read its rows on the same connection, and PostgreSQL drops the rows of the
        // export still to come when another statement runs.
        m_progress->setMaximum(std::max(total, 1));
        m_progress->setValue(row);
        setWindowTitle(Caption + QStringLiteral("( %1 )").arg(row));
    };
    // The wait cursor covers the whole synchronous write and is restored before any message,
    // whether the write succeeded or not.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    int lines = 0;
    QString error;
    const bool written
        = EmailExport::write(m_context.database(), m_context.session(), source, file, progress, &lines, &error);
    QGuiApplication::restoreOverrideCursor();
    if (!written) {
        // A failure is logged as well as shown to the user.
        qWarning().noquote() << "e-mail export failed:" << error;
        prompter.ShowMess(tr("导出失败，文件 %1 没有写成：%2").arg(QDir::toNativeSeparators(file), error),
                          MessageKind::Error);
        return;
    }
    // The opened file is the only confirmation. A message with the count and the path appears only
    // when there is no desktop service or it cannot open the file.
    if (!m_context.desktop() || !m_context.desktop()->openFile(file))
        prompter.ShowMess(tr("已导出 %1 个电子信箱到 %2").arg(lines).arg(QDir::toNativeSeparators(file)),
                          MessageKind::Information);
}
