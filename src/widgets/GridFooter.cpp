/*
 * Draws a footer row of per-column texts beneath a QTableView and places each cell from the view's
 * horizontal header, so a cell follows its column through resizing, moving and horizontal
 * scrolling. Texts come from the attached GridModel's footerText. The widget repaints whenever the
 * header, the scroll bar or the model signals a change. A number cell too narrow for its text is
 * drawn as a placeholder, and a tooltip over it gives the full text.
 */
#include "GridFooter.h"

#include "GridModel.h"
#include "NumberCells.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QToolTip>

GridFooter::GridFooter(QTableView *view, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
{
    setObjectName(QStringLiteral("gridFooter"));
    QHeaderView *header = view->horizontalHeader();
    // Each of these header changes shifts or resizes sections and so moves footer cells; any of
    // them repaints the whole footer.
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
    // Scrolling changes each section's viewport position, so the footer must repaint to stay under
    // its columns.
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GridFooter::setModel(GridModel *model)
{
    // Drops every connection from the previous model to this widget, so that model's signals no
    // longer repaint this footer.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (model) {
        connect(model, &GridModel::footerChanged, this, qOverload<>(&QWidget::update));
        connect(model, &QAbstractItemModel::modelReset, this, qOverload<>(&QWidget::update));
    }
    update();
}

QSize GridFooter::sizeHint() const
{
    // One line of the widget's font plus 8 pixels. The height is what matters, since the
    // constructor fixes the vertical size policy.
    return {100, fontMetrics().height() + 8};
}

QString GridFooter::cellText(int column) const
{
    return m_model ? m_model->footerText(column) : QString();
}

int GridFooter::neededWidth(int column) const
{
    return textWidth(cellText(column));
}

int GridFooter::textWidth(const QString &text) const
{
    // Text advance plus a margin on each side plus one pixel for the border: 50 pixels of text
    // needs 50 + 8 + 1 = 59. Empty text needs 0, so an empty cell is never too narrow.
    return text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text) + 2 * TextMargin + 1;
}

bool GridFooter::isNumberCell(int column) const
{
    if (!m_model || column < 0 || column >= m_model->gridColumns().size())
        return false;
    const GridColumn &description = m_model->gridColumns().at(column);
    // A sum footer, or any footer under a number column, is treated as a number.
    return description.footerType == FooterType::Sum || description.kind == ColumnKind::Number;
}

QString GridFooter::shownText(int column) const
{
    const QString text = cellText(column);
    // A sum too wide for its cell would lose its leading digits: it shows "####" instead.
    if (isNumberCell(column) && neededWidth(column) > cellRect(column).width())
        return QString(NumberCells::TooNarrow);
    return text;
}

bool GridFooter::event(QEvent *event)
{
    // A tooltip appears only over a cell whose shown text is the placeholder. Anywhere else, a
    // tooltip already showing is hidden.
    if (event->type() == QEvent::ToolTip && m_model) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int column = 0; column < m_model->columnCount(); ++column) {
            const QRect cell = cellRect(column);
            if (!cell.contains(help->pos()))
                continue;
            if (shownText(column) != cellText(column)) {
                QToolTip::showText(help->globalPos(), cellText(column), this, cell);
                return true;
            }
            // Cells do not overlap, so the first cell under the pointer ends the search.
            break;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

QRect GridFooter::cellRect(int column) const
{
    const QHeaderView *header = m_view->horizontalHeader();
    if (header->isSectionHidden(column))
        return {};
    // Sections are positioned within the view's viewport, which starts after its frame and row header.
    const int origin = mapFromGlobal(m_view->viewport()->mapToGlobal(QPoint(0, 0))).x();
    // Example: viewport origin at x = 20 in footer coordinates and a section scrolled to -30 with
    // width 100 gives a rect from x = -10 to 90.
    return QRect(origin + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!m_model)
        return;
    // The clip spans only the viewport, so cells scrolled past the row header or beyond the right
    // edge are not drawn beside the table.
    const QRect clip(mapFromGlobal(m_view->viewport()->mapToGlobal(QPoint(0, 0))).x(), 0, m_view->viewport()->width(),
                     height());
    painter.setClipRect(clip);
    painter.setPen(palette().mid().color());
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const QRect cell = cellRect(column);
        if (cell.isEmpty())
            continue;
        painter.setPen(palette().mid().color());
        // The border is inset by one pixel so its right and bottom edges fall inside the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const QString text = cellText(column);
        if (text.isEmpty())
            continue;
        painter.setPen(palette().text().color());
        painter.drawText(cell.adjusted(TextMargin, 0, -TextMargin, 0),
                         int(m_model->gridColumns().at(column).qtAlignment()), shownText(column));
    }
}
