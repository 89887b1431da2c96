#pragma once

#include "DesignerModel.h"

#include <QGraphicsView>

#include <functional>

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

    // The object the property panel shows: the first selected.
    ObjectRef selectedObject() const { return m_object; }
    // Every selected object (Ctrl+click, or a rubber band drawn on a band), the first first.
    QList<ObjectRef> selectedObjects() const { return m_selection; }
    void toggleObject(ObjectRef ref);
    void selectObjects(const QList<ObjectRef> &refs);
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

    // Finishes a drag of an object's item: `rect` is where it now lies in the scene. Dragging one
    // of several selected objects moves them all.
    void dropObject(ObjectRef ref, const QRectF &rect, bool resized);
    // While one selected object is dragged the others follow it on the screen.
    void showDragOffset(ObjectRef dragged, QPointF offset);

    // A rubber band drawn from a press on a band's area: the objects it touches are selected.
    void beginRubberBand(QPointF scenePos);
    void dragRubberBand(QPointF scenePos);
    void endRubberBand();

    // The next click on a band calls `place` with the band and the point in it (millimetres from
    // its corner) instead of selecting; Esc gives up.
    void armPlacement(std::function<void(int band, QPointF at)> place);
    bool isPlacing() const { return bool(m_place); }

    // Ctrl+C and Ctrl+V: the selected objects are copied; pasted into the selected band.
    void copySelection();
    void paste();
    bool canPaste() const;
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
    QList<ObjectRef> m_selection;
    class QGraphicsRectItem *m_rubber = nullptr; // in the scene while a rubber band is drawn
    QPointF m_rubberStart;
    std::function<void(int, QPointF)> m_place;
    bool m_fitWidth = false;
    double m_zoom = 1.0;
};
