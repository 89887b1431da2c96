/*
 * A dialog that picks an old client.mdb, runs LegacyMigration::migrate on the GUI thread and shows
 * the report text. start() blocks for the whole migration. Its progress callback updates the bar
 * and speed label and calls processEvents, so a click on Cancel can set m_cancelRequested, which
 * the callback turns into a false return. Cancel closes the dialog only when no run is active.
 * After a successful real import, the run is logged, Start stays disabled, and Cancel becomes
 * Close.
 */
#include "LegacyMigrationWizard.h"

#include "LegacyMigration.h"

#include "core/AppContext.h"
#include "core/OperatorLog.h"
#include "core/Prompter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

LegacyMigrationWizard::LegacyMigrationWizard(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("frmLegacyMigration"));
    setWindowTitle(tr("导入旧版数据库"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("选择旧版程序 data 目录中的 client.mdb。只能导入到新的、还没有客户的数据库。"), this));
    auto *fileRow = new QHBoxLayout;
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("edtMdbFile"));
    auto *browse = new QPushButton(tr("浏览..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    m_dryRun = new QCheckBox(tr("试运行（只读取并报告，不写入任何数据）"), this);
    m_dryRun->setObjectName(QStringLiteral("chkDryRun"));
    layout->addWidget(m_dryRun);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbMigration"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    layout->addWidget(m_progress);
    m_speed = new QLabel(this);
    m_speed->setObjectName(QStringLiteral("lblSpeed"));
    layout->addWidget(m_speed);
    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(QStringLiteral("memReport"));
    m_report->setReadOnly(true);
    m_report->setMinimumSize(560, 260);
    layout->addWidget(m_report, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_start = new QPushButton(tr("开始"), this);
    m_start->setObjectName(QStringLiteral("btnStart"));
    m_cancel = new QPushButton(tr("取消"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(m_start);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &LegacyMigrationWizard::chooseFile);
    connect(m_start, &QPushButton::clicked, this, &LegacyMigrationWizard::start);
    // During a run, the button only raises a flag; migrate sees it at its next progress report,
    // every 500 rows or after a table.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_running)
            m_cancelRequested = true;
        else
            reject();
    });
}

void LegacyMigrationWizard::chooseFile()
{
    const QString file
        = m_context.prompter().chooseOpenFile(tr("导入旧版数据库"), m_file->text(), tr("Access数据库 (*.mdb *.MDB)"));
    if (!file.isEmpty())
        m_file->setText(QDir::toNativeSeparators(file));
}

void LegacyMigrationWizard::start()
{
    // The native separators shown in the field are turned back into forward slashes before migrate
    // opens the path.
    const QString file = QDir::fromNativeSeparators(m_file->text().trimmed());
    if (file.isEmpty()) {
        m_context.prompter().ShowMess(tr("请选择旧版程序的数据库文件 client.mdb。"), MessageKind::Warning);
        m_file->setFocus();
        return;
    }
    const bool dryRun = m_dryRun->isChecked();
    m_running = true;
    m_cancelRequested = false;
    m_start->setEnabled(false);
    m_report->clear();
    const LegacyMigration::Result result = LegacyMigration::migrate(
        m_context.database(), file, dryRun, [this](const LegacyMigration::Progress &progress) {
            // Percent of the stored rows over all tables, e.g. 750 done of 3000 gives 25; a zero
            // total keeps the bar at 0.
            m_progress->setValue(progress.rowsTotal > 0 ? int(progress.rowsDone * 100 / progress.rowsTotal) : 0);
            m_speed->setText(tr("%1：已读 %2 / %3 行，每秒 %4 行")
                                 .arg(progress.table)
                                 .arg(progress.rowsDone)
                                 .arg(progress.rowsTotal)
                                 .arg(qint64(progress.rowsPerSecond)));
            QApplication::processEvents();
            return !m_cancelRequested;
        });
    m_running = false;
    m_start->setEnabled(true);
    // A failed or cancelled run leaves the bar where it stopped.
    m_progress->setValue(result.ok ? 100 : m_progress->value());
    m_report->setPlainText(LegacyMigration::reportText(result));
    if (result.ok && !dryRun) {
        m_migrated = true;
        WriteLog(m_context.database(), m_context.session(), m_context.clock(),
                 QStringLiteral("导入旧版数据库：%1").arg(QDir::toNativeSeparators(file)));
        // Start stays off after a real import, so one dialog imports at most once.
        m_start->setEnabled(false);
        m_cancel->setText(tr("关闭"));
    }
}
