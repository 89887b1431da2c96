/*
 * Converts report templates to and from a versioned JSON document. Writing walks the page setup,
 * the variables, the bands and each band's objects through the *Json helpers. Reading checks the
 * format tag, the version and the paper, then rebuilds a fresh template through the matching *From
 * helpers and hands it over only when every band and object was read. A single PictureBudget is
 * shared by all pictures of one read, so pixels used by earlier pictures are no longer there for
 * later ones.
 */
#include "TemplateJson.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace {

// Written into every file. fromJson refuses a higher version but accepts this one or a lower one,
// including a file with no version, which reads as 0.
constexpr int FormatVersion = 1;

// Rounds to two decimals: 12.3456 becomes 1234.56, which rounds to 1235, giving 12.35. It is used
// only when writing, so values that were read keep their full precision until saved.
double mm(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Opaque colours are written as #rrggbb and translucent ones as #aarrggbb, so alpha survives a
// round trip. An invalid colour becomes an empty string, which colorFrom reads back as its
// fallback.
QString colorName(const QColor &color)
{
    if (!color.isValid())
        return {};
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

// A missing, non-string or unparsable value gives `fallback`, so a damaged colour never fails a
// load.
QColor colorFrom(const QJsonValue &value, const QColor &fallback)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return fallback;
    const QColor color = QColor::fromString(text);
    return color.isValid() ? color : fallback;
}

// Always two words, horizontal then vertical. Horizontal bits are tested in the order centre,
// right, justify, so a value with several of them takes the first. No horizontal bit gives "left"
// and no top or bottom bit gives "middle"; AlignRight | AlignBottom gives "right bottom".
QString alignmentName(Qt::Alignment alignment)
{
    QString horizontal = QStringLiteral("left");
    if (alignment & Qt::AlignHCenter)
        horizontal = QStringLiteral("center");
    else if (alignment & Qt::AlignRight)
        horizontal = QStringLiteral("right");
    else if (alignment & Qt::AlignJustify)
        horizontal = QStringLiteral("justify");
    QString vertical = QStringLiteral("middle");
    if (alignment & Qt::AlignTop)
        vertical = QStringLiteral("top");
    else if (alignment & Qt::AlignBottom)
        vertical = QStringLiteral("bottom");
    return horizontal + u' ' + vertical;
}

// The words may come in any order and case, and unknown words are ignored. "middle" is never
// looked for: any text without top or bottom is centred vertically, so an empty string gives
// AlignLeft | AlignVCenter.
Qt::Alignment alignmentFrom(const QString &text)
{
    Qt::Alignment result;
    const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
    const auto has = [&](const char *word) {
        return parts.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    if (has("center"))
        result |= Qt::AlignHCenter;
    else if (has("right"))
        result |= Qt::AlignRight;
    else if (has("justify"))
        result |= Qt::AlignJustify;
    else
        result |= Qt::AlignLeft;
    if (has("top"))
        result |= Qt::AlignTop;
    else if (has("bottom"))
        result |= Qt::AlignBottom;
    else
        result |= Qt::AlignVCenter;
    return result;
}

const char *kindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Text:
        return "text";
    case ObjectKind::Line:
        return "line";
    case ObjectKind::Rectangle:
        return "rectangle";
    case ObjectKind::Image:
        return "image";
    case ObjectKind::CheckBox:
        return "checkBox";
    }
    // Reached only for a value outside the listed enumerators.
    return "text";
}

// Matches case-insensitively against kindName, so a new kind must go both into kindName's switch
// and into this list, or files using it fail to load.
bool kindFrom(const QString &text, ObjectKind *kind)
{
    for (ObjectKind k :
         {ObjectKind::Text, ObjectKind::Line, ObjectKind::Rectangle, ObjectKind::Image, ObjectKind::CheckBox}) {
        if (text.compare(QLatin1String(kindName(k)), Qt::CaseInsensitive) == 0) {
            *kind = k;
            return true;
        }
    }
    return false;
}

