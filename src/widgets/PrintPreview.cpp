/*
 * Builds and shows the print preview of a grid. makeGridPreview packs the title, fit, header,
 * footer and today's date into printer options, builds a GridDocument on A4 portrait with 10 mm
 * margins, and hands it to a GridPreview, which then owns it. The preview adds page setup and a
 * PDF export to the shared page preview: a chosen layout is stored in the document, the document
 * is rebuilt and the preview is told it changed. Export prints the document's source, options and
 * layout through a GridPrinter into a PDF file. PrintGrid shows such a preview modally and
 * destroys it once it is closed.
 */
#include "PrintPreview.h"

#include "GridDocument.h"
#include "GridPrinter.h"
#include "core/AppContext.h"
#include "core/Prompter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QToolBar>

namespace {

// Writes the grid as a PDF at fileName. On failure it fills *reason, which must point to a string,
// and returns false.
bool writePdf(const QString &fileName, const QPageLayout &pageLayout, GridSource &source,
              const GridPrinter::Options &options, QString *reason)
{
    // QPrinter only warns on the console when the file cannot be written; the reason is shown.
    {
        // Opening for writing already creates or empties the file; the probe closes at the end of
        // this block, before the printer opens the same file.
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly)) {
            *reason = probe.errorString();
            return false;
        }
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setResolution(GridDocument::Resolution);
    printer.setPageLayout(pageLayout);
    printer.setDocName(options.title);
    GridPrinter gridPrinter(options);
    if (!gridPrinter.print(source, printer, reason)) {
        // A failed print removes the file, so no partial PDF or empty file from the probe is left
        // behind.
        QFile::remove(fileName);
        return false;
    }
    return true;
}

} // namespace

GridPreview::GridPreview(std::unique_ptr<GridDocument> document, AppContext &context, QWidget *parent)
    : PagePreview(*document, context, parent)
    , m_document(std::move(document))
{
    setObjectName(QStringLiteral("frmGridPreview"));
    auto *exportAction = new QAction(tr("导出PDF"), this);
    exportAction->setObjectName(QStringLiteral("actExportPdf"));
    connect(exportAction, &QAction::triggered, this, &GridPreview::exportPdf);
    toolBar()->addAction(exportAction);

    setPageSetupEnabled(true);
    // Works on a scratch printer: pageLayout is written back only when the dialog is accepted, so
    // a cancelled dialog leaves the caller's layout untouched.
    m_chooseLayout = [](QPageLayout &pageLayout, QWidget *owner) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(pageLayout);
        QPageSetupDialog dialog(&printer, owner);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        pageLayout = printer.pageLayout();
        return true;
    };
    // Starts from the document's current layout; only an accepted choice reaches setPageLayout and
    // so a rebuild.
    connect(this, &PagePreview::pageSetupRequested, this, [this] {
        QPageLayout pageLayout = m_document->pageLayout();
        if (m_chooseLayout(pageLayout, this))
            setPageLayout(pageLayout);
    });
}

GridPreview::~GridPreview() = default;

QPageLayout GridPreview::pageLayout() const
{
    return m_document->pageLayout();
}

void GridPreview::setPageLayout(const QPageLayout &pageLayout)
{
    m_document->setPageLayout(pageLayout);
    rebuild();
}

void GridPreview::rebuild()
{
    QString error;
    // A failed build is reported, but documentChanged still runs, so the preview shows whatever
    // the document now holds.
    if (!m_document->build(&error))
        context().prompter().ShowMess(tr("打印失败：") + error, MessageKind::Error);
    documentChanged();
}

void GridPreview::exportPdf()
{
    const QString folder = context().home().exportsFolder();
    // mkpath also succeeds when the folder already exists, so the save dialog always opens in the
    // exports folder.
    QDir().mkpath(folder);
    QString fileName = context().prompter().chooseSaveFile(tr("导出PDF"), folder, tr("PDF文件 (*.pdf)"));
    if (fileName.isEmpty())
        return;
    // A name without a suffix gets one: "report" becomes "report.pdf", while "report.txt" keeps
    // its own suffix.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    QString reason;
    if (!writePdf(fileName, m_document->pageLayout(), m_document->source(), m_document->options(), &reason))
        context().prompter().ShowMess(tr("导出PDF文件失败：") + reason, MessageKind::Error);
}

std::unique_ptr<GridPreview> makeGridPreview(QWidget *parent, GridSource &source, const QString &title, int fit,
                                             const QString &footer, const QString &header, AppContext &context)
{
    GridPrinter::Options options;
    options.title = title;
    options.fit = fit;
    options.footer = footer;
    options.header = header;
    options.today = context.clock().today();

    auto document = std::make_unique<GridDocument>(source, options,
                                                   QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                                               QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    QString error;
    // The document is built before the preview is made; a build error is shown only after the
    // preview exists, and the preview is returned either way.
    const bool built = document->build(&error);
    auto preview = std::make_unique<GridPreview>(std::move(document), context, parent);
    if (!built)
        context.prompter().ShowMess(GridPreview::tr("打印失败：") + error, MessageKind::Error);
    return preview;
}

void PrintGrid(QWidget *parent, GridSource &source, const QString &title, int fit, const QString &footer,
               const QString &header, AppContext &context)
{
    // The preview is destroyed, together with its document, as soon as exec returns.
    const std::unique_ptr<GridPreview> preview = makeGridPreview(parent, source, title, fit, footer, header, context);
    preview->exec();
}
