#pragma once

#include <QLabel>

class AppContext;

// The status bar's date of the newest verified backup, in red once it is older than a week (or
// when there is none), so a failing backup at exit does not go unnoticed.
class LastBackupLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int StaleDays = 7;

    LastBackupLabel(AppContext &context, QWidget *parent = nullptr);

    // Looks at the backup folder again.
    void refresh();
    // A verified copy written in this run counts wherever it went, also into a folder typed in
    // the backup window but not stored with 确定.
    void noteBackup(const QString &file);
    bool isStale() const { return m_stale; }

private:
    AppContext &m_context;
    bool m_stale = false;
    QString m_noted;
};
