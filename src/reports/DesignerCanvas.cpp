/*
 * A QGraphicsView that draws a DesignerModel's report as stacked band strips holding their
 * objects, and turns mouse, key and drag-and-drop input into model edits. On each changed signal
 * from the model the scene is thrown away and rebuilt, so items are never edited in place. The
 * selection lives in the canvas: m_object is the primary object, m_selection holds every selected
 * object, and m_band the selected band, all as band and index refs. rebuild checks them again
 * against the model. Scene units are millimetres, and the view's transform scales them by the
 * logical DPI and the zoom.
 */
#include "DesignerCanvas.h"

#include "DesignerItems.h"

#include <QDragEnterEvent>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>

namespace {

// What Ctrl+C copied, for Ctrl+V in any designer of this run.
QList<ReportObject> &copiedObjects()
{
    // A function-local static: one list for the whole process, shared by every canvas.
    // copySelection replaces it only with a non-empty list.
    static QList<ReportObject> objects;
    return objects;
}

} // namespace

DesignerCanvas::DesignerCanvas(DesignerModel &model, QWidget *parent)
    : QGraphicsView(parent)
    , m_model(model)
    , m_scene(new QGraphicsScene(this))
{
    setObjectName(QStringLiteral("cnvDesigner"));
    setScene(m_scene);
    setBackgroundBrush(QColor(0xc8, 0xcc, 0xd2));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setRenderHint(QPainter::Antialiasing);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // Starts at real size, with fit-to-width off.
    setZoom(1.0);
    connect(&m_model, &DesignerModel::changed, this, &DesignerCanvas::rebuild);
    rebuild();
}

// The page's printable width plus the 10 mm the scene rect adds is fitted into the viewport. At 96
// DPI, a 190 mm page needs 200 * 96 / 25.4 ≈ 756 px; a 604 px viewport leaves 600, which gives a
// zoom of about 0.79. The zoom is clamped to 0.25 to 4. m_fitWidth stays set, so resizeEvent fits
// the page again.
void DesignerCanvas::fitPageWidth()
{
    m_fitWidth = true;
    const double sceneWidth = m_model.report().page.printableWidth() + 10; // the scene's margins
    const double available = std::max(100, viewport()->width() - 4);
    m_zoom = std::clamp(available / (sceneWidth * logicalDpiX() / 25.4), 0.25, 4.0);
    const double pixelsPerMm = logicalDpiX() / 25.4 * m_zoom;
    setTransform(QTransform::fromScale(pixelsPerMm, pixelsPerMm));
}

void DesignerCanvas::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (m_fitWidth)
        fitPageWidth();
}

void DesignerCanvas::setZoom(double zoom)
{
    m_fitWidth = false;
    // Any explicit zoom turns fit-to-width off. At 1.0 a millimetre is drawn at its size for the
    // screen's logical DPI.
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    const double pixelsPerMm = logicalDpiX() / 25.4 * m_zoom;
    setTransform(QTransform::fromScale(pixelsPerMm, pixelsPerMm));
}

double DesignerCanvas::bandTop(int band) const
{
    // Gives 0 for a band with no recorded top.
    return m_bandTops.value(band, 0);
}

// Each band's range runs from the title strip above it down through the gap below it. The ranges
// are therefore contiguous: band i ends exactly where band i+1's title begins. Points above the
// first title or below the last gap give -1.
int DesignerCanvas::bandAt(double sceneY) const
{
    const QList<Band> &bands = m_model.report().bands;
    for (int i = 0; i < bands.size() && i < m_bandTops.size(); ++i)
        if (sceneY >= m_bandTops[i] - TitleHeight && sceneY < m_bandTops[i] + bands[i].height + BandGap)
            return i;
    return -1;
}

