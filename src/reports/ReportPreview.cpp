#include "ReportPreview.h"

#include "Report.h"
#include "ReportExport.h"
#include "ReportOutput.h"
#include "core/AppContext.h"
#include "core/ProgramHome.h"
#include "core/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

ReportPreview::ReportPreview(Report &report, AppContext &context, QWidget *parent)
    : PagePreview(report, context, parent)
    , m_report(report)
{
    setObjectName(QStringLiteral("frmReportPreview"));

    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName(QStringLiteral("mnuExport"));
    const auto addExport = [this](const QString &text, const char *name, Format format) {
        QAction *action = m_exportMenu->addAction(text, this, [this, format] { exportTo(format); });
        action->setObjectName(QLatin1String(name));
    };
    addExport(tr("PDF文件..."), "actExportPdf", Format::Pdf);
    addExport(tr("PNG图片..."), "actExportPng", Format::Png);
    addExport(tr("HTML网页..."), "actExportHtml", Format::Html);
    addExport(tr("CSV文件..."), "actExportCsv", Format::Csv);
    addExport(tr("Excel文件..."), "actExportXlsx", Format::Xlsx);
    addExport(tr("文本文件..."), "actExportText", Format::Text);
    auto *exportButton = new QToolButton(this);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setText(tr("导出"));
    exportButton->setMenu(m_exportMenu);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    toolBar()->insertWidget(toolBar()->actions().value(2), exportButton);

    m_errorCaption = new QLabel(tr("报表中有错误，出错的内容以红框标出："), this);
    m_errorCaption->setObjectName(QStringLiteral("lblErrors"));
    m_errorCaption->setContentsMargins(6, 4, 6, 0);
    m_errors = new QListWidget(this);
    m_errors->setObjectName(QStringLiteral("lstErrors"));
    m_errors->setMaximumHeight(110);
    addBottomWidget(m_errorCaption);
    addBottomWidget(m_errors);

    setPageSetupEnabled(true);
    connect(this, &PagePreview::pageSetupRequested, this, &ReportPreview::pageSetup);
    m_choosePageSetup = &ReportOutput::choosePageSetup;

    m_report.render();
    documentChanged();
    showErrors();
    if (!m_report.fileName().isEmpty())
        setWindowTitle(tr("打印预览 - %1").arg(QFileInfo(m_report.fileName()).completeBaseName()));
}

void ReportPreview::showErrors()
{
    m_errors->clear();
    for (const ReportError &error : m_report.pages().errors) {
        QString line = error.objectName;
        if (!error.expression.isEmpty())
            line += QStringLiteral("：[") + error.expression + u']';
        line += (line.isEmpty() ? QString() : QStringLiteral("  ")) + error.message; // a load error names no object
        m_errors->addItem(line);
    }
    const bool any = m_errors->count() > 0;
    m_errorCaption->setVisible(any);
    m_errors->setVisible(any);
}

void ReportPreview::pageSetup()
{
    PageSetup page = m_report.pageSetup();
    if (m_choosePageSetup(page, this))
        applyPageSetup(page);
}

void ReportPreview::applyPageSetup(const PageSetup &page)
{
    if (page.printableWidth() <= 0 || page.printableHeight() <= 0) {
        context().prompter().ShowMess(tr("页边距太大，纸张上没有可打印的地方。"), MessageKind::Warning);
        return;
    }
    m_report.setPageSetup(page);
    m_report.render();
    documentChanged();
    showErrors();
}

bool ReportPreview::printPages(QPrinter &printer, int from, int to, QString *error)
{
    return ReportOutput::print(m_report.pages(), printer, error, from, to);
}

QString ReportPreview::documentTitle() const
{
    QString name = m_report.documentName().trimmed();
    if (name.isEmpty())
        name = QFileInfo(m_report.fileName()).completeBaseName();
    // A file name cannot hold these; a client's name may.
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(refused, QStringLiteral("_"));
    return name.isEmpty() ? tr("报表") : name;
}

bool ReportPreview::exportTo(Format format)
{
    struct Kind
    {
        QString title;
        QString filter;
        QString suffix;
    };
    Kind kind;
    switch (format) {
    case Format::Pdf:
        kind = {tr("导出PDF文件"), tr("PDF文件 (*.pdf)"), QStringLiteral("pdf")};
        break;
    case Format::Png:
        kind = {tr("导出PNG图片"), tr("PNG图片 (*.png)"), QStringLiteral("png")};
        break;
    case Format::Html:
        kind = {tr("导出HTML网页"), tr("HTML网页 (*.html *.htm)"), QStringLiteral("html")};
        break;
    case Format::Csv:
        kind = {tr("导出CSV文件"), tr("CSV文件 (*.csv)"), QStringLiteral("csv")};
        break;
    case Format::Xlsx:
        kind = {tr("导出Excel文件"), tr("Excel文件 (*.xlsx)"), QStringLiteral("xlsx")};
        break;
    case Format::Text:
        kind = {tr("导出文本文件"), tr("文本文件 (*.txt)"), QStringLiteral("txt")};
        break;
    }
    const QString folder = context().home().exportsFolder();
    QDir().mkpath(folder);
    QString fileName = context().prompter().chooseSaveFile(
        kind.title, QDir(folder).filePath(documentTitle() + u'.' + kind.suffix), kind.filter);
    if (fileName.isEmpty())
        return false;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += u'.' + kind.suffix;

    const ReportPages &pages = m_report.pages();
    QString error;
    bool ok = false;
    switch (format) {
    case Format::Pdf:
        ok = ReportOutput::writePdf(pages, fileName, documentTitle(), &error);
        break;
    case Format::Png:
        ok = ReportOutput::writePng(pages, fileName, 150, nullptr, &error);
        break;
    case Format::Html:
        ok = ReportExport::writeHtml(pages, documentTitle(), fileName, &error);
        break;
    case Format::Csv:
        ok = ReportExport::writeCsv(pages, fileName, &error);
        break;
    case Format::Xlsx:
        ok = ReportExport::writeXlsx(pages, documentTitle(), fileName, &error);
        break;
    case Format::Text:
        ok = ReportExport::writeText(pages, fileName, &error);
        break;
    }
    if (!ok)
        context().prompter().ShowMess(tr("导出失败：") + error, MessageKind::Error);
    return ok;
}
