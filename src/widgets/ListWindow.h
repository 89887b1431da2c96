#pragma once

#include "core/SalesmanRestriction.h"

#include <QDialog>
#include <QHash>
#include <QKeySequence>

#include <memory>
#include <optional>

class AppContext;
class DataGrid;
class GridCursor;
class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QStatusBar;
class QToolButton;

// The window every record list shares: tool buttons above a filter panel, the DataGrid and a
// status bar with the record count. Keys: each button's own key (F2...) when it is enabled,
// Ctrl+A new, Ctrl+E change, Delete delete (never while a text box has the focus, which keeps its
// own Delete, Ctrl+A, Home and End), PgUp/PgDn/Home/End move in the grid, Esc closes (after a
// question when asked for).
class ListWindow : public QDialog
{
    Q_OBJECT
public:
    enum class Role { New, Change, Delete };

    ListWindow(AppContext &context, QWidget *parent = nullptr);
    ~ListWindow() override;

    DataGrid *grid() const { return m_grid; }
    // The grid's rows as the editors' navigators and the move buttons walk them.
    GridCursor *cursor() const { return m_cursor.get(); }
    QWidget *filterPanel() const { return m_filter; }
    QStatusBar *statusBar() const { return m_status; }
    // Status panel i (0-based), made on first use.
    QLabel *statusPanel(int index);
    QToolButton *button(const QString &objectName) const;

protected:
    AppContext &context() const { return m_context; }
    QToolButton *addButton(const QString &objectName, const QString &text, const QKeySequence &key = {});
    void addSeparator();
    // The button Ctrl+A, Ctrl+E or Delete clicks.
    void setRoleButton(Role role, QToolButton *button) { m_roles.insert(role, button); }
    // Esc asks "真的要退 "<caption>" 操作界面吗？" before closing.
    void setCloseQuestion(bool ask) { m_askBeforeClose = ask; }
    void setStatusPanels(const QList<int> &widths);

    // 首项, 前项, 后项, 末项 (tbFirst, tbPrior, tbNext, tbLast): the grid's current record moves to
    // the first, prior, next or last row. `followCurrent`: each is enabled only while it has
    // somewhere to go; otherwise the window enables them itself.
    void addMoveButtons(bool followCurrent);
    // The grid's list as `list` selects it, read again, the move buttons following; false when the
    // read failed (told). `counted`: the same rows chosen more cheaply, for the count and sums.
    bool runList(const SqlCondition &list, const std::optional<SqlCondition> &counted = std::nullopt);

    // `key` clicks `button` while it is enabled and shown.
    void bindKey(const QKeySequence &key, QAbstractButton *button);
    void clickIfEnabled(QAbstractButton *button);

    void keyPressEvent(QKeyEvent *event) override;

private:
    void moveInGrid(int key, Qt::KeyboardModifiers modifiers);
    void updateMoveButtons();

    AppContext &m_context;
    QWidget *m_tools;
    QHBoxLayout *m_toolsLayout;
    QWidget *m_filter;
    DataGrid *m_grid;
    std::unique_ptr<GridCursor> m_cursor;
    QList<QToolButton *> m_moves; // first, prior, next, last, when they follow the current record
    QStatusBar *m_status;
    QList<QLabel *> m_panels;
    QHash<Role, QToolButton *> m_roles;
    bool m_askBeforeClose = false;
};