void DesignerCanvas::rebuild()
{
    const ReportTemplate &report = m_model.report();
    // Refs to objects that no longer exist are dropped. The primary object is kept at the front of
    // the selection, or the first remaining ref becomes primary. A band index past the end is
    // cleared.
    if (!m_model.object(m_object))
        m_object = {};
    m_selection.removeIf([this](ObjectRef ref) { return !m_model.object(ref); });
    if (m_object.isValid() && !m_selection.contains(m_object))
        m_selection.prepend(m_object);
    if (!m_object.isValid() && !m_selection.isEmpty())
        m_object = m_selection.constFirst();
    if (m_band >= report.bands.size())
        m_band = -1;

    m_rubber = nullptr; // the scene deletes it
    m_scene->clear();
    m_bandTops.clear();
    const double width = report.page.printableWidth();
    // y is the top of each band's body, below its title strip.
    double y = TitleHeight;
    for (int i = 0; i < report.bands.size(); ++i) {
        const Band &band = report.bands[i];
        // m_bandTops is refilled in band order; bandTop and bandAt read it until the next rebuild.
        m_bandTops.append(y);
        // A band is drawn marked only while no object is primary.
        auto *bandItem = new BandItem(*this, band, i, width, !m_object.isValid() && m_band == i);
        bandItem->setPos(0, y);
        m_scene->addItem(bandItem);
        for (int j = 0; j < band.objects.size(); ++j) {
            const ReportObject &object = band.objects[j];
            const ObjectRef ref {i, j};
            auto *item = new ObjectItem(*this, object, ref, m_selection.contains(ref));
            item->setPos(object.left, y + object.top);
            m_scene->addItem(item);
        }
        // For bands 30 and 20 high, band 0's body starts at TitleHeight and band 1's at
        // TitleHeight + 30 + BandGap + TitleHeight.
        y += band.height + BandGap + TitleHeight;
    }
    // Room around the page, so its edges are not glued to the view's.
    m_scene->setSceneRect(-5, -2, width + 10, std::max(y, 40.0) + 5);
    viewport()->update();
}

void DesignerCanvas::selectObject(ObjectRef ref)
{
    // A ref to a missing object becomes an empty ref, which clears the selection.
    if (!m_model.object(ref))
        ref = {};
    // Returns early, without a signal, when this object is already the only one selected and its
    // band is current.
    if (ref == m_object && m_selection.size() <= 1 && (!ref.isValid() || m_band == ref.band))
        return;
    m_object = ref;
    m_selection = ref.isValid() ? QList<ObjectRef> {ref} : QList<ObjectRef> {};
    m_band = ref.band;
    // Only the marks change here, with no rebuild.
    markSelection();
    emit selectionChanged();
}

// Adds the object to the selection or takes it out. The primary object is always the first ref
// left, so removing the primary passes that role on.
void DesignerCanvas::toggleObject(ObjectRef ref)
{
    if (!m_model.object(ref))
        return;
    if (m_selection.contains(ref))
        m_selection.removeAll(ref);
    else
        m_selection.append(ref);
    m_object = m_selection.isEmpty() ? ObjectRef() : m_selection.constFirst();
    m_band = m_object.band;
    markSelection();
    emit selectionChanged();
}

// Missing refs and duplicates are skipped and the given order is kept. With nothing left, m_band
// stays as it was.
void DesignerCanvas::selectObjects(const QList<ObjectRef> &refs)
{
    m_selection.clear();
    for (const ObjectRef ref : refs)
        if (m_model.object(ref) && !m_selection.contains(ref))
            m_selection.append(ref);
    m_object = m_selection.isEmpty() ? ObjectRef() : m_selection.constFirst();
    if (m_object.isValid())
        m_band = m_object.band;
    markSelection();
    emit selectionChanged();
}

void DesignerCanvas::selectBand(int band)
{
    // Any band outside the report becomes -1, meaning no band.
    if (band < -1 || band >= m_model.report().bands.size())
        band = -1;
    m_object = {};
    m_selection.clear();
    m_band = band;
    markSelection();
    emit selectionChanged();
}

void DesignerCanvas::markSelection()
{
    // Items only change their look here: one of them may be handling the click that selects.
    for (QGraphicsItem *item : m_scene->items()) {
        if (auto *object = dynamic_cast<ObjectItem *>(item))
            object->setMarked(m_selection.contains(object->ref()));
        else if (auto *band = dynamic_cast<BandItem *>(item))
            band->setMarked(!m_object.isValid() && band->index() == m_band);
    }
}

// Rect is in scene coordinates. A resize sends the model a rect relative to the band. A drag of
// one member of a multiple selection moves every selected object by the dragged object's offset
// and never changes a band. A single object can move into the band under its new top edge, or
// stays in its own band when that top is outside every band.
void DesignerCanvas::dropObject(ObjectRef ref, const QRectF &rect, bool resized)
{
    if (!m_model.object(ref))
        return;
    if (resized) {
        const double top = bandTop(ref.band);
        m_model.resizeObject(ref, rect.translated(0, -top));
        m_object = ref;
        m_band = ref.band;
        rebuild();
        emit selectionChanged();
        return;
    }
    if (m_selection.size() > 1 && m_selection.contains(ref)) {
        const ReportObject &before = *m_model.object(ref);
        // For an object at left 10, top 5 in a band whose top is 40, dropped at scene (14, 47): dx
        // = 4, dy = 47 - 40 - 5 = 2.
        m_model.moveObjects(m_selection, rect.left() - before.left, rect.top() - bandTop(ref.band) - before.top);
        rebuild();
        emit selectionChanged();
        return;
    }
    int band = bandAt(rect.top());
    if (band < 0)
        band = ref.band;
    // moveObject hands back the object's new ref, since moving it to another band changes its
    // index.
    const ObjectRef moved = m_model.moveObject(ref, band, rect.left(), rect.top() - bandTop(band));
    m_object = moved;
    m_selection = {moved};
    m_band = moved.band;
    rebuild(); // also when the drop changed nothing: the item goes back to its place
    emit selectionChanged();
}

