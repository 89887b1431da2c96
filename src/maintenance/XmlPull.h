#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class QIODevice;

// Reads an XML document from a device token by token, over its UTF-8 bytes: what the parts of a
// workbook need, at the pace of a byte scan. Elements, attributes, text with the five predefined
// entities and character references, CDATA sections; comments and processing instructions are
// passed over. Namespace prefixes must be declared, but only the local names are given. A document
// type definition is refused, as are entities it would define, an end tag that does not match its
// start, a second root element, text outside the root and a document that stops early.
//
// The views it gives stay valid until the next call of next().
class XmlPull
{
public:
    enum class Token { None, StartElement, EndElement, Characters, EndDocument, Invalid };

    explicit XmlPull(QIODevice *device);

    Token next();
    Token token() const { return m_token; }

    // At a start or end element.
    QByteArrayView localName() const { return m_local; }
    // At a start element: the attributes' values by local name, entities resolved.
    bool hasAttribute(QByteArrayView localName) const;
    // Null when the element has no such attribute.
    QByteArrayView attribute(QByteArrayView localName) const;
    // The value of an attribute with a namespace prefix ("r:id"), null when there is none.
    QByteArrayView prefixedAttribute(QByteArrayView localName) const;
    // Namespaces the element declares.
    int namespaceDeclarations() const { return m_declared; }

    // At characters: the text, entities resolved.
    QByteArrayView text() const { return m_text; }

    // The encoding the XML declaration names; empty without one.
    QByteArrayView declaredEncoding() const { return m_encoding; }

    bool hasError() const { return m_token == Token::Invalid; }
    QString errorString() const { return m_error; }
    // The line where reading stopped, from 1.
    qint64 lineNumber() const;
    // Stops reading with `reason`.
    void raiseError(const QString &reason);

private:
    struct Attribute
    {
        QByteArrayView qualifiedName;
        QByteArrayView localName;
        qsizetype value; // into m_values
        qsizetype size;
    };

    bool fill(qsizetype wanted);
    bool available(qsizetype count);
    qsizetype findAhead(QByteArrayView what);
    Token fail(const QString &reason);
    Token readMarkup();
    Token readStartTag();
    Token readEndTag();
    Token readText();
    bool skipPast(QByteArrayView end);
    bool readDeclaration();
    bool decodeInto(QByteArray &out, QByteArrayView raw, bool attribute);
    bool prefixDeclared(QByteArrayView qualifiedName) const;
    void popElement();

    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0; // the next byte to read in m_buffer
    bool m_atEnd = false; // the device has nothing more
    qint64 m_linesBefore = 0; // newlines in bytes dropped from m_buffer
    bool m_started = false;
    bool m_rootSeen = false;
    bool m_pendingEnd = false; // an empty element tag: its end comes next

    Token m_token = Token::None;
    QString m_error;
    QByteArrayView m_local;
    QByteArray m_text;
    QByteArray m_encoding;
    QList<Attribute> m_attributes;
    QByteArray m_values;
    int m_declared = 0;

    // The open elements' qualified names one after another, with where each starts, and the
    // prefixes declared in scope with how many each open element declared.
    QByteArray m_names;
    QList<qsizetype> m_nameStarts;
    QList<QByteArray> m_prefixes;
    QList<int> m_prefixCounts;
    QByteArray m_endName; // the name of the element that just ended
};
