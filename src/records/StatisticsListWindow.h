#pragma once

#include "StatisticsGroups.h"
#include "StatisticsListQuery.h"
#include "widgets/ListWindow.h"

#include <QHash>

class CheckedDateEdit;
class QComboBox;
class QTableWidget;
class SqlListModel;

// One of the six statistics lists ("客户联系活动统计列表" …): the records of one kind across the
// clients the operator may see, searched by the boxes of its panel when "查询" is pressed, with a
// count, footer totals, title sorting, printing through the kind's template and export.
class StatisticsListWindow : public ListWindow
{
    Q_OBJECT
public:
    StatisticsListWindow(AppContext &context, StatisticsKind kind, QWidget *parent = nullptr);
    ~StatisticsListWindow() override;

    const StatisticsListKind &kind() const { return m_kind; }
    SqlListModel *model() const { return m_model; }

    // The filter as the panel shows it.
    StatisticsFilter filter() const;
    // 查询: runs the list from the panel. False when it failed (told).
    bool runQuery();
    bool printList(); // 打印: nothing when the list is empty
    void designPrintout(); // 设置
    void exportList(); // 导出
    void saveLayout(); // 保存当前设置

    StatisticsGrouping grouping() const;
    // The subtotals of the list's statement per group, when they have come (grouping chosen).
    const QList<StatisticsGroups::Subtotal> &subtotals() const { return m_subtotals; }
    bool subtotalsPending() const;
    QTableWidget *subtotalTable() const { return m_groupTable; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildSearchPanel();
    QWidget *makeBox(const StatisticsSearchField &field);
    // Counts and sums the list's statement per group on the reader, or hides the subtotals.
    void requestSubtotals();
    void showSubtotals();

    const StatisticsListKind &m_kind;
    SqlListModel *m_model;
    CheckedDateEdit *m_from = nullptr;
    CheckedDateEdit *m_to = nullptr;
    CheckedDateEdit *m_from2 = nullptr;
    CheckedDateEdit *m_to2 = nullptr;
    QHash<QString, QWidget *> m_boxes; // by objectName
    QComboBox *m_grouping = nullptr;
    QTableWidget *m_groupTable = nullptr;
    QList<GridColumn> m_summed; // the footer's summed columns the subtotals were asked for
    QList<StatisticsGroups::Subtotal> m_subtotals;
    bool m_queried = false;
    bool m_shown = false;
};
