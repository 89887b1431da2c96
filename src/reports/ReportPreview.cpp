/*
 * Builds the report preview window on top of the shared page preview: an export menu, an error
 * list and a layout status row, then a layout of the report on a low-priority thread that fills a
 * shared page store. startLayout waits briefly for that thread and either ends the layout at once
 * or leaves a timer refreshing progress until the thread's finished signal calls endLayout. A
 * generation counter ties each finished signal to its own layout, so a page setup change can stop
 * one layout and start another. Whole lists print and export PDF from the store page by page,
 * under a cancellable progress dialog; other reports use the finished page list.
 */
#include "ReportPreview.h"

#include "PageStore.h"
#include "Report.h"
#include "ReportCatalogue.h"
#include "ReportExport.h"
#include "ReportOutput.h"
#include "core/AppContext.h"
#include "core/ProgramHome.h"
#include "core/Prompter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

ReportPreview::ReportPreview(Report &report, AppContext &context, QWidget *parent)
    : PagePreview(report, context, parent)
    , m_report(report)
{
    setObjectName(QStringLiteral("frmReportPreview"));

    m_exportMenu = new QMenu(this);
    m_exportMenu->setObjectName(QStringLiteral("mnuExport"));
    // Each action is kept by its format so whole lists can disable all but PDF below; the format
    // is captured by value, so each action exports its own format.
    const auto addExport = [this](const QString &text, const char *name, Format format) {
        QAction *action = m_exportMenu->addAction(text, this, [this, format] { exportTo(format); });
        action->setObjectName(QLatin1String(name));
        m_exportActions.insert(format, action);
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
    // value(2) is the third toolbar action, or a null pointer when there are fewer, and then the
    // button is added at the end.
    toolBar()->insertWidget(toolBar()->actions().value(2), exportButton);

    m_errorCaption = new QLabel(tr("报表中有错误，出错的内容以红框标出："), this);
    m_errorCaption->setObjectName(QStringLiteral("lblErrors"));
    m_errorCaption->setContentsMargins(6, 4, 6, 0);
    m_errors = new QListWidget(this);
    m_errors->setObjectName(QStringLiteral("lstErrors"));
    // Capped so that a long list of errors scrolls instead of taking space from the pages.
    m_errors->setMaximumHeight(110);
    addBottomWidget(m_errorCaption);
    addBottomWidget(m_errors);

    setPageSetupEnabled(true);
    connect(this, &PagePreview::pageSetupRequested, this, &ReportPreview::pageSetup);
    // The default chooser, kept until setPageSetupChooser replaces it.
    m_choosePageSetup = &ReportOutput::choosePageSetup;

    m_layoutStatus = new QLabel(this);
    m_layoutStatus->setObjectName(QStringLiteral("lblLayout"));
    m_stopButton = new QPushButton(tr("停止排版"), this);
    m_stopButton->setObjectName(QStringLiteral("btnStopLayout"));
    connect(m_stopButton, &QPushButton::clicked, this, &ReportPreview::stopLayout);
    m_cancelButton = new QPushButton(tr("取消"), this);
    m_cancelButton->setObjectName(QStringLiteral("btnCancelLayout"));
    connect(m_cancelButton, &QPushButton::clicked, this, &ReportPreview::cancelLayout);
    auto *status = new QWidget(this);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(6, 2, 6, 2);
    statusLayout->addWidget(m_layoutStatus, 1);
    statusLayout->addWidget(m_stopButton);
    statusLayout->addWidget(m_cancelButton);
    addBottomWidget(status);
    // The status row shows only while a layout runs; startLayout shows it and endLayout hides it
    // again.
    m_layoutStatus->hide();
    m_stopButton->hide();
    m_cancelButton->hide();
    m_layoutTimer = new QTimer(this);
    // Once the initial wait is over, the status text and the page count are refreshed five times a
    // second.
    m_layoutTimer->setInterval(200);
    connect(m_layoutTimer, &QTimer::timeout, this, &ReportPreview::showLayoutProgress);

    // Read once, for the life of the window: it decides stop or cancel, the status texts, the
    // print path and which exports are allowed.
    m_wholeList = m_report.readsAlongside();
    if (m_wholeList) {
        // The page store holds what every page needs to be painted, packed: only whole lists
        // (exported from their windows) are too long for the other exports.
        for (auto it = m_exportActions.cbegin(); it != m_exportActions.cend(); ++it) {
            if (it.key() != Format::Pdf) {
                it.value()->setEnabled(false);
                it.value()->setToolTip(tr("整份列表请在列表窗口中导出"));
            }
        }
    }
    // May return with the layout still running on its thread.
    startLayout();
    // The caption names the printout as the user knows it, never by the template's file.
    if (!m_report.fileName().isEmpty()) {
        // A catalogue entry's title is used first, then the document name, and only then the
        // file's base name, e.g. "invoice" for a template file "invoice.rpt".
        const ReportEntry *entry = ReportCatalogue::find(QFileInfo(m_report.fileName()).fileName());
        QString title = entry ? entry->title : m_report.documentName().trimmed();
        if (title.isEmpty())
            title = QFileInfo(m_report.fileName()).completeBaseName();
        setWindowTitle(tr("打印预览 - %1").arg(title));
    }
}

ReportPreview::~ReportPreview()
{
    // The layout thread has no parent, so it is stopped and joined here; destroying a QThread that
    // is still running aborts the program.
    stopLayout();
}

void ReportPreview::done(int result)
{
    // Closing stops the layout; its pages go with the window.
    stopLayout();
    PagePreview::done(result);
}

void ReportPreview::startLayout()
{
    // Each layout gets a fresh store and stop flag; the thread's lambda holds its own shared
    // pointers to both, so they stay alive for the thread after these members are replaced.
    m_store = std::make_shared<PageStore>();
    m_stop = std::make_shared<std::atomic<bool>>(false);
    // The report is pointed at the new store before the thread starts, so the pages painted during
    // the layout come from it as they arrive.
    m_report.showStore(m_store);
    // The job is taken from the report on this thread and moved into the new thread, where it
    // fills the store and polls the flag.
    m_layout = QThread::create([job = m_report.layoutJob(), store = m_store, stop = m_stop] { job(*store, *stop); });
    m_layout->setObjectName(QStringLiteral("ReportLayout"));
    // A layout stopped and started again (another page setup) must not take the old one's end
    // for its own.
    const quint64 generation = ++m_layoutGeneration;
    connect(m_layout, &QThread::finished, this, [this, generation] {
        if (generation == m_layoutGeneration)
            endLayout();
    });
    // Printing, page setup and exports stay off while pages are still arriving; endLayout turns
    // them back on.
    setPrintAllowed(false);
    setPageSetupEnabled(false);
    m_exportMenu->setEnabled(false);
    m_layoutStatus->setText(m_wholeList ? tr("正在排版…") : tr("正在生成报表…"));
    m_layoutStatus->show();
    // A whole list offers stop (keep the pages made so far); any other report offers cancel (close
    // without showing pages).
    m_stopButton->setVisible(m_wholeList);
    m_cancelButton->setVisible(!m_wholeList);
    m_errors->clear();
    m_errorCaption->hide();
    m_errors->hide();
    // The base preview rereads the store, which is empty now, so the pages of an earlier layout
    // disappear before the new one starts.
    documentChanged();
    m_layout->start(QThread::LowPriority);
    // A quick report is laid out before the window shows; a long list shows once its first page
    // is there, and anything slow shows what it has, going on behind the window.
    QElapsedTimer waited;
    waited.start();
    // Polls in 20 ms steps. Example: a whole list whose first page is made after 100 ms still
    // waits until 250 ms; any other report waits until the thread ends, at most 1500 ms.
    while (!m_layout->wait(QDeadlineTimer(20))) {
        if ((m_wholeList && m_store->pageCount() > 0 && waited.elapsed() >= FirstPageWaitMs)
            || waited.elapsed() >= LayoutWaitMs) {
            // The thread is left running: the timer reports progress, and the finished signal
            // calls endLayout later.
            m_layoutTimer->start();
            showLayoutProgress();
            return;
        }
    }
    // The thread finished within the wait; the queued finished signal then finds m_layout null and
    // endLayout returns at once.
    endLayout();
}

void ReportPreview::showLayoutProgress()
{
    if (!m_store)
        return;
    m_layoutStatus->setText(m_wholeList ? tr("正在排版：已排好 %1 页…").arg(m_store->pageCount())
                                        : tr("正在生成报表：已生成 %1 页…").arg(m_store->pageCount()));
    // Lets the base preview pick up the pages added since the last refresh.
    documentChanged();
}

void ReportPreview::stopLayout()
{
    if (!m_layout)
        return;
    // Sets the flag the layout job reads, then blocks until the thread returns, before tidying up.
    m_stop->store(true);
    m_layout->wait();
    endLayout();
}

void ReportPreview::cancelLayout()
{
    stopLayout();
    // Nothing half made is shown.
    m_report.showStore(std::make_shared<PageStore>());
    documentChanged();
    // Closing runs done, whose stopLayout now finds no thread.
    reject();
}

void ReportPreview::endLayout()
{
    if (!m_layout)
        return;
    // Joins the thread even when called from its finished signal; deleteLater frees it once
    // control is back in the event loop.
    m_layout->wait();
    m_layout->deleteLater();
    m_layout = nullptr;
    m_layoutTimer->stop();
    m_layoutStatus->hide();
    m_stopButton->hide();
    m_cancelButton->hide();
    setPrintAllowed(true);
    setPageSetupEnabled(true);
    m_exportMenu->setEnabled(true);
    documentChanged();
    // Errors are listed only here, at the end, when they include any stop or limit message the
    // renderer added.
    showErrors();
    emit layoutFinished();
}

void ReportPreview::showErrors()
{
    m_errors->clear();
    // Errors come from the page store when the report has one, otherwise from the finished page
    // list.
    const QList<ReportError> errors = m_report.store() ? m_report.store()->errors() : m_report.pages().errors;
    for (const ReportError &error : errors) {
        QString line = error.objectName;
        if (!error.expression.isEmpty())
            line += QStringLiteral("：[") + error.expression + u']';
        // Example: object "Total", expression "sum(x)" and message "bad" give "Total：[sum(x)]
        // bad"; an error with neither object nor expression shows its message alone.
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
    // The chooser edits a copy; the report changes only when it returns true.
    if (m_choosePageSetup(page, this))
        applyPageSetup(page);
}

void ReportPreview::applyPageSetup(const PageSetup &page)
{
    // Margins that leave no printable area are refused before the report is touched, so the
    // current layout keeps going.
    if (page.printableWidth() <= 0 || page.printableHeight() <= 0) {
        context().prompter().ShowMess(tr("页边距太大，纸张上没有可打印的地方。"), MessageKind::Warning);
        return;
    }
    m_report.setPageSetup(page);
    // The page in view is restored after the restart, so the user stays on the same page number.
    const int shown = currentPage();
    stopLayout();
    startLayout();
    setCurrentPage(shown);
}

bool ReportPreview::printPages(QPrinter &printer, int from, int to, QString *error)
{
    // A report that is not a whole list has all its pages in memory and prints them in one call.
    if (!m_wholeList)
        return ReportOutput::print(m_report.pages(), printer, error, from, to);
    // A long list prints page after page with its progress; cancelling sends nothing.
    QProgressDialog progress(tr("正在打印…"), tr("取消"), 0, std::max(0, to - from + 1), this);
    progress.setObjectName(QStringLiteral("dlgPrintProgress"));
    progress.setWindowTitle(tr("打印"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    // Shown only after half a second, and neither closed nor reset at its maximum, so wasCanceled
    // can still be read after printing.
    progress.setAutoReset(false);
    const PageStore &store = *m_report.store();
    const bool printed = ReportOutput::print(
        store.pageCount(), [&store](int page) { return store.page(page); }, printer, error, from, to,
        [&progress](int done, int) {
            progress.setValue(done);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    // A success, or a failure that was not a cancel, is returned as it is.
    if (printed || !progress.wasCanceled())
        return printed;
    // A cancelled print is what the user asked for, not a failure; only pages that could not be
    // held back are worth a word.
    if (*error != ReportOutput::tr("已取消"))
        context().prompter().ShowMess(*error, MessageKind::Warning);
    return true;
}

QString ReportPreview::documentTitle() const
{
    QString name = m_report.documentName().trimmed();
    if (name.isEmpty())
        name = QFileInfo(m_report.fileName()).completeBaseName();
    // A file name cannot hold these; a client's name may.
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(refused, QStringLiteral("_"));
    // With neither a document name nor a file name, the generic title is used.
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
    // The exports folder is created if missing, so the save dialog can open inside it with the
    // suggested name, e.g. "Sales.pdf".
    QDir().mkpath(folder);
    QString fileName = context().prompter().chooseSaveFile(
        kind.title, QDir(folder).filePath(documentTitle() + u'.' + kind.suffix), kind.filter);
    if (fileName.isEmpty())
        return false;
    // A name typed without a suffix gets the format's; a name with any other suffix keeps it.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += u'.' + kind.suffix;

    const ReportPages &pages = m_report.pages();
    QString error;
    bool ok = false;
    // The paged path is taken only for a whole list that has a store; every other case uses the
    // finished page list below.
    if (const PageStore *store = m_report.store(); store && m_wholeList) {
        if (format != Format::Pdf)
            return false; // those exports are disabled for whole lists
        // Progress runs from 0 to the number of pages the store holds when the export starts.
        QProgressDialog progress(tr("正在导出PDF文件…"), tr("取消"), 0, store->pageCount(), this);
        progress.setObjectName(QStringLiteral("dlgExportProgress"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        ok = ReportOutput::writePdf(
            store->pageCount(), [store](int page) { return store->page(page); }, fileName, documentTitle(),
            [&progress](int done, int) {
                progress.setValue(done);
                QCoreApplication::processEvents();
                return !progress.wasCanceled();
            },
            &error);
        // A cancelled whole-list export shows no message and returns false.
        if (!ok && !progress.wasCanceled())
            context().prompter().ShowMess(tr("导出失败：") + error, MessageKind::Error);
        return ok;
    }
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
    // Any other failure is shown with the writer's own error text.
    if (!ok)
        context().prompter().ShowMess(tr("导出失败：") + error, MessageKind::Error);
    return ok;
}
