/*
 * Implements the pull parser over a sliding byte buffer. fill reads the device in large chunks,
 * drops bytes already read and counts their newlines so that lineNumber stays right. next sends
 * markup to readMarkup and text to readText. Start tags are parsed in place, with attribute values
 * decoded into m_values. The open elements' names and declared prefixes go on stacks that
 * readEndTag and popElement unwind. An empty-element tag sets m_pendingEnd, so the next call gives
 * its end, and once fail sets Invalid, next keeps returning it.
 */
#include "XmlPull.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

// The least number of bytes asked of the device per read; a bigger request in fill reads as much
// as it needs.
constexpr qsizetype Chunk = 256 * 1024;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What XML lets a document hold.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Encodes one code point as 1 to 4 UTF-8 bytes: U+00E9 gives 0xC0|0x3 and 0x80|0x29, that is 0xC3
// 0xA9.
void appendUtf8(QByteArray &out, char32_t c)
{
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// The character a reference stands for ("lt", "#38", "#x26"), or 0 when it stands for none.
char32_t referenced(QByteArrayView name)
{
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "amp")
        return '&';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    // Any other name must be a numeric reference; names that are not resolve to 0.
    if (name.size() < 2 || name.front() != '#')
        return 0;
    // Only a lowercase x marks hex: in "#X26" the X is read as a bad decimal digit, and the
    // reference resolves to 0.
    const bool hex = name.at(1) == 'x';
    const QByteArrayView digits = name.sliced(hex ? 2 : 1);
    // At most 8 digits keeps the value within 32 bits in either base before the range check.
    if (digits.isEmpty() || digits.size() > 8)
        return 0;
    char32_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return 0;
        value = value * (hex ? 16 : 10) + char32_t(digit);
    }
    // Values that are not XML characters, such as "#0" or "#xD800", resolve to 0, which the caller
    // refuses.
    return isXmlChar(value) ? value : 0;
}

// Splits at the first colon: "r:id" gives "id" here and "r" from prefixPart; a name without a
// colon is all local part and has a null prefix.
QByteArrayView localPart(QByteArrayView qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(':');
    return colon < 0 ? qualifiedName : qualifiedName.sliced(colon + 1);
}

QByteArrayView prefixPart(QByteArrayView qualifiedName)
{
    const qsizetype colon = qualifiedName.indexOf(':');
    return colon < 0 ? QByteArrayView() : qualifiedName.first(colon);
}

} // namespace

XmlPull::XmlPull(QIODevice *device)
    : m_device(device)
{
}

qint64 XmlPull::lineNumber() const
{
    const qsizetype upTo = std::min(m_pos, m_buffer.size());
    // Newlines before m_pos in the buffer, plus those in bytes already dropped, plus one because
    // lines count from 1.
    return m_linesBefore + std::count(m_buffer.cbegin(), m_buffer.cbegin() + upTo, '\n') + 1;
}

void XmlPull::raiseError(const QString &reason)
{
    // Once the reader is invalid, the first reason is kept.
    if (m_token != Token::Invalid)
        fail(reason);
}

XmlPull::Token XmlPull::fail(const QString &reason)
{
    m_error = reason;
    m_token = Token::Invalid;
    return m_token;
}

// At least `wanted` bytes from m_pos on, unless the device ends first.
bool XmlPull::fill(qsizetype wanted)
{
    while (m_buffer.size() - m_pos < wanted) {
        if (m_atEnd)
            return false;
        // Bytes already read are dropped before more are read, and their newlines are counted
        // first. This moves the data, which is why readStartTag fills in the whole tag before it
        // takes views into it. Offsets from m_pos stay the same.
        if (m_pos > 0) {
            m_linesBefore += std::count(m_buffer.cbegin(), m_buffer.cbegin() + m_pos, '\n');
            m_buffer.remove(0, m_pos);
            m_pos = 0;
        }
        const qsizetype have = m_buffer.size();
        // With 10 bytes held and 300 KiB wanted, 300 KiB minus 10 are read; smaller wants still
        // read a whole Chunk.
        const qsizetype chunk = std::max(Chunk, wanted - have);
        m_buffer.resize(have + chunk);
        // No device, a failed read or an empty read all mark the end; the buffer is then cut back
        // to the bytes that came.
        const qint64 read = m_device ? m_device->read(m_buffer.data() + have, chunk) : -1;
        m_buffer.resize(have + std::max<qint64>(read, 0));
        if (read <= 0)
            m_atEnd = true;
    }
    return true;
}

