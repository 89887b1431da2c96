/*
 * Holds a report's rendered pages. append() queues each page, and a packer thread started by the
 * constructor encodes and compresses it, then writes it to a temporary file, or keeps it in memory
 * when the file cannot take it; page() decodes it again. Each primitive is stored as an index into
 * a shared style list plus only the geometry, text and value that differ. Queued pages are counted
 * and served as they are, setText() overrides are laid over a page as it is read, and the last
 * four pages read are cached, all under m_mutex.
 */
#include "PageStore.h"

#include <QDataStream>
#include <QIODevice>

#include <lz4.h>

#include <cstring>
#include <limits>

namespace {

// The cells of one object share their strings with the template: the same text is most often the
// same data.
bool sameText(const QString &a, const QString &b)
{
    // Equal data pointers and sizes settle it without comparing characters; otherwise the contents
    // are compared.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

bool sameStyle(const Primitive &a, const Primitive &b)
{
    // Rect, text, value, checked and error are left out, since those are written per cell. Images
    // count as equal by cache key.
    return a.kind == b.kind && a.alignment == b.alignment && a.wordWrap == b.wordWrap && a.pageOnly == b.pageOnly
        && sameText(a.objectName, b.objectName) && sameText(a.displayFormat, b.displayFormat) && a.font == b.font
        && a.frame == b.frame && a.fill == b.fill && a.image.cacheKey() == b.image.cacheKey();
}

enum Flag : quint8 { Checked = 1, Error = 2, HasValue = 4, ValueIsText = 8, SameSize = 16, SameTop = 32 };
enum ValueKind : quint8 { StreamedValue, IntValue, LongLongValue, DoubleValue };

// Seven bits per byte, lowest group first, with the high bit marking that more follow: 300 becomes
// 0xAC 0x02.
void putNumber(QByteArray &out, quint64 number)
{
    while (number >= 0x80) {
        out.append(char(quint8(number) | 0x80));
        number >>= 7;
    }
    out.append(char(number));
}

void putDouble(QByteArray &out, double number)
{
    char bytes[sizeof number];
    std::memcpy(bytes, &number, sizeof number);
    out.append(bytes, sizeof bytes);
}

// The left, width and height written at `at`, the last written for a style, are those of `rect`.
bool sameSize(const QByteArray &out, qsizetype at, const QRectF &rect)
{
    // Relies on pack() writing left, width and height back to back at the offset it records.
    double stored[3];
    std::memcpy(stored, out.constData() + at, sizeof stored);
    return stored[0] == rect.left() && stored[1] == rect.width() && stored[2] == rect.height();
}

void putValue(QByteArray &out, const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
        out.append(char(IntValue));
        // Widened through qint64 so a negative int round-trips: -1 is written as ten bytes of
        // all-ones groups and read back as -1.
        putNumber(out, quint64(qint64(value.toInt())));
        return;
    case QMetaType::LongLong:
        out.append(char(LongLongValue));
        putNumber(out, quint64(value.toLongLong()));
        return;
    case QMetaType::Double:
        out.append(char(DoubleValue));
        putDouble(out, value.toDouble());
        return;
    default:
        break;
    }
    // Any other type is streamed with its byte length in front, so the reader takes exactly its
    // bytes.
    QByteArray streamed;
    {
        QDataStream stream(&streamed, QIODevice::WriteOnly);
        stream << value;
    }
    out.append(char(StreamedValue));
    putNumber(out, quint64(streamed.size()));
    out.append(streamed);
}

// The packing keeps pace with the layout: a fast compression, the unpacked size in front.
QByteArray compressed(const QByteArray &raw, QByteArray &scratch)
{
    // Sized for the worst case LZ4 allows, in a scratch buffer reused from page to page.
    const int bound = LZ4_compressBound(int(raw.size()));
    scratch.resize(qsizetype(sizeof(quint32)) + bound);
    const auto size = quint32(raw.size());
    std::memcpy(scratch.data(), &size, sizeof size);
    const int written = LZ4_compress_default(raw.constData(), scratch.data() + sizeof size, int(raw.size()), bound);
    // Kept for every page of a long list: exactly as long as it is, no room for the worst case.
    return QByteArray(scratch.constData(), qsizetype(sizeof size) + std::max(0, written));
}

QByteArray uncompressed(const QByteArray &packed)
{
    quint32 size = 0;
    // Data shorter than the size header decodes to nothing.
    if (packed.size() < qsizetype(sizeof size))
        return {};
    std::memcpy(&size, packed.constData(), sizeof size);
    // No page of the store is larger than the largest text a page can hold many times over.
    if (size > (quint32(1) << 30))
        return {};
    QByteArray raw(qsizetype(size), Qt::Uninitialized);
    const int read = LZ4_decompress_safe(packed.constData() + sizeof size, raw.data(),
                                         int(packed.size() - qsizetype(sizeof size)), int(size));
    // Anything but exactly the announced size counts as damage, and an empty result reads as a
    // page with no primitives.
    return read == int(size) ? raw : QByteArray();
}

// Reads what the packing wrote; a page cut short or damaged ends where it stops making sense.
struct Reader
{
    const char *at;
    const char *end;
    bool ok = true;

