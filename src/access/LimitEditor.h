#pragma once

#include "core/EditMode.h"

#include <QDialog>

class AppContext;
class ButtonEdit;
class CheckList;
class OperatorAdmin;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

// "用户权限" (one operator) and "角色权限" (one role with its permissions and the clients its
// operators see). After a save in new mode the form is cleared for the next one; after a change
// it closes. A stored password is never shown: in change mode an empty password box keeps it.
class LimitEditor : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Operator, Role };

    // `code`: the operator or role to change; ignored in new mode.
    LimitEditor(AppContext &context, Kind kind, EditMode mode, const QString &code = {}, QWidget *parent = nullptr);
    ~LimitEditor() override;

    Kind kind() const { return m_kind; }
    EditMode mode() const { return m_mode; }
    // The code saved last; empty when nothing was saved.
    const QString &savedCode() const { return m_savedCode; }
    // "角色“010”已保存。", "用户“050”已保存。"
    static QString savedText(Kind kind, const QString &code);

    bool save(); // 保存

signals:
    void saved(const QString &code);

private:
    void buildOperatorPage();
    void buildRolePages();
    void loadOperator();
    void loadRole();
    void clearForNext();
    void fillRoles(const QString &keepCode);
    void showSalesmanBox();
    void chooseSalesmen();
    void focusField(const QString &field);

    AppContext &m_context;
    std::unique_ptr<OperatorAdmin> m_admin;
    Kind m_kind;
    EditMode m_mode;
    QString m_code; // the code opened with
    QString m_savedCode;
    QLabel *m_savedNote;
    QTabWidget *m_pages;
    QCheckBox *m_flag;
    // operator
    QLineEdit *m_operCode = nullptr;
    QComboBox *m_operName = nullptr;
    QLineEdit *m_password = nullptr;
    QComboBox *m_role = nullptr;
    QPlainTextEdit *m_operMem = nullptr;
    // role
    QLineEdit *m_partCode = nullptr;
    QLineEdit *m_partName = nullptr;
    QPlainTextEdit *m_partMem = nullptr;
    QButtonGroup *m_scope = nullptr;
    ButtonEdit *m_salesmen = nullptr;
    CheckList *m_permissions = nullptr;
};