bool XmlPull::available(qsizetype count)
{
    return m_buffer.size() - m_pos >= count || fill(count);
}

// Where `what` next starts, counted from m_pos, reading on as far as it takes; -1 when the
// document ends first.
qsizetype XmlPull::findAhead(QByteArrayView what)
{
    for (qsizetype from = 0;;) {
        const QByteArrayView rest(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
        // A single byte, as in "<" and ">", is searched with memchr.
        if (what.size() == 1) {
            if (const void *hit = std::memchr(rest.data() + from, what.front(), std::size_t(rest.size() - from)))
                return static_cast<const char *>(hit) - rest.data();
        } else if (const qsizetype hit = rest.indexOf(what, from); hit >= 0) {
            return hit;
        }
        // The next search starts where a match could cross the old end: for "]]>" the last two
        // bytes held are searched again.
        from = std::max<qsizetype>(0, rest.size() - what.size() + 1);
        // Asks for one byte more than is held; when none comes, the document has ended without a
        // match.
        if (!fill(rest.size() + 1))
            return -1;
    }
}

bool XmlPull::hasAttribute(QByteArrayView localName) const
{
    return std::any_of(m_attributes.cbegin(), m_attributes.cend(),
                       [localName](const Attribute &a) { return a.qualifiedName == localName; });
}

QByteArrayView XmlPull::attribute(QByteArrayView localName) const
{
    for (const Attribute &a : m_attributes) {
        // Matches the name as written in the tag, prefix included; the view points into m_values
        // and lasts until the next call of next.
        if (a.qualifiedName == localName)
            return QByteArrayView(m_values.constData() + a.value, a.size);
    }
    return {};
}

QByteArrayView XmlPull::prefixedAttribute(QByteArrayView localName) const
{
    for (const Attribute &a : m_attributes) {
        const QByteArrayView prefix = prefixPart(a.qualifiedName);
        // Declarations such as "xmlns:r" are passed over, so only an attribute with a real prefix
        // matches by its local name.
        if (!prefix.isEmpty() && prefix != "xmlns" && a.localName == localName)
            return QByteArrayView(m_values.constData() + a.value, a.size);
    }
    return {};
}

XmlPull::Token XmlPull::next()
{
    // Invalid and EndDocument are final, and later calls return them unchanged.
    if (m_token == Token::Invalid || m_token == Token::EndDocument)
        return m_token;
    m_attributes.clear(); // both keep their memory for the next element
    m_values.truncate(0);
    m_declared = 0;
    // This ends an empty-element tag without reading any bytes. Its name is copied from the
    // open-element stack before that entry is popped, so localName keeps pointing at bytes that
    // are still held.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_endName.truncate(0);
        m_endName.append(m_names.constData() + m_nameStarts.constLast(), m_names.size() - m_nameStarts.constLast());
        popElement();
        m_local = localPart(m_endName);
        return m_token = Token::EndElement;
    }
    if (!m_started) {
        m_started = true;
        // A UTF-8 byte order mark at the very start is skipped.
        if (available(3) && std::memcmp(m_buffer.constData() + m_pos, "\xEF\xBB\xBF", 3) == 0)
            m_pos += 3;
    }
    for (;;) {
        if (!available(1)) {
            // Running out of data is a normal end only once a root element has been seen and no
            // element is left open.
            if (!m_nameStarts.isEmpty() || !m_rootSeen)
                return fail(QStringLiteral("文件意外结束"));
            return m_token = Token::EndDocument;
        }
        if (m_buffer.at(m_pos) == '<') {
            const Token token = readMarkup();
            if (token != Token::None)
                return m_token = token;
            // Comments, processing instructions and the declaration give no token, so reading goes
            // on.
            continue;
        }
        const Token token = readText();
        if (token != Token::None)
            return m_token = token;
    }
}

