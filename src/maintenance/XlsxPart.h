#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>

struct zip;
class XlsxPartStream;
class XmlPull;

// What a workbook is read under, far above any real client list (see XlsxReader). The XML limits
// keep the XML reader's own memory and time linear in the input: left alone, it nests, compares
// attributes and looks up namespaces without bounds.
namespace XlsxLimits {
constexpr qint64 InflatedBytes = qint64(256) << 20; // all parts read for one sheet
constexpr qint64 StreamedBytes = qint64(16) << 30; // a sheet read row by row, nothing of it kept
constexpr int SharedStrings = 2000000;
constexpr int Styles = 100000;
constexpr int Sheets = 1000;
constexpr int Relationships = 10000;
constexpr int Cells = 5000000; // kept from one sheet
constexpr int Depth = 256;
constexpr int Attributes = 64;
constexpr int Namespaces = 64; // declarations in scope
constexpr qint64 PieceBytes = qint64(16) << 20; // one piece of text or one tag

// The reason to give when a count passes its limit.
QString exceeded(const QString &what, int limit);
} // namespace XlsxLimits

// A libzip error code as a reason to show.
QString xlsxZipErrorText(int code);

// One XML part of a workbook, inflated as the parser asks for it.
class XlsxPart
{
public:
    XlsxPart();
    ~XlsxPart();
    XlsxPart(const XlsxPart &) = delete;
    XlsxPart &operator=(const XlsxPart &) = delete;

    // Starts reading `name`, taking its inflated size from `allowance`. False with a reason when the
    // part is missing, larger than what is left, or cannot be inflated.
    bool open(zip *archive, const QString &name, qint64 *allowance, QString *why);

    // The next token; false at the end of the part and once reading failed.
    bool next();
    // How many elements are open: 1 directly inside the root element.
    int depth() const { return int(m_openElements.size()); }
    bool isStartElement() const;
    bool isStartElement(QByteArrayView localName) const;
    // The local name of the element just started or ended.
    QByteArrayView name() const;
    // Attributes by qualified name ("r", "t"), as the element just started has them.
    bool hasAttribute(QByteArrayView qualifiedName) const;
    // Empty when the element has no such attribute.
    QString attribute(QByteArrayView qualifiedName) const;
    // The same in UTF-8, valid until next(); null when there is no such attribute.
    QByteArrayView attributeUtf8(QByteArrayView qualifiedName) const;
    // The value of the attribute `localName` in a namespace ("r:id"), whatever its prefix.
    QString prefixedAttribute(QByteArrayView localName) const;

    // Reads past the end of the element just started.
    void skipElement();
    // The text inside the element just started, its children's included; reads past its end.
    QString elementText();

    // Stops reading; failure() then gives `reason` as it is.
    void fail(const QString &reason);
    bool failed() const;
    // Why reading stopped before the end of the part; empty when it did not.
    QString failure() const;
    const QString &partName() const { return m_name; }

private:
    QString m_name;
    std::unique_ptr<XlsxPartStream> m_stream;
    std::unique_ptr<XmlPull> m_xml;
    QList<int> m_openElements; // the namespace declarations each open element made
    int m_namespaces = 0;
    QString m_reason;
};
