#pragma once

#include "DesignerModel.h"

#include <QGraphicsView>

class QGraphicsScene;

// The page of the designer: the bands stacked as titled strips, the objects drawn on them as on
// paper. Objects are selected, dragged (also into another band) and resized with the mouse,
// nudged with the arrow keys and deleted with Del; every change goes to the model, and the page
// is drawn again from it. Lengths in the scene are millimetres.
class DesignerCanvas : public QGraphicsView
{
    Q_OBJECT
public:
    static constexpr double TitleHeight = 5; // the strip naming a band, above it
    static constexpr double BandGap = 1.5;
    static constexpr const char *FieldMimeType = "application/x-varnel-report-field";

    explicit DesignerCanvas(DesignerModel &model, QWidget *parent = nullptr);

    ObjectRef selectedObject() const { return m_object; }
    // The selected band, or the band of the selected object; -1 when none.
    int selectedBand() const { return m_band; }
    void selectObject(ObjectRef ref);
    void selectBand(int band);

    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The zoom at which the page's width fills the view; kept as the view is resized.
    void fitPageWidth();

    // Where a band's area starts in the scene; the band under a scene point (-1: none).
    double bandTop(int band) const;
    int bandAt(double sceneY) const;

    // Finishes a drag of an object's item: `rect` is where it now lies in the scene.
    void dropObject(ObjectRef ref, const QRectF &rect, bool resized);
    // Finishes a drag of a band's lower edge.
    void resizeBand(int band, double height);

signals:
    void selectionChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuild();
    void markSelection();

    DesignerModel &m_model;
    QGraphicsScene *m_scene = nullptr;
    QList<double> m_bandTops;
    ObjectRef m_object;
    int m_band = -1;
    bool m_fitWidth = false;
    double m_zoom = 1.0;
};
