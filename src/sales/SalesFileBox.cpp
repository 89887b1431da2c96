#include "SalesFileBox.h"

#include "core/AppContext.h"
#include "core/AttachedFile.h"
#include "core/Desktop.h"
#include "core/Prompter.h"
#include "core/ProgramHome.h"
#include "db/Schema.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

SalesFileBox::SalesFileBox(AppContext &context, const QString &chooseTitle, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_title(chooseTitle)
    , m_edit(new QLineEdit(this))
    , m_choose(new QToolButton(this))
    , m_open(new QPushButton(tr("打开"), this))
{
    m_edit->setObjectName(QStringLiteral("cbeFHfilepath"));
    m_edit->setMaxLength(Schema::textSize(QStringLiteral("t_XSrec"), QStringLiteral("F_FHfilePath")));
    m_choose->setText(QStringLiteral("..."));
    m_choose->setFocusPolicy(Qt::NoFocus);
    m_open->setObjectName(QStringLiteral("sbGDpath"));
    m_open->setAutoDefault(false);
    m_open->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_choose);
    layout->addWidget(m_open);
    setFocusProxy(m_edit);
    connect(m_choose, &QToolButton::clicked, this, &SalesFileBox::chooseFile);
    connect(m_open, &QPushButton::clicked, this, &SalesFileBox::openFile);
}

void SalesFileBox::chooseFile()
{
    const QString chosen = m_context.prompter().chooseOpenFile(m_title, m_context.home().folder(), tr("所有文件 (*)"));
    if (!chosen.isEmpty())
        m_edit->setText(QDir::toNativeSeparators(chosen));
    m_edit->setFocus();
}

void SalesFileBox::openFile()
{
    const AttachedFile::Target target = AttachedFile::resolve(m_edit->text());
    Desktop *desktop = m_context.desktop();
    Prompter &prompter = m_context.prompter();
    switch (target.kind) {
    case AttachedFile::Kind::Empty:
        return;
    case AttachedFile::Kind::WebPage:
        if (!desktop || !desktop->openUrl(target.location))
            prompter.ShowMess(tr("没有找到可以打开网址的浏览器！"), MessageKind::Warning);
        return;
    case AttachedFile::Kind::LocalFile:
        if (!desktop || !desktop->openFile(target.location))
            prompter.ShowMess(tr("没有找到可以打开此文件的程序！"), MessageKind::Warning);
        return;
    case AttachedFile::Kind::Missing:
        prompter.ShowMess(tr("文件不存在：") + target.location, MessageKind::Warning);
        return;
    case AttachedFile::Kind::Program:
        prompter.ShowMess(tr("不能打开可执行程序：") + target.location, MessageKind::Warning);
        return;
    }
}
