/*
 * Reads a CSV or tab-separated file as the rows of a single sheet. open() reads the first piece of
 * the file to settle the encoding: a UTF-16 mark always wins, and Automatic otherwise looks for a
 * UTF-8 mark, then for clean UTF-8, and else takes GB18030. It also takes tab as the separator
 * when the first line has tabs and no comma. readRows() reopens the file and decodes it piece by
 * piece with one decoder that keeps its state between pieces. It hands the text to CsvParser,
 * which carries quoting across pieces and passes each row that is not blank to the sink. Progress
 * is checked at most every 100 ms and can stop the read.
 */
#include "CsvSheetSource.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace {

// Pieces of one MiB: the amount readRows() reads per step, and the head that open() inspects.
constexpr qint64 Piece = 1 << 20;
constexpr qsizetype MaxField = 16 << 20; // characters in one field: a broken quote, not a client

bool hasUtf8Mark(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

// UTF-16 by its byte-order mark; nothing without one.
std::optional<SheetSource::Encoding> utf16ByMark(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return SheetSource::Encoding::Utf16Le;
    if (bytes.startsWith("\xFE\xFF"))
        return SheetSource::Encoding::Utf16Be;
    return std::nullopt;
}

// The bytes of the mark that begins a file in `encoding`, left out before decoding.
qsizetype markSize(const QByteArray &bytes, SheetSource::Encoding encoding)
{
    switch (encoding) {
    case SheetSource::Encoding::Utf8:
        return hasUtf8Mark(bytes) ? 3 : 0;
    case SheetSource::Encoding::Utf16Le:
    case SheetSource::Encoding::Utf16Be:
        // Only a mark of the chosen byte order is dropped before decoding.
        return utf16ByMark(bytes) == encoding ? 2 : 0;
    default:
        return 0;
    }
}

// The rows of decoded text, fed in pieces; quoted fields may span pieces and lines.
class CsvParser
{
public:
    // Keeps only a reference to sink, so the sink must outlive the parser, as it does inside
    // readRows().
    CsvParser(QChar separator, const SheetRowSink &sink)
        : m_separator(separator)
        , m_sink(sink)
    {
    }

    // False once the sink stopped or a field grew past MaxField (then failure() says so).
    bool feed(QStringView text)
    {
        for (const QChar c : text) {
            // A \r ends the row at once. The \n of a \r\n pair is then skipped, even when it
            // arrives in the next piece, because it would otherwise end a blank row and shift
            // every later row number by one.
            if (m_skipLineFeed) {
                m_skipLineFeed = false;
                if (c == u'\n')
                    continue;
            }
            if (m_quoted) {
                if (c == u'"') {
                    m_quoted = false;
                    m_afterQuote = true;
                } else {
                    m_field += c;
                }
            } else if (c == u'"') {
                // A quote right after a closing quote means the pair "" was an escaped quote: one
                // quote is kept and the field is quoted again. "a""b" gives a"b.
                if (m_afterQuote) { // a doubled quote inside a quoted field
                    m_field += c;
                    m_quoted = true;
                    m_afterQuote = false;
                } else if (m_field.isEmpty()) {
                    // A quote opens quoting only at the start of a field. Text after a closing
                    // quote is appended as it is, so "ab"c gives abc.
                    m_quoted = true;
                } else {
                    m_field += c; // a quote in the middle of an unquoted field stays as it is
                }
            } else if (c == m_separator) {
                endField();
            } else if (c == u'\r' || c == u'\n') {
                m_skipLineFeed = c == u'\r';
                if (!endRow())
                    return false;
            } else {
                m_afterQuote = false;
                m_field += c;
            }
            // Checked after every character, so an unclosed quote that would swallow the rest of a
            // large file fails once the field passes MaxField instead of growing without bound.
            if (m_field.size() > MaxField) {
                m_failure = QStringLiteral("第%1行有一个过长的字段，可能是引号没有配对").arg(m_row.row);
                return false;
            }
        }
        return true;
    }

    const QString &failure() const { return m_failure; }

    bool finish()
    {
        // A last row without a line break still reaches the sink. An open quote at the end of the
        // file also ends a row, even when its field is empty.
        if (!m_field.isEmpty() || !m_row.cells.isEmpty() || m_quoted)
            return endRow();
        return true;
    }

private:
    void endField()
    {
        m_row.cells.append(m_field);
        m_field.clear();
        m_quoted = m_afterQuote = false;
    }

    bool endRow()
    {
        endField();
        // Rows that isBlank() reports are not handed to the sink but still take a row number. A
        // false from the sink travels back through feed() and stops the read.
        const bool go = m_row.isBlank() || m_sink(m_row);
        m_row.cells.clear();
        ++m_row.row;
        return go;
    }

    QChar m_separator;
    const SheetRowSink &m_sink;
    // Rows are counted from 1.
    SheetRow m_row {1, {}, {}};
    QString m_field;
    bool m_quoted = false;
    bool m_afterQuote = false;
    bool m_skipLineFeed = false;
    QString m_failure;
};

QStringDecoder decoderFor(SheetSource::Encoding encoding)
{
    switch (encoding) {
    case SheetSource::Encoding::Gb18030:
        return QStringDecoder("GB18030");
    case SheetSource::Encoding::Utf16Le:
        return QStringDecoder(QStringDecoder::Utf16LE);
    case SheetSource::Encoding::Utf16Be:
        return QStringDecoder(QStringDecoder::Utf16BE);
    default:
        return QStringDecoder(QStringDecoder::Utf8);
    }
}

} // namespace

