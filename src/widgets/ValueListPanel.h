#pragma once

#include <QVariantList>
#include <QWidget>

class DataServices;
class QComboBox;
class QPushButton;
class QTableWidget;

// One kind of value list: its item in the kind box, the caption over its values and the statement
// that reads them (one column, in the order shown).
struct ValueListKind
{
    QString item;
    QString title; // empty: the item
    QString sql;
    QVariantList params;
    // Set for a code list: its names come from the lists the program keeps, not from `sql`.
    QString codeListType = {};

    // The names of a code list (t_code) in the order they were entered.
    static ValueListKind codeList(const QString &item, const QString &type, const QString &title = {});
};

// The left-hand value list of the lists: a kind box over "全部" and the values of that kind, and
// "刷新列表". Choosing a kind (or refreshing) reloads the values with "全部" selected and tells
// the owner once; clicking another value tells it again. The owner narrows its list by
// selectedValue() of kind().
class ValueListPanel : public QWidget
{
    Q_OBJECT
public:
    ValueListPanel(DataServices &services, QWidget *parent = nullptr);

    void setKinds(const QList<ValueListKind> &kinds);
    const QList<ValueListKind> &kinds() const { return m_kinds; }
    // The chosen kind; -1 when the kind box holds a text that is no item.
    int kind() const;
    // The selected value; empty for "全部" or nothing selected.
    QString selectedValue() const;
    // Reloads the values of `kind` (a kind outside the items empties the list); false when the read
    // failed (told by the data services) and the list holds only "全部".
    bool loadKind(int kind);

    QTableWidget *list() const { return m_list; }
    QComboBox *kindBox() const { return m_kindBox; }
    QPushButton *refreshButton() const { return m_refresh; }

signals:
    // The selection the owner narrows by has changed.
    void changed();

private:
    DataServices &m_data;
    QList<ValueListKind> m_kinds;
    QTableWidget *m_list;
    QComboBox *m_kindBox;
    QPushButton *m_refresh;
    bool m_filling = false;
};
