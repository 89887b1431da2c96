/*
 * Builds the path row of a sales document: a line edit holding the document's file path, a "..."
 * button that fills it from a file dialog, and an "打开" button that passes the edit's text to
 * AttachedFile::open. Both buttons take no focus, so Tab stays in the edit, which is also the
 * whole widget's focus proxy.
 */
#include "SalesFileBox.h"

#include "core/AppContext.h"
#include "core/AttachedFile.h"
#include "core/Desktop.h"
#include "core/ProgramHome.h"
#include "core/Prompter.h"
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
    // The path is limited to the length Schema reports for F_FHfilePath in t_XSrec.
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
    // The dialog starts in the program's home folder; an empty choice leaves the current path, and
    // focus returns to the edit either way.
    const QString chosen = m_context.prompter().chooseOpenFile(m_title, m_context.home().folder(), tr("所有文件 (*)"));
    if (!chosen.isEmpty())
        m_edit->setText(QDir::toNativeSeparators(chosen));
    m_edit->setFocus();
}

void SalesFileBox::openFile()
{
    AttachedFile::open(m_context, m_edit->text());
}