SheetSource::Encoding CsvSheetSource::detect(const QByteArray &head)
{
    if (const auto utf16 = utf16ByMark(head))
        return *utf16;
    if (hasUtf8Mark(head))
        return Encoding::Utf8;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(head);
    Q_UNUSED(text);
    // Without a mark, a head that decodes as UTF-8 without error is taken as UTF-8, so plain ASCII
    // counts as UTF-8; any other head is taken as GB18030.
    return utf8.hasError() ? Encoding::Gb18030 : Encoding::Utf8;
}

std::unique_ptr<CsvSheetSource> CsvSheetSource::open(const QString &file, Encoding encoding, QString *error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开文件：") + in.errorString();
        return nullptr;
    }
    const QByteArray head = in.read(Piece);
    auto source = std::make_unique<CsvSheetSource>();
    source->m_file = file;
    source->m_sheetName = QFileInfo(file).completeBaseName();
    // A UTF-16 mark cannot begin text in any other encoding: it decides, whatever was chosen.
    source->m_encoding = utf16ByMark(head).value_or(encoding == Encoding::Automatic ? detect(head) : encoding);
    QStringDecoder decoder = decoderFor(source->m_encoding);
    const QString text = decoder(head.mid(markSize(head, source->m_encoding)));
    const QStringView firstLine = QStringView(text).left(text.indexOf(u'\n') < 0 ? text.size() : text.indexOf(u'\n'));
    // Tab is chosen only when the first line holds tabs and no comma; otherwise the separator
    // keeps the value it started with.
    if (firstLine.contains(u'\t') && !firstLine.contains(u','))
        source->m_separator = u'\t';
    return source;
}

bool CsvSheetSource::readRows(int sheet, const SheetRowSink &sink, QString *error, const SheetProgress &progress)
{
    if (sheet != 0) {
        if (error)
            *error = QStringLiteral("没有第%1个工作表").arg(sheet + 1);
        return false;
    }
    QFile in(m_file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开文件：") + in.errorString();
        return false;
    }
    QStringDecoder decoder = decoderFor(m_encoding);
    CsvParser parser(m_separator, sink);
    bool first = true;
    QElapsedTimer clock;
    clock.start();
    while (!in.atEnd()) {
        // A false from progress ends the read as a success, with the rows already taken.
        if (progress && clock.elapsed() >= 100) {
            clock.start();
            if (!progress(in.pos(), in.size()))
                return true;
        }
        QByteArray bytes = in.read(Piece);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError) {
            if (error)
                *error = QStringLiteral("读取文件失败：") + in.errorString();
            return false;
        }
        // The mark is stripped from the first piece only, before that piece reaches the decoder.
        if (first)
            bytes.remove(0, markSize(bytes, m_encoding));
        first = false;
        const QString text = decoder(bytes);
        // The message points UTF-8 and GB18030 files to the other encoding; UTF-16 text that fails
        // to decode is reported as possibly damaged.
        if (decoder.hasError()) {
            if (error)
                *error = m_encoding == Encoding::Utf8
                    ? QStringLiteral("文件含有不是UTF-8编码的文字，请选择GB18030（GBK）编码后再读取")
                    : m_encoding == Encoding::Gb18030
                    ? QStringLiteral("文件含有不是GB18030（GBK）编码的文字，请选择UTF-8编码后再读取")
                    : QStringLiteral("文件含有不是UTF-16编码的文字，可能已经损坏");
            return false;
        }
        if (!parser.feed(text)) {
            // An empty failure means the sink stopped, which is a normal end and not an error.
            if (parser.failure().isEmpty())
                return true;
            if (error)
                *error = parser.failure();
            return false;
        }
    }
    // Hands on a last row that had no line break.
    parser.finish();
    return true;
}
