/*
 * A dialog that lists the client reports from ReportCatalogue in catalogue order; each item keeps
 * the report's file name under Qt::UserRole. 设计 and 预览 pass that file name, with the client list,
 * to ClientReports, and 关闭 rejects the dialog. The dialog has a fixed size and is placed at the
 * analysis position relative to its parent.
 */
#include "ReportManagerDialog.h"

#include "ClientListPanel.h"
#include "ClientReports.h"

#include "reports/ReportCatalogue.h"
#include "widgets/FormPlacement.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ReportManagerDialog::ReportManagerDialog(AppContext &context, const ClientListPanel &clients, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_clients(clients)
    , m_list(new QListWidget(this))
    , m_design(new QPushButton(tr("设计"), this))
    , m_preview(new QPushButton(tr("预览"), this))
{
    setObjectName(QStringLiteral("FrmReportGl"));
    setWindowTitle(tr("报表管理器"));
    m_list->setObjectName(QStringLiteral("ListBox1"));
    // The title is shown, but the buttons act only on the stored file name.
    for (const ReportEntry &entry : ReportCatalogue::clientReports()) {
        auto *item = new QListWidgetItem(entry.title, m_list);
        item->setData(Qt::UserRole, entry.fileName);
    }
    m_design->setObjectName(QStringLiteral("btnDesign"));
    m_preview->setObjectName(QStringLiteral("btnPreview"));
    auto *close = new QPushButton(tr("关闭"), this);
    close->setObjectName(QStringLiteral("btnClose"));

    auto *hint = new QLabel(tr("要设计或预览报表，请先在列表框中选中后再操作"), this);
    hint->setWordWrap(true);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_design);
    buttons->addWidget(m_preview);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *top = new QHBoxLayout;
    top->addWidget(m_list, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(hint);

    connect(m_preview, &QPushButton::clicked, this, &ReportManagerDialog::previewSelected);
    connect(m_design, &QPushButton::clicked, this, &ReportManagerDialog::designSelected);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(360, 300);
    DispFormPos(this, FormPosition::Analysis, parent);
}

bool ReportManagerDialog::designSelected()
{
    const QListWidgetItem *item = m_list->currentItem();
    // A current item can remain after its selection is cleared. Requiring isSelected means a
    // cleared choice does nothing and returns false, as the hint says.
    if (!item || !item->isSelected())
        return false;
    return ClientReports::design(m_context, this, m_clients, item->data(Qt::UserRole).toString());
}

bool ReportManagerDialog::previewSelected()
{
    const QListWidgetItem *item = m_list->currentItem();
    // Applies the same rule as designSelected: without a selected item, nothing opens.
    if (!item || !item->isSelected())
        return false;
    return ClientReports::preview(m_context, this, m_clients, item->data(Qt::UserRole).toString());
}
