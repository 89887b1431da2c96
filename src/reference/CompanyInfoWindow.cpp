/*
 * Builds the company-info dialog: two tab pages of line edits plus a plain-text profile box. Each
 * line edit is tagged with its SysInfo column name and limited to that column's size. reload fills
 * the boxes from CompanyInfoStore::load. save gathers them into a CompanyInfo, passes it to the
 * store, and uses the refusal's focusField to focus the box at fault. Double-clicks on the
 * homepage and email boxes reach eventFilter, which hands the text to the store's open methods.
 */
#include "CompanyInfoWindow.h"

#include "CompanyInfo.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "db/Schema.h"
#include "widgets/EnterAsTab.h"
#include "widgets/TextLimit.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CompanyInfoWindow::CompanyInfoWindow(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_store(std::make_unique<CompanyInfoStore>(context))
{
    setObjectName(QStringLiteral("FrmUserInfo"));
    setWindowTitle(tr("公司信息"));
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(pages);

    auto *main = new QWidget(pages);
    main->setObjectName(QStringLiteral("TabSheet1"));
    // The layout pointer is not kept: addLine gets it back through page->layout() with a
    // static_cast. So every page passed to addLine must already carry a QFormLayout.
    new QFormLayout(main);
    pages->addTab(main, tr("主要资料"));
    m_company = addLine(main, QStringLiteral("edtCode"), tr("公司名称："), "F_Code");
    m_address = addLine(main, QStringLiteral("edtName"), tr("联系地址："), "F_Name");
    m_manager = addLine(main, QStringLiteral("edtManager"), tr("负责人："), "F_Manager");
    m_phone = addLine(main, QStringLiteral("edtPhone"), tr("联系电话："), "F_Phone");
    m_mobile = addLine(main, QStringLiteral("edtMovePhone"), tr("手机："), "F_HandPhone");
    m_homepage = addLine(main, QStringLiteral("edtHomepage"), tr("主页："), "F_Homepage");
    m_email = addLine(main, QStringLiteral("edtEmail"), tr("电子邮箱："), "F_Email");
    // The window filters these two boxes' events so it can see their double-clicks.
    for (QLineEdit *link : {m_homepage, m_email}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setToolTip(tr("双击打开"));
        link->installEventFilter(this);
    }

    auto *other = new QWidget(pages);
    other->setObjectName(QStringLiteral("TabSheet2"));
    auto *otherForm = new QFormLayout(other);
    pages->addTab(other, tr("其他资料"));
    m_legalPerson = addLine(other, QStringLiteral("edtEnroler"), tr("注册法人："), "F_Enroler");
    m_profile = new QPlainTextEdit(other);
    m_profile->setObjectName(QStringLiteral("Mem"));
    otherForm->addRow(tr("公司简介："), m_profile);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto addButton = [this, buttons](const QString &objectName, const QString &caption) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(objectName);
        // autoDefault is off, so a focused button does not become the dialog's default.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        return button;
    };
    connect(addButton(QStringLiteral("btnClear"), tr("重填")), &QPushButton::clicked, this,
            &CompanyInfoWindow::clearAll);
    connect(addButton(QStringLiteral("btnModify"), tr("修改")), &QPushButton::clicked, this,
            &CompanyInfoWindow::reload);
    connect(addButton(QStringLiteral("btnSave"), tr("保存")), &QPushButton::clicked, this, &CompanyInfoWindow::save);
    connect(addButton(QStringLiteral("btnClose"), tr("关闭")), &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
    new EnterAsTab(this);
    resize(460, 340);
    // The stored row is shown as soon as the window opens.
    reload();
}

CompanyInfoWindow::~CompanyInfoWindow() = default;

QLineEdit *CompanyInfoWindow::addLine(QWidget *page, const QString &objectName, const QString &label,
                                      const char *column)
{
    auto *edit = new QLineEdit(page);
    edit->setObjectName(objectName);
    // The "column" property holds names such as "F_Code", the same strings a save refusal returns
    // as focusField.
    edit->setProperty("column", QString::fromLatin1(column));
    static_cast<QFormLayout *>(page->layout())->addRow(label, edit);
    // The limit comes from the SysInfo column size, and the label is passed for the message.
    limitText(edit, Schema::textSize(QStringLiteral("SysInfo"), QString::fromLatin1(column)), m_context.prompter(),
              label);
    // m_lines collects every line edit in creation order for clearAll and for focusing after a
    // refusal. The profile box is not among them.
    m_lines.append(edit);
    return edit;
}

void CompanyInfoWindow::reload()
{
    const auto info = m_store->load();
    // When the read fails, the boxes keep whatever they showed.
    if (!info)
        return;
    m_company->setText(info->company);
    m_address->setText(info->address);
    m_manager->setText(info->manager);
    m_phone->setText(info->phone);
    m_mobile->setText(info->mobile);
    m_homepage->setText(info->homepage);
    m_email->setText(info->email);
    m_legalPerson->setText(info->legalPerson);
    m_profile->setPlainText(info->profile);
}

void CompanyInfoWindow::clearAll()
{
    // Only the widgets are emptied; the table is untouched until "保存".
    for (QLineEdit *line : std::as_const(m_lines))
        line->clear();
    m_profile->clear();
    m_company->setFocus();
}

void CompanyInfoWindow::save()
{
    CompanyInfo info;
    info.company = m_company->text();
    info.address = m_address->text();
    info.manager = m_manager->text();
    info.phone = m_phone->text();
    info.mobile = m_mobile->text();
    info.homepage = m_homepage->text();
    info.email = m_email->text();
    info.legalPerson = m_legalPerson->text();
    info.profile = m_profile->toPlainText();
    const SaveOutcome outcome = m_store->save(info);
    // On success the window stays open with the saved texts.
    if (outcome.ok) {
        m_context.prompter().ShowMess(tr("当前更改成功！"), MessageKind::Information);
        return;
    }
    m_context.prompter().ShowMess(outcome.message, outcome.kind);
    // "F_Mem" belongs to the profile box, which is not in m_lines, so it is handled here.
    if (outcome.focusField == QStringLiteral("F_Mem")) {
        m_profile->setFocus();
        return;
    }
    // Transaction errors come with an empty focusField, which matches no line's column, so focus
    // stays where it was.
    for (QLineEdit *line : std::as_const(m_lines)) {
        if (line->property("column").toString() == outcome.focusField) {
            line->setFocus();
            line->selectAll();
        }
    }
}

bool CompanyInfoWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == m_homepage)
            m_store->openHomepage(m_homepage->text());
        else if (watched == m_email)
            m_store->openMail(m_email->text());
    }
    // The base result is returned, so the double-click is not consumed and the line edit still
    // handles it.
    return QDialog::eventFilter(watched, event);
}
