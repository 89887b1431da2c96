#pragma once

#include "EmailExport.h"

#include <QDialog>

#include <optional>

class AppContext;
class QLineEdit;
class QProgressBar;
class QRadioButton;

// "导出客户电子信箱": the addresses of the listed clients, or of all, into the home's export folder;
// the file is opened afterwards.
class EmailExportWindow : public QDialog
{
    Q_OBJECT
public:
    // `listed`: the clients the main window lists now (its statement after every search and filter).
    EmailExportWindow(AppContext &context, std::optional<EmailExport::Source> listed, QWidget *parent = nullptr);

    void exportAddresses();

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_context;
    std::optional<EmailExport::Source> m_listed;
    QRadioButton *m_current = nullptr;
    QRadioButton *m_all = nullptr;
    QLineEdit *m_fileName = nullptr;
    QProgressBar *m_progress = nullptr;
};