    const char *take(quint64 count)
    {
        // The count is compared with what remains rather than added to the pointer, so a huge
        // count cannot wrap. After one failure every take fails.
        if (!ok || count > quint64(end - at)) {
            ok = false;
            return nullptr;
        }
        const char *taken = at;
        at += count;
        return taken;
    }
    char byte()
    {
        const char *taken = take(1);
        return taken ? *taken : char(0);
    }
    quint64 number()
    {
        quint64 number = 0;
        // At most ten groups fit 64 bits; a continuation bit on the tenth marks the data damaged.
        for (int shift = 0; shift < 64; shift += 7) {
            const auto next = quint8(byte());
            number |= quint64(next & 0x7f) << shift;
            if (!(next & 0x80))
                return number;
        }
        ok = false;
        return 0;
    }
    double real()
    {
        double number = 0;
        if (const char *taken = take(sizeof number))
            std::memcpy(&number, taken, sizeof number);
        return number;
    }
    QVariant value()
    {
        switch (quint8(byte())) {
        case IntValue:
            return int(qint64(number()));
        case LongLongValue:
            return qlonglong(number());
        case DoubleValue:
            return real();
        case StreamedValue: {
            const quint64 size = number();
            const char *bytes = take(size);
            if (!bytes)
                return {};
            // The stream reads the bytes in place, inside the decompressed page that outlives it.
            QDataStream stream(QByteArray::fromRawData(bytes, qsizetype(size)));
            QVariant streamed;
            stream >> streamed;
            return streamed;
        }
        default:
            ok = false;
            return {};
        }
    }
};

qint64 textKey(int page, int primitive)
{
    // Page in the high 32 bits, primitive in the low: page 2, primitive 5 gives
    // 0x0000000200000005.
    return (qint64(page) << 32) | quint32(primitive);
}

} // namespace

// A failed temporary file leaves m_file null, and keep() then holds every page in memory.
PageStore::PageStore()
    : m_file(std::tmpfile())
    , m_packer([this] { packPages(); })
{
}

PageStore::~PageStore()
{
    {
        // Closing wakes both the packer and an append() waiting for room; pages still queued are
        // not packed. The file is closed only after the packer, which writes it, has stopped.
        const std::lock_guard lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
    }
    m_packer.join();
    if (m_file)
        std::fclose(m_file);
}

// Tries first the style used at this position on the last packed page, then every style of the
// same object, and only then makes a new one.
int PageStore::styleOf(const Primitive &primitive, int position)
{
    // The pages of a list repeat one another: the place on the page packed last is tried first.
    if (size_t(position) < m_lastStyles.size()) {
        const int last = m_lastStyles[size_t(position)];
        if (sameStyle(m_styles.at(last), primitive))
            return last;
    } else {
        m_lastStyles.resize(size_t(position) + 1, 0);
    }
    QList<int> &candidates = m_stylesByObject[primitive.objectName];
    for (const int style : std::as_const(candidates))
        if (sameStyle(m_styles.at(style), primitive)) {
            m_lastStyles[size_t(position)] = style;
            return style;
        }
    // The style copies only the appearance; position, text and value stay empty.
    Primitive style;
    style.kind = primitive.kind;
    style.objectName = primitive.objectName;
    style.font = primitive.font;
    style.alignment = primitive.alignment;
    style.wordWrap = primitive.wordWrap;
    style.frame = primitive.frame;
    style.fill = primitive.fill;
    style.image = primitive.image;
    style.displayFormat = primitive.displayFormat;
    style.pageOnly = primitive.pageOnly;
    int index = 0;
    {
        // The window's thread reads the styles while pages are packed.
        const std::lock_guard lock(m_mutex);
        m_styles.append(style);
        index = int(m_styles.size()) - 1;
    }
    candidates.append(index);
    m_lastStyles[size_t(position)] = index;
    return index;
}