QJsonObject fontJson(const FontSpec &font)
{
    // The point size goes through the same two-decimal rounding as the lengths.
    return {{QStringLiteral("family"), font.family},       {QStringLiteral("size"), mm(font.pointSize)},
            {QStringLiteral("bold"), font.bold},           {QStringLiteral("italic"), font.italic},
            {QStringLiteral("underline"), font.underline}, {QStringLiteral("color"), colorName(font.color)}};
}

// Missing keys give defaults: the family and size of a default FontSpec, false for the styles and
// black for the colour. A size of zero or below is replaced by the default size rather than
// refused.
FontSpec fontFrom(const QJsonObject &json)
{
    FontSpec font;
    font.family = json.value(QStringLiteral("family")).toString(font.family);
    font.pointSize = json.value(QStringLiteral("size")).toDouble(font.pointSize);
    if (font.pointSize <= 0)
        font.pointSize = FontSpec().pointSize;
    font.bold = json.value(QStringLiteral("bold")).toBool();
    font.italic = json.value(QStringLiteral("italic")).toBool();
    font.underline = json.value(QStringLiteral("underline")).toBool();
    font.color = colorFrom(json.value(QStringLiteral("color")), Qt::black);
    return font;
}

QJsonObject objectJson(const ReportObject &object)
{
    QJsonObject json {{QStringLiteral("kind"), QLatin1String(kindName(object.kind))},
                      {QStringLiteral("name"), object.name},
                      {QStringLiteral("left"), mm(object.left)},
                      {QStringLiteral("top"), mm(object.top)},
                      {QStringLiteral("width"), mm(object.width)},
                      {QStringLiteral("height"), mm(object.height)},
                      {QStringLiteral("frame"),
                       QJsonObject {{QStringLiteral("left"), bool(object.frame.sides & Frame::Left)},
                                    {QStringLiteral("top"), bool(object.frame.sides & Frame::Top)},
                                    {QStringLiteral("right"), bool(object.frame.sides & Frame::Right)},
                                    {QStringLiteral("bottom"), bool(object.frame.sides & Frame::Bottom)},
                                    {QStringLiteral("width"), mm(object.frame.width)},
                                    {QStringLiteral("color"), colorName(object.frame.color)}}},
                      {QStringLiteral("fill"), colorName(object.fill)}};
    // Text settings are written only for text and check-box objects; objectFrom reads them for
    // every kind and takes defaults where they are absent.
    if (object.kind == ObjectKind::Text || object.kind == ObjectKind::CheckBox) {
        json.insert(QStringLiteral("text"), object.text);
        json.insert(QStringLiteral("font"), fontJson(object.font));
        json.insert(QStringLiteral("alignment"), alignmentName(object.alignment));
        json.insert(QStringLiteral("wordWrap"), object.wordWrap);
        json.insert(QStringLiteral("canGrow"), object.canGrow);
        json.insert(QStringLiteral("displayFormat"), object.displayFormat);
    }
    // A decoded picture is encoded again as PNG. A picture refused on load has no image, so its
    // original bytes are written back unchanged and saving does not drop it. With neither, "png"
    // is an empty string, which objectFrom skips.
    if (object.kind == ObjectKind::Image) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!object.image.isNull())
            object.image.save(&buffer, "PNG");
        else
            png = object.refusedPng;
        json.insert(QStringLiteral("png"), QString::fromLatin1(png.toBase64()));
    }
    return json;
}

// Pictures are decoded only within a budget of pixels, per picture and per template: a template
// of a few kilobytes can otherwise ask for gigabytes of memory.
struct PictureBudget
{
    // Pixels still allowed for this template; only pictures that decode successfully draw from it.
    qint64 left = TemplateJson::MaxTemplatePixels;
    // One note per refused picture, holding the object's name and the reason.
    QList<LoadNote> notes;
};