void DesignerCanvas::showDragOffset(ObjectRef dragged, QPointF offset)
{
    // Only for a multiple selection that holds the dragged object; the other selected items show
    // the same offset while the drag goes on.
    if (m_selection.size() < 2 || !m_selection.contains(dragged))
        return;
    for (QGraphicsItem *item : m_scene->items()) {
        auto *object = dynamic_cast<ObjectItem *>(item);
        if (object && object->ref() != dragged && m_selection.contains(object->ref()))
            object->showOffset(offset);
    }
}

// One rectangle item is reused for the whole drag; rebuild or endRubberBand drops it. It stays
// hidden until the drag passes 1 mm, so a plain click does not count as a rubber band. Z value 10
// keeps it above the items.
void DesignerCanvas::beginRubberBand(QPointF scenePos)
{
    m_rubberStart = scenePos;
    if (!m_rubber) {
        m_rubber = new QGraphicsRectItem;
        QPen pen(QColor(0x20, 0x60, 0xc0), 0, Qt::DashLine);
        m_rubber->setPen(pen);
        m_rubber->setBrush(QColor(0x20, 0x60, 0xc0, 30));
        m_rubber->setZValue(10);
        m_scene->addItem(m_rubber);
    }
    m_rubber->setRect(QRectF(scenePos, scenePos));
    m_rubber->hide();
}

void DesignerCanvas::dragRubberBand(QPointF scenePos)
{
    if (!m_rubber)
        return;
    m_rubber->setRect(QRectF(m_rubberStart, scenePos).normalized());
    m_rubber->setVisible(m_rubber->rect().width() > 1 || m_rubber->rect().height() > 1);
}

void DesignerCanvas::endRubberBand()
{
    if (!m_rubber)
        return;
    const QRectF area = m_rubber->rect();
    const bool drawn = m_rubber->isVisible();
    m_scene->removeItem(m_rubber);
    delete m_rubber;
    m_rubber = nullptr;
    // A click with no real drag leaves the selection as it is.
    if (!drawn)
        return;
    QList<ObjectRef> touched;
    const QList<Band> &bands = m_model.report().bands;
    for (int b = 0; b < bands.size(); ++b)
        for (int o = 0; o < bands[b].objects.size(); ++o) {
            const ReportObject &object = bands[b].objects[o];
            // normalized handles negative sizes, and the 0.1 mm margin lets lines of zero width or
            // height still meet the area.
            const QRectF rect = QRectF(object.left, bandTop(b) + object.top, object.width, object.height)
                                    .normalized()
                                    .adjusted(-0.1, -0.1, 0.1, 0.1);
            if (area.intersects(rect))
                touched.append({b, o});
        }
    // Objects touched by the area replace the selection; when none are touched, the selection
    // stays.
    if (!touched.isEmpty())
        selectObjects(touched);
}

// The next left click inside a band calls `place` once, with that band and the point relative to
// it, and then disarms. Esc disarms without placing.
void DesignerCanvas::armPlacement(std::function<void(int, QPointF)> place)
{
    m_place = std::move(place);
    viewport()->setCursor(Qt::CrossCursor);
}

void DesignerCanvas::copySelection()
{
    // Objects are copied by value, so later edits do not change what is pasted.
    QList<ReportObject> objects;
    for (const ObjectRef ref : std::as_const(m_selection))
        if (const ReportObject *object = m_model.object(ref))
            objects.append(*object);
    if (!objects.isEmpty())
        copiedObjects() = objects;
    // The signal lets listeners refresh whether paste is possible.
    emit selectionChanged(); // what can be pasted changed
}

bool DesignerCanvas::canPaste() const
{
    // Paste needs both something copied and a band to put it in.
    return !copiedObjects().isEmpty() && !m_model.report().bands.isEmpty();
}

void DesignerCanvas::paste()
{
    if (!canPaste())
        return;
    // Pastes into the selected band, or band 0 when none is selected.
    const int band = m_band >= 0 ? m_band : 0;
    const QList<ObjectRef> pasted = m_model.pasteObjects(band, copiedObjects());
    selectObjects(pasted);
}

