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

int PageStore::styleOf(const Primitive &primitive)
{
    QList<int> &candidates = m_stylesByObject[primitive.objectName];
    for (const int style : std::as_const(candidates))
        if (sameStyle(m_styles.at(style), primitive))
            return style;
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
    m_styles.append(style);
    candidates.append(int(m_styles.size()) - 1);
    return int(m_styles.size()) - 1;
}

void PageStore::append(const ReportPage &page)
{
    const std::lock_guard lock(m_mutex);
    QByteArray raw;
    {
        QDataStream out(&raw, QIODevice::WriteOnly);
        out << quint32(page.primitives.size());
        for (const Primitive &primitive : page.primitives) {
            quint8 flags = (primitive.checked ? Checked : 0) | (primitive.error ? Error : 0);
            const bool valueIsText
                = primitive.value.metaType().id() == QMetaType::QString && primitive.value.toString() == primitive.text;
            if (primitive.value.isValid())
                flags |= valueIsText ? (HasValue | ValueIsText) : HasValue;
            out << quint32(styleOf(primitive)) << primitive.rect << primitive.text.toUtf8() << flags;
            if ((flags & HasValue) && !(flags & ValueIsText))
                out << primitive.value;
        }
    }
    Packed packed {qCompress(raw, 1), page.width, page.height};
    // qCompress leaves room for the worst case, about the unpacked size: kept for every page of
    // a long list, that room would be most of the memory the packing saves.
    packed.data.squeeze();
    m_bytes += packed.data.capacity();
    m_pages.push_back(std::move(packed));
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
    const std::lock_guard lock(m_mutex);
    m_finished = finished;
}

int PageStore::pageCount() const
{
    const std::lock_guard lock(m_mutex);
    return int(m_pages.size());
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
    if (page < 0 || size_t(page) >= m_pages.size())
        return {};
    return {m_pages[size_t(page)].width, m_pages[size_t(page)].height};
}

ReportPage PageStore::page(int index) const
{
    const std::lock_guard lock(m_mutex);
    if (index < 0 || size_t(index) >= m_pages.size())
        return {};
    for (const auto &held : std::as_const(m_unpacked))
        if (held.first == index)
            return held.second;
    const Packed &packed = m_pages[size_t(index)];
    ReportPage page {packed.width, packed.height, {}};
    const QByteArray raw = qUncompress(packed.data);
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
        if (const auto found = m_texts.constFind(textKey(index, int(i))); found != m_texts.cend()) {
            primitive.text = found->first;
            primitive.error = primitive.error || found->second;
        }
        page.primitives.append(std::move(primitive));
    }
    m_unpacked.append({index, page});
    if (m_unpacked.size() > 4)
        m_unpacked.removeFirst();
    return page;
}
