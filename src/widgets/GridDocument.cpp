/*
 * Holds a printout made from a GridSource. build() gets a column layout from GridPrinter at
 * Resolution, has it paginate the source, then reads the rows again and keeps each row's texts and
 * height under its page down the list. paintPage turns a page number into a page down and a band
 * across and paints from those kept rows. Until a build succeeds nothing is kept, so every page
 * paints blank.
 */
#include "GridDocument.h"

#include <QPainter>

GridDocument::GridDocument(GridSource &source, GridPrinter::Options options, const QPageLayout &pageLayout)
    : m_source(source)
    , m_printer(std::move(options))
    , m_pageLayout(pageLayout)
{
}

bool GridDocument::build(QString *error)
{
    // Emptied first so that a failed pagination leaves no pages from an earlier build.
    m_rows.clear();
    m_layout = m_printer.layout(m_source.columns(), m_pageLayout, Resolution);
    if (!m_printer.paginate(m_source, m_layout, error))
        return false;
    const QList<GridColumn> columns = m_source.columns();
    const QList<GridPrinter::PageInfo> &pages = m_printer.pages();
    m_rows.resize(pages.size());
    qsizetype page = 0;
    // Pages fill in order, each taking exactly the row count paginate gave it: with two pages of
    // 40 rows, the 41st row starts page 1.
    const bool read = m_source.forEachRow([&](const QVariantList &values) {
        // The list may have grown since it was paginated: the pages decided stay as they are.
        while (page < pages.size() && m_rows.at(page).texts.size() >= pages.at(page).rows)
            ++page;
        // Returning false ends the read once every page is full; this is not a failure.
        if (page >= pages.size())
            return false;
        const QStringList texts = GridPrinter::rowTexts(m_layout, columns, values);
        m_rows[page].heights.append(GridPrinter::rowHeight(m_layout, texts));
        m_rows[page].texts.append(texts);
        return true;
    });
    // A stopped read is an error only while pages are still unfilled, since filling the last page
    // stops it too.
    if (!read && page < pages.size()) {
        if (error)
            *error = m_source.lastError();
        m_rows.clear();
        return false;
    }
    return true;
}

QSizeF GridDocument::pageSize(int) const
{
    // Every page has the same size, the layout's full paper rectangle in millimetres.
    return m_pageLayout.fullRect(QPageLayout::Millimeter).size();
}

void GridDocument::paintPage(QPainter &painter, int page, double unitsPerMm) const
{
    // Pages run across the bands first, then down: with 3 bands, page 7 is page down 2, band 1.
    const int bands = std::max(1, m_layout.bandCount);
    const qsizetype down = page / bands;
    if (page < 0 || down >= m_rows.size())
        return;
    painter.save();
    const QRectF printable = m_pageLayout.paintRect(QPageLayout::Millimeter);
    painter.translate(printable.left() * unitsPerMm, printable.top() * unitsPerMm);
    // GridPrinter works in 1200-dpi dots; unitsPerMm × 25.4 is units per inch, so with 4 units per
    // mm the scale is 4 × 25.4 / 1200 ≈ 0.085.
    const double scale = unitsPerMm * 25.4 / Resolution;
    painter.scale(scale, scale);
    // page + 1 is the one-based number printed on the page.
    m_printer.paintPage(painter, m_layout, m_printer.pages().at(down), page % bands, m_rows.at(down).texts,
                        m_rows.at(down).heights, page + 1);
    painter.restore();
}