void DesignerCanvas::resizeBand(int band, double height)
{
    if (band < 0 || band >= m_model.report().bands.size())
        return;
    Band changed = m_model.report().bands[band];
    // The height is snapped by the model, and the band is copied and set back whole.
    changed.height = m_model.snap(height);
    m_model.setBand(band, changed);
    rebuild(); // also when nothing changed: the strip goes back to its height
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    // Esc cancels a pending placement before anything else sees it.
    if (m_place && event->key() == Qt::Key_Escape) {
        m_place = nullptr;
        viewport()->unsetCursor();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        paste();
        return;
    }
    if (m_selection.size() > 1) {
        // A multiple selection moves by whole grid steps, five with Shift: a grid of 2 moves 10
        // with Shift.
        const double step = m_model.grid() * (event->modifiers() & Qt::ShiftModifier ? 5 : 1);
        switch (event->key()) {
        case Qt::Key_Left:
            m_model.moveObjects(m_selection, -step, 0);
            return;
        case Qt::Key_Right:
            m_model.moveObjects(m_selection, step, 0);
            return;
        case Qt::Key_Up:
            m_model.moveObjects(m_selection, 0, -step);
            return;
        case Qt::Key_Down:
            m_model.moveObjects(m_selection, 0, step);
            return;
        case Qt::Key_Delete: {
            // The selection is cleared before the removal. Any rebuild that the removal sets off
            // then cannot keep a ref whose index now names a different object.
            const QList<ObjectRef> refs = m_selection;
            m_selection.clear();
            m_object = {};
            m_model.removeObjects(refs);
            emit selectionChanged();
            return;
        }
        default:
            break;
        }
    }
    if (m_object.isValid()) {
        // A single object is nudged by step counts, five with Shift; nudgeObject decides their
        // size.
        const int steps = event->modifiers() & Qt::ShiftModifier ? 5 : 1;
        switch (event->key()) {
        case Qt::Key_Left:
            m_model.nudgeObject(m_object, -steps, 0);
            return;
        case Qt::Key_Right:
            m_model.nudgeObject(m_object, steps, 0);
            return;
        case Qt::Key_Up:
            m_model.nudgeObject(m_object, 0, -steps);
            return;
        case Qt::Key_Down:
            m_model.nudgeObject(m_object, 0, steps);
            return;
        case Qt::Key_Delete: {
            const ObjectRef ref = m_object;
            m_object = {};
            m_selection.clear();
            m_model.removeObject(ref);
            emit selectionChanged();
            return;
        }
        default:
            break;
        }
    }
    QGraphicsView::keyPressEvent(event);
}

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    // A click outside every band leaves placement armed and goes on as a normal press.
    if (m_place && event->button() == Qt::LeftButton) {
        const QPointF at = mapToScene(event->position().toPoint());
        const int band = bandAt(at.y());
        if (band >= 0) {
            // The callback is moved out and cleared before it runs, so it can arm a new placement
            // itself. Coordinates are clamped at 0 within the band.
            const auto place = std::move(m_place);
            m_place = nullptr;
            viewport()->unsetCursor();
            place(band, QPointF(std::max(0.0, at.x()), std::max(0.0, at.y() - bandTop(band))));
            event->accept();
            return;
        }
    }
    // A click beside the page selects nothing.
    if (!itemAt(event->position().toPoint()))
        selectBand(-1);
    QGraphicsView::mousePressEvent(event);
}

void DesignerCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    // Only field drags are accepted; the move handler below must accept them too, or Qt refuses
    // the drop.
    if (event->mimeData()->hasFormat(QLatin1String(FieldMimeType)))
        event->acceptProposedAction();
}

void DesignerCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasFormat(QLatin1String(FieldMimeType)))
        event->acceptProposedAction();
}

void DesignerCanvas::dropEvent(QDropEvent *event)
{
    // The payload must be UTF-8 with exactly two lines; any other payload is ignored and the drop
    // is not accepted.
    const QStringList parts = QString::fromUtf8(event->mimeData()->data(QLatin1String(FieldMimeType))).split(u'\n');
    if (parts.size() != 2)
        return;
    const QPointF at = mapToScene(event->position().toPoint());
    const int band = bandAt(at.y());
    // A drop outside every band passes band -1 and point (-1, -1), and insertField decides what to
    // do with it.
    const QPointF inBand = band >= 0 ? QPointF(at.x(), std::max(0.0, at.y() - bandTop(band))) : QPointF(-1, -1);
    const ObjectRef ref = m_model.insertField(parts[0], parts[1], band, inBand);
    // selectObject clears the selection when the returned ref names no object.
    selectObject(ref);
    event->acceptProposedAction();
}
