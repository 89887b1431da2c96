#include "DesignerCanvas.h"

#include "DesignerItems.h"

#include <QDragEnterEvent>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>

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
    setZoom(1.0);
    connect(&m_model, &DesignerModel::changed, this, &DesignerCanvas::rebuild);
    rebuild();
}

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
    m_zoom = std::clamp(zoom, 0.25, 4.0);
    const double pixelsPerMm = logicalDpiX() / 25.4 * m_zoom;
    setTransform(QTransform::fromScale(pixelsPerMm, pixelsPerMm));
}

double DesignerCanvas::bandTop(int band) const
{
    return m_bandTops.value(band, 0);
}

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
    if (!m_model.object(m_object))
        m_object = {};
    if (m_band >= report.bands.size())
        m_band = -1;

    m_scene->clear();
    m_bandTops.clear();
    const double width = report.page.printableWidth();
    double y = TitleHeight;
    for (int i = 0; i < report.bands.size(); ++i) {
        const Band &band = report.bands[i];
        m_bandTops.append(y);
        auto *bandItem = new BandItem(*this, band, i, width, !m_object.isValid() && m_band == i);
        bandItem->setPos(0, y);
        m_scene->addItem(bandItem);
        for (int j = 0; j < band.objects.size(); ++j) {
            const ReportObject &object = band.objects[j];
            const ObjectRef ref {i, j};
            auto *item = new ObjectItem(*this, object, ref, ref == m_object);
            item->setPos(object.left, y + object.top);
            m_scene->addItem(item);
        }
        y += band.height + BandGap + TitleHeight;
    }
    // Room around the page, so its edges are not glued to the view's.
    m_scene->setSceneRect(-5, -2, width + 10, std::max(y, 40.0) + 5);
    viewport()->update();
}

void DesignerCanvas::selectObject(ObjectRef ref)
{
    if (!m_model.object(ref))
        ref = {};
    if (ref == m_object && (!ref.isValid() || m_band == ref.band))
        return;
    m_object = ref;
    m_band = ref.band;
    markSelection();
    emit selectionChanged();
}

void DesignerCanvas::selectBand(int band)
{
    if (band < -1 || band >= m_model.report().bands.size())
        band = -1;
    m_object = {};
    m_band = band;
    markSelection();
    emit selectionChanged();
}

void DesignerCanvas::markSelection()
{
    // Items only change their look here: one of them may be handling the click that selects.
    for (QGraphicsItem *item : m_scene->items()) {
        if (auto *object = dynamic_cast<ObjectItem *>(item))
            object->setMarked(object->ref() == m_object);
        else if (auto *band = dynamic_cast<BandItem *>(item))
            band->setMarked(!m_object.isValid() && band->index() == m_band);
    }
}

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
    int band = bandAt(rect.top());
    if (band < 0)
        band = ref.band;
    const ObjectRef moved = m_model.moveObject(ref, band, rect.left(), rect.top() - bandTop(band));
    m_object = moved;
    m_band = moved.band;
    rebuild(); // also when the drop changed nothing: the item goes back to its place
    emit selectionChanged();
}

void DesignerCanvas::resizeBand(int band, double height)
{
    if (band < 0 || band >= m_model.report().bands.size())
        return;
    Band changed = m_model.report().bands[band];
    changed.height = m_model.snap(height);
    m_model.setBand(band, changed);
    rebuild(); // also when nothing changed: the strip goes back to its height
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    if (m_object.isValid()) {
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
    // A click beside the page selects nothing.
    if (!itemAt(event->position().toPoint()))
        selectBand(-1);
    QGraphicsView::mousePressEvent(event);
}

void DesignerCanvas::dragEnterEvent(QDragEnterEvent *event)
{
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
    const QStringList parts = QString::fromUtf8(event->mimeData()->data(QLatin1String(FieldMimeType))).split(u'\n');
    if (parts.size() != 2)
        return;
    const QPointF at = mapToScene(event->position().toPoint());
    const int band = bandAt(at.y());
    const QPointF inBand = band >= 0 ? QPointF(at.x(), std::max(0.0, at.y() - bandTop(band))) : QPointF(-1, -1);
    const ObjectRef ref = m_model.insertField(parts[0], parts[1], band, inBand);
    selectObject(ref);
    event->acceptProposedAction();
}
