#pragma once

#include <QSizeF>

class QPainter;

// Pages a preview shows and prints: their count, each page's paper size in millimetres, and how
// to paint a page with a painter whose origin is the paper's top-left corner at `unitsPerMm`
// device units per millimetre.
class PagedDocument
{
public:
    virtual ~PagedDocument() = default;
    virtual int pageCount() const = 0;
    virtual QSizeF pageSize(int page) const = 0;
    virtual void paintPage(QPainter &painter, int page, double unitsPerMm) const = 0;
};
