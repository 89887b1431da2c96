/*
 * Reads one entry of an .xlsx archive as XML within limits. XlsxPart::open() finds the entry,
 * checks its recorded size against a shared XlsxAllowance and charges it, then stacks an
 * XlsxPartStream, which inflates and pre-scans the bytes, under an XmlPull parser. next() advances
 * the parser, tells progress, counts elements against the same allowance and tracks nesting and
 * namespace declarations; the other methods read elements and attributes on top of it. Once the
 * stream, the parser or fail() has failed, next() returns false from then on, and failure()
 * reports the reason.
 */
#include "XlsxPart.h"

#include "XmlPull.h"

#include <QIODevice>

#include <zip.h>

#include <algorithm>

namespace {

// Whole mebibytes, rounded down: 3,500,000 bytes give "3 MB".
QString megabytes(qint64 bytes)
{
    return QString::number(bytes >> 20) + QStringLiteral(" MB");
}

} // namespace

QString XlsxLimits::exceeded(const QString &what, qint64 limit)
{
    return QStringLiteral("文件过大（%1超过 %2 个）").arg(what).arg(limit);
}

// Groups libzip's codes into the few reasons a user can act on; any other code gets libzip's own
// message.
QString xlsxZipErrorText(int code)
{
    switch (code) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("不是有效的Excel（.xlsx）文件");
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
        return QStringLiteral("压缩数据已损坏");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("使用了不支持的压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("文件已加密");
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("不支持分卷压缩的文件");
    case ZIP_ER_MEMORY:
        return QStringLiteral("内存不足");
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("无法读取文件");
    default: {
        // A zip_error_t made from the code alone yields the library's text and must be finalised
        // after use.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QStringLiteral("压缩包错误（%1）").arg(QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return text;
    }
    }
}

// Inflates one archive entry as it is read, and refuses, before the XML parser buffers or works on
// them, what would make the parser's memory or time grow faster than the input: a piece of text or a
// tag longer than PieceBytes, an element with more than Attributes attributes (the parser compares
// each with every other), a document type definition (entities), an encoding other than UTF-8.
// The lexical scan is deliberately rough: it only has to bound what the parser may see.
class XlsxPartStream final : public QIODevice
{
public:
    // Takes `file` and closes it in the destructor; `size` is the entry's recorded inflated size.
    XlsxPartStream(zip_file_t *file, const QString &part, zip_uint64_t size)
        : m_file(file)
        , m_part(part)
        , m_size(size)
    {
    }
    ~XlsxPartStream() override { zip_fclose(m_file); }