// Reads only the PNG header to learn the size, and decodes only when the picture fits under both
// MaxPicturePixels and what is left of the budget. A picture that is refused or fails to decode
// keeps its original bytes in refusedPng, so it can be saved again, and adds a note.
void decodePicture(const QByteArray &png, ReportObject &object, PictureBudget &budget)
{
    QByteArray data = png;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    QString refused;
    if (!size.isValid() || pixels <= 0) {
        refused = TemplateJson::tr("图片无法读取，未显示");
    } else if (pixels > TemplateJson::MaxPicturePixels || pixels > budget.left) {
        // The limits are shown in units of ten thousand pixels, so 25,000,000 appears as 2500.
        refused = TemplateJson::tr("图片 %1×%2 像素超出限制（每张最多 %3 万像素，每个模板共 %4 万像素），未显示")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(TemplateJson::MaxPicturePixels / 10000)
                      .arg(TemplateJson::MaxTemplatePixels / 10000);
    } else {
        // Allocation limit in MiB for up to 8 bytes per pixel, plus one. A 4000×3000 picture has
        // 12,000,000 pixels, or 96,000,000 bytes; that truncates to 91 MiB, so the limit is 92.
        reader.setAllocationLimit(int(pixels * 8 / (1 << 20)) + 1);
        const QImage image = reader.read();
        if (image.isNull())
            refused = TemplateJson::tr("图片无法读取（%1），未显示").arg(reader.errorString());
        else {
            budget.left -= pixels;
            object.image = image;
        }
    }
    if (!refused.isEmpty()) {
        object.refusedPng = png;
        budget.notes.append({object.name, refused});
    }
}

// Fills `object` from one JSON object. Only an unknown kind makes it fail, and that failure ends
// the whole load. Every other key is optional: numbers default to 0, a missing frame gives no
// sides with the default width and black, and a missing fill gives an invalid colour, meaning no
// fill.
bool objectFrom(const QJsonObject &json, ReportObject &object, PictureBudget &budget, QString *error)
{
    if (!kindFrom(json.value(QStringLiteral("kind")).toString(), &object.kind)) {
        *error = TemplateJson::tr("未知的对象类型：%1").arg(json.value(QStringLiteral("kind")).toString());
        return false;
    }
    object.name = json.value(QStringLiteral("name")).toString();
    object.left = json.value(QStringLiteral("left")).toDouble();
    object.top = json.value(QStringLiteral("top")).toDouble();
    object.width = json.value(QStringLiteral("width")).toDouble();
    object.height = json.value(QStringLiteral("height")).toDouble();
    const QJsonObject frame = json.value(QStringLiteral("frame")).toObject();
    object.frame.sides = (frame.value(QStringLiteral("left")).toBool() ? Frame::Left : 0)
        | (frame.value(QStringLiteral("top")).toBool() ? Frame::Top : 0)
        | (frame.value(QStringLiteral("right")).toBool() ? Frame::Right : 0)
        | (frame.value(QStringLiteral("bottom")).toBool() ? Frame::Bottom : 0);
    object.frame.width = frame.value(QStringLiteral("width")).toDouble(Frame().width);
    object.frame.color = colorFrom(frame.value(QStringLiteral("color")), Qt::black);
    object.fill = colorFrom(json.value(QStringLiteral("fill")), QColor());
    object.text = json.value(QStringLiteral("text")).toString();
    object.font = fontFrom(json.value(QStringLiteral("font")).toObject());
    // Alignment is replaced only when the key is present. A missing key keeps ReportObject's own
    // default rather than the left-middle that an empty string would give.
    if (json.contains(QStringLiteral("alignment")))
        object.alignment = alignmentFrom(json.value(QStringLiteral("alignment")).toString());
    object.wordWrap = json.value(QStringLiteral("wordWrap")).toBool();
    object.canGrow = json.value(QStringLiteral("canGrow")).toBool();
    object.displayFormat = json.value(QStringLiteral("displayFormat")).toString();
    const QByteArray png = QByteArray::fromBase64(json.value(QStringLiteral("png")).toString().toLatin1());
    if (!png.isEmpty())
        decodePicture(png, object, budget);
    return true;
}

