#pragma once

#include <QDialog>

class AppContext;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// "系统备份及恢复": manual backup, restore, the backup folder and the automatic backup at exit,
// with the backups of the folder listed (date, size, "已验证").
class DataBackWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DataBackWindow(AppContext &context, QWidget *parent = nullptr);

    // The data was replaced by a backup, or a client copied back from one: the caller's lists show
    // old rows.
    bool restored() const { return m_restored; }

    void backUp();
    void restore();
    void chooseFolder();
    void storeSettings();
    // "查看备份": the chosen backup in its read-only window.
    void viewBackup();

signals:
    // A verified copy was written (a backup, or the safety copy before a restore).
    void backedUp(const QString &file);

private:
    void listBackups();
    QString folder() const;
    QString chosenBackup() const;

    AppContext &m_context;
    QLineEdit *m_folder = nullptr;
    QButtonGroup *m_atExit = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_view = nullptr;
    QTreeWidget *m_backups = nullptr;
    bool m_restored = false;
};
