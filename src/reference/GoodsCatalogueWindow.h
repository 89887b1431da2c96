#pragma once

#include "core/EditMode.h"
#include "widgets/ListWindow.h"

class QComboBox;
class QLineEdit;
class SqlListModel;

// "货品资料设置": the goods catalogue, searched by code, name or remark and filtered by category,
// with the goods editor for adding, copying and changing items.
class GoodsCatalogueWindow : public ListWindow
{
    Q_OBJECT
public:
    explicit GoodsCatalogueWindow(AppContext &context, QWidget *parent = nullptr);
    ~GoodsCatalogueWindow() override;

    SqlListModel *model() const { return m_model; }
    QLineEdit *searchBox() const { return m_search; }
    QComboBox *categoryBox() const { return m_category; }

    // Runs the list again from the filter and the search text, keeping the current item.
    bool runQuery();
    void addItem(); // 添加(F2)
    void copyItem(); // 复制(F5)
    void editItem(); // 修改(F3)
    void deleteItem(); // 删除(F4)
    void exportList(); // 导出
    // 打印: the list through the template frGoodSet.fr3; nothing when the list is empty.
    bool printList();
    // "设置": the printout's template in the designer, with the list as it stands.
    void designPrintout();
    void saveLayout(); // 保存当前设置

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openEditor(EditMode mode);
    void showCount();

    SqlListModel *m_model;
    QLineEdit *m_search;
    QComboBox *m_category;
    bool m_shown = false;
};
