#pragma once

#include "core/EditMode.h"
#include "widgets/ListWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class SqlListModel;
class ValueListPanel;

// "员工资料管理": the employees, searched by one column, narrowed by sex, department, duty or
// education on the left, with those who left only on request (and drawn red); the employee editor
// for adding and changing them.
class EmployeeListWindow : public ListWindow
{
    Q_OBJECT
public:
    explicit EmployeeListWindow(AppContext &context, QWidget *parent = nullptr);
    ~EmployeeListWindow() override;

    SqlListModel *model() const { return m_model; }
    QComboBox *searchType() const { return m_searchType; }
    QLineEdit *searchBox() const { return m_search; }
    QCheckBox *includeLeftBox() const { return m_includeLeft; }
    ValueListPanel *categories() const { return m_categories; }

    // Runs the list again from the search and the category, keeping the current employee.
    bool runQuery();
    void addEmployee(); // 新增
    void editEmployee(); // 修改
    void deleteEmployee(); // 删除
    // 打印: the list through frEmpListMan.fr3; nothing when the list is empty.
    bool printList();
    void designPrintout(); // 设置
    void exportList(); // 导出
    void saveLayout(); // 保存当前设置

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openEditor(EditMode mode);
    void showCount();

    SqlListModel *m_model;
    QComboBox *m_searchType;
    QLineEdit *m_search;
    QCheckBox *m_includeLeft;
    ValueListPanel *m_categories;
    bool m_shown = false;
};
