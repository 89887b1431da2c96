#pragma once

#include "RecordManagerQuery.h"
#include "core/EditMode.h"
#include "widgets/ListWindow.h"

class CheckedDateEdit;
class QComboBox;
class QLineEdit;
class ValueListPanel;
class SqlListModel;

// One of the five record managers ("客户联系活动管理" …): the records of one kind across the
// clients the operator may see, filtered by date range, a text in a chosen field and a value of a
// chosen list; sorted by title click, printed through the kind's template, exported, and edited in
// the manager-side editor where the client is picked.
class RecordManagerWindow : public ListWindow
{
    Q_OBJECT
public:
    RecordManagerWindow(AppContext &context, ManagerKind kind, QWidget *parent = nullptr);
    ~RecordManagerWindow() override;

    const RecordManagerKind &kind() const { return m_kind; }
    SqlListModel *model() const { return m_model; }
    QComboBox *fieldBox() const { return m_field; }
    QLineEdit *textBox() const { return m_text; }
    CheckedDateEdit *fromDate() const { return m_from; }
    CheckedDateEdit *toDate() const { return m_to; }
    ValueListPanel *valuePanel() const { return m_panel; }

    // The filter as the controls show it.
    RecordManagerFilter filter() const;
    // Runs the list from the filter, in date order. False when it failed (told).
    bool RefreshList();
    // Fills the value list with the list kind's values, "全部" selected, and runs the list once.
    void LoadValueList(int listKind);
    int refreshCount() const { return m_refreshes; }

    void addRecord(); // 新增
    void editRecord(); // 修改
    void deleteRecord(); // 删除
    bool printList(); // 打印: nothing when the list is empty
    void designPrintout(); // 设置
    void exportList(); // 导出
    void saveLayout(); // 保存当前设置

signals:
    // The list ran (after a filter change, a save or a deletion).
    void listRefreshed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildFilterBar();
    QWidget *buildValuePanel();
    void openEditor(EditMode mode);
    void showCount();
    QString dateRangeText() const;

    const RecordManagerKind &m_kind;
    SqlListModel *m_model;
    QComboBox *m_field = nullptr;
    QLineEdit *m_text = nullptr;
    CheckedDateEdit *m_from = nullptr;
    CheckedDateEdit *m_to = nullptr;
    ValueListPanel *m_panel = nullptr;
    bool m_shown = false;
    bool m_everyRecordHasClient = false; // until the reader has looked
    void lookForStrayRecords();
    int m_refreshes = 0;
};
