#include "ListDataset.h"

#include "core/Money.h"
#include "core/NumberFormat.h"
#include "db/Database.h"
#include "widgets/SqlListModel.h"

#include <limits>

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
    if (!connect())
        return nullptr;
    // On from the page before when it is held (the printout reads in order), else by OFFSET.
    const auto before = m_pages.find(index - 1);
    const RowPage *after
        = before != m_pages.end() && before->second.rowCount() == m_pageRows ? &before->second : nullptr;
    std::optional<RowPage> rows = m_pager.next(*m_database, after, index * m_pageRows, m_pageRows, &m_error);
    if (!rows)
        return nullptr;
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
