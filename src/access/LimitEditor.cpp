/*
 * Builds and runs the dialog that adds or changes one operator or one role, leaving every read and
 * write to an OperatorAdmin it owns. The constructor builds the shared bottom row, then either the
 * operator page or the role and permission pages, and in change mode loads the record named by the
 * code. save gathers the widgets into an OperatorRecord or RoleRecord and passes it to
 * OperatorAdmin. On refusal it shows the message and focuses the field the outcome names. On
 * success it emits saved, then closes in change mode or clears the fields in new mode.
 */
#include "LimitEditor.h"

#include "CheckList.h"
#include "OperatorAdmin.h"
#include "SalesmanChooser.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "widgets/ButtonEdit.h"
#include "widgets/EnterAsTab.h"
#include "widgets/PickListCombo.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A code box that cannot change in change mode shows it in light blue.
void lockCode(QLineEdit *code)
{
    // Disabling the box is what stops edits; only the Disabled palette group is changed, so the
    // light blue shows just while the box stays disabled.
    code->setEnabled(false);
    QPalette palette = code->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xcc, 0xe8, 0xff));
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    code->setPalette(palette);
}

QLineEdit *lineEdit(QWidget *parent, const QString &objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    return edit;
}

} // namespace

LimitEditor::LimitEditor(AppContext &context, Kind kind, EditMode mode, const QString &code, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_admin(std::make_unique<OperatorAdmin>(context))
    , m_kind(kind)
    , m_mode(mode == EditMode::Change ? EditMode::Change : EditMode::New)
    , m_code(code)
{
    setObjectName(QStringLiteral("FrmLimitGl"));
    setWindowTitle(kind == Kind::Operator ? tr("用户权限") : tr("角色权限"));
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(tr("角色指的是权限级别，对于增加的操作员，必须选择角色才可以给他分配操作权限"), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pcLimit"));
    layout->addWidget(m_pages, 1);

    auto *bottom = new QHBoxLayout;
    m_flag = new QCheckBox(kind == Kind::Operator ? tr("用户禁用") : tr("角色禁用"), this);
    m_flag->setObjectName(QStringLiteral("cbFlag"));
    bottom->addWidget(m_flag);
    // Says what was saved: a new one clears the fields for the next, which alone says nothing.
    m_savedNote = new QLabel(this);
    m_savedNote->setObjectName(QStringLiteral("lblSaved"));
    bottom->addWidget(m_savedNote);
    bottom->addStretch();
    auto *saveButton = new QPushButton(tr("保存"), this);
    saveButton->setObjectName(QStringLiteral("btnSave"));
    // With auto-default off, a focused button does not become the default that Enter would press.
    saveButton->setAutoDefault(false);
    auto *exitButton = new QPushButton(tr("退出"), this);
    exitButton->setObjectName(QStringLiteral("btnExit"));
    exitButton->setAutoDefault(false);
    bottom->addWidget(saveButton);
    bottom->addWidget(exitButton);
    layout->addLayout(bottom);
    connect(saveButton, &QPushButton::clicked, this, &LimitEditor::save);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);

    // Each kind builds only its own widgets and the other kind's pointers stay null, which is why
    // later methods branch on m_kind before touching them.
    if (kind == Kind::Operator) {
        buildOperatorPage();
        loadOperator();
    } else {
        buildRolePages();
        loadRole();
    }
    // Created after every field exists; it is parented to the dialog, which owns it.
    new EnterAsTab(this);
    resize(kind == Kind::Operator ? 420 : 640, kind == Kind::Operator ? 360 : 480);
}

LimitEditor::~LimitEditor() = default;

void LimitEditor::buildOperatorPage()
{
    auto *page = new QWidget(m_pages);
    auto *grid = new QGridLayout(page);
    m_operCode = lineEdit(page, QStringLiteral("edtCode"));
    m_operName = new QComboBox(page);
    m_operName->setObjectName(QStringLiteral("cbbName"));
    m_operName->setEditable(true);
    m_password = lineEdit(page, QStringLiteral("edtPassWord"));
    m_password->setEchoMode(QLineEdit::Password);
    m_role = new QComboBox(page);
    m_role->setObjectName(QStringLiteral("cbbPart"));
    m_operMem = new QPlainTextEdit(page);
    m_operMem->setObjectName(QStringLiteral("Mem1"));
    m_operMem->setTabChangesFocus(true);
    // The password label reads as a new password in change mode and as an initial password in new
    // mode; each label becomes its widget's buddy.
    const QList<std::pair<QString, QWidget *>> rows {
        {tr("用户编号："), m_operCode},
        {tr("用户名称："), m_operName},
        {m_mode == EditMode::Change ? tr("新 密 码：") : tr("初始密码："), m_password},
        {tr("角色类型："), m_role},
        {tr("详细描述："), m_operMem}};
    for (int row = 0; row < rows.size(); ++row) {
        auto *label = new QLabel(rows.at(row).first, page);
        label->setBuddy(rows.at(row).second);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(rows.at(row).second, row, 1);
    }
    // In change mode an empty box keeps the stored password, as save shows.
    if (m_mode == EditMode::Change)
        m_password->setPlaceholderText(tr("不修改密码请留空"));
    m_pages->addTab(page, tr(" 操 作 员 "));

    // The list is read from distinct nonempty employee names sorted by name, through the function
    // handed to refillOnFocus; the box stays editable so a name not in the list can still be
    // typed.
    refillOnFocus(m_operName, [this] {
        FillComboBox(m_context.data(),
                     QStringLiteral("SELECT DISTINCT F_name FROM t_employee WHERE F_name <> '' ORDER BY F_name"),
                     m_operName);
    });
}

void LimitEditor::buildRolePages()
{
    auto *page = new QWidget(m_pages);
    auto *grid = new QGridLayout(page);
    m_partCode = lineEdit(page, QStringLiteral("edtPartCode"));
    m_partName = lineEdit(page, QStringLiteral("edtPartName"));
    m_partMem = new QPlainTextEdit(page);
    m_partMem->setObjectName(QStringLiteral("Mem2"));
    m_partMem->setTabChangesFocus(true);
    const QList<std::pair<QString, QWidget *>> rows {
        {tr("角色编号："), m_partCode}, {tr("角色名称："), m_partName}, {tr("详细描述："), m_partMem}};
    for (int row = 0; row < rows.size(); ++row) {
        auto *label = new QLabel(rows.at(row).first, page);
        label->setBuddy(rows.at(row).second);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(rows.at(row).second, row, 1);
    }
    auto *scopeBox = new QGroupBox(page);
    scopeBox->setObjectName(QStringLiteral("rgEmpFlag"));
    auto *scopeLayout = new QGridLayout(scopeBox);
    // Button ids 0 to 2 are the stored scope values; only id 2 lists salesmen and shows the
    // salesman box.
    m_scope = new QButtonGroup(this);
    const QStringList scopes {tr("全部显示所有客户"), tr("只显示自己的客户"), tr("只显示所列业务员客户")};
    for (int i = 0; i < scopes.size(); ++i) {
        auto *radio = new QRadioButton(scopes.at(i), scopeBox);
        radio->setObjectName(QStringLiteral("rbEmpFlag%1").arg(i));
        m_scope->addButton(radio, i);
        scopeLayout->addWidget(radio, 0, i);
    }
    m_salesmen = new ButtonEdit(scopeBox);
    m_salesmen->setObjectName(QStringLiteral("cbeEmpName"));
    scopeLayout->addWidget(m_salesmen, 1, 0, 1, 3);
    grid->addWidget(scopeBox, rows.size(), 0, 1, 2);
    grid->setRowStretch(rows.size() + 1, 1);
    m_pages->addTab(page, tr(" 角    色 "));
    // Any toggle rechecks the checked id, so the salesman box is visible only for scope 2.
    connect(m_scope, &QButtonGroup::idToggled, this, [this](int, bool) { showSalesmanBox(); });
    connect(m_salesmen, &ButtonEdit::buttonClicked, this, &LimitEditor::chooseSalesmen);

    auto *limits = new QWidget(m_pages);
    auto *limitsLayout = new QVBoxLayout(limits);
    // Each item carries the permission code as its key and the name as its text; setCheckedKeys
    // and checkedKeys work on codes.
    m_permissions = new CheckList(4, limits);
    m_permissions->setObjectName(QStringLiteral("clbPartLimit"));
    limitsLayout->addWidget(m_permissions, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *all = new QPushButton(tr("全选"), limits);
    all->setObjectName(QStringLiteral("btnAll"));
    all->setAutoDefault(false);
    auto *none = new QPushButton(tr("不选"), limits);
    none->setObjectName(QStringLiteral("btnNone"));
    none->setAutoDefault(false);
    buttons->addWidget(all);
    buttons->addWidget(none);
    limitsLayout->addLayout(buttons);
    m_pages->addTab(limits, tr(" 权限设置 "));
    connect(all, &QPushButton::clicked, this, [this] { m_permissions->setAllChecked(true); });
    connect(none, &QPushButton::clicked, this, [this] { m_permissions->setAllChecked(false); });

    // A failed catalogue read leaves the list empty, and the dialog still opens.
    for (const CodeName &permission : m_admin->permissionCatalogue().value_or(QList<CodeName>()))
        m_permissions->addCheckItem(permission.name, permission.code);
}

void LimitEditor::fillRoles(const QString &keepCode)
{
    m_role->clear();
    // roleChoices lists the enabled roles plus keepCode even when that role is disabled, so an
    // operator's current role stays selectable.
    for (const CodeName &role : m_admin->roleChoices(keepCode).value_or(QList<CodeName>()))
        m_role->addItem(role.name, role.code);
    // findData gives -1 when keepCode is not listed, for example when it is empty in new mode, so
    // no role is selected; save then sends an empty role code, which OperatorAdmin refuses.
    m_role->setCurrentIndex(m_role->findData(keepCode));
}

void LimitEditor::loadOperator()
{
    if (m_mode == EditMode::New) {
        fillRoles({});
        return;
    }
    // The code is locked before loading, so the code box stays uneditable in change mode even when
    // the record cannot be read.
    lockCode(m_operCode);
    const auto record = m_admin->loadOperator(m_code);
    // A missing operator or a failed read leaves the fields empty but still fills the role list.
    if (!record) {
        fillRoles({});
        return;
    }
    m_operCode->setText(record->code);
    m_operName->setCurrentText(record->name);
    m_operMem->setPlainText(record->mem);
    m_flag->setChecked(record->disabled);
    fillRoles(record->roleCode);
}

void LimitEditor::loadRole()
{
    // Scope 0 is the default, both for a new role and for a role that cannot be read.
    m_scope->button(0)->setChecked(true);
    if (m_mode == EditMode::New) {
        showSalesmanBox();
        return;
    }
    lockCode(m_partCode);
    const auto role = m_admin->loadRole(m_code);
    if (!role) {
        showSalesmanBox();
        return;
    }
    m_partCode->setText(role->code);
    m_partName->setText(role->name);
    m_partMem->setPlainText(role->mem);
    m_flag->setChecked(role->disabled);
    // qBound keeps an out-of-range stored scope on a real button: a stored 5 checks button 2, yet
    // the salesman text is filled only when the stored value is exactly 2.
    m_scope->button(qBound(0, role->scope, 2))->setChecked(true);
    m_salesmen->setText(role->scope == 2 ? Session::formatSalesmanList(role->salesmen) : QString());
    m_permissions->setCheckedKeys(role->permissions);
    showSalesmanBox();
}

void LimitEditor::showSalesmanBox()
{
    m_salesmen->setVisible(m_scope->checkedId() == 2);
}

void LimitEditor::chooseSalesmen()
{
    m_salesmen->setText(SalesmanChooser::choose(m_context, m_salesmen->text(), this));
}

void LimitEditor::focusField(const QString &field)
{
    // field comes from the outcome's focusField. An unknown or empty name falls back to the code
    // box, or, for an operator whose code is locked, to the name box.
    QWidget *target;
    if (m_kind == Kind::Operator) {
        const QHash<QString, QWidget *> controls {{QStringLiteral("name"), m_operName},
                                                  {QStringLiteral("role"), m_role},
                                                  {QStringLiteral("password"), m_password},
                                                  {QStringLiteral("mem"), m_operMem}};
        target = controls.value(field, m_operCode->isEnabled() ? static_cast<QWidget *>(m_operCode) : m_operName);
    } else {
        const QHash<QString, QWidget *> controls {{QStringLiteral("name"), m_partName},
                                                  {QStringLiteral("mem"), m_partMem},
                                                  {QStringLiteral("salesmen"), m_salesmen}};
        target = controls.value(field, m_partCode);
        // Every role field named here is on the first tab, so that tab is brought forward first.
        m_pages->setCurrentIndex(0);
    }
    // A disabled target, such as the locked code box, gets no focus.
    if (target->isEnabled())
        target->setFocus();
}

bool LimitEditor::save()
{
    SaveOutcome outcome;
    QString code;
    if (m_kind == Kind::Operator) {
        OperatorRecord record;
        record.code = m_operCode->text();
        record.name = m_operName->currentText();
        record.roleCode = m_role->currentData().toString();
        record.mem = m_operMem->toPlainText();
        record.disabled = m_flag->isChecked();
        std::optional<QString> password;
        // In new mode the password is always sent, even when empty; in change mode only a typed
        // one is sent, and nullopt tells OperatorAdmin to keep the stored password.
        if (m_mode == EditMode::New || !m_password->text().isEmpty())
            password = m_password->text();
        outcome = m_admin->saveOperator(m_mode, m_code, record, password);
        code = record.code.trimmed();
    } else {
        RoleRecord role;
        role.code = m_partCode->text();
        role.name = m_partName->text();
        role.mem = m_partMem->toPlainText();
        role.disabled = m_flag->isChecked();
        // checkedId is -1 when no radio is checked, and qMax turns that into scope 0.
        role.scope = qMax(0, m_scope->checkedId());
        // Salesmen are parsed only for scope 2; for scope 1 OperatorAdmin writes the stored
        // salesman text itself.
        if (role.scope == 2)
            role.salesmen = OperatorAdmin::salesmenOf(m_salesmen->text());
        role.permissions = m_permissions->checkedKeys();
        outcome = m_admin->saveRole(m_mode, m_code, role);
        code = role.code.trimmed();
    }
    // On refusal nothing is cleared, so the named field can be corrected and saved again.
    if (!outcome.ok) {
        m_context.prompter().ShowMess(outcome.message, outcome.kind);
        focusField(outcome.focusField);
        return false;
    }
    // The trimmed code is what OperatorAdmin stores, so savedCode and the note match the saved
    // row.
    m_savedCode = code;
    m_savedNote->setText(savedText(m_kind, code));
    emit saved(code);
    // In new mode the dialog stays open for the next entry, and the note keeps naming the last one
    // saved.
    if (m_mode == EditMode::Change)
        accept();
    else
        clearForNext();
    return true;
}

QString LimitEditor::savedText(Kind kind, const QString &code)
{
    return (kind == Kind::Role ? tr("角色“%1”已保存。") : tr("用户“%1”已保存。")).arg(code);
}

void LimitEditor::clearForNext()
{
    // The role list is read again rather than just reset, so it reflects roles added or disabled
    // since the dialog opened.
    m_flag->setChecked(false);
    if (m_kind == Kind::Operator) {
        m_operCode->clear();
        m_operName->setCurrentText(QString());
        m_password->clear();
        m_operMem->clear();
        fillRoles({});
        m_operCode->setFocus();
    } else {
        m_partCode->clear();
        m_partName->clear();
        m_partMem->clear();
        m_salesmen->clear();
        m_scope->button(0)->setChecked(true);
        // Every permission is unticked. Scope goes back to 0, and if it was 2 the idToggled
        // connection hides the salesman box.
        m_permissions->setAllChecked(false);
        m_pages->setCurrentIndex(0);
        m_partCode->setFocus();
    }
}
