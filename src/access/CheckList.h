#pragma once

#include <QListWidget>

// A list of tick boxes laid out in up to a number of columns, row by row; fewer when a name would
// not fit whole. Items carry their key (a permission code, an employee name) in Qt::UserRole.
class CheckList : public QListWidget
{
    Q_OBJECT
public:
    CheckList(int columns, QWidget *parent = nullptr);

    void addCheckItem(const QString &text, const QString &key, bool checked = false);
    void setAllChecked(bool checked);
    // The keys of the ticked items, in list order.
    QStringList checkedKeys() const;
    void setCheckedKeys(const QStringList &keys);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateGrid();
    int widestItem() const;

    static constexpr int MaxMinimumWidth = 960;
    int m_columns;
};
