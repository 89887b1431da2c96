#include "ListDataset.h"

#include "core/Money.h"
#include "core/NumberFormat.h"
#include "db/Database.h"
#include "widgets/SqlListModel.h"

#include <condition_variable>
#include <limits>
#include <optional>
#include <thread>

// Reads the page after the one just read on a thread and a read-only connection of its own, so
// that the layout finds it ready when it gets there. Its connection is opened and closed on its
// thread.
class ListDataset::ReadAhead
{
public:
    ReadAhead(ConnectionSettings settings, ListPager pager, int pageRows)
        : m_settings(std::move(settings))
        , m_pager(std::move(pager))
        , m_pageRows(pageRows)
        , m_thread([this] { run(); })
    {
    }
    ~ReadAhead()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }

    // Reads page `index` on from `before`, the page before it; a page asked for earlier and not
    // taken is dropped.
    void request(qint64 index, RowPage before)
    {
        const std::lock_guard lock(m_mutex);
        m_index = index;
        m_before = std::move(before);
        m_result.reset();
        m_wanted = true;
        m_changed.notify_all();
    }

    // Page `index`, waiting for it, when it is the one asked for and could be read; nothing else.
    std::optional<RowPage> take(qint64 index)
    {
        std::unique_lock lock(m_mutex);
        if (m_index != index || (!m_wanted && !m_result))
            return std::nullopt;
        m_changed.wait(lock, [this] { return !m_wanted || m_stopping; });
        m_index = -1;
        return std::exchange(m_result, std::nullopt);
    }

private:
    void run()
    {
        std::unique_ptr<Database> database;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || (m_wanted && m_before); });
            if (m_stopping)
                break;
            const qint64 index = m_index;
            const RowPage before = std::move(*m_before);
            m_before.reset();
            lock.unlock();
            std::optional<RowPage> rows;
            QString error;
            if (!database) {
                database = std::make_unique<Database>();
                if (!database->openReader(m_settings))
                    error = database->lastError();
            }
            if (database->isOpen())
                rows = m_pager.next(*database, &before, index * m_pageRows, m_pageRows, &error);
            lock.lock();
            // A newer request came meanwhile: this page is not wanted any more.
            if (m_index == index && !m_before) {
                // A page that could not be read is read again by the layout, which reports why.
                m_result = std::move(rows);
                m_wanted = false;
                m_changed.notify_all();
            }
        }
        lock.unlock();
        database.reset();
    }

    const ConnectionSettings m_settings;
    const ListPager m_pager;
    const int m_pageRows;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_index = -1;
    std::optional<RowPage> m_before;
    std::optional<RowPage> m_result;
    bool m_wanted = false;
    bool m_stopping = false;
    std::thread m_thread;
};

ListDataset::ListDataset(const SqlListModel &model)
    : ListDataset(model.database().settings(), model.pager())
{
    const QStringList fields = m_pager.fieldNames();
    m_places = QList<int>(fields.size(), -1);
    for (const GridColumn &column : model.gridColumns()) {
        if (column.kind == ColumnKind::Number && !column.displayFormat.trimmed().isEmpty()) {
            for (qsizetype f = 0; f < fields.size(); ++f)
                if (fields.at(f).compare(column.fieldName, Qt::CaseInsensitive) == 0)
                    m_places[f] = NumberFormat::decimalsOf(column.displayFormat);
        }
    }
}

ListDataset::ListDataset(ConnectionSettings settings, ListPager pager, int pageRows)
    : m_settings(std::move(settings))
    , m_pager(std::move(pager))
    , m_pageRows(std::max(1, pageRows))
{
}

ListDataset::~ListDataset() = default;

bool ListDataset::connect() const
{
    if (m_database)
        return m_database->isOpen();
    m_database = std::make_unique<Database>();
    if (!m_database->openReader(m_settings)) {
        m_error = m_database->lastError();
        return false;
    }
    return true;
}

void ListDataset::finishReading() const
{
    const std::lock_guard lock(m_mutex);
    m_ahead.reset();
    m_pages.clear();
    m_database.reset();
}

QString ListDataset::lastError() const
{
    const std::lock_guard lock(m_mutex);
    return m_error;
}

int ListDataset::rowCount() const
{
    const std::lock_guard lock(m_mutex);
    if (m_count >= 0)
        return int(m_count);
    m_count = 0;
    if (!m_pager.isValid() || !connect())
        return 0;
    const std::optional<qint64> count = m_pager.count(*m_database, &m_error);
    m_count = count ? std::min<qint64>(*count, std::numeric_limits<int>::max()) : 0;
    return int(m_count);
}

const RowPage *ListDataset::pageOf(qint64 index) const
{
    if (const auto found = m_pages.find(index); found != m_pages.end())
        return &found->second;
    std::optional<RowPage> rows = m_ahead ? m_ahead->take(index) : std::nullopt;
    if (!rows) {
        if (!connect())
            return nullptr;
        // On from the page before when it is held (the printout reads in order), else by OFFSET.
        const auto before = m_pages.find(index - 1);
        const RowPage *after
            = before != m_pages.end() && before->second.rowCount() == m_pageRows ? &before->second : nullptr;
        rows = m_pager.next(*m_database, after, index * m_pageRows, m_pageRows, &m_error);
        if (!rows)
            return nullptr;
    }
    // A full page has more after it: read the next while this one is printed.
    if (rows->rowCount() == m_pageRows) {
        if (!m_ahead)
            m_ahead = std::make_unique<ReadAhead>(m_settings, m_pager, m_pageRows);
        m_ahead->request(index + 1, *rows);
    }
    while (m_pages.size() >= size_t(HeldPages)) {
        // The page farthest behind goes first: printing moves forward.
        auto farthest = m_pages.begin();
        if (std::prev(m_pages.end())->first - index > index - farthest->first)
            farthest = std::prev(m_pages.end());
        m_pages.erase(farthest);
    }
    return &m_pages.emplace(index, std::move(*rows)).first->second;
}

QVariant ListDataset::value(int row, int field) const
{
    if (row < 0 || field < 0 || field >= m_pager.fieldNames().size())
        return {};
    const std::lock_guard lock(m_mutex);
    const RowPage *page = pageOf(row / m_pageRows);
    const int local = row % m_pageRows;
    if (!page || local >= page->rowCount())
        return {};
    QVariant value = page->value(local, field);
    const int places = m_places.value(field, -1);
    if (places >= 0 && !value.isNull()) {
        bool number = false;
        const double figure = value.toDouble(&number);
        if (number)
            value = Money::rounded(figure, places);
    }
    return value;
}
