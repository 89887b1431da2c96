/*
 * Draws the designer's page as scene items in millimetres and turns mouse gestures on them into
 * calls on DesignerCanvas. BandItem paints a band's title strip, white area and 5 mm grid, and
 * either resizes the band from its lower edge or feeds a rubber-band selection. ObjectItem paints
 * a report object the way it prints, then moves, resizes or Ctrl-toggles it. Neither item writes
 * to the model while dragging; each changes only its own geometry and, on release, queues a canvas
 * call that records the change in the model, so the item is not destroyed while it is still
 * handling its own event.
 */
#include "DesignerItems.h"

#include "DesignerCanvas.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr double HandleSize = 1.6; // millimetres
constexpr double EdgeGrip = 1.2; // below a band, where its lower edge is grabbed; less than the gap
// Drawing text in a coordinate system scaled by 1/10 lets fonts use whole pixel sizes at a tenth
// of a millimetre, instead of rounding to whole millimetres.
constexpr double TextUnits = 10; // text is drawn at 10 units per millimetre so pixel-sized fonts stay fine

// Returns the translated caption for each band type; an unlisted value gives an empty string.
QString bandCaption(BandType type)
{
    switch (type) {
    case BandType::ReportHeader:
        return QCoreApplication::translate("DesignerCanvas", "报表头");
    case BandType::PageHeader:
        return QCoreApplication::translate("DesignerCanvas", "页头");
    case BandType::Header:
        return QCoreApplication::translate("DesignerCanvas", "数据头");
    case BandType::GroupHeader:
        return QCoreApplication::translate("DesignerCanvas", "分组头");
    case BandType::MasterData:
        return QCoreApplication::translate("DesignerCanvas", "主数据");
    case BandType::DetailData:
        return QCoreApplication::translate("DesignerCanvas", "明细数据");
    case BandType::GroupFooter:
        return QCoreApplication::translate("DesignerCanvas", "分组尾");
    case BandType::Footer:
        return QCoreApplication::translate("DesignerCanvas", "数据尾");
    case BandType::PageFooter:
        return QCoreApplication::translate("DesignerCanvas", "页脚");
    case BandType::ReportFooter:
        return QCoreApplication::translate("DesignerCanvas", "报表尾");
    }
    return {};
}

QFont textFont(const FontSpec &spec)
{
    QFont font;
    font.setFamilies({spec.family, QStringLiteral("WenQuanYi Micro Hei")});
    // Converts points to millimetres (1 pt = 25.4/72 mm) and then to text units. For example, 10
    // pt is 3.53 mm, 35.3 units, so the pixel size is 35. Sizes that round below 1 are raised to 1
    // so the font stays valid.
    font.setPixelSize(std::max(1, int(std::lround(spec.pointSize * 25.4 / 72.0 * TextUnits))));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

} // namespace

BandItem::BandItem(DesignerCanvas &canvas, const Band &band, int index, double width, bool selected)
    : QGraphicsRectItem(0, 0, width, band.height)
    , m_canvas(canvas)
    , m_index(index)
    , m_selected(selected)
{
    setAcceptHoverEvents(true);
    // A name the designer gave (MasterData1) says nothing the caption does not; one of the user's own is shown.
    static const QRegularExpression madeName(QStringLiteral("^[A-Za-z]+[0-9]*$"));
    // Names made only of ASCII letters followed by optional digits are hidden. That includes names
    // such as "Orders", not only "MasterData1". A name with spaces, underscores or non-ASCII
    // characters is shown.
    const QString name = madeName.match(band.name).hasMatch() ? QString() : band.name;
    // With no shown name, the title is the caption and the height with one decimal, such as the
    // caption followed by "6.0 mm". The dataset in brackets and the condition are appended when
    // present.
    m_title = name.isEmpty()
        ? QStringLiteral("%1  %2 mm").arg(bandCaption(band.type)).arg(band.height, 0, 'f', 1)
        : QStringLiteral("%1：%2  %3 mm").arg(bandCaption(band.type), name).arg(band.height, 0, 'f', 1);
    if (!band.dataset.isEmpty())
        m_title += QStringLiteral("  [%1]").arg(band.dataset);
    if (!band.condition.isEmpty())
        m_title += QStringLiteral("  %1").arg(band.condition);
}

QPainterPath BandItem::shape() const
{
    QPainterPath path;
    // boundingRect includes the title strip above and the grip below, so a press on the title or
    // just under the band reaches this item and not the view.
    path.addRect(boundingRect());
    return path;
}

void BandItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF area = rect();
    const QRectF title(area.left(), -DesignerCanvas::TitleHeight, area.width(), DesignerCanvas::TitleHeight);
    painter->fillRect(title, m_selected ? QColor(0xa8, 0xc8, 0xf0) : QColor(0xdd, 0xe3, 0xea));
    painter->save();
    // The title is drawn in text units. The +10 and -20 leave a 1 mm margin at each end, and the
    // 32-pixel font is 3.2 mm tall inside the 5 mm strip.
    painter->scale(1 / TextUnits, 1 / TextUnits);
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(int(3.2 * TextUnits));
    painter->setFont(font);
    painter->setPen(QColor(0x30, 0x3a, 0x48));
    const QRectF scaled(title.left() * TextUnits + 10, title.top() * TextUnits, title.width() * TextUnits - 20,
                        title.height() * TextUnits);
    painter->drawText(scaled, Qt::AlignLeft | Qt::AlignVCenter, m_title);
    painter->restore();

    painter->fillRect(area, Qt::white);
    // A light line every 5 mm: the grid objects snap to is finer.
    QPen gridPen(QColor(0xe8, 0xec, 0xf0));
    // A width of 0 makes a cosmetic pen, one device pixel wide at every zoom.
    gridPen.setWidthF(0);
    painter->setPen(gridPen);
    // Starts at 5 and stops before the edge, so grid lines never cover the border drawn
    // afterwards.
    for (double x = 5; x < area.width(); x += 5)
        painter->drawLine(QPointF(x, 0), QPointF(x, area.height()));
    for (double y = 5; y < area.height(); y += 5)
        painter->drawLine(QPointF(0, y), QPointF(area.width(), y));
    QPen border(m_selected ? QColor(0x20, 0x60, 0xc0) : QColor(0xa0, 0xa8, 0xb0));
    border.setWidthF(0);
    painter->setPen(border);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(area);
}

void BandItem::setMarked(bool selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        update();
    }
}

bool BandItem::onLowerEdge(QPointF at) const
{
    // Mostly in the gap under the band, which objects reaching its bottom do not cover.
    return at.y() >= rect().bottom() - 0.3 && at.y() <= rect().bottom() + EdgeGrip;
}

QRectF BandItem::boundingRect() const
{
    return rect().adjusted(0, -DesignerCanvas::TitleHeight, 0, EdgeGrip);
}

void BandItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    setCursor(onLowerEdge(event->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
}

void BandItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Selects the band before deciding what the press does, so a resize or rubber band always acts
    // on the selected band.
    m_canvas.selectBand(m_index);
    m_resizing = onLowerEdge(event->pos());
    m_pressY = event->scenePos().y();
    m_startHeight = rect().height();
    if (!m_resizing)
        m_canvas.beginRubberBand(event->scenePos());
    event->accept();
}

void BandItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!m_resizing) {
        m_canvas.dragRubberBand(event->scenePos());
        return;
    }
    prepareGeometryChange();
    // Only this item grows while dragging, and its height never goes below 1 mm. For example,
    // starting at 10 mm and dragging 4 mm down shows 14 mm. The model is told on release.
    setRect(0, 0, rect().width(), std::max(1.0, m_startHeight + event->scenePos().y() - m_pressY));
}

void BandItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (!m_resizing) {
        // Selecting may draw the page again, which deletes this item: not while it handles an event.
        DesignerCanvas *canvas = &m_canvas;
        // The canvas pointer is copied into the lambda because this item may be gone by the time
        // the queued call runs.
        QMetaObject::invokeMethod(
            canvas, [canvas] { canvas->endRubberBand(); }, Qt::QueuedConnection);
        return;
    }
    m_resizing = false;
    // As for objects: the page is drawn again from the model once this event is over.
    DesignerCanvas *canvas = &m_canvas;
    // The index and the height are captured by value for the same reason: the lambda must not read
    // the item.
    const int index = m_index;
    const double height = rect().height();
    QMetaObject::invokeMethod(
        canvas, [canvas, index, height] { canvas->resizeBand(index, height); }, Qt::QueuedConnection);
}

