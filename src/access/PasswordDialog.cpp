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
{
    setObjectName(QStringLiteral("frmModPass"));
    setWindowTitle(tr("更改密码"));
    auto *layout = new QVBoxLayout(this);
    const QString name
        = context.data()
              .GetFieldValue(QStringLiteral("SELECT F_Name FROM OperList WHERE F_Code = ? ORDER BY F_ID"),
                             {context.session().CurOperCode.trimmed()})
              .value_or(QString());
    auto *current = new QLabel(tr("当前操作员：") + name, this);
    current->setObjectName(QStringLiteral("lblOperName"));
    layout->addWidget(current);
    auto *title = new QLabel(tr("更改登录密码"), this);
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
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("确定(&O)"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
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
}

void PasswordDialog::confirm()
{
    OperatorAdmin admin(m_context);
    const SaveOutcome outcome = admin.changePassword(m_old->text(), m_new->text(), m_repeated->text());
    Prompter &prompter = m_context.prompter();
    if (outcome.ok) {
        prompter.ShowMess(tr("更改口令成功！"), MessageKind::Information);
        accept();
        return;
    }
    prompter.ShowMess(outcome.message, outcome.kind);
    if (outcome.focusField == QStringLiteral("new")) {
        m_new->clear();
        m_repeated->clear();
        m_new->setFocus();
    } else if (outcome.focusField == QStringLiteral("old")) {
        m_old->selectAll();
        m_old->setFocus();
    }
}
