#pragma once

#include <QDialog>

class AppContext;
class ClientListPanel;
class QListWidget;
class QPushButton;

// "报表管理器": the ten reports of the current client, to preview (or design) the one chosen.
class ReportManagerDialog : public QDialog
{
    Q_OBJECT
public:
    ReportManagerDialog(AppContext &context, const ClientListPanel &clients, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    QPushButton *designButton() const { return m_design; }
    QPushButton *previewButton() const { return m_preview; }

    // "预览": the chosen report of the current client; nothing without a choice or a client.
    bool previewSelected();
    bool designSelected();

private:
    AppContext &m_context;
    const ClientListPanel &m_clients;
    QListWidget *m_list;
    QPushButton *m_design;
    QPushButton *m_preview;
};