    // Sequential: the parser only reads forward and never seeks.
    bool isSequential() const override { return true; }
    const QString &failure() const { return m_failure; }
    qint64 inflated() const { return qint64(m_inflated); }
    qint64 inflatedSize() const { return qint64(m_size); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // After a failure every read fails, so the parser sees an error instead of more data.
        if (!m_failure.isEmpty())
            return -1;
        const zip_int64_t read = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (read < 0) {
            m_failure
                = m_part + QStringLiteral("：") + xlsxZipErrorText(zip_error_code_zip(zip_file_get_error(m_file)));
            return -1;
        }
        // Only the first read looks at the start of the part, and only when it brought at least
        // two bytes.
        if (m_inflated == 0 && read >= 2 && !checkEncoding(data))
            return -1;
        m_inflated += zip_uint64_t(read);
        // The size was checked against the allowance; a part that claims less than it holds is forged.
        if (m_inflated > m_size) {
            m_failure = m_part + QStringLiteral(" 已损坏：解压后的大小与记录不符");
            return -1;
        }
        // Bytes are scanned after inflating but before the parser gets them; a refused piece fails
        // the whole read with -1.
        return scan(data, read) ? read : -1;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class Lexeme { Text, Open, Bang, Tag, Quoted, Other };

    bool refuse(const QString &what)
    {
        m_failure = m_part + QStringLiteral(" 格式错误：") + what;
        return false;
    }

    // A zero in either of the first two bytes, or a UTF-16 byte order mark, marks UTF-16 or UTF-32
    // text: "<" in UTF-16LE is the bytes 3C 00.
    bool checkEncoding(const char *data)
    {
        const auto byte = [data](int i) {
            return static_cast<unsigned char>(data[i]);
        };
        if (byte(0) == 0 || byte(1) == 0 || (byte(0) == 0xFE && byte(1) == 0xFF)
            || (byte(0) == 0xFF && byte(1) == 0xFE))
            return refuse(QStringLiteral("只能读取 UTF-8 编码"));
        return true;
    }

    // The lexeme, quote, attribute count and piece length live in members, so a tag or text split
    // across reads is followed on; m_piece restarts whenever a tag or a text begins, bounding each
    // one alone.
    bool scan(const char *data, qint64 size)
    {
        for (qint64 i = 0; i < size; ++i) {
            const char c = data[i];
            if (++m_piece > XlsxLimits::PieceBytes)
                return refuse(QStringLiteral("一段文字或一个标记超过 ") + megabytes(XlsxLimits::PieceBytes));
            switch (m_lexeme) {
            case Lexeme::Text:
                if (c == '<')
                    enterTag();
                break;
            case Lexeme::Open:
                if (c == '!') {
                    m_lexeme = Lexeme::Bang;
                    break;
                }
                // "<?" (the XML declaration or a processing instruction) is passed over up to its
                // ">".
                if (c == '?') {
                    m_lexeme = Lexeme::Other;
                    break;
                }
                m_lexeme = Lexeme::Tag;
                [[fallthrough]];
            case Lexeme::Tag:
                // Quotes are followed so that a ">" or "=" inside an attribute value neither ends
                // the tag nor counts as an attribute.
                if (c == '"' || c == '\'') {
                    m_quote = c;
                    m_lexeme = Lexeme::Quoted;
                } else if (c == '=' && ++m_attributes > XlsxLimits::Attributes) {
                    return refuse(QStringLiteral("一个元素的属性超过 %1 个").arg(XlsxLimits::Attributes));
                } else if (c == '>') {
                    enterText();
                } else if (c == '<') {
                    // A "<" inside a tag starts the count of a new tag.
                    enterTag();
                }
                break;
            case Lexeme::Quoted:
                if (c == m_quote)
                    m_lexeme = Lexeme::Tag;
                break;
            case Lexeme::Bang:
                // "<!-" starts a comment, "<![" a CDATA section; "<!D" can only be a DOCTYPE.
                if (c == 'D' || c == 'd')
                    return refuse(QStringLiteral("含有文档类型定义（DTD）"));
                m_lexeme = Lexeme::Other;
                break;
            // Comments, CDATA sections and declarations end, for this scan, at their first ">".
            case Lexeme::Other:
                if (c == '>')
                    enterText();
                break;
            }
        }
        return true;
    }

    void enterTag()
    {
        m_lexeme = Lexeme::Open;
        m_attributes = 0;
        m_piece = 0;
    }
    void enterText()
    {
        m_lexeme = Lexeme::Text;
        m_piece = 0;
    }

    zip_file_t *m_file;
    QString m_part;
    zip_uint64_t m_size;
    zip_uint64_t m_inflated = 0;
    QString m_failure;
    Lexeme m_lexeme = Lexeme::Text;
    char m_quote = 0;
    int m_attributes = 0;
    qint64 m_piece = 0;
};

XlsxPart::XlsxPart() = default;

XlsxPart::~XlsxPart() = default;

// The allowance is charged with the entry's recorded size only once the entry has opened, so every
// part opened against one allowance draws on one total; the stream later refuses an entry that
// inflates past that size.
bool XlsxPart::open(zip *archive, const QString &name, XlsxAllowance *allowance, QString *why)
{
    m_name = name;
    // Entry names are matched regardless of case.
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        *why = QStringLiteral("缺少 ") + name;
        return false;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry without a recorded size could not be charged to the allowance, so it is refused.
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        *why = name + QStringLiteral("：") + xlsxZipErrorText(zip_error_code_zip(zip_get_error(archive)));
        return false;
    }
    if (stat.size > zip_uint64_t(allowance->bytes)) {
        *why = QStringLiteral("文件过大（解压后超过 %1）").arg(megabytes(XlsxLimits::InflatedBytes));
        return false;
    }
    zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file) {
        *why = name + QStringLiteral("：") + xlsxZipErrorText(zip_error_code_zip(zip_get_error(archive)));
        return false;
    }
    allowance->bytes -= qint64(stat.size);
    m_allowance = allowance;
    m_stream = std::make_unique<XlsxPartStream>(file, name, stat.size);
    // Unbuffered: each read the parser makes goes straight to readData(), so the scan and
    // inflated() follow what the parser has taken.
    m_stream->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_xml = std::make_unique<XmlPull>(m_stream.get());
    return true;
}

namespace {

constexpr qint64 ProgressCheckBytes = 256 * 1024; // inflated between looks at the clock
constexpr qint64 ProgressEveryMs = 100;

} // namespace

