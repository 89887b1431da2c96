/*
 * Turns rendered report pages into HTML, CSV or plain text, and writes any of them to a file. The
 * HTML path walks each page and turns each primitive into an absolutely positioned element. The
 * small CSS helpers give that element its box, border, alignment and font, all in millimetres. CSV
 * and text both read ReportTable: CSV takes its data rows, and text takes its lines and pads them
 * to columns derived from each cell's left edge. The write functions encode to UTF-8 and share
 * writeFile.
 */
#include "ReportExport.h"

#include "ReportTable.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

namespace {

QString css(double mm)
{
    return QString::number(mm, 'f', 2) + QStringLiteral("mm");
}

// Text objects are flex boxes (class t), so horizontal flags set justify-content as well as
// text-align, and vertical flags set align-items. With neither top nor bottom given, the text is
// centred vertically. HCenter is checked before Right, so if both are set the text centres.
QString alignmentCss(Qt::Alignment alignment)
{
    QString result = QStringLiteral("text-align:left;");
    if (alignment & Qt::AlignHCenter)
        result = QStringLiteral("text-align:center;justify-content:center;");
    else if (alignment & Qt::AlignRight)
        result = QStringLiteral("text-align:right;justify-content:flex-end;");
    if (alignment & Qt::AlignTop)
        result += QStringLiteral("align-items:flex-start;");
    else if (alignment & Qt::AlignBottom)
        result += QStringLiteral("align-items:flex-end;");
    else
        result += QStringLiteral("align-items:center;");
    return result;
}

// Each side flag adds its own border declaration, and all sides share one width and colour. A
// frame with no sides gives an empty string, so the caller adds nothing.
QString borderCss(const Frame &frame)
{
    if (frame.sides == Frame::None)
        return {};
    const QString line = css(frame.width) + QStringLiteral(" solid ") + frame.color.name();
    QString result;
    if (frame.sides & Frame::Left)
        result += QStringLiteral("border-left:") + line + u';';
    if (frame.sides & Frame::Top)
        result += QStringLiteral("border-top:") + line + u';';
    if (frame.sides & Frame::Right)
        result += QStringLiteral("border-right:") + line + u';';
    if (frame.sides & Frame::Bottom)
        result += QStringLiteral("border-bottom:") + line + u';';
    return result;
}

QString box(const QRectF &rect)
{
    return QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
        .arg(css(rect.left()), css(rect.top()), css(rect.width()), css(rect.height()));
}

// The style starts with the box. A valid fill adds a background, except on lines, whose colour is
// their border. A primitive marked as an error gets a red dashed outline, and for text the colour
// turns red too.
QString primitiveHtml(const Primitive &p)
{
    QString style = box(p.rect);
    if (p.fill.isValid() && p.kind != Primitive::Line)
        style += QStringLiteral("background:") + p.fill.name() + u';';
    if (p.error)
        style += QStringLiteral("outline:0.3mm dashed red;");
    switch (p.kind) {
    case Primitive::Text: {
        style += borderCss(p.frame) + alignmentCss(p.alignment);
        style += QStringLiteral("font-family:'%1','WenQuanYi Micro Hei',sans-serif;font-size:%2pt;color:%3;")
                     .arg(p.font.family.toHtmlEscaped(), QString::number(p.font.pointSize),
                          p.error ? QStringLiteral("red") : p.font.color.name());
        if (p.font.bold)
            style += QStringLiteral("font-weight:bold;");
        if (p.font.italic)
            style += QStringLiteral("font-style:italic;");
        if (p.font.underline)
            style += QStringLiteral("text-decoration:underline;");
        // pre-wrap keeps line breaks and wraps at the box width. pre never wraps, and the .t
        // rule's overflow:visible lets the text run past the box.
        style += p.wordWrap ? QStringLiteral("white-space:pre-wrap;") : QStringLiteral("white-space:pre;");
        return QStringLiteral("<div class=\"t\" style=\"%1\">%2</div>\n").arg(style, p.text.toHtmlEscaped());
    }
    case Primitive::Line: {
        // A line as a rotated-free box: horizontal and vertical lines are what templates draw.
        const QString line = css(p.frame.width) + QStringLiteral(" solid ") + p.frame.color.name();
        // Normalising keeps the size positive for a line drawn backwards. A line no taller than it
        // is wide becomes a zero-height box with a top border; otherwise it becomes a zero-width
        // box with a left border. A line from (0,0) to (30,10) therefore prints as a 30 mm
        // horizontal line.
        const QRectF r = p.rect.normalized();
        if (r.height() <= r.width())
            return QStringLiteral("<div style=\"%1border-top:%2;\"></div>\n")
                .arg(box(QRectF(r.left(), r.top(), r.width(), 0)), line);
        return QStringLiteral("<div style=\"%1border-left:%2;\"></div>\n")
            .arg(box(QRectF(r.left(), r.top(), 0, r.height())), line);
    }
    case Primitive::Rect: {
        Frame frame = p.frame;
        frame.sides = Frame::All;
        return QStringLiteral("<div style=\"%1%2\"></div>\n").arg(style, borderCss(frame));
    }
    case Primitive::Image: {
        // The picture is encoded as PNG in memory and embedded as a base64 data URI, so the HTML
        // needs no other files.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        p.image.save(&buffer, "PNG");
        return QStringLiteral("<img style=\"%1%2object-fit:contain;\" src=\"data:image/png;base64,%3\">\n")
            .arg(style, borderCss(p.frame), QString::fromLatin1(png.toBase64()));
    }
    case Primitive::CheckBox:
        return QStringLiteral("<div class=\"t\" style=\"%1%2justify-content:center;align-items:center;\">%3</div>\n")
            .arg(style, borderCss(p.frame), p.checked ? QStringLiteral("☑") : QStringLiteral("☐"));
    }
    return {};
}

// A field is quoted only when it holds the separator, a quote or a line break, and any inner
// quotes are doubled: a"b becomes "a""b".
QString csvField(const QString &text)
{
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Counts monospaced columns: each code unit from U+1100 up counts two and every other counts one,
// so "AB中" is 4 wide.
int displayWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x1100 ? 2 : 1; // CJK and full-width forms take two columns
    return width;
}

} // namespace

