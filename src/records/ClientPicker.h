#pragma once

#include <QDialog>
#include <QVariantMap>

#include <optional>

class AppContext;
class DataGrid;
class QLineEdit;
class SqlListModel;
class ValueListPanel;
struct ClientPickFilter;

// The window that asked for a client; each copies what it needs from the chosen row.
enum class PickTarget {
    SalesDocument = 0,
    Activity = 1,
    Quotation = 2,
    Contract = 3,
    Visit = 4,
    Complaint = 5,
    SalesQuery = 6,
};

// "客户档案记录选择": the clients to choose one from, narrowed by name, code, address and the value
// list; only the clients the operator's salesman scope allows.
class ClientPicker : public QDialog
{
    Q_OBJECT
public:
    ClientPicker(AppContext &context, PickTarget target, QWidget *parent = nullptr);
    ~ClientPicker() override;

    // Shows the picker modally: the chosen client's t_client row, or nothing when it was closed
    // without one.
    static std::optional<QVariantMap> PickClient(AppContext &context, PickTarget target, QWidget *parent);

    PickTarget target() const { return m_target; }
    // The row chosen by 确定 or a double click; empty until then.
    const QVariantMap &chosen() const { return m_chosen; }

    ClientPickFilter filter() const;
    bool RefreshList();
    // 确定, a double click and Enter in the list: takes the current client and closes; false on an
    // empty list.
    bool choose();

    DataGrid *grid() const { return m_grid; }
    SqlListModel *model() const { return m_model; }
    ValueListPanel *valueList() const { return m_values; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void saveLayout();

    AppContext &m_context;
    PickTarget m_target;
    QVariantMap m_chosen;
    QLineEdit *m_name;
    QLineEdit *m_code;
    QLineEdit *m_address;
    ValueListPanel *m_values;
    DataGrid *m_grid;
    SqlListModel *m_model;
};
