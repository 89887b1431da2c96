/*
 * Asks for one name in one of two forms, fixed when the dialog is made. Text shows a line edit
 * with an industry-picker button; Salesman shows an editable combo. The widgets of the other form
 * are hidden, and setText, text, prepare and tryAccept each branch on m_form. prepare sets the
 * caption, fills the salesman list and places the focus; then exec runs, and 确定 passes through
 * tryAccept, which refuses a blank name.
 */
#include "NameDialog.h"

#include "CategoryTreeWindow.h"
#include "core/AppContext.h"
#include "core/PickLists.h"
#include "core/Prompter.h"
#include "widgets/PickListCombo.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

NameDialog::NameDialog(AppContext &context, Form form, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_form(form)
{
    setObjectName(QStringLiteral("DLGenterCaption"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edtCurValue"));
    m_pick = new QToolButton(this);
    m_pick->setObjectName(QStringLiteral("sbtype"));
    m_pick->setText(QStringLiteral("..."));
    m_pick->setToolTip(tr("选择行业类别"));
    m_salesmen = new QComboBox(this);
    m_salesmen->setObjectName(QStringLiteral("cbbEmpname"));
    m_salesmen->setEditable(true);
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(ok, &QPushButton::clicked, this, &NameDialog::tryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pick, &QToolButton::clicked, this, &NameDialog::pickIndustry);

    auto *row = new QHBoxLayout;
    row->addWidget(m_edit, 1);
    row->addWidget(m_pick);
    row->addWidget(m_salesmen, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(355, 161);

    // Only the widgets of the chosen form are visible from the start.
    const bool text = form == Form::Text;
    m_edit->setVisible(text);
    m_pick->setVisible(text);
    m_salesmen->setVisible(!text);
}

void NameDialog::setPickerShown(bool shown)
{
    // In the Salesman form the button stays hidden whatever `shown` says.
    m_pick->setVisible(shown && m_form == Form::Text);
}

void NameDialog::setText(const QString &text)
{
    if (m_form == Form::Text)
        m_edit->setText(text);
    else
        m_salesmen->setEditText(text);
}

QString NameDialog::text() const
{
    // An editable combo's currentText is what the user typed or chose.
    return m_form == Form::Text ? m_edit->text() : m_salesmen->currentText();
}

void NameDialog::prepare(const QString &caption)
{
    setWindowTitle(caption);
    if (m_form == Form::Salesman) {
        // The combo is filled only when salesmanChoices returns a value. Otherwise it keeps
        // whatever items it already had.
        if (const auto choices = PickLists::salesmanChoices(m_context.data(), m_context.session()))
            showSalesmen(m_salesmen, choices->names, choices->fixed, choices->listed);
        m_salesmen->setFocus();
    } else {
        m_edit->selectAll();
        m_edit->setFocus();
    }
}

std::optional<QString> NameDialog::AskText(const QString &caption)
{
    prepare(caption);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return text();
}

bool NameDialog::tryAccept()
{
    // The check trims, so a name of only spaces is refused, but the text handed back is untrimmed.
    if (text().trimmed().isEmpty()) {
        m_context.prompter().ShowMess(m_form == Form::Text ? tr("行业类别名称不能为空！") : tr("业务员姓名不能为空！"),
                                      MessageKind::Information);
        if (m_form == Form::Text)
            m_edit->setFocus();
        else
            m_salesmen->setFocus();
        return false;
    }
    accept();
    return true;
}

void NameDialog::pickIndustry()
{
    CategoryTreeWindow picker(m_context, this);
    picker.Prepare(CategoryTreeWindow::Picking);
    // The current text goes in as the starting point, and whatever PickNode returns replaces it.
    m_edit->setText(picker.PickNode(m_edit->text()));
}
