/*
 * Wraps a PageView in a scroll area under a tool bar. Its page actions, page spin box and zoom
 * combo all go through setCurrentPage, setZoom or applyZoomChoice. updatePageControls keeps the
 * spin box range, the count label and which actions are enabled in step with the document's page
 * count. Printing asks a replaceable chooser for the printer, turns its choice into a 1-based
 * from..to range, and hands that to the virtual printPages. The window is sized to the page once,
 * on first show.
 */
#include "PagePreview.h"

#include "PageView.h"
#include "PagedDocument.h"
#include "core/AppContext.h"
#include "core/Prompter.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The combo stores each step's percentage as item data. FitWidth and FitPage are negative so that
// applyZoomChoice can tell them from a percentage.
const QList<int> ZoomSteps {25, 50, 75, 100, 125, 150, 200, 300, 400};
constexpr int FitWidth = -1;
constexpr int FitPage = -2;

} // namespace

PagePreview::PagePreview(const PagedDocument &document, AppContext &context, QWidget *parent)
    : QDialog(parent)
    , m_document(document)
    , m_context(context)
{
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(tr("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setModal(true);
    resize(900, 760);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("tbPreview"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    m_print = m_toolBar->addAction(tr("打印"), this, &PagePreview::print);
    m_print->setObjectName(QStringLiteral("actPrint"));
    m_print->setShortcut(QKeySequence::Print);
    m_pageSetup = m_toolBar->addAction(tr("页面设置"), this, &PagePreview::pageSetupRequested);
    m_pageSetup->setObjectName(QStringLiteral("actPageSetup"));
    // Page setup starts disabled, with a tooltip, until the owner enables it.
    setPageSetupEnabled(false);
    m_toolBar->addSeparator();

    m_first = m_toolBar->addAction(tr("首页"), this, [this] { setCurrentPage(0); });
    m_first->setObjectName(QStringLiteral("actFirstPage"));
    m_first->setShortcut(Qt::CTRL | Qt::Key_Home);
    m_prior = m_toolBar->addAction(tr("上一页"), this, [this] { setCurrentPage(currentPage() - 1); });
    m_prior->setObjectName(QStringLiteral("actPriorPage"));
    m_prior->setShortcut(Qt::Key_PageUp);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setObjectName(QStringLiteral("spnPage"));
    // The page only changes once typing ends, with Enter or by leaving the box. Typing "12"
    // therefore never jumps to page 1 first.
    m_pageBox->setKeyboardTracking(false);
    m_toolBar->addWidget(m_pageBox);
    m_pageCount = new QLabel(this);
    m_pageCount->setObjectName(QStringLiteral("lblPageCount"));
    m_toolBar->addWidget(m_pageCount);
    m_next = m_toolBar->addAction(tr("下一页"), this, [this] { setCurrentPage(currentPage() + 1); });
    m_next->setObjectName(QStringLiteral("actNextPage"));
    m_next->setShortcut(Qt::Key_PageDown);
    m_last = m_toolBar->addAction(tr("末页"), this, [this] { setCurrentPage(m_document.pageCount() - 1); });
    m_last->setObjectName(QStringLiteral("actLastPage"));
    m_last->setShortcut(Qt::CTRL | Qt::Key_End);
    m_toolBar->addSeparator();

    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbbZoom"));
    for (const int step : ZoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(step), step);
    m_zoomBox->addItem(tr("页宽"), FitWidth);
    m_zoomBox->addItem(tr("整页"), FitPage);
    // The combo starts at index 3, which is 100. This is set before currentIndexChanged is
    // connected, so no zoom is applied while constructing; the view already starts at 1.0.
    m_zoomBox->setCurrentIndex(int(ZoomSteps.indexOf(100)));
    m_toolBar->addWidget(m_zoomBox);
    m_toolBar->addSeparator();

    m_view = new PageView(document, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPages"));
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_toolBar);
    m_layout->addWidget(m_scroll, 1);

    // The spin box is 1-based and pages are 0-based. updatePageControls blocks this box's signals,
    // so writing its value does not loop back here.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) { setCurrentPage(value - 1); });
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, &PagePreview::applyZoomChoice);

    m_choosePrinter = [](QPrinter &printer, QWidget *owner) {
        QPrintDialog dialog(&printer, owner);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        return dialog.exec() == QDialog::Accepted;
    };
    // This sets the range, label and enabled actions before the dialog is first shown.
    updatePageControls();
}

void PagePreview::showEvent(QShowEvent *event)
{
    // Once: the pages are known by now, and a size the user gave later stays.
    if (!m_fitted) {
        m_fitted = true;
        fitPageAndScreen();
    }
    QDialog::showEvent(event);
}

void PagePreview::fitPageAndScreen()
{
    // With no screen known yet, the size is left as it is.
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect available = shown->availableGeometry();
    // The window manager's frame is not known before the first show.
    constexpr int FrameAllowance = 40;
    const int chrome = 2 * m_scroll->frameWidth() + m_scroll->verticalScrollBar()->sizeHint().width();
    // For example, at width 900, a view hint of 818 and chrome of 20, wanted is max(900, 838) =
    // 900. On a screen with 1366x728 available, the result is min(900, 1346) by min(760, 688),
    // which is 900x688.
    const int wanted = std::max(width(), m_view->sizeHint().width() + chrome);
    resize(std::min(wanted, available.width() - FrameAllowance / 2),
           std::min(height(), available.height() - FrameAllowance));
}

void PagePreview::addBottomWidget(QWidget *widget)
{
    m_layout->addWidget(widget);
}

void PagePreview::setPageSetupEnabled(bool enabled)
{
    m_pageSetup->setEnabled(enabled);
    m_pageSetup->setToolTip(enabled ? QString() : tr("尚未提供"));
}

int PagePreview::currentPage() const
{
    return m_view->page();
}

void PagePreview::setCurrentPage(int page)
{
    const int count = m_document.pageCount();
    // Clamping turns -1 (Prior on page 0) into 0. With no pages, max(0, -1) keeps it at 0.
    m_view->setPage(std::clamp(page, 0, std::max(0, count - 1)));
    // Each newly shown page starts scrolled to its top.
    m_scroll->verticalScrollBar()->setValue(0);
    updatePageControls();
}

double PagePreview::zoom() const
{
    return m_view->zoom();
}

void PagePreview::setZoom(double zoom)
{
    m_view->setZoom(zoom);
    // For example, 0.75 gives 75, which matches an item, while 0.6 gives 60, which matches none.
    // The blocker stops applyZoomChoice from running and overwriting the zoom just set.
    const int percent = int(std::lround(zoom * 100));
    const int index = m_zoomBox->findData(percent);
    const QSignalBlocker blocker(m_zoomBox);
    if (index >= 0) {
        m_zoomBox->setCurrentIndex(index);
    } else {
        m_zoomBox->setEditText(QStringLiteral("%1%").arg(percent));
    }
}

void PagePreview::applyZoomChoice()
{
    const int choice = m_zoomBox->currentData().toInt();
    // The fit is measured against the viewport size at the moment it is chosen.
    if (choice == FitWidth || choice == FitPage)
        m_view->setZoom(m_view->zoomToFit(m_scroll->viewport()->size(), choice == FitPage));
    else if (choice > 0)
        m_view->setZoom(choice / 100.0);
}

void PagePreview::documentChanged()
{
    // Re-clamps the current page against the new page count and refreshes the controls. The page
    // is then repainted even if its number stayed the same.
    setCurrentPage(currentPage());
    m_view->update();
}

void PagePreview::updatePageControls()
{
    const int count = m_document.pageCount();
    const int page = currentPage();
    const QSignalBlocker blocker(m_pageBox);
    // With no pages the range is 0..0 and the box shows 0; otherwise the range is 1..count.
    m_pageBox->setRange(count > 0 ? 1 : 0, std::max(count, 0));
    m_pageBox->setValue(count > 0 ? page + 1 : 0);
    m_pageCount->setText(tr(" / %1 页 ").arg(count));
    m_first->setEnabled(page > 0);
    m_prior->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < count);
    m_last->setEnabled(page + 1 < count);
    m_print->setEnabled(count > 0 && m_printAllowed);
}

void PagePreview::setPrintAllowed(bool allowed)
{
    m_printAllowed = allowed;
    updatePageControls();
}

void PagePreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // A full-page printer puts the painter's origin at the paper's corner, which is what paintPage
    // expects.
    printer.setFullPage(true);
    if (m_document.pageCount() > 0) {
        // Orientation comes from the first page only. A 297x210 mm page is landscape, so its size
        // is passed transposed as 210x297 with Landscape orientation.
        const QSizeF size = m_document.pageSize(0);
        const bool landscape = size.width() > size.height();
        printer.setPageLayout(QPageLayout(QPageSize(landscape ? size.transposed() : size, QPageSize::Millimeter),
                                          landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(),
                                          QPageLayout::Millimeter));
    }
    printer.setFromTo(1, m_document.pageCount());
    if (!m_choosePrinter(printer, this))
        return;
    int from = 1;
    int to = m_document.pageCount();
    // With 10 pages, a chosen range of 3..20 prints 3..10, and a toPage of 0 keeps 10. With
    // current page 4 (0-based), Current Page prints only page 5. Any other choice prints every
    // page.
    if (printer.printRange() == QPrinter::PageRange) {
        from = std::max(1, printer.fromPage());
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() : to);
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = currentPage() + 1;
    }
    QString error;
    if (!printPages(printer, from, to, &error))
        m_context.prompter().ShowMess(tr("打印失败：") + error, MessageKind::Error);
}

bool PagePreview::printPages(QPrinter &printer, int from, int to, QString *error)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = tr("无法开始打印，请检查打印机");
        return false;
    }
    // For example, at 1200 dpi this is about 47.24 device units per millimetre.
    const double unitsPerMm = printer.resolution() / 25.4;
    for (int page = from - 1; page < to; ++page) {
        // begin() already opened the first page, so a new page is started only before each later
        // one.
        if (page > from - 1 && !printer.newPage()) {
            *error = tr("无法开始新的一页");
            return false;
        }
        m_document.paintPage(painter, page, unitsPerMm);
    }
    return painter.end();
}
