#pragma once

#include "ClientQuery.h"
#include "widgets/SqlListModel.h"

#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class AppContext;
class QAction;
class DataGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class ValueListPanel;
struct TreeNode;

// The upper half of the main window: the quick search, the industry tree and the code-list
// filter beside the client grid with its count.
class ClientListPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ClientListPanel(AppContext &context, QWidget *parent = nullptr);
    ~ClientListPanel() override;

    DataGrid *grid() const { return m_grid; }
    SqlListModel *model() const { return m_model; }
    QWidget *navigation() const;

    // The narrowing controls as they stand.
    ClientFilter filter() const;
    // Rebuilds the list from the narrowing controls, keeping the selected clients; ends an
    // advanced search.
    bool RefreshClientList();
    // Lists the clients of an advanced search; the list keeps it until the next plain refresh.
    bool showAdvancedSearch(const ClientSearch &search);
    bool isAdvancedSearch() const { return m_advancedSearch.has_value(); }
    QPushButton *advancedButton() const { return m_advanced; }
    // After a save: the client `id` current in the list. A changed client that keeps its place is
    // read again on its own row (a million-row list is not run again for one edit); otherwise the
    // list is rebuilt and the client found wherever it now stands.
    void showSavedClient(qint64 id, bool changed);
    // The count and sums of the list, here and now; after a refresh they follow by themselves
    // once typing pauses, read in the background.
    bool refreshTotals();
    void loadTree();
    // The command the tree's pop-up item "行业类别" runs (the main window's, with its permission).
    void setIndustryCommand(QAction *command) { m_industryCommand = command; }
    // Chooses the value-list kind and loads its values; refreshes the list once.
    void fillListType(int type);
    // Saved layout, custom captions and number formats of the client grid.
    void loadLayout();

    // The selected client's number (0 when the list is empty) and row.
    qint64 currentClientNumber() const;
    QVariantMap currentClient() const;
    bool isEmpty() const;

signals:
    void currentClientChanged();
    // The list became, or stopped being, the result of an advanced search.
    void advancedSearchChanged(bool active);

private:
    void buildSearchPanel();
    void buildNavigation();
    void addTreeItems(QTreeWidgetItem *parent, const TreeNode &node);
    void searchFieldChanged();
    void showCount();
    void advancedClicked(bool down);
    void setAdvanced(std::optional<ClientSearch> search);
    // `counted`, when given, chooses the same clients for the count, when `choice` says so (see
    // SqlListModel::setTotalsStatement).
    bool openStatement(const SqlCondition &statement, const std::optional<SqlCondition> &counted = std::nullopt,
                       const std::optional<SqlListModel::TotalsChoice> &choice = std::nullopt);

    AppContext &m_context;
    SqlListModel *m_model;
    DataGrid *m_grid;
    QCheckBox *m_includeDisabled = nullptr;
    QComboBox *m_searchField = nullptr;
    QLineEdit *m_searchText = nullptr;
    QTabWidget *m_navigation = nullptr;
    QTreeWidget *m_tree = nullptr;
    ValueListPanel *m_values = nullptr;
    QLabel *m_count = nullptr;
    QWidget *m_searchPanel = nullptr;
    QTimer *m_totals = nullptr;
    QAction *m_industryCommand = nullptr;
    QPushButton *m_advanced = nullptr;
    std::optional<ClientSearch> m_advancedSearch;
    bool m_filling = false;
};
