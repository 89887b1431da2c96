#pragma once

#include "ReportPages.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSizeF>

#include <mutex>
#include <vector>

// The pages of a long printout kept compactly while it is laid out and shown: each finished page
// is packed (what its primitives share with others of the same object kept once, the rest
// compressed) and unpacked when it is painted, printed or exported. The renderer adds pages on
// its thread while the preview reads them on the window's.
class PageStore
{
public:
    void append(const ReportPage &page);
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
    // Bytes the packed pages take.
    qsizetype byteSize() const;

private:
    struct Packed
    {
        QByteArray data;
        double width = 0;
        double height = 0;
    };
    int styleOf(const Primitive &primitive); // with m_mutex held

    mutable std::mutex m_mutex;
    std::vector<Packed> m_pages;
    QList<Primitive> m_styles; // primitives without their place, text and value
    QHash<QString, QList<int>> m_stylesByObject;
    QHash<qint64, QPair<QString, bool>> m_texts;
    QList<ReportError> m_errors;
    qsizetype m_bytes = 0;
    bool m_finished = false;
    mutable QList<QPair<int, ReportPage>> m_unpacked; // the last few pages asked for
};