QByteArray PageStore::pack(const ReportPage &page)
{
    // Written byte by byte rather than through a stream: a list's page is thousands of small
    // cells, and what the compression is given is what it spends its time on.
    // One buffer for every page: a page of a list is about as long as the one before.
    QByteArray &raw = m_raw;
    raw.resize(0);
    putNumber(raw, quint64(page.primitives.size()));
    // Holds, per style, the offset in this page's buffer of its last written left, width and
    // height, or -1 for none. It is reset each page because offsets point into this buffer and the
    // reader starts each page afresh.
    m_sizes.assign(m_styles.size(), -1);
    // NaN equals nothing, so the first cell always writes its top.
    double top = std::numeric_limits<double>::quiet_NaN();
    int position = 0;
    for (const Primitive &primitive : page.primitives) {
        const int style = styleOf(primitive, position++);
        if (size_t(style) >= m_sizes.size())
            m_sizes.resize(size_t(style) + 1, -1);
        quint8 flags = (primitive.checked ? Checked : 0) | (primitive.error ? Error : 0);
        const bool valueIsText = primitive.value.metaType().id() == QMetaType::QString
            && *static_cast<const QString *>(primitive.value.constData()) == primitive.text;
        if (primitive.value.isValid())
            flags |= valueIsText ? (HasValue | ValueIsText) : HasValue;
        // A cell usually has the size and column of the last cell of its object on the page, and
        // the top of the cell before it.
        const qsizetype last = m_sizes[size_t(style)];
        const QRectF &rect = primitive.rect;
        // Example: a column of 40 cells of one style, each 30×5 at left 10, writes the 24 bytes of
        // its size once and none for the other 39.
        if (last >= 0 && sameSize(raw, last, rect))
            flags |= SameSize;
        if (rect.top() == top)
            flags |= SameTop;
        putNumber(raw, quint64(style));
        raw.append(char(flags));
        if (!(flags & SameSize)) {
            // The offset is recorded before the doubles so sameSize() finds them there.
            m_sizes[size_t(style)] = raw.size();
            putDouble(raw, rect.left());
            putDouble(raw, rect.width());
            putDouble(raw, rect.height());
        }
        if (!(flags & SameTop))
            putDouble(raw, rect.top());
        top = rect.top();
        // As the string holds it: converting every cell's text costs more than its bytes.
        putNumber(raw, quint64(primitive.text.size()));
        // Length in UTF-16 code units, then the units' raw bytes.
        raw.append(reinterpret_cast<const char *>(primitive.text.utf16()),
                   primitive.text.size() * qsizetype(sizeof(char16_t)));
        if ((flags & HasValue) && !(flags & ValueIsText))
            putValue(raw, primitive.value);
    }
    return compressed(raw, m_compressed);
}

void PageStore::packPages()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_closing || !m_pending.empty(); });
        if (m_closing)
            return;
        // Only this thread removes pages from the queue, so the front stays while it is packed.
        const ReportPage &page = m_pending.front();
        lock.unlock();
        QByteArray data = pack(page);
        lock.lock();
        // The placeholder fields are filled by keep(). The page is kept before it is popped, under
        // the same lock, so pageCount() stays steady: the page is never counted in both lists or
        // in neither.
        keep(Packed {-1, 0, {}, page.width, page.height}, std::move(data));
        ReportPage done = std::move(m_pending.front());
        m_pending.pop_front();
        m_changed.notify_all();
        // Its primitives are let go of without holding up the window's reads.
        lock.unlock();
        done = ReportPage();
        lock.lock();
    }
}

void PageStore::keep(Packed packed, QByteArray data)
{
    packed.size = data.size();
    m_bytes += data.size();
    // Every write seeks to the end first, since packedData() moves the position to read; both run
    // with m_mutex held.
    if (m_file && std::fseek(m_file, long(m_fileSize), SEEK_SET) == 0
        && std::fwrite(data.constData(), 1, size_t(data.size()), m_file) == size_t(data.size())) {
        packed.offset = m_fileSize;
        m_fileSize += data.size();
    } else {
        // No room for the file: the rest stays in memory.
        packed.data = std::move(data);
    }
    m_pages.push_back(std::move(packed));
}

QByteArray PageStore::packedData(const Packed &packed) const
{
    if (packed.offset < 0)
        return packed.data;
    QByteArray data(qsizetype(packed.size), Qt::Uninitialized);
    // A failed seek or read returns empty data, which unpacks to a page with no primitives.
    if (std::fseek(m_file, long(packed.offset), SEEK_SET) != 0
        || std::fread(data.data(), 1, size_t(data.size()), m_file) != size_t(data.size()))
        return {};
    return data;
}

void PageStore::append(ReportPage page)
{
    std::unique_lock lock(m_mutex);
    // The layout waits while MaxPending pages await packing, so unpacked pages do not pile up in
    // memory; closing releases it.
    m_changed.wait(lock, [this] { return m_closing || m_pending.size() < MaxPending; });
    m_pending.push_back(std::move(page));
    m_changed.notify_all();
}

void PageStore::setText(int page, int primitive, const QString &text, bool error)
{
    const std::lock_guard lock(m_mutex);
    // The override replaces the text of one primitive when the page is read. A cached copy of that
    // page is dropped so the next read picks it up.
    m_texts.insert(textKey(page, primitive), {text, error});
    m_unpacked.removeIf([page](const auto &held) { return held.first == page; });
}

