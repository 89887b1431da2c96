#pragma once

#include "BackupClients.h"

#include <QDialog>

class AppContext;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "查看备份": a SQLite backup opened read-only, with how many clients it holds and the dates its
// data spans at the top, its clients found by a search, and the chosen one copied back into the
// current data with its records ("恢复此客户").
class BackupViewWindow : public QDialog
{
    Q_OBJECT
public:
    // The most clients listed at once: a search narrows the rest.
    static constexpr int ListLimit = 500;

    BackupViewWindow(AppContext &context, const QString &file, QWidget *parent = nullptr);

    // False (the reason already shown) when the file cannot be opened as a backup.
    bool isReady() const { return m_ready; }
    // A client was copied into the current data: the caller's lists show old rows.
    bool changed() const { return m_changed; }

    void search();
    void copyChosen();

private:
    AppContext &m_context;
    BackupClients m_backup;
    QLabel *m_summary = nullptr;
    QLineEdit *m_search = nullptr;
    QTreeWidget *m_clients = nullptr;
    QLabel *m_more = nullptr;
    QPushButton *m_copy = nullptr;
    bool m_ready = false;
    bool m_changed = false;
};
