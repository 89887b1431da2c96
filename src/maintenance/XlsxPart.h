#pragma once

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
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
// Elements parsed for one sheet, the parts open() reads included: what bounds the time a file of
// tiny tags takes, as the bytes bound what it inflates to. A million rows of 50 filled cells are
// about a hundred million.
constexpr qint64 Elements = 120000000;
constexpr int NumberFormatLength = 255; // as Excel allows

// The reason to give when a count passes its limit.
QString exceeded(const QString &what, qint64 limit);
} // namespace XlsxLimits

// What a workbook may still cost as its parts are read: they take their inflated bytes and their
// elements from it.
struct XlsxAllowance
{
    qint64 bytes = 0;
    qint64 elements = 0;
    qint64 elementLimit = XlsxLimits::Elements; // for the reason given when the elements run out
};

// How far a part has been read: its inflated bytes read of its size. Returns false to stop reading.
using XlsxProgress = std::function<bool(qint64 read, qint64 size)>;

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

    // Starts reading `name`, taking its inflated size and then its elements from `allowance`, which
    // must outlive the reading. False with a reason when the part is missing, larger than what is
    // left, or cannot be inflated; reading stops with a reason when its elements pass what is left.
    bool open(zip *archive, const QString &name, XlsxAllowance *allowance, QString *why);
    // Told about ten times a second while the part is read, however few elements come; when it
    // returns false reading stops, which is not a failure.
    void setProgress(XlsxProgress progress) { m_progress = std::move(progress); }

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
    // Reading ended before the end of the part: it failed or its progress stopped it. What was
    // being read when it ended is not whole.
    bool interrupted() const { return m_stopped || failed(); }
    bool stopped() const { return m_stopped; }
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
    XlsxAllowance *m_allowance = nullptr;
    XlsxProgress m_progress;
    qint64 m_nextProgressCheck = 0;
    QElapsedTimer m_progressClock;
    bool m_stopped = false;
};