bool XlsxPart::next()
{
    if (!m_xml || m_stopped || failed())
        return false;
    // Once inflated() reaches m_nextProgressCheck, the next look is set 262,144 bytes later, and
    // the callback runs only if it has never run or 100 ms have passed since it last did.
    if (m_progress && m_stream->inflated() >= m_nextProgressCheck) {
        m_nextProgressCheck = m_stream->inflated() + ProgressCheckBytes;
        if (!m_progressClock.isValid() || m_progressClock.elapsed() >= ProgressEveryMs) {
            m_progressClock.start();
            if (!m_progress(m_stream->inflated(), m_stream->inflatedSize())) {
                // A stop from progress is not a failure: failure() stays empty and stopped() tells
                // the callers.
                m_stopped = true;
                return false;
            }
        }
    }
    switch (m_xml->next()) {
    case XmlPull::Token::StartElement: {
        // Each element costs far more than its bytes: the tags, not the size, bound the time.
        if (--m_allowance->elements < 0) {
            fail(XlsxLimits::exceeded(QStringLiteral("XML 元素"), m_allowance->elementLimit));
            return false;
        }
        // By the first element any XML declaration has been read; an encoding left undeclared is
        // read as UTF-8.
        if (m_openElements.isEmpty()) {
            const QByteArrayView encoding = m_xml->declaredEncoding();
            if (!encoding.isEmpty() && encoding.compare("UTF-8", Qt::CaseInsensitive) != 0
                && encoding.compare("UTF8", Qt::CaseInsensitive) != 0) {
                fail(m_name + QStringLiteral(" 格式错误：只能读取 UTF-8 编码"));
                return false;
            }
        }
        // m_openElements keeps each open element's own declarations, so its end can take them back
        // off m_namespaces, and its size is the nesting depth.
        const int declared = m_xml->namespaceDeclarations();
        m_openElements.append(declared);
        m_namespaces += declared;
        // A failure here still falls through to return !failed(), that is false.
        if (m_openElements.size() > XlsxLimits::Depth)
            fail(m_name + QStringLiteral(" 格式错误：元素嵌套超过 %1 层").arg(XlsxLimits::Depth));
        else if (m_namespaces > XlsxLimits::Namespaces)
            fail(m_name + QStringLiteral(" 格式错误：命名空间声明超过 %1 个").arg(XlsxLimits::Namespaces));
        break;
    }
    case XmlPull::Token::EndElement:
        // The element that ends gives back its namespace declarations.
        if (!m_openElements.isEmpty())
            m_namespaces -= m_openElements.takeLast();
        break;
    case XmlPull::Token::EndDocument:
        // The end of the document ends reading without a failure.
        return false;
    default:
        break;
    }
    return !failed();
}

bool XlsxPart::failed() const
{
    // Any of three sources fails the part: fail()'s reason, the parser's own error, or the
    // stream's refusal.
    return !m_reason.isEmpty() || (m_xml && m_xml->hasError()) || (m_stream && !m_stream->failure().isEmpty());
}

bool XlsxPart::isStartElement() const
{
    return m_xml && m_xml->token() == XmlPull::Token::StartElement;
}

bool XlsxPart::isStartElement(QByteArrayView localName) const
{
    return isStartElement() && m_xml->localName() == localName;
}

QByteArrayView XlsxPart::name() const
{
    return m_xml ? m_xml->localName() : QByteArrayView();
}

bool XlsxPart::hasAttribute(QByteArrayView qualifiedName) const
{
    return isStartElement() && m_xml->hasAttribute(qualifiedName);
}

QString XlsxPart::attribute(QByteArrayView qualifiedName) const
{
    return QString::fromUtf8(attributeUtf8(qualifiedName));
}

QByteArrayView XlsxPart::attributeUtf8(QByteArrayView qualifiedName) const
{
    return isStartElement() ? m_xml->attribute(qualifiedName) : QByteArrayView();
}

QString XlsxPart::prefixedAttribute(QByteArrayView localName) const
{
    return isStartElement() ? QString::fromUtf8(m_xml->prefixedAttribute(localName)) : QString();
}

void XlsxPart::skipElement()
{
    // Called at a start element; reads on until the depth is back to where it was outside the
    // element, or reading stops.
    const int outside = depth() - 1;
    while (next() && depth() > outside) { }
}

QString XlsxPart::elementText()
{
    QByteArray text;
    const int outside = depth() - 1;
    while (next() && depth() > outside) {
        // Only character data is kept, including that of nested elements.
        if (m_xml->token() == XmlPull::Token::Characters)
            text += m_xml->text();
    }
    // Bytes are joined before decoding, so a character whose UTF-8 bytes span two tokens decodes
    // whole.
    return QString::fromUtf8(text);
}

void XlsxPart::fail(const QString &reason)
{
    // The first reason stays; any later one is dropped.
    if (failed())
        return;
    m_reason = reason;
    // Raising the reason on the parser makes it report an error, so next() returns false from then
    // on.
    if (m_xml)
        m_xml->raiseError(reason);
}

QString XlsxPart::failure() const
{
    // The stream's refusal is reported first, then fail()'s reason, then the parser's own error
    // with its line.
    if (m_stream && !m_stream->failure().isEmpty())
        return m_stream->failure();
    if (!m_reason.isEmpty())
        return m_reason;
    if (!m_xml || !m_xml->hasError())
        return {};
    return QStringLiteral("%1 格式错误（第%2行）：%3")
        .arg(m_name, QString::number(m_xml->lineNumber()), m_xml->errorString());
}
