/*
 * Holds a report template together with the datasets, variables, date and limits handed to it, and
 * lays out its pages in one of two ways: render() runs a cached renderer on the calling thread,
 * and layoutJob() packs a copy of everything into a job that fills a PageStore on another thread.
 * The setters that change what the expressions see call changed(), which drops the renderer, so
 * the next render() builds and compiles a new one; setPageSetup does not. Once a store is shown,
 * pageCount, pageSize, page and paintPage read from it instead of m_pages. In both paths the load
 * error and the template's load notes come ahead of the layout's own errors.
 */
#include "Report.h"

#include "PagePainter.h"
#include "TemplateJson.h"

#include <limits>

bool Report::load(const QString &fileName, QString *error)
{
    ReportTemplate loaded;
    QString reason;
    const bool ok = TemplateJson::load(fileName, loaded, &reason);
    // The template is replaced even on failure, so a failed load leaves whatever
    // TemplateJson::load put in `loaded`. The reason is stored only after this call, because
    // setTemplate clears m_loadError.
    setTemplate(loaded);
    if (!ok) {
        m_loadError = reason;
        if (error)
            *error = reason;
    }
    return ok;
}

void Report::setTemplate(ReportTemplate report)
{
    // Everything laid out for the previous template goes: the pages, a shown store and the load
    // error.
    m_template = std::move(report);
    m_loadError.clear();
    m_pages = ReportPages();
    m_store.reset();
    changed();
}

bool Report::setMemoText(const QString &name, const QString &text)
{
    if (!m_template.setMemoText(name, text))
        return false;
    changed();
    return true;
}

void Report::setDataset(const QString &alias, std::shared_ptr<const ReportDataset> dataset)
{
    // Aliases match without regard to case, so a spelling that differs only in case is removed
    // first. For example, setting "frxdm" and then "frxDM" leaves one entry, keyed "frxDM".
    for (auto it = m_datasets.begin(); it != m_datasets.end(); ++it) {
        if (it.key().compare(alias, Qt::CaseInsensitive) == 0) {
            m_datasets.erase(it);
            break;
        }
    }
    m_datasets.insert(alias, std::move(dataset));
    changed();
}

void Report::setVariable(const QString &name, const QVariant &value)
{
    m_variables.insert(name, value);
    changed();
}

void Report::setToday(QDate today)
{
    m_today = today;
    changed();
}

void Report::setLimits(const ReportRenderer::Limits &limits)
{
    m_limits = limits;
    changed();
}

void Report::setPageSetup(const PageSetup &page)
{
    // No changed() here: the renderer is kept, and render() hands it m_template.page on every
    // call.
    m_template.page = page;
}

const ReportPages &Report::render()
{
    if (!m_renderer) {
        // The renderer is built lazily and gets its limits only here. setLimits drops it, so new
        // limits always reach a fresh one.
        m_renderer = std::make_unique<ReportRenderer>(m_template, m_datasets, m_variables, m_today);
        m_renderer->setLimits(m_limits);
    }
    // From here on, pageCount, pageSize and paintPage fall through to m_pages.
    m_store.reset(); // the pages shown from now on are these
    m_pages = m_renderer->render(m_template.page);
    // Going backwards while prepending keeps the notes in their own order, ahead of the renderer's
    // errors. The load error is prepended last, so it comes first. With notes A and B, renderer
    // error E and load error L, the list becomes L, A, B, E.
    for (qsizetype i = m_template.loadNotes.size() - 1; i >= 0; --i)
        m_pages.errors.prepend({m_template.loadNotes.at(i).objectName, QString(), m_template.loadNotes.at(i).message});
    if (!m_loadError.isEmpty())
        m_pages.errors.prepend({QString(), QString(), m_loadError});
    return m_pages;
}

bool Report::readsAlongside() const
{
    // Null datasets are skipped. A single dataset that reads alongside is enough.
    return std::any_of(m_datasets.cbegin(), m_datasets.cend(),
                       [](const auto &dataset) { return dataset && dataset->readsAlongside(); });
}

