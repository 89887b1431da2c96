#include "PageStore.h"

#include <QDataStream>
#include <QIODevice>

namespace {

bool sameStyle(const Primitive &a, const Primitive &b)
{
    return a.kind == b.kind && a.objectName == b.objectName && a.font == b.font && a.alignment == b.alignment
        && a.wordWrap == b.wordWrap && a.frame == b.frame && a.fill == b.fill && a.displayFormat == b.displayFormat
        && a.pageOnly == b.pageOnly && a.image.cacheKey() == b.image.cacheKey();
}

enum Flag : quint8 { Checked = 1, Error = 2, HasValue = 4, ValueIsText = 8 };

qint64 textKey(int page, int primitive)
{
    return (qint64(page) << 32) | quint32(primitive);
}

} // namespace

PageStore::PageStore()
    : m_file(std::tmpfile())
    , m_packer([this] { packPages(); })
{
}

PageStore::~PageStore()
{
    {
        const std::lock_guard lock(m_mutex);
        m_closing = true;
        m_changed.notify_all();
    }
    m_packer.join();
    if (m_file)
        std::fclose(m_file);
}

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
    QByteArray raw;
    {
        QDataStream out(&raw, QIODevice::WriteOnly);
        out << quint32(page.primitives.size());
        int position = 0;
        for (const Primitive &primitive : page.primitives) {
            quint8 flags = (primitive.checked ? Checked : 0) | (primitive.error ? Error : 0);
            const bool valueIsText
                = primitive.value.metaType().id() == QMetaType::QString && primitive.value.toString() == primitive.text;
            if (primitive.value.isValid())
                flags |= valueIsText ? (HasValue | ValueIsText) : HasValue;
            out << quint32(styleOf(primitive, position++)) << primitive.rect << primitive.text.toUtf8() << flags;
            if ((flags & HasValue) && !(flags & ValueIsText))
                out << primitive.value;
        }
    }
    QByteArray packed = qCompress(raw, 1);
    // qCompress leaves room for the worst case, about the unpacked size: kept for every page of
    // a long list, that room would be most of the memory the packing saves.
    packed.squeeze();
    return packed;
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
        keep(Packed {-1, 0, {}, page.width, page.height}, std::move(data));
        m_pending.pop_front();
        m_changed.notify_all();
    }
}

void PageStore::keep(Packed packed, QByteArray data)
{
    packed.size = data.size();
    m_bytes += data.size();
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
    if (std::fseek(m_file, long(packed.offset), SEEK_SET) != 0
        || std::fread(data.data(), 1, size_t(data.size()), m_file) != size_t(data.size()))
        return {};
    return data;
}

void PageStore::append(ReportPage page)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_closing || m_pending.size() < MaxPending; });
    m_pending.push_back(std::move(page));
    m_changed.notify_all();
}

void PageStore::setText(int page, int primitive, const QString &text, bool error)
{
    const std::lock_guard lock(m_mutex);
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
            primitive.error = primitive.error || found->second;
        }
    m_unpacked.append({index, page});
    if (m_unpacked.size() > 4)
        m_unpacked.removeFirst();
    return page;
}

ReportPage PageStore::unpack(const Packed &packed) const
{
    ReportPage page {packed.width, packed.height, {}};
    const QByteArray raw = qUncompress(packedData(packed));
    QDataStream in(raw);
    quint32 count = 0;
    in >> count;
    page.primitives.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        quint32 style = 0;
        QRectF rect;
        QByteArray text;
        quint8 flags = 0;
        in >> style >> rect >> text >> flags;
        Primitive primitive = m_styles.value(int(style));
        primitive.rect = rect;
        primitive.text = QString::fromUtf8(text);
        primitive.checked = flags & Checked;
        primitive.error = flags & Error;
        if (flags & ValueIsText)
            primitive.value = primitive.text;
        else if (flags & HasValue)
            in >> primitive.value;
        page.primitives.append(std::move(primitive));
    }
    return page;
}
