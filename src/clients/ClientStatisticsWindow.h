#pragma once

#include "ClientStatistics.h"

#include <QDialog>

class AppContext;
class CheckedDateEdit;
class DataGrid;
class GroupCountModel;
class QCheckBox;
class QLabel;
class QListWidget;
class QTabWidget;
class QPieSeries;
class QChart;
class QChartView;

// "客户统计分析": the counts of one grouping as a pie and as a list with its total. A double-click
// on a slice or a row lists the clients behind it in the main window (listClients).
class ClientStatisticsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ClientStatisticsWindow(AppContext &context, QWidget *parent = nullptr);
    ~ClientStatisticsWindow() override;

    QListWidget *groupings() const { return m_groupings; }
    DataGrid *grid() const { return m_grid; }
    QChart *chart() const { return m_chart; }
    QPieSeries *series() const { return m_series; }
    QTabWidget *pages() const { return m_pages; }
    const QList<ClientStatistics::Slice> &result() const { return m_result; }

    // Counts the chosen grouping off the window's thread; the chart and the list follow when the
    // counts come. False when no grouping is chosen.
    bool runQuery();
    bool isCounting() const;
    // The clients behind the group with `value` ('' for the group without one).
    void showClientsOf(const QString &value);

signals:
    void listClients(const ClientSearch &search);

private:
    ClientStatistics::Filter filter() const;
    void showResult(const QString &caption);
    void printPage();
    void printTemplate();
    void exportTable();

    AppContext &m_context;
    QListWidget *m_groupings;
    CheckedDateEdit *m_from;
    CheckedDateEdit *m_to;
    QCheckBox *m_disabled;
    QTabWidget *m_pages;
    QChart *m_chart;
    QChartView *m_chartView;
    QPieSeries *m_series;
    DataGrid *m_grid;
    GroupCountModel *m_model;
    QLabel *m_count;
    QList<ClientStatistics::Slice> m_result;
    int m_shownGrouping = -1;
};
