#pragma once

#include "ReportPages.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSizeF>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The pages of a long printout kept compactly while it is laid out and shown: each finished page
// is packed (what its primitives share with others of the same object kept once, the rest
// compressed) and unpacked when it is painted, printed or exported. The renderer adds pages on
// its thread while the preview reads them on the window's. The packing runs on a thread of its
// own, beside the layout, and the packed pages go to a temporary file, so a list of a million
// rows holds little more than its last pages in memory.
class PageStore
{
public:
    PageStore();
    ~PageStore();
    PageStore(const PageStore &) = delete;
    PageStore &operator=(const PageStore &) = delete;

    // Takes the page; waits while too many pages are still to be packed.
    void append(ReportPage page);
    // Text resolved after its page was packed (page x of y): laid over the packed page.
    void setText(int page, int primitive, const QString &text, bool error);
    void setErrors(const QList<ReportError> &errors);
    // The layout has ended (finished or stopped); no page comes any more.
    void setFinished(bool finished);

    int pageCount() const;
    bool isFinished() const;
    QList<ReportError> errors() const;
    QSizeF pageSize(int page) const;
    ReportPage page(int index) const;
    // Bytes the packed pages take, in memory or in the temporary file.
    qsizetype byteSize() const;

    // Pages waiting to be packed at most.
    static constexpr size_t MaxPending = 8;

private:
    struct Packed
    {
        qint64 offset = -1; // in the file; -1: in `data`
        qint64 size = 0;
        QByteArray data;
        double width = 0;
        double height = 0;
    };
    void packPages(); // the packing thread
    QByteArray pack(const ReportPage &page); // on the packing thread
    int styleOf(const Primitive &primitive, int position); // on the packing thread
    void keep(Packed packed, QByteArray data); // with m_mutex held
    QByteArray packedData(const Packed &packed) const; // with m_mutex held
    ReportPage unpack(const Packed &packed) const; // with m_mutex held

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Packed> m_pages;
    std::deque<ReportPage> m_pending; // appended, not yet packed: they follow m_pages
    bool m_packing = false; // the front of m_pending is being packed
    QList<Primitive> m_styles; // primitives without their place, text and value
    QHash<QString, QList<int>> m_stylesByObject; // the packing thread's own
    std::vector<int> m_lastStyles; // the style of each place on the page packed last
    std::vector<qsizetype> m_sizes; // per style, where its last size went in the page being packed
    QByteArray m_raw; // the page being packed, before and after compression
    QByteArray m_compressed;
    QHash<qint64, QPair<QString, bool>> m_texts;
    QList<ReportError> m_errors;
    qsizetype m_bytes = 0;
    bool m_finished = false;
    bool m_closing = false;
    std::FILE *m_file = nullptr; // nullptr: the packed pages stay in memory
    qint64 m_fileSize = 0;
    std::thread m_packer;
    mutable QList<QPair<int, ReportPage>> m_unpacked; // the last few pages asked for
};
