#pragma once

#include "GridPrinter.h"
#include "PagedDocument.h"

#include <QPageLayout>

// A grid's printout held for the preview: the rows are read once, paginated as GridPrinter
// paginates them for a 1200 dpi printer, and their texts kept per page, so any page can be
// painted at any zoom.
class GridDocument final : public PagedDocument
{
public:
    GridDocument(GridSource &source, GridPrinter::Options options, const QPageLayout &pageLayout);

    // Reads the rows and lays the pages out; false with the source's reason.
    bool build(QString *error);
    const QPageLayout &pageLayout() const { return m_pageLayout; }
    void setPageLayout(const QPageLayout &pageLayout) { m_pageLayout = pageLayout; }
    GridSource &source() const { return m_source; }
    const GridPrinter::Options &options() const { return m_printer.options(); }

    int pageCount() const override { return m_printer.pageCount(); }
    QSizeF pageSize(int page) const override;
    void paintPage(QPainter &painter, int page, double unitsPerMm) const override;

    static constexpr int Resolution = 1200;

private:
    struct PageRows
    {
        QList<QStringList> texts;
        QList<qreal> heights;
    };

    GridSource &m_source;
    GridPrinter m_printer;
    QPageLayout m_pageLayout;
    GridPrinter::PageLayout m_layout;
    QList<PageRows> m_rows; // per page down the list
};