QJsonObject bandJson(const Band &band)
{
    QJsonArray objects;
    for (const ReportObject &object : band.objects)
        objects.append(objectJson(object));
    return {{QStringLiteral("type"), bandTypeName(band.type)},
            {QStringLiteral("name"), band.name},
            {QStringLiteral("height"), mm(band.height)},
            {QStringLiteral("canGrow"), band.canGrow},
            {QStringLiteral("dataset"), band.dataset},
            {QStringLiteral("master"), band.master},
            {QStringLiteral("masterKey"), band.masterKey},
            {QStringLiteral("detailKey"), band.detailKey},
            {QStringLiteral("rowsPerPage"), band.rowsPerPage},
            {QStringLiteral("dataBand"), band.dataBand},
            {QStringLiteral("condition"), band.condition},
            {QStringLiteral("repeatOnEveryPage"), band.repeatOnEveryPage},
            {QStringLiteral("startNewPage"), band.startNewPage},
            {QStringLiteral("objects"), objects}};
}

// As in objectFrom, only an unknown type or a failing object stops the read; the message of the
// first failing object comes up through `error`.
bool bandFrom(const QJsonObject &json, Band &band, PictureBudget &budget, QString *error)
{
    bool ok = false;
    band.type = bandTypeFromName(json.value(QStringLiteral("type")).toString(), &ok);
    if (!ok) {
        *error = TemplateJson::tr("未知的栏类型：%1").arg(json.value(QStringLiteral("type")).toString());
        return false;
    }
    band.name = json.value(QStringLiteral("name")).toString();
    // A negative or missing height becomes 0.
    band.height = std::max(0.0, json.value(QStringLiteral("height")).toDouble());
    band.canGrow = json.value(QStringLiteral("canGrow")).toBool();
    band.dataset = json.value(QStringLiteral("dataset")).toString();
    band.master = json.value(QStringLiteral("master")).toString();
    band.masterKey = json.value(QStringLiteral("masterKey")).toString();
    band.detailKey = json.value(QStringLiteral("detailKey")).toString();
    band.rowsPerPage = json.value(QStringLiteral("rowsPerPage")).toString();
    band.dataBand = json.value(QStringLiteral("dataBand")).toString();
    band.condition = json.value(QStringLiteral("condition")).toString();
    band.repeatOnEveryPage = json.value(QStringLiteral("repeatOnEveryPage")).toBool();
    band.startNewPage = json.value(QStringLiteral("startNewPage")).toBool();
    for (const QJsonValue &value : json.value(QStringLiteral("objects")).toArray()) {
        ReportObject object;
        if (!objectFrom(value.toObject(), object, budget, error))
            return false;
        band.objects.append(object);
    }
    return true;
}

} // namespace

