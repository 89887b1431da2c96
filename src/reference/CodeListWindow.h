#pragma once

#include "CodeListEditor.h"

#include <QDialog>

class AppContext;
class DataGrid;
class QAction;
class QButtonGroup;
class QToolButton;
class RowBufferModel;

// "选项设置...": the eighteen code lists, one tab each, edited in the grid and saved together.
class CodeListWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CodeListWindow(AppContext &context, QWidget *parent = nullptr);

    // The tab of `type`, as a click on it would choose it; false while editing.
    bool chooseType(const QString &type);
    const QString &currentType() const { return m_editor.type(); }
    DataGrid *grid() const { return m_grid; }
    RowBufferModel *model() const { return m_model; }
    CodeListEditor &editor() { return m_editor; }
    QAction *command(const QString &objectName) const;

    void addRow(); // 新增
    void editRows(); // 修改
    void saveRows(); // 保存
    void cancelEdit(); // 取消
    void deleteRow(); // 删除
    void refresh(); // 刷新
    void print(); // 打印

    // Closing while editing asks before the unsaved rows are dropped.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openList(const QString &type, const QString &title);
    void appendRow();
    void setEditing(bool editing);
    void showRows();

    AppContext &m_context;
    CodeListEditor m_editor;
    DataGrid *m_grid;
    RowBufferModel *m_model;
    QWidget *m_tabs;
    QButtonGroup *m_tabGroup;
    QAction *m_new;
    QAction *m_edit;
    QAction *m_delete;
    QAction *m_save;
    QAction *m_cancel;
    QAction *m_print;
    QAction *m_refresh;
    QAction *m_exit;
};
