/*
 * Builds the about dialog: an icon, the title with version, links to the web site and mail, the
 * phone, a rights line and a read-only description, with one button that accepts. Both links are
 * rich-text labels whose clicks reach openLink(). openLink() sends mail links to the context's
 * Desktop and everything else to HelpCommands::openWebSite. A failure to start mail becomes a
 * warning through the prompter.
 */
#include "AboutDialog.h"

#include "HelpCommands.h"
#include "core/AppContext.h"
#include "core/AppInfo.h"
#include "core/Desktop.h"
#include "core/Prompter.h"
#include "widgets/ApplicationSetup.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *linkLabel(const QString &objectName, const QString &href, const QString &text, QWidget *parent)
{
    // Href and text are HTML-escaped, so an ampersand or a quote in either stays literal instead
    // of breaking the markup.
    auto *label = new QLabel(
        QStringLiteral("<a href=\"%1\" style=\"color:#0000ff\">%2</a>").arg(href.toHtmlEscaped(), text.toHtmlEscaped()),
        parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::RichText);
    // Links are activated by mouse but not opened externally: the click only emits linkActivated,
    // which openLink() handles.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    return label;
}

} // namespace

AboutDialog::AboutDialog(AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("frmAboutInfo"));
    setWindowTitle(tr("关于我们"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(programIcon().pixmap(64, 64));
    top->addWidget(picture, 0, Qt::AlignTop);
    auto *details = new QVBoxLayout;
    auto *title = new QLabel(AppInfo::AppName + AppInfo::AppVersion, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    // The title text is 1.3 times the default point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    details->addWidget(title);

    auto *form = new QFormLayout;
    const QString site = HelpCommands::webSite();
    auto *siteLink = linkLabel(QStringLiteral("lblWeb"), site, site, this);
    auto *mailLink
        = linkLabel(QStringLiteral("lblEmail"), QStringLiteral("mailto:") + mailAddress(), mailAddress(), this);
    form->addRow(tr("Varnel网站："), siteLink);
    form->addRow(tr("联系信箱："), mailLink);
    auto *phone = new QLabel(telephone(), this);
    phone->setObjectName(QStringLiteral("lblPhone"));
    form->addRow(tr("联系电话："), phone);
    details->addLayout(form);
    auto *rights = new QLabel(tr("版权所有 © 2026 %1，保留所有权利。").arg(AppInfo::MakerName), this);
    rights->setObjectName(QStringLiteral("lblRights"));
    details->addWidget(rights);
    top->addLayout(details, 1);
    layout->addLayout(top);

    auto *promotion = new QPlainTextEdit(this);
    promotion->setObjectName(QStringLiteral("memPromotion"));
    promotion->setReadOnly(true);
    promotion->setPlainText(tr("%1帮助企业管理客户档案、业务活动、报价、合同、销售、回访与投诉，"
                               "单机使用或通过 PostgreSQL 数据库多人共享。欢迎访问我们的网站了解新版本与服务。")
                                .arg(AppInfo::ApplicationTitle));
    promotion->setMaximumHeight(70);
    layout->addWidget(promotion);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Both links share one handler, which tells them apart by the mailto: prefix.
    for (QLabel *link : {siteLink, mailLink})
        connect(link, &QLabel::linkActivated, this, &AboutDialog::openLink);
}

QString AboutDialog::mailAddress()
{
    return QStringLiteral("service@varnel.cn");
}

QString AboutDialog::telephone()
{
    return QStringLiteral("0571-8650 2253  0571-8650 2254");
}

void AboutDialog::openLink(const QString &link)
{
    Desktop *desktop = m_context.desktop();
    // The mail link always opens a message to mailAddress(), not to whatever follows mailto: in
    // the link.
    if (link.startsWith(QStringLiteral("mailto:"))) {
        // No Desktop, as in the console runs of the context, and a failed launch both end in the
        // same warning.
        if (!desktop || !desktop->mailTo(mailAddress()))
            m_context.prompter().ShowMess(tr("无法新建邮件，请检查系统中是否设置了默认邮件程序！"),
                                          MessageKind::Warning);
        return;
    }
    // Any other link, which here is the site link, goes through HelpCommands, which works out the
    // page itself; the clicked href is not used.
    HelpCommands::openWebSite(m_context);
}
