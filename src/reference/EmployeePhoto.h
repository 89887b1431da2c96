#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// An employee's photo as its file held it: the bytes are stored and written back unchanged, so a
// save never re-encodes (and never degrades) a picture; the file name, without folder, tells
// people what it was.
struct EmployeePhoto
{
    QString fileName;
    QByteArray bytes;

    bool isEmpty() const { return bytes.isEmpty(); }
    // The decoded picture, by content (never by the name); null when the bytes are no picture.
    QImage image() const;
    bool operator==(const EmployeePhoto &other) const = default;
};

namespace EmployeePhotos {

// The largest photo file taken (a photo of an employee, not a poster).
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

// The format of the bytes as Qt names it ("jpeg", "png", "bmp", "gif"...); empty when unknown.
QByteArray formatOf(const QByteArray &bytes);
// The format a file name's extension asks for ("jpeg" for .jpg and .jpeg); empty for others.
QByteArray formatForName(const QString &fileName);

struct Loaded
{
    EmployeePhoto photo;
    QString error; // empty when loaded
};
// Reads a picture file. JPEG, PNG, bitmap and GIF keep their bytes; a picture in another format
// Qt reads here is kept as PNG (named .png), so any copy of the program shows it again.
Loaded load(const QString &path);

struct Output
{
    QString path; // the name written, with the extension added when it had none
    QByteArray bytes;
    QString error; // empty when there is something to write
};
// What 输出 writes to `path`: the photo's own bytes when the extension asks for its format, else the
// picture encoded in the format the extension names. A name without extension gets the photo's own.
// A GIF can only be written from a GIF (there is no GIF encoder); other names are refused.
Output encodeFor(const EmployeePhoto &photo, const QString &path);
// Writes `output` whole or not at all; an error text, empty when written.
QString write(const Output &output);

} // namespace EmployeePhotos