// Text up to the next markup: a token inside the root element, white space outside it.
XmlPull::Token XmlPull::readText()
{
    // With no later "<", fill has read everything, so the text runs to the end of the data.
    qsizetype end = findAhead("<");
    if (end < 0)
        end = m_buffer.size() - m_pos;
    const QByteArrayView raw(m_buffer.constData() + m_pos, end);
    // Only white space may stand outside the root, and it is skipped without a token.
    if (m_nameStarts.isEmpty()) {
        if (!std::all_of(raw.begin(), raw.end(), isSpace))
            return fail(QStringLiteral("根元素之外有文字"));
        m_pos += end;
        return Token::None;
    }
    m_text.truncate(0);
    if (!decodeInto(m_text, raw, false))
        return Token::Invalid;
    m_pos += end;
    return Token::Characters;
}

XmlPull::Token XmlPull::readMarkup()
{
    // Elements first: they are nearly all there is.
    if (available(2)) {
        // Two bytes decide most tags: "</" starts an end tag, and anything other than "<?" or "<!"
        // starts a start tag.
        const char second = m_buffer.at(m_pos + 1);
        if (second == '/')
            return readEndTag();
        if (second != '?' && second != '!')
            return readStartTag();
    }
    // Nine bytes cover the longest opening checked, "<![CDATA["; near the end of the document the
    // head is cut to the bytes that are there.
    available(9);
    const QByteArrayView head(m_buffer.constData() + m_pos, std::min<qsizetype>(9, m_buffer.size() - m_pos));
    if (head.startsWith("<?")) {
        // Only "<?xml" followed by white space is the declaration, so an instruction such as
        // "<?xml-stylesheet" is just skipped.
        const bool declaration = head.startsWith("<?xml") && head.size() > 5 && isSpace(head.at(5));
        if (declaration && !readDeclaration())
            return Token::Invalid;
        // readDeclaration leaves m_pos at "<?", so the whole declaration is moved past here as
        // well.
        return skipPast("?>") ? Token::None : fail(QStringLiteral("处理指令没有结束"));
    }
    if (head.startsWith("<!--"))
        return skipPast("-->") ? Token::None : fail(QStringLiteral("注释没有结束"));
    if (head.startsWith("<![CDATA[")) {
        if (m_nameStarts.isEmpty())
            return fail(QStringLiteral("根元素之外有文字"));
        m_pos += 9;
        const qsizetype close = findAhead("]]>");
        if (close < 0)
            return fail(QStringLiteral("CDATA 段没有结束"));
        // CDATA text is taken as it stands, with no references or line ends decoded.
        m_text = QByteArray(m_buffer.constData() + m_pos, close);
        m_pos += close + 3;
        return Token::Characters;
    }
    // Any other "<!" opening is refused as a document type definition.
    if (head.startsWith("<!"))
        return fail(QStringLiteral("含有文档类型定义（DTD）"));
    if (head.startsWith("</"))
        return readEndTag();
    return readStartTag();
}

// Moves past the next `end`; false when the document ends first.
bool XmlPull::skipPast(QByteArrayView end)
{
    const qsizetype at = findAhead(end);
    if (at < 0)
        return false;
    m_pos += at + end.size();
    return true;
}

bool XmlPull::readDeclaration()
{
    const qsizetype close = findAhead("?>");
    if (close < 0) {
        fail(QStringLiteral("XML 声明没有结束"));
        return false;
    }
    // encoding = "name" or 'name', anywhere in the declaration.
    const QByteArrayView declaration(m_buffer.constData() + m_pos, close);
    // Only the first "encoding" in the declaration is read; version and standalone are not
    // checked.
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return true;
    qsizetype i = at + 8;
    const auto skipSpace = [&] {
        while (i < declaration.size() && isSpace(declaration.at(i)))
            ++i;
    };
    skipSpace();
    const bool equals = i < declaration.size() && declaration.at(i) == '=';
    ++i;
    skipSpace();
    const char quote = i < declaration.size() ? declaration.at(i) : 0;
    const qsizetype end = quote == '"' || quote == '\'' ? declaration.indexOf(quote, i + 1) : -1;
    if (!equals || end < 0) {
        fail(QStringLiteral("XML 声明无效"));
        return false;
    }
    // The name is stored as written: encoding='UTF-8' gives UTF-8.
    m_encoding = declaration.sliced(i + 1, end - i - 1).toByteArray();
    return true;
}

