#pragma once

#include <QWidget>

class PagedDocument;

// One page of a document on a grey desk, at a zoom where 1.0 is the paper's real size on screen.
class PageView : public QWidget
{
    Q_OBJECT
public:
    explicit PageView(const PagedDocument &document, QWidget *parent = nullptr);

    void setPage(int page);
    int page() const { return m_page; }
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // Device pixels per millimetre at the current zoom.
    double unitsPerMm() const;
    // The zoom at which the page's width (or the whole page) fits `area`.
    double zoomToFit(const QSize &area, bool wholePage) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSizeF paperSize() const;

    const PagedDocument &m_document;
    int m_page = 0;
    double m_zoom = 1.0;
    static constexpr int Desk = 12; // pixels of desk around the paper
};
