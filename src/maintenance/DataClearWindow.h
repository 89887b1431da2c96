#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <optional>

class AppContext;
class QCheckBox;

// "数据清理": empties the tables of the ticked boxes, and removes duplicate clients.
class DataClearWindow : public QDialog
{
    Q_OBJECT
public:
    explicit DataClearWindow(AppContext &context, QWidget *parent = nullptr);

    // Something was removed: the caller's lists show old rows.
    bool changed() const { return m_changed; }

    void clearTicked();
    void removeDuplicates();

signals:
    // The verified safety copy written before data went.
    void backedUp(const QString &file);

private:
    void tickAll(bool ticked);
    void clientBoxToggled(bool ticked);
    // A verified backup of the data as it is, named in the messages; nothing when it failed (said).
    std::optional<QString> safetyCopy();
    QString undoText(const QString &safetyCopy) const;

    AppContext &m_context;
    QList<QCheckBox *> m_boxes;
    bool m_changed = false;
};