std::function<void(PageStore &, const std::atomic<bool> &)> Report::layoutJob() const
{
    // Same order as render(): the load error first, then the notes in order.
    QList<ReportError> notes;
    if (!m_loadError.isEmpty())
        notes.append({QString(), QString(), m_loadError});
    for (const LoadNote &note : m_template.loadNotes)
        notes.append({note.objectName, QString(), note.message});
    // A whole list goes on as long as the user lets it; anything else keeps to the limits.
    const ReportRenderer::Limits limits = readsAlongside()
        ? ReportRenderer::Limits {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()}
        : m_limits;
    // The map is copied. Each dataset that may only be read on this thread is swapped for a
    // MemoryDataset copy, read here before the job leaves. The others are shared by pointer.
    ReportRenderer::Datasets datasets = m_datasets;
    for (auto &dataset : datasets)
        if (dataset && !dataset->readsOnAnyThread())
            dataset = std::make_shared<MemoryDataset>(MemoryDataset::copyOf(*dataset));
    // Everything is captured by value, so later setters on this Report do not touch a running job.
    // The store and the stop flag arrive as arguments.
    return [report = m_template, datasets, variables = m_variables, today = m_today, notes,
            limits](PageStore &store, const std::atomic<bool> &stop) {
        {
            // The inner block ends the renderer before the datasets' reading is finished and
            // before the store is marked finished.
            ReportRenderer renderer(report, datasets, variables, today);
            renderer.setLimits(limits);
            // The sink appends each page to the store as it is produced, forwards setText calls to
            // the store, and hands over the stop flag.
            renderer.setPageSink({[&store](ReportPage &&page) { store.append(std::move(page)); },
                                  [&store](int page, int primitive, const QString &text, bool error) {
                                      store.setText(page, primitive, text, error);
                                  },
                                  &stop});
            // `rest` is used here only for its errors, which go after the notes.
            const ReportPages rest = renderer.render(report.page);
            store.setErrors(notes + rest.errors);
        }
        // This runs on the job's thread, the thread that read the rows.
        for (const auto &dataset : datasets)
            if (dataset)
                dataset->finishReading();
        // This is set last, after the errors, so pages() never unpacks a finished store without
        // them.
        store.setFinished(true);
    };
}

const ReportPages &Report::pages() const
{
    // m_pages is mutable, so this const method can cache. Unpacking happens only when the page
    // counts differ, so later calls do not copy the pages again.
    if (m_store && m_store->isFinished() && m_pages.pageCount() != m_store->pageCount()) {
        m_pages = ReportPages();
        for (int page = 0; page < m_store->pageCount(); ++page)
            m_pages.pages.append(m_store->page(page));
        m_pages.errors = m_store->errors();
    }
    return m_pages;
}

ReportPage Report::page(int index) const
{
    if (m_store)
        return m_store->page(index);
    // QList::value gives a default-constructed page for an index out of range.
    return m_pages.pages.value(index);
}

QSizeF Report::pageSize(int page) const
{
    if (m_store) {
        const QSizeF size = m_store->pageSize(page);
        // A store page with an invalid or empty size falls back to the template's page size, as an
        // out-of-range index does below.
        if (size.isValid() && !size.isEmpty())
            return size;
        return QSizeF(m_template.page.pageWidth(), m_template.page.pageHeight());
    }
    if (page < 0 || page >= m_pages.pageCount())
        return QSizeF(m_template.page.pageWidth(), m_template.page.pageHeight());
    return QSizeF(m_pages.pages.at(page).width, m_pages.pages.at(page).height);
}

int Report::pageCount() const
{
    return m_store ? m_store->pageCount() : m_pages.pageCount();
}

void Report::paintPage(QPainter &painter, int page, double unitsPerMm) const
{
    if (m_store) {
        // A page out of range paints nothing, with a store or without one.
        if (page >= 0 && page < m_store->pageCount())
            paintReportPage(painter, m_store->page(page), unitsPerMm);
        return;
    }
    if (page >= 0 && page < m_pages.pageCount())
        paintReportPage(painter, m_pages.pages.at(page), unitsPerMm);
}
