#pragma once

#include <QColor>
#include <QDate>
#include <QDialog>

#include <optional>

class AppContext;
struct SqlCondition;
class DataGrid;
class QCheckBox;
class QPushButton;
class QSpinBox;
class SqlListModel;

// "业务提醒": the reminders due from today up to some days ahead, with their clients. Opened from the
// menu as a dialog, or after sign-in as a window that stays on top while it lists anything. The
// day count and the start-up switch are read from config.ini on show and written back on close.
class ReminderOverview : public QDialog
{
    Q_OBJECT
public:
    explicit ReminderOverview(AppContext &context, QWidget *parent = nullptr);
    ~ReminderOverview() override;

    DataGrid *grid() const { return m_grid; }
    SqlListModel *model() const { return m_model; }
    QSpinBox *daysBox() const { return m_days; }
    QCheckBox *atStartBox() const { return m_atStart; }

    // Reads the settings and runs the list, as showing the window does; false when the list
    // failed (it was said).
    bool prepare();
    bool refresh();
    bool isEmpty() const;
    // "定位到此客户" (and a double-click) on the current row: asks the main window to take its client
    // and open the reminder itself.
    void locateCurrent();
    // The pop-up menu's "已完成" and "推迟" on the selected reminders (else the current one), each
    // in one statement, then the list again. False when nothing was written.
    bool markDone();
    bool postponeTomorrow(); // 明天 9:00
    bool postponeToMonday(); // 下周一
    bool postponeToChosenDate(); // 选择日期…: asks for the day
    void done(int result) override;

    // How an overdue reminder is told from today's: its ground, the mark before its subject and
    // its tooltip.
    static const QColor OverdueBackground;
    static const QString OverdueMark;
    static QString overdueText(qint64 days);

signals:
    // The reminder the user chose (t_TXrec.F_ID) and its client's row (t_client.F_ID).
    void locateReminder(qint64 clientRowId, qint64 reminderId);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void writeSettings();
    QList<qint64> chosenReminders() const;
    bool write(const SqlCondition &update);
    bool postpone(const QDate &date, const std::optional<QString> &time);
    void printList();
    void designPrintout();

    AppContext &m_context;
    SqlListModel *m_model;
    DataGrid *m_grid;
    QCheckBox *m_atStart;
    QSpinBox *m_days;
    QPushButton *m_refresh;
    bool m_prepared = false;
    bool m_settingsWritten = false;
};
