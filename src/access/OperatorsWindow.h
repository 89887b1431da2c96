#pragma once

#include <QDialog>

#include <memory>

class AppContext;
class OperatorAdmin;
class QAction;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// "操作员管理": the operators and the roles, each in its own tab, with 新增 (Ctrl+A), 修改 (Ctrl+E,
// double-click) and 删除 (Delete) on the shown tab. The built-in operator "000" can be neither
// changed nor deleted; deleting is offered only to operators allowed to (button, menu and key
// alike).
class OperatorsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit OperatorsWindow(AppContext &context, QWidget *parent = nullptr);
    ~OperatorsWindow() override;

    QTreeWidget *operatorList() const { return m_operators; }
    QTreeWidget *roleList() const { return m_roles; }

    void addItem();
    void editItem();
    void deleteItem();
    bool refresh();

private:
    bool onRoles() const;
    QString currentCode() const;
    QString currentName() const;

    AppContext &m_context;
    std::unique_ptr<OperatorAdmin> m_admin;
    QTabWidget *m_tabs;
    QLabel *m_status; // what was saved last
    QTreeWidget *m_operators;
    QTreeWidget *m_roles;
    QPushButton *m_delete;
    QAction *m_deleteAction;
};