ObjectItem::ObjectItem(DesignerCanvas &canvas, const ReportObject &object, ObjectRef ref, bool selected)
    : m_canvas(canvas)
    , m_object(object)
    , m_ref(ref)
    , m_selected(selected)
{
    // Selected objects sit above unselected ones, at 2 against 1, so a selected object's handle
    // can be grabbed where objects overlap.
    setZValue(selected ? 2 : 1);
    setAcceptedMouseButtons(Qt::LeftButton);
}

QRectF ObjectItem::objectRect() const
{
    // A line may have a negative width or height, which gives its direction. normalized() turns
    // that into a proper rectangle for hit-testing and painting, so a width of -10 gives x from
    // -10 to 0.
    return QRectF(0, 0, m_object.width, m_object.height).normalized();
}

QRectF ObjectItem::handleRect() const
{
    const QRectF r = objectRect();
    // A square 1.6 mm wide centred on the lower-right corner, half inside the object and half
    // outside it.
    return QRectF(r.right() - HandleSize / 2, r.bottom() - HandleSize / 2, HandleSize, HandleSize);
}

QRectF ObjectItem::boundingRect() const
{
    // The 0.5 mm margin covers frame pens that stick out past the rectangle, so repaints leave no
    // trails.
    return objectRect().united(handleRect()).adjusted(-0.5, -0.5, 0.5, 0.5);
}

QPainterPath ObjectItem::shape() const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill); // where the handle overlaps the object is no hole
    // A line has no area: half a millimetre either side of it can be grabbed.
    path.addRect(objectRect().adjusted(-0.25, -0.25, 0.25, 0.25));
    // The handle counts as part of the shape only while the object is selected, so an unselected
    // object cannot be resized from the part of the handle outside it.
    if (m_selected)
        path.addRect(handleRect());
    return path;
}

void ObjectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = objectRect();
    if (m_object.fill.isValid())
        painter->fillRect(r, m_object.fill);

    QPen pen(m_object.frame.color);
    // A frame width below 0.1 mm is drawn at 0.1 so thin frames stay visible.
    pen.setWidthF(std::max(0.1, m_object.frame.width));
    switch (m_object.kind) {
    case ObjectKind::Line: {
        QPen line(m_object.frame.color);
        line.setWidthF(std::max(0.1, m_object.frame.width));
        painter->setPen(line);
        // Drawn from the raw origin to width and height, not through the normalized rectangle, so
        // a negative extent keeps the line's slant.
        painter->drawLine(QPointF(0, 0), QPointF(m_object.width, m_object.height));
        break;
    }
    case ObjectKind::Rectangle:
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
        break;
    case ObjectKind::Image:
        if (!m_object.image.isNull()) {
            painter->drawImage(r, m_object.image);
        } else {
            QPen dashed(QColor(0x90, 0x90, 0x90), 0, Qt::DashLine);
            painter->setPen(dashed);
            painter->drawRect(r);
            painter->drawLine(r.topLeft(), r.bottomRight());
            painter->drawLine(r.topRight(), r.bottomLeft());
        }
        break;
    case ObjectKind::CheckBox: {
        // The box is a square as wide as the shorter side and centred vertically; the tick is two
        // strokes through fixed fractions of that side.
        const double side = std::min(r.width(), r.height());
        const QRectF box(r.left(), r.top() + (r.height() - side) / 2, side, side);
        QPen boxPen(Qt::black);
        boxPen.setWidthF(0.2);
        painter->setPen(boxPen);
        painter->drawRect(box);
        painter->drawLine(box.topLeft() + QPointF(side * 0.2, side * 0.5),
                          box.topLeft() + QPointF(side * 0.45, side * 0.8));
        painter->drawLine(box.topLeft() + QPointF(side * 0.45, side * 0.8),
                          box.topLeft() + QPointF(side * 0.8, side * 0.2));
        break;
    }
    case ObjectKind::Text: {
        painter->save();
        painter->scale(1 / TextUnits, 1 / TextUnits);
        painter->setFont(textFont(m_object.font));
        painter->setPen(m_object.font.color);
        // Inset by 3 units, 0.3 mm, on each side. The clip rectangle widens back to the object's
        // full width, so glyphs may reach the frame but never pass it.
        const QRectF scaled(r.left() * TextUnits + 3, r.top() * TextUnits, r.width() * TextUnits - 6,
                            r.height() * TextUnits);
        // The stored alignment is passed through as Qt text flags, with word wrap added when
        // enabled.
        int flags = int(m_object.alignment);
        if (m_object.wordWrap)
            flags |= Qt::TextWordWrap;
        painter->setClipRect(scaled.adjusted(-3, 0, 3, 0));
        painter->drawText(scaled, flags, m_object.text);
        painter->restore();
        break;
    }
    }

    // Lines and rectangles already drew their own outline with the frame pen; every other kind
    // draws only the sides set in frame.sides.
    if (m_object.kind != ObjectKind::Line && m_object.kind != ObjectKind::Rectangle
        && m_object.frame.sides != Frame::None) {
        painter->setPen(pen);
        if (m_object.frame.sides & Frame::Left)
            painter->drawLine(r.topLeft(), r.bottomLeft());
        if (m_object.frame.sides & Frame::Top)
            painter->drawLine(r.topLeft(), r.topRight());
        if (m_object.frame.sides & Frame::Right)
            painter->drawLine(r.topRight(), r.bottomRight());
        if (m_object.frame.sides & Frame::Bottom)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    // Where an object without a frame lies, and which one is selected.
    QPen outline(m_selected ? QColor(0x20, 0x60, 0xc0) : QColor(0xb8, 0xc0, 0xc8), 0,
                 m_selected ? Qt::SolidLine : Qt::DotLine);
    painter->setPen(outline);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r);
    if (m_selected)
        painter->fillRect(handleRect(), QColor(0x20, 0x60, 0xc0));
}

