/*
 * Lets an operator set a new password, in one of two ways. Either the signed-in operator changes
 * his own password and types the old one, or, before signing in, an operator who must change it
 * sets a new one while the password typed at sign-in stands for the old. Both constructors fix the
 * code and mode and then call build, which lays out the same form and hides the old-password row
 * in the second case. confirm hands every check and the write to OperatorAdmin::changePasswordOf.
 * On success it closes the dialog; otherwise it shows the returned message and moves the focus to
 * the field named in the outcome.
 */
#include "PasswordDialog.h"

#include "OperatorAdmin.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "widgets/EnterAsTab.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PasswordDialog::PasswordDialog(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_code(context.session().CurOperCode.trimmed())
{
    build(false);
}

PasswordDialog::PasswordDialog(AppContext &context, const QString &code, const QString &currentPassword,
                               QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_code(code.trimmed())
    , m_currentPassword(currentPassword)
    , m_required(true)
{
    build(true);
}

void PasswordDialog::build(bool required)
{
    setObjectName(QStringLiteral("frmModPass"));
    setWindowTitle(required ? tr("设置新密码") : tr("更改密码"));
    auto *layout = new QVBoxLayout(this);
    // When several rows share the code, the first by F_ID gives the name; when there is none, the
    // label shows only its caption.
    const QString name
        = m_context.data()
              .GetFieldValue(QStringLiteral("SELECT F_Name FROM OperList WHERE F_Code = ? ORDER BY F_ID"), {m_code})
              .value_or(QString());
    auto *current = new QLabel(tr("当前操作员：") + name, this);
    current->setObjectName(QStringLiteral("lblOperName"));
    layout->addWidget(current);
    if (required) {
        auto *why = new QLabel(tr("首次登录前必须设置新密码（不能为空）；取消则不登录。"), this);
        why->setObjectName(QStringLiteral("lblMustChange"));
        why->setWordWrap(true);
        layout->addWidget(why);
    }
    auto *title = new QLabel(required ? tr("设置登录密码") : tr("更改登录密码"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto *form = new QFormLayout;
    auto addField = [this, form](const QString &objectName, const QString &label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(objectName);
        edit->setEchoMode(QLineEdit::Password);
        form->addRow(label, edit);
        return edit;
    };
    m_old = addField(QStringLiteral("edtOldPass"), tr("旧密码："));
    m_new = addField(QStringLiteral("edtNewPass"), tr("新密码："));
    m_repeated = addField(QStringLiteral("edtNewPass2"), tr("再输一遍："));
    // The old password was typed at the sign-in a moment ago.
    if (required)
        form->setRowVisible(m_old, false);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    // With autoDefault off, Enter does not press OK or Cancel when they have focus.
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(tr("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &PasswordDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    new EnterAsTab(this);
    // With the old-password row hidden, typing starts at the new password.
    if (required)
        m_new->setFocus();
}

void PasswordDialog::confirm()
{
    OperatorAdmin admin(m_context);
    // When required, the password given to the constructor is passed as the old one in place of
    // the hidden field. m_required is also passed on, so the admin code knows which case it
    // handles.
    const SaveOutcome outcome = admin.changePasswordOf(m_code, m_required ? m_currentPassword : m_old->text(),
                                                       m_new->text(), m_repeated->text(), m_required);
    Prompter &prompter = m_context.prompter();
    if (outcome.ok) {
        prompter.ShowMess(tr("更改口令成功！"), MessageKind::Information);
        accept();
        return;
    }
    prompter.ShowMess(outcome.message, outcome.kind);
    // "new" clears both new fields so they are typed again together. "old" selects the old text so
    // the next keystroke replaces it. Any other value leaves every field as it is.
    if (outcome.focusField == QStringLiteral("new")) {
        m_new->clear();
        m_repeated->clear();
        m_new->setFocus();
    } else if (outcome.focusField == QStringLiteral("old")) {
        m_old->selectAll();
        m_old->setFocus();
    }
}
