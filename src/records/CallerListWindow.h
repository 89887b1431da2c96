#pragma once

#include "CallerEditor.h"
#include "widgets/ListWindow.h"

class QComboBox;
class QLineEdit;
class SqlListModel;

// "客户来电记录管理": the quick caller records, narrowed by call type and a text found in the
// caller's name, content, handling, operator or remark; adding, changing and deleting them through
// the caller editor, printing and exporting the list.
class CallerListWindow : public ListWindow
{
    Q_OBJECT
public:
    explicit CallerListWindow(AppContext &context, QWidget *parent = nullptr);
    ~CallerListWindow() override;

    SqlListModel *model() const { return m_model; }
    QComboBox *typeFilter() const { return m_typeFilter; }
    QLineEdit *searchBox() const { return m_search; }

    bool runQuery(); // 查询(F8), and each change of the filter or the search text
    void addCaller(); // 添加(F2)
    void editCaller(); // 修改(F3)
    void deleteCaller(); // 删除(F4)
    bool printList(); // 打印: nothing when the list is empty
    void designPrintout(); // 设置
    void exportList(); // 导出
    void saveLayout(); // 保存当前设置

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openEditor(CallerEditor::Opening opening);
    void showCount();

    SqlListModel *m_model;
    QComboBox *m_typeFilter;
    QLineEdit *m_search;
    bool m_shown = false;
};