// The document is built whole in memory. QJsonObject sorts its keys itself, so the order in which
// keys are inserted here does not change the output.
QByteArray TemplateJson::toJson(const ReportTemplate &report)
{
    const PageSetup &page = report.page;
    QJsonObject variables;
    for (auto it = report.variables.cbegin(); it != report.variables.cend(); ++it)
        variables.insert(it.key(), QJsonValue::fromVariant(it.value()));
    QJsonArray bands;
    for (const Band &band : report.bands)
        bands.append(bandJson(band));
    const QJsonObject root {{QStringLiteral("format"), QStringLiteral("varnel-report")},
                            {QStringLiteral("version"), FormatVersion},
                            {QStringLiteral("page"),
                             QJsonObject {{QStringLiteral("width"), mm(page.width)},
                                          {QStringLiteral("height"), mm(page.height)},
                                          {QStringLiteral("landscape"), page.landscape},
                                          {QStringLiteral("leftMargin"), mm(page.leftMargin)},
                                          {QStringLiteral("topMargin"), mm(page.topMargin)},
                                          {QStringLiteral("rightMargin"), mm(page.rightMargin)},
                                          {QStringLiteral("bottomMargin"), mm(page.bottomMargin)}}},
                            {QStringLiteral("variables"), variables},
                            {QStringLiteral("bands"), bands}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Everything is read into a local template and copied into `report` only at the end, so each
// refusal leaves `report` as it was. Only the fileName of `report` is carried over into the
// result.
bool TemplateJson::fromJson(const QByteArray &json, ReportTemplate &report, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // A document that parses but is not an object, such as an array, is refused here as well.
    if (document.isNull() || !document.isObject()) {
        *error = tr("报表模板格式错误：%1（位置 %2）").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String("varnel-report")) {
        *error = tr("文件不是报表模板。");
        return false;
    }
    if (root.value(QStringLiteral("version")).toInt() > FormatVersion) {
        *error = tr("报表模板的版本较新，本程序无法读取。");
        return false;
    }
    ReportTemplate result;
    const QJsonObject page = root.value(QStringLiteral("page")).toObject();
    const PageSetup defaults;
    // A missing, non-numeric or negative length falls back to the PageSetup default instead of
    // failing.
    const auto length = [&](const char *key, double fallback) {
        const double value = page.value(QLatin1String(key)).toDouble(fallback);
        return value >= 0 ? value : fallback;
    };
    result.page.width = length("width", defaults.width);
    result.page.height = length("height", defaults.height);
    result.page.landscape = page.value(QStringLiteral("landscape")).toBool();
    result.page.leftMargin = length("leftMargin", defaults.leftMargin);
    result.page.topMargin = length("topMargin", defaults.topMargin);
    result.page.rightMargin = length("rightMargin", defaults.rightMargin);
    result.page.bottomMargin = length("bottomMargin", defaults.bottomMargin);
    // The printable width and height must be positive, and neither paper side may exceed
    // MaxPaperLength millimetres.
    if (result.page.printableWidth() <= 0 || result.page.printableHeight() <= 0 || result.page.width > MaxPaperLength
        || result.page.height > MaxPaperLength) {
        *error = tr("报表模板的纸张或页边距无效。");
        return false;
    }
    const QJsonObject variables = root.value(QStringLiteral("variables")).toObject();
    for (auto it = variables.begin(); it != variables.end(); ++it)
        result.variables.insert(it.key(), it.value().toVariant());
    // One budget covers all bands, so the per-template pixel limit spans the whole file.
    PictureBudget budget;
    for (const QJsonValue &value : root.value(QStringLiteral("bands")).toArray()) {
        Band band;
        if (!bandFrom(value.toObject(), band, budget, error))
            return false;
        result.bands.append(band);
    }
    result.loadNotes = budget.notes;
    result.fileName = report.fileName;
    report = result;
    return true;
}

bool TemplateJson::load(const QString &fileName, ReportTemplate &report, QString *error)
{
    // Resetting first means every return, success or failure, starts from an empty template.
    report = ReportTemplate();
    // Only a regular file of a sensible size is read: the folder may be shared, and a pipe would
    // block for ever, a device never end, a huge file take the memory.
    const QFileInfo info(fileName);
    const QString shown = info.fileName();
    // Only a path that neither exists nor is a link counts as missing. A link whose target is gone
    // falls through to the isFile check and is reported as not a regular file.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (!info.isFile()) {
        *error = tr("报表模板 %1 不是普通文件，未读取。").arg(shown);
        return false;
    }
    if (info.size() > MaxFileSize) {
        *error = tr("报表模板 %1 过大（%2 MB，最多 %3 MB），未读取。")
                     .arg(shown)
                     .arg(double(info.size()) / (1 << 20), 0, 'f', 1)
                     .arg(MaxFileSize >> 20);
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = tr("无法读取报表模板 %1：%2").arg(shown, file.errorString());
        return false;
    }
    // Read no more than the limit, should the file have grown since it was looked at.
    const QByteArray content = file.read(MaxFileSize + 1);
    if (content.size() > MaxFileSize) {
        *error = tr("报表模板 %1 过大（最多 %2 MB），未读取。").arg(shown).arg(MaxFileSize >> 20);
        return false;
    }
    // On failure fromJson leaves the empty template from the reset in place, and its reason is
    // wrapped with the file name.
    if (!fromJson(content, report, error)) {
        *error = tr("报表模板 %1 无法读取：%2").arg(QFileInfo(fileName).fileName(), *error);
        return false;
    }
    report.fileName = fileName;
    return true;
}

bool TemplateJson::save(const ReportTemplate &report, const QString &fileName, QString *error)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = tr("无法保存报表模板 %1：%2").arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    file.write(toJson(report));
    // The result of write is not checked here because QSaveFile remembers a failed write; commit
    // then discards the temporary file and returns false.
    if (!file.commit()) {
        *error = tr("无法保存报表模板 %1：%2").arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    return true;
}
