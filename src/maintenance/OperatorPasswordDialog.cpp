/*
 * Builds the password prompt that names the operator before a restore; OK accepts and Cancel
 * rejects, and the caller reads password() afterwards and does the checking itself.
 */
#include "OperatorPasswordDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

OperatorPasswordDialog::OperatorPasswordDialog(const QString &operatorName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgRestorePassword"));
    setWindowTitle(tr("密码提示"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("恢复数据将替换当前的全部数据，请输入操作员“%1”的密码：").arg(operatorName), this));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassWord"));
    // The typed characters are masked.
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    // Default, so Enter in the password field accepts the dialog.
    ok->setDefault(true);
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString OperatorPasswordDialog::password() const
{
    return m_password->text();
}