XmlPull::Token XmlPull::readStartTag()
{
    // The whole tag into the buffer first: the views below point into it.
    qsizetype end = -1;
    char quote = 0;
    // Scans for the closing ">" while tracking quotes, so a ">" inside a value does not end the
    // tag; i keeps its place across refills because offsets from m_pos stay the same.
    for (qsizetype i = 1; end < 0;) {
        const char *p = m_buffer.constData() + m_pos;
        const qsizetype size = m_buffer.size() - m_pos;
        for (; i < size; ++i) {
            const char c = p[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
                else if (c == '<')
                    return fail(QStringLiteral("属性值中有“<”"));
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                end = i;
                break;
            } else if (c == '<') {
                return fail(QStringLiteral("标记没有结束"));
            }
        }
        // With no end among the bytes held, one more byte is asked for and the scan resumes at i.
        if (end < 0 && !fill(size + 1))
            return fail(QStringLiteral("文件意外结束"));
    }
    // A start tag after the root has closed would be a second root.
    if (m_rootSeen && m_nameStarts.isEmpty())
        return fail(QStringLiteral("有多个根元素"));

    const char *p = m_buffer.constData() + m_pos + 1;
    const char *e = m_buffer.constData() + m_pos + end;
    // A "/" right before ">" marks an empty-element tag; e is moved before it so that the
    // attribute scan stops there.
    const bool empty = e > p && e[-1] == '/';
    if (empty)
        --e;
    const char *nameEnd = p;
    while (nameEnd < e && !isSpace(*nameEnd))
        ++nameEnd;
    const QByteArrayView qualifiedName(p, nameEnd - p);
    if (qualifiedName.isEmpty() || qualifiedName.contains('=') || qualifiedName.contains('"')
        || qualifiedName.contains('\''))
        return fail(QStringLiteral("元素名无效"));

    const int prefixesBefore = int(m_prefixes.size());
    for (const char *q = nameEnd;;) {
        const char *spaceStart = q;
        while (q < e && isSpace(*q))
            ++q;
        if (q == e)
            break;
        // Each attribute must follow white space, so <a x='1'y='2'> is refused.
        if (q == spaceStart)
            return fail(QStringLiteral("属性之间缺少空白"));
        const char *attrName = q;
        while (q < e && *q != '=' && !isSpace(*q))
            ++q;
        const QByteArrayView attrQualified(attrName, q - attrName);
        while (q < e && isSpace(*q))
            ++q;
        if (attrQualified.isEmpty() || q == e || *q != '=')
            return fail(QStringLiteral("属性无效"));
        ++q;
        while (q < e && isSpace(*q))
            ++q;
        if (q == e || (*q != '"' && *q != '\''))
            return fail(QStringLiteral("属性值缺少引号"));
        const char valueQuote = *q++;
        const char *valueStart = q;
        while (q < e && *q != valueQuote)
            ++q;
        if (q == e)
            return fail(QStringLiteral("属性值缺少引号"));
        const QByteArrayView rawValue(valueStart, q - valueStart);
        ++q;
        // Duplicates are found by the name as written, prefix included.
        for (const Attribute &a : std::as_const(m_attributes)) {
            if (a.qualifiedName == attrQualified)
                return fail(QStringLiteral("属性重复"));
        }
        // Values are appended one after another and found by offset and size, because m_values may
        // reallocate as it grows.
        const qsizetype at = m_values.size();
        if (!decodeInto(m_values, rawValue, true))
            return Token::Invalid;
        m_attributes.append({attrQualified, localPart(attrQualified), at, m_values.size() - at});
        // Both "xmlns" and "xmlns:p" count as declarations; only the prefixed form adds "p", the
        // text after the six bytes of "xmlns:", to the prefixes in scope.
        if (attrQualified == "xmlns" || attrQualified.startsWith("xmlns:")) {
            ++m_declared;
            if (attrQualified.size() > 6)
                m_prefixes.append(attrQualified.sliced(6).toByteArray());
        }
    }
    // The number of prefixes this element added, so that popElement removes exactly those.
    m_prefixCounts.append(int(m_prefixes.size()) - prefixesBefore);
    // The element and its prefixes are pushed before any prefix is checked, so <r:a xmlns:r="...">
    // can use the prefix it declares itself.
    m_nameStarts.append(m_names.size());
    m_names.append(qualifiedName);
    m_rootSeen = true;
    if (!prefixDeclared(qualifiedName))
        return fail(QStringLiteral("命名空间前缀未声明"));
    for (const Attribute &a : std::as_const(m_attributes)) {
        const QByteArrayView prefix = prefixPart(a.qualifiedName);
        if (prefix != "xmlns" && !prefixDeclared(a.qualifiedName))
            return fail(QStringLiteral("命名空间前缀未声明"));
    }
    m_local = localPart(qualifiedName);
    m_pendingEnd = empty;
    m_pos += end + 1;
    return Token::StartElement;
}