void ObjectItem::setMarked(bool selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        setZValue(selected ? 2 : 1); // its handle stays reachable over the objects it overlaps
        update();
    }
}

void ObjectItem::showOffset(QPointF offset)
{
    // The home position is taken at the first offset, so every later offset is measured from where
    // the item started and does not add up across moves.
    if (!m_homeSet) {
        m_home = pos();
        m_homeSet = true;
    }
    setPos(m_home + offset);
}

void ObjectItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // With Ctrl held, a press only toggles the object in the selection; the later move and release
    // do nothing.
    m_toggled = event->modifiers() & Qt::ControlModifier;
    event->accept();
    if (m_toggled) {
        m_canvas.toggleObject(m_ref);
        return;
    }
    // Pressing one of several selected objects keeps them all: a drag moves them together.
    if (!m_canvas.selectedObjects().contains(m_ref) || m_canvas.selectedObjects().size() == 1)
        m_canvas.selectObject(m_ref);
    m_pressPos = event->scenePos();
    m_startPos = pos();
    m_startWidth = m_object.width;
    m_startHeight = m_object.height;
    // Resizing needs this object to be the only one selected and the press to land on the handle.
    // Any other press starts a move.
    m_resizing = m_selected && m_canvas.selectedObjects().size() == 1 && handleRect().contains(event->pos());
    m_dragged = false;
}

void ObjectItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (m_toggled)
        return;
    const QPointF delta = event->scenePos() - m_pressPos;
    // A hand that shakes while clicking does not drag.
    if (!m_dragged && std::hypot(delta.x(), delta.y()) < 0.3)
        return;
    m_dragged = true;
    if (m_resizing) {
        prepareGeometryChange();
        m_object.width = m_startWidth + delta.x();
        m_object.height = m_startHeight + delta.y();
        // Lines may be resized past their origin, giving a negative extent that flips them. Other
        // kinds keep at least 1 mm on each side.
        if (m_object.kind != ObjectKind::Line) {
            m_object.width = std::max(m_object.width, 1.0);
            m_object.height = std::max(m_object.height, 1.0);
        }
    } else {
        setPos(m_startPos + delta);
        // The other selected objects are shifted on screen by the same delta.
        m_canvas.showDragOffset(m_ref, delta);
    }
}

void ObjectItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (m_toggled || !m_dragged) {
        // A plain click on one of several selected objects, without a drag, selects it alone.
        if (!m_toggled && m_canvas.selectedObjects().size() > 1)
            m_canvas.selectObject(m_ref);
        m_toggled = false;
        return;
    }
    m_dragged = false;
    // The page is drawn again from the model, which deletes this item: not while it handles an event.
    const QRectF where(pos(), QSizeF(m_object.width, m_object.height));
    DesignerCanvas *canvas = &m_canvas;
    const ObjectRef ref = m_ref;
    const bool resized = m_resizing;
    QMetaObject::invokeMethod(
        canvas, [canvas, ref, where, resized] { canvas->dropObject(ref, where, resized); }, Qt::QueuedConnection);
}
