#pragma once

#include "DesignerModel.h"

#include <QGraphicsRectItem>

class DesignerCanvas;

// A band on the designer's page: its title strip and its area with the grid. Dragging its lower
// edge changes its height.
class BandItem final : public QGraphicsRectItem
{
public:
    BandItem(DesignerCanvas &canvas, const Band &band, int index, double width, bool selected);
    QRectF boundingRect() const override;
    QPainterPath shape() const override; // the title strip too
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int index() const { return m_index; }
    void setMarked(bool selected);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    bool onLowerEdge(QPointF at) const;

    DesignerCanvas &m_canvas;
    QString m_title;
    int m_index;
    bool m_selected;
    bool m_resizing = false;
    double m_pressY = 0;
    double m_startHeight = 0;
};

// An object on the designer's page, drawn as it prints (expressions as written). Dragging moves
// it; dragging the small square at its lower right corner resizes it.
class ObjectItem final : public QGraphicsItem
{
public:
    ObjectItem(DesignerCanvas &canvas, const ReportObject &object, ObjectRef ref, bool selected);
    QRectF boundingRect() const override;
    QPainterPath shape() const override; // the object, and its handle when selected
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    ObjectRef ref() const { return m_ref; }
    void setMarked(bool selected);
    // Drawn this far from its place: it follows another selected object being dragged.
    void showOffset(QPointF offset);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    QRectF objectRect() const;
    QRectF handleRect() const;

    DesignerCanvas &m_canvas;
    ReportObject m_object;
    ObjectRef m_ref;
    bool m_selected;
    // During a drag: where it began and whether it resizes.
    QPointF m_pressPos;
    QPointF m_startPos;
    double m_startWidth = 0;
    double m_startHeight = 0;
    bool m_resizing = false;
    bool m_dragged = false;
    bool m_toggled = false; // a Ctrl+click: selection only, no drag
    QPointF m_home;
    bool m_homeSet = false;
};
