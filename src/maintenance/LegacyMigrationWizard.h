#pragma once

#include <QDialog>

class AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// 数据 → "导入旧版数据库…": choose the earlier program's client.mdb, try it (试运行) or bring it
// over, with progress in rows per second and 取消, then the report.
class LegacyMigrationWizard : public QDialog
{
    Q_OBJECT
public:
    explicit LegacyMigrationWizard(AppContext &context, QWidget *parent = nullptr);

    bool migrated() const { return m_migrated; }

private:
    void chooseFile();
    void start();

    AppContext &m_context;
    QLineEdit *m_file = nullptr;
    QCheckBox *m_dryRun = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_cancel = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_speed = nullptr;
    QPlainTextEdit *m_report = nullptr;
    bool m_running = false;
    bool m_cancelRequested = false;
    bool m_migrated = false;
};
