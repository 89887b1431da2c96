/*
 * A modal prompt with one line edit. The label is the edit's buddy, so its mnemonic moves the
 * focus to the box. AskValue gives the typed text on 确定 and an empty string on 取消, so accepting an
 * empty box and cancelling look the same to the caller.
 */
#include "ValueDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ValueDialog::ValueDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DLGeditCurList"));
    setWindowTitle(tr("批量修改当前列"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *label = new QLabel(tr("请输入要填写的字段值："), this);
    m_prompt = label;
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtCurValue"));
    label->setBuddy(m_edit);
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(305, 185);
}

void ValueDialog::setPrompt(const QString &text)
{
    m_prompt->setText(text);
}

QString ValueDialog::AskValue()
{
    // Focus goes to the box before exec so typing lands there at once. Text left from an earlier
    // call is not cleared.
    m_edit->setFocus();
    return exec() == QDialog::Accepted ? m_edit->text() : QString();
}