void PageStore::setErrors(const QList<ReportError> &errors)
{
    const std::lock_guard lock(m_mutex);
    m_errors = errors;
}

void PageStore::setFinished(bool finished)
{
    std::unique_lock lock(m_mutex);
    // Finished means every page packed, so the layout's time includes the packing.
    if (finished)
        m_changed.wait(lock, [this] { return m_closing || m_pending.empty(); });
    m_finished = finished;
}

int PageStore::pageCount() const
{
    const std::lock_guard lock(m_mutex);
    // Queued pages count too, so pages are numbered before they are packed.
    return int(m_pages.size() + m_pending.size());
}

bool PageStore::isFinished() const
{
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

QList<ReportError> PageStore::errors() const
{
    const std::lock_guard lock(m_mutex);
    return m_errors;
}

qsizetype PageStore::byteSize() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

QSizeF PageStore::pageSize(int page) const
{
    const std::lock_guard lock(m_mutex);
    if (page < 0)
        return {};
    if (size_t(page) < m_pages.size())
        return {m_pages[size_t(page)].width, m_pages[size_t(page)].height};
    // Indexes past the packed pages fall in the queue: with 5 packed and 2 queued, page 6 is
    // queued page 1.
    if (size_t(page) - m_pages.size() < m_pending.size()) {
        const ReportPage &pending = m_pending[size_t(page) - m_pages.size()];
        return {pending.width, pending.height};
    }
    return {};
}

ReportPage PageStore::page(int index) const
{
    const std::lock_guard lock(m_mutex);
    if (index < 0 || size_t(index) >= m_pages.size() + m_pending.size())
        return {};
    for (const auto &held : std::as_const(m_unpacked))
        if (held.first == index)
            return held.second;
    ReportPage page
        = size_t(index) < m_pages.size() ? unpack(m_pages[size_t(index)]) : m_pending[size_t(index) - m_pages.size()];
    for (int i = 0; i < page.primitives.size(); ++i)
        if (const auto found = m_texts.constFind(textKey(index, i)); found != m_texts.cend()) {
            Primitive &primitive = page.primitives[i];
            primitive.text = found->first;
            // An override can add an error mark but never clears one.
            primitive.error = primitive.error || found->second;
        }
    m_unpacked.append({index, page});
    // At most four pages stay cached; the oldest goes first.
    if (m_unpacked.size() > 4)
        m_unpacked.removeFirst();
    return page;
}

ReportPage PageStore::unpack(const Packed &packed) const
{
    ReportPage page {packed.width, packed.height, {}};
    const QByteArray raw = uncompressed(packedData(packed));
    Reader in {raw.constData(), raw.constData() + raw.size()};
    const quint64 count = in.number();
    // Every primitive takes at least three bytes, so a count above the data's size marks damage;
    // the check also bounds the reserve below.
    if (!in.ok || count > quint64(raw.size()))
        return page;
    page.primitives.reserve(qsizetype(count));
    // Each page starts with zero sizes and top, matching the writer's reset, so the first cell of
    // each style carries its size.
    std::vector<QRectF> sizes(size_t(m_styles.size()));
    double top = 0;
    for (quint64 i = 0; i < count && in.ok; ++i) {
        const quint64 style = in.number();
        const auto flags = quint8(in.byte());
        // A bad style index ends the page; cells read so far are kept.
        if (!in.ok || style >= quint64(m_styles.size()))
            break;
        QRectF &size = sizes[size_t(style)];
        if (!(flags & SameSize)) {
            size.setLeft(in.real());
            size.setWidth(in.real());
            size.setHeight(in.real());
        }
        if (!(flags & SameTop))
            top = in.real();
        const quint64 length = in.number();
        // Checking the length first keeps length × 2 from overflowing.
        const char *text = length <= quint64(raw.size()) ? in.take(length * sizeof(char16_t)) : nullptr;
        if (!in.ok || !text)
            break;
        // Each cell starts as a copy of its style and gets its own place, text and flags.
        Primitive primitive = m_styles.at(qsizetype(style));
        primitive.rect = QRectF(size.left(), top, size.width(), size.height());
        if (length > 0) {
            primitive.text = QString(qsizetype(length), Qt::Uninitialized);
            std::memcpy(primitive.text.data(), text, length * sizeof(char16_t));
        }
        primitive.checked = flags & Checked;
        primitive.error = flags & Error;
        // Mirrors pack(): a value follows the text only when HasValue is set without ValueIsText.
        if (flags & ValueIsText)
            primitive.value = primitive.text;
        else if (flags & HasValue)
            primitive.value = in.value();
        page.primitives.append(std::move(primitive));
    }
    return page;
}
