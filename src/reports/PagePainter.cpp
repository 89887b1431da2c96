/*
 * Draws a rendered page's primitives in list order. Each millimetre rectangle is converted to
 * device units first, then its background is filled and its content is drawn by kind, ending with
 * its frame and, for a primitive flagged as an error, a red dashed outline. The painter's state is
 * saved and restored around the whole page, so the caller's pen, font and hints survive.
 */
#include "PagePainter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double TextPadding = 0.5; // millimetres, as the renderer measures

// Every coordinate is multiplied by the same factor: at 4 units per mm, a 10×5 mm box at (20, 30)
// becomes 40×20 units at (80, 120).
QRectF scaled(const QRectF &mm, double unitsPerMm)
{
    return QRectF(mm.left() * unitsPerMm, mm.top() * unitsPerMm, mm.width() * unitsPerMm, mm.height() * unitsPerMm);
}

QFont deviceFont(const FontSpec &spec, double unitsPerMm, const QPaintDevice *device)
{
    QFont font;
    // The second family serves glyphs the template's family lacks.
    font.setFamilies({spec.family, QStringLiteral("WenQuanYi Micro Hei")});
    // Without a device resolution, 96 dpi is assumed. Example: 10 pt at 4 units per mm and 96 dpi
    // gives 10 × 25.4 × 4 / 96 ≈ 10.58, the point size that spans about 14.1 units, just as 10 pt
    // spans 3.53 mm.
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    // Points on paper in device units, expressed as the point size the device would draw them at.
    font.setPointSizeF(std::max(0.5, spec.pointSize * 25.4 * unitsPerMm / dpi));
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

QPen framePen(const Frame &frame, double unitsPerMm)
{
    QPen pen(frame.color.isValid() ? frame.color : QColor(Qt::black));
    // A negative width is treated as zero. Flat caps end each side exactly at the rectangle's
    // corner instead of half a pen width past it.
    pen.setWidthF(std::max(0.0, frame.width) * unitsPerMm);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

void paintFrame(QPainter &painter, const QRectF &rect, const Frame &frame, double unitsPerMm)
{
    if (frame.sides == Frame::None)
        return;
    painter.setPen(framePen(frame, unitsPerMm));
    painter.setBrush(Qt::NoBrush);
    if (frame.sides & Frame::Left)
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
    if (frame.sides & Frame::Top)
        painter.drawLine(rect.topLeft(), rect.topRight());
    if (frame.sides & Frame::Right)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (frame.sides & Frame::Bottom)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

void paintCheckBox(QPainter &painter, const QRectF &rect, bool checked, double unitsPerMm)
{
    // The box is 80% of the shorter side, centred: a 10×6 rect gets a 4.8 square.
    const double side = std::min(rect.width(), rect.height()) * 0.8;
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * unitsPerMm);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    if (!checked)
        return;
    QPainterPath tick;
    tick.moveTo(box.left() + side * 0.2, box.top() + side * 0.55);
    tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.78);
    tick.lineTo(box.left() + side * 0.82, box.top() + side * 0.25);
    pen.setWidthF(0.35 * unitsPerMm);
    painter.setPen(pen);
    painter.drawPath(tick);
}

void paintErrorMark(QPainter &painter, const QRectF &rect, double unitsPerMm)
{
    QPen pen(Qt::red);
    pen.setWidthF(0.3 * unitsPerMm);
    pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

} // namespace

void paintReportPage(QPainter &painter, const ReportPage &page, double unitsPerMm)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPaintDevice *device = painter.device();
    for (const Primitive &primitive : page.primitives) {
        const QRectF rect = scaled(primitive.rect, unitsPerMm);
        // A line's rect is its extent from one end to the other, not an area, so it gets no fill.
        if (primitive.fill.isValid() && primitive.kind != Primitive::Line)
            painter.fillRect(rect, primitive.fill);
        switch (primitive.kind) {
        case Primitive::Text: {
            if (!primitive.text.isEmpty()) {
                painter.setFont(deviceFont(primitive.font, unitsPerMm, device));
                painter.setPen(primitive.error
                                   ? QColor(Qt::red)
                                   : (primitive.font.color.isValid() ? primitive.font.color : QColor(Qt::black)));
                const double padding = TextPadding * unitsPerMm;
                // Padding narrows the text only sideways; the full height stays usable.
                const QRectF inner = rect.adjusted(padding, 0, -padding, 0);
                int flags = int(primitive.alignment);
                if (primitive.wordWrap)
                    flags |= Qt::TextWordWrap;
                // What cannot fit the box is cut off by it; laying it out would only hold up the
                // window (no character is narrower than a tenth of the font's height).
                const QFontMetricsF metrics(painter.font(), device);
                // Example: a 50×10 unit box with a font 5 units high and 6 units of line spacing
                // gives 0.5 as the narrowest character and (100 + 1) × (2 + 1) = 303 characters;
                // longer text is cut to 303 before drawing.
                const double narrowest = std::max(0.1, metrics.height() / 10);
                const double fits = (std::ceil(inner.width() / narrowest) + 1)
                    * (std::ceil(inner.height() / std::max(0.1, metrics.lineSpacing())) + 1);
                if (double(primitive.text.size()) > fits)
                    painter.drawText(inner, flags, primitive.text.left(qsizetype(fits)));
                else
                    painter.drawText(inner, flags, primitive.text);
            }
            paintFrame(painter, rect, primitive.frame, unitsPerMm);
            break;
        }
        case Primitive::Line:
            painter.setPen(framePen(primitive.frame, unitsPerMm));
            // The line runs corner to corner of its rect; a rect of zero height draws a horizontal
            // line.
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case Primitive::Rect:
            painter.setPen(framePen(primitive.frame, unitsPerMm));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect);
            break;
        case Primitive::Image:
            if (!primitive.image.isNull()) {
                QSizeF size = primitive.image.size();
                // Example: a 200×100 image in a 50×50 rect scales to 50×25 and sits 12.5 units
                // below the rect's top.
                size.scale(rect.size(), Qt::KeepAspectRatio);
                const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2,
                                    size.width(), size.height());
                painter.drawImage(target, primitive.image);
            }
            paintFrame(painter, rect, primitive.frame, unitsPerMm);
            break;
        case Primitive::CheckBox:
            paintCheckBox(painter, rect, primitive.checked, unitsPerMm);
            paintFrame(painter, rect, primitive.frame, unitsPerMm);
            break;
        }
        // Drawn last so the red outline lies over the content and the frame.
        if (primitive.error)
            paintErrorMark(painter, rect, unitsPerMm);
    }
    painter.restore();
}
