/*
 * Draws one page of a PagedDocument as a white sheet with a shadow on a grey desk. The sheet sits
 * Desk pixels from the top and is centred across the width. setPage and setZoom store their value,
 * resize the widget to sizeHint and repaint. All sizes are the paper's millimetres times
 * unitsPerMm, which is the screen's logical dpi over 25.4 times the zoom.
 */
#include "PageView.h"

#include "PagedDocument.h"

#include <QPainter>

#include <cmath>

PageView::PageView(const PagedDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("pageView"));
    setAutoFillBackground(true);
    QPalette desk = palette();
    desk.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(desk);
}

void PageView::setPage(int page)
{
    m_page = page;
    updateGeometry();
    adjustSize();
    update();
}

void PageView::setZoom(double zoom)
{
    // The zoom is kept between 10% and 800%.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    updateGeometry();
    adjustSize();
    update();
}

double PageView::unitsPerMm() const
{
    return logicalDpiX() / 25.4 * m_zoom;
}

QSizeF PageView::paperSize() const
{
    if (m_document.pageCount() == 0)
        return QSizeF(210, 297);
    // A page number out of range is clamped. With no pages, a blank 210x297 sheet is shown.
    return m_document.pageSize(std::clamp(m_page, 0, m_document.pageCount() - 1));
}

double PageView::zoomToFit(const QSize &area, bool wholePage) const
{
    // For example, A4 at 96 dpi is about 794 pixels wide. In an area 842 pixels wide, (842 - 24) /
    // 794 gives about 1.03.
    const QSizeF paper = paperSize() * (logicalDpiX() / 25.4);
    const double byWidth = (area.width() - 2 * Desk) / paper.width();
    if (!wholePage)
        return byWidth;
    return std::min(byWidth, (area.height() - 2 * Desk) / paper.height());
}

QSize PageView::sizeHint() const
{
    const QSizeF paper = paperSize() * unitsPerMm();
    return QSize(int(std::ceil(paper.width())) + 2 * Desk, int(std::ceil(paper.height())) + 2 * Desk);
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF paper = paperSize() * unitsPerMm();
    const double left = std::max(double(Desk), (width() - paper.width()) / 2);
    const QRectF sheet(left, Desk, paper.width(), paper.height());
    painter.fillRect(sheet.translated(3, 3), QColor(0x50, 0x50, 0x50));
    painter.fillRect(sheet, Qt::white);
    if (m_document.pageCount() == 0)
        return;
    painter.translate(sheet.topLeft());
    // Clipping keeps the document's painting inside the sheet.
    painter.setClipRect(QRectF(QPointF(0, 0), paper));
    m_document.paintPage(painter, std::clamp(m_page, 0, m_document.pageCount() - 1), unitsPerMm());
}