// On screen, pages sit on grey with 5 mm gaps; in print the gaps go and each page is followed by a
// page break. Each page gets its own width and height, so mixed page sizes keep their sizes.
QString ReportExport::html(const ReportPages &pages, const QString &title)
{
    QString out
        = QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                         "<style>\nbody{background:#888;margin:0;padding:5mm;}\n"
                         ".page{position:relative;background:#fff;margin:0 auto 5mm auto;overflow:hidden;}\n"
                         ".page>*{position:absolute;box-sizing:border-box;margin:0;}\n"
                         ".t{display:flex;padding:0 0.5mm;overflow:visible;}\n"
                         "@media print{body{background:none;padding:0}.page{margin:0;page-break-after:always;}}\n"
                         "</style>\n</head>\n<body>\n")
              .arg(title.toHtmlEscaped());
    for (const ReportPage &page : pages.pages) {
        out += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2;\">\n")
                   .arg(css(page.width), css(page.height));
        for (const Primitive &primitive : page.primitives)
            out += primitiveHtml(primitive);
        out += QStringLiteral("</div>\n");
    }
    out += QStringLiteral("</body>\n</html>\n");
    return out;
}

QString ReportExport::csv(const ReportPages &pages)
{
    QString out;
    for (const ReportTable::Line &row : ReportTable::table(pages, ReportTable::Scope::Data)) {
        QStringList fields;
        for (const ReportTable::Cell &cell : row)
            fields.append(csvField(ReportTable::typed(cell).plain));
        out += fields.join(u';') + QStringLiteral("\r\n");
    }
    return out;
}

QString ReportExport::text(const ReportPages &pages)
{
    // A character is taken as 2 mm wide: texts keep their left edges roughly where they stood.
    constexpr double CharacterWidth = 2.0;
    // The leftmost non-empty text on any page becomes column 0, so a left margin does not turn
    // into leading spaces.
    double origin = 1e9;
    for (const ReportPage &page : pages.pages)
        for (const Primitive &primitive : page.primitives)
            if (primitive.kind == Primitive::Text && !primitive.text.isEmpty())
                origin = std::min(origin, primitive.rect.left());
    QString out;
    for (const ReportTable::Line &line : ReportTable::lines(pages)) {
        QString text;
        int width = 0;
        for (const ReportTable::Cell &cell : line) {
            // Rounds to the nearest 2 mm column. With origin 15, a cell at 25.9 mm gives int(5.45
            // + 0.5) = column 5.
            const int column = int((cell.left - origin) / CharacterWidth + 0.5);
            // A cell whose column is already reached still gets one space, so neighbouring cells
            // never run together.
            if (width > 0 && width >= column) {
                text += u' ';
                ++width;
            }
            while (width < column) {
                text += u' ';
                ++width;
            }
            text += cell.text;
            width += displayWidth(cell.text);
        }
        out += text + u'\n';
    }
    return out;
}

// QSaveFile replaces the target only on commit, so a failed open, short write or failed commit
// leaves any earlier file as it was.
bool ReportExport::writeFile(const QString &fileName, const QByteArray &data, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = tr("无法写入文件 %1：%2").arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    return true;
}

bool ReportExport::writeHtml(const ReportPages &pages, const QString &title, const QString &fileName, QString *error)
{
    return writeFile(fileName, html(pages, title).toUtf8(), error);
}

bool ReportExport::writeCsv(const ReportPages &pages, const QString &fileName, QString *error)
{
    return writeFile(fileName, QByteArray("\xEF\xBB\xBF") + csv(pages).toUtf8(), error);
}

bool ReportExport::writeText(const ReportPages &pages, const QString &fileName, QString *error)
{
    return writeFile(fileName, text(pages).toUtf8(), error);
}