XmlPull::Token XmlPull::readEndTag()
{
    const qsizetype end = findAhead(">");
    if (end < 0)
        return fail(QStringLiteral("文件意外结束"));
    // The name lies between "</" and ">", with trailing white space dropped.
    QByteArrayView name(m_buffer.constData() + m_pos + 2, end - 2);
    while (!name.isEmpty() && isSpace(name.back()))
        name.chop(1);
    if (m_nameStarts.isEmpty())
        return fail(QStringLiteral("多余的结束标记"));
    const QByteArrayView open(m_names.constData() + m_nameStarts.constLast(),
                              m_names.size() - m_nameStarts.constLast());
    // The end tag must repeat the innermost open name exactly, prefix included.
    if (name != open)
        return fail(QStringLiteral("结束标记与开始标记不符"));
    // Copied out before popElement truncates m_names, so localName keeps pointing at held bytes.
    m_endName.truncate(0);
    m_endName.append(open);
    popElement();
    m_local = localPart(m_endName);
    m_pos += end + 1;
    return Token::EndElement;
}

void XmlPull::popElement()
{
    // Drops the innermost name and the prefixes that element declared, which were pushed last.
    m_names.truncate(m_nameStarts.takeLast());
    m_prefixes.resize(m_prefixes.size() - m_prefixCounts.takeLast());
}

bool XmlPull::prefixDeclared(QByteArrayView qualifiedName) const
{
    const QByteArrayView prefix = prefixPart(qualifiedName);
    // A name without a prefix needs no declaration, and neither does "xml", which XML binds by
    // itself.
    if (prefix.isEmpty() || prefix == "xml")
        return true;
    return std::any_of(m_prefixes.cbegin(), m_prefixes.cend(), [prefix](const QByteArray &p) { return p == prefix; });
}

// Appends `raw` with its references resolved and its line ends as XML reads them ("\r\n" and a
// lone "\r" are "\n"); in an attribute's value white space is a space.
bool XmlPull::decodeInto(QByteArray &out, QByteArrayView raw, bool attribute)
{
    // Bytes that need no change: anything but "&" and "\r", and in attribute values anything but
    // "\n" and "\t" as well.
    const auto plain = [attribute](char c) {
        return c != '&' && c != '\r' && !(attribute && (c == '\n' || c == '\t'));
    };
    // The common case is a single append of the whole run.
    if (std::all_of(raw.begin(), raw.end(), plain)) {
        out.append(raw);
        return true;
    }
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw.at(i);
        if (c == '&') {
            const qsizetype semicolon = raw.indexOf(';', i + 1);
            const char32_t character
                = semicolon > i + 1 && semicolon - i <= 12 ? referenced(raw.sliced(i + 1, semicolon - i - 1)) : 0;
            if (!character) {
                fail(QStringLiteral("无效的实体引用"));
                return false;
            }
            appendUtf8(out, character);
            // The loop's ++i then steps past the ";".
            i = semicolon;
        } else if (c == '\r') {
            // "\r\n" gives one line end, because the "\n" is skipped.
            if (i + 1 < raw.size() && raw.at(i + 1) == '\n')
                ++i;
            out.append(attribute ? ' ' : '\n');
        } else if (attribute && (c == '\n' || c == '\t')) {
            out.append(' ');
        } else {
            out.append(c);
        }
    }
    return true;
}
