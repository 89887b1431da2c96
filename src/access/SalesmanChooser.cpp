/*
 * Lets the user tick salesmen from the employee names, starting from a list text whose names are
 * pre-ticked after OperatorAdmin::salesmenOf splits it. listText turns the ticked names back into
 * text through Session::formatSalesmanList. choose wraps the whole exchange and returns the text
 * it was given whenever there is nothing to choose or the user cancels.
 */
#include "SalesmanChooser.h"

#include "CheckList.h"
#include "OperatorAdmin.h"
#include "core/AppContext.h"
#include "core/Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SalesmanChooser::SalesmanChooser(AppContext &context, const QString &listText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DLGselectEmpSTR"));
    setWindowTitle(tr("业务员选择 "));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("请从以下列表中勾选所需项目："), this));
    m_list = new CheckList(2, this);
    m_list->setObjectName(QStringLiteral("clbEmp"));
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 320);

    OperatorAdmin admin(context);
    const QStringList chosen = OperatorAdmin::salesmenOf(listText);
    // A failed read gives an empty list, which choose then reports as nothing to choose. Each name
    // serves as both the item's key and its text, so the ticked keys are names.
    for (const QString &name : admin.employeeNames().value_or(QStringList()))
        m_list->addCheckItem(name, name, chosen.contains(name));
    // Makes the first name current, if there is one, so the list has a row in focus when it opens.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

bool SalesmanChooser::hasChoices() const
{
    return m_list->count() > 0;
}

QString SalesmanChooser::listText() const
{
    return Session::formatSalesmanList(m_list->checkedKeys());
}

QString SalesmanChooser::choose(AppContext &context, const QString &listText, QWidget *parent)
{
    SalesmanChooser chooser(context, listText, parent);
    // The dialog is built and filled before it is run, so an empty list is reported with a message
    // instead of showing an empty dialog.
    if (!chooser.hasChoices()) {
        context.prompter().ShowMess(tr("没有项目选择！"), MessageKind::Information);
        return listText;
    }
    // Only OK replaces the text; cancelling returns the caller's text unchanged.
    return chooser.exec() == QDialog::Accepted ? chooser.listText() : listText;
}
