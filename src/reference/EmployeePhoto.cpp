/*
 * Reads, checks and writes employee photo files, keeping their original bytes wherever it can.
 * load refuses files over MaxFileSize and files Qt cannot decode. It keeps JPEG, PNG, bitmap and
 * GIF bytes unchanged, under a name whose extension matches the content, and converts any other
 * format to PNG. encodeFor picks the output format from the target name's extension: it returns
 * the stored bytes when they already have that format and re-encodes them otherwise. write then
 * stores the result through QSaveFile.
 */
#include "EmployeePhoto.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace {

QString unreadableMessage(const QString &path)
{
    return QStringLiteral("读取文件：") + path + QStringLiteral("时发生错误！\n")
        + QStringLiteral("该文件不是标准格式的文件，或者该文件已经被损坏！");
}

// The formats kept as they come; every build of Qt the program runs on reads them.
bool keptAsIs(const QByteArray &format)
{
    return format == "jpeg" || format == "png" || format == "bmp" || format == "gif";
}

QString extensionOf(const QByteArray &format)
{
    // Qt calls the format jpeg, but files get .jpg. Every other format uses its Qt name as the
    // extension.
    return format == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(format);
}

QByteArray encode(const QImage &image, const QByteArray &format)
{
    QImage picture = image;
    // JPEG and bitmap have no transparency: what was transparent becomes white, not black.
    if (picture.hasAlphaChannel() && format != "png") {
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
        painter.end();
        picture = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(95);
    // An empty result means failure, and load and encodeFor both test for it.
    if (!writer.write(picture))
        return {};
    return bytes;
}

} // namespace

QImage EmployeePhoto::image() const
{
    // Empty bytes give a null image without any attempt to decode them.
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

namespace EmployeePhotos {

QByteArray formatOf(const QByteArray &bytes)
{
    // QBuffer needs a non-const array, hence the copy. imageFormat judges by the content and
    // returns empty when it recognizes none.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader::imageFormat(&buffer);
}

QByteArray formatForName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    if (suffix == QLatin1String("png") || suffix == QLatin1String("bmp") || suffix == QLatin1String("gif"))
        return suffix.toLatin1();
    return {};
}

Loaded load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("不能打开文件：") + path + QStringLiteral("！")};
    // The size is checked before reading, so an oversized file is never loaded. The message shows
    // 16, from MaxFileSize / 1024 / 1024.
    if (file.size() > MaxFileSize)
        return {{}, QStringLiteral("图片文件太大（超过%1 MB），请选择较小的图片！").arg(MaxFileSize / 1024 / 1024)};
    const QByteArray bytes = file.readAll();
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        return {{}, unreadableMessage(path)};
    const QByteArray format = formatOf(bytes);
    const QFileInfo info(path);
    if (keptAsIs(format)) {
        // The name tells the format: a PNG saved as photo.jpg is named photo.png.
        QString name = info.fileName();
        // Example: photo.jpg holding PNG bytes. formatForName gives jpeg and the content gives
        // png, so the name becomes photo.png.
        if (formatForName(name) != format)
            name = info.completeBaseName() + u'.' + extensionOf(format);
        return {{name, bytes}, {}};
    }
    // A picture that Qt decodes but that is in none of the four kept formats is re-encoded as PNG,
    // with any transparency kept.
    const QByteArray png = encode(image, "png");
    if (png.isEmpty())
        return {{}, unreadableMessage(path)};
    return {{info.completeBaseName() + QStringLiteral(".png"), png}, {}};
}

Output encodeFor(const EmployeePhoto &photo, const QString &path)
{
    if (photo.isEmpty())
        return {path, {}, QStringLiteral("没有图片可以输出！")};
    const QByteArray own = formatOf(photo.bytes);
    QString target = path;
    QByteArray format = formatForName(target);
    // Only a name with no extension takes the photo's own format: with JPEG bytes, photo becomes
    // photo.jpg. A name like photo.tif keeps its extension, gets an empty format and is refused
    // below.
    if (QFileInfo(target).suffix().isEmpty() && keptAsIs(own)) {
        target += u'.' + extensionOf(own);
        format = own;
    }
    if (format.isEmpty())
        return {target,
                {},
                QStringLiteral("不能按“%1”的格式输出图片，请选择 .jpg、.png、.gif 或 .bmp 文件！")
                    .arg(QFileInfo(target).fileName())};
    // Matching formats return the stored bytes untouched. A GIF target with content of another
    // format is refused next, because it would need re-encoding.
    if (format == own)
        return {target, photo.bytes, {}};
    if (format == "gif")
        return {target, {}, QStringLiteral("这张图片不是 GIF 格式，不能输出为 GIF 文件，请选择 .jpg、.png 或 .bmp！")};
    const QByteArray bytes = encode(photo.image(), format);
    if (bytes.isEmpty())
        return {target, {}, QStringLiteral("图片转换为%1格式时发生错误！").arg(QString::fromLatin1(format).toUpper())};
    return {target, bytes, {}};
}

QString write(const Output &output)
{
    QSaveFile file(output.path);
    // QSaveFile discards its temporary file when it is not committed, so a failed or short write
    // leaves any existing file at the path unchanged.
    if (!file.open(QIODevice::WriteOnly) || file.write(output.bytes) != output.bytes.size() || !file.commit())
        return QStringLiteral("保存文件：") + output.path + QStringLiteral("时发生错误！\n") + file.errorString();
    return {};
}

} // namespace EmployeePhotos
