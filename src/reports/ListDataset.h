#pragma once

#include "ReportDataset.h"

#include "db/ConnectionSettings.h"
#include "widgets/ListPager.h"

#include <map>
#include <memory>
#include <mutex>

class Database;
class SqlListModel;

// Every row of a window's list, in its order, read a page at a time from the list's statement as
// it stood when the printout began: a list of a million clients prints without being copied into
// memory. The rows are read through a read-only connection of the dataset's own, opened on the
// thread that reads (the preview lays long lists out beside the window); finishReading() closes
// it on that thread. A failed read leaves the rows empty and says why in lastError(). A number of a
// column the list shows with a display format is the figure the list shows (Money.h), so sums
// printed under the rows add up as the grid's footer does. While a page is printed, the next one
// is read on a thread and connection of their own.
class ListDataset final : public ReportDataset
{
public:
    explicit ListDataset(const SqlListModel &model);
    // `pageRows`: rows read at a time.
    ListDataset(ConnectionSettings settings, ListPager pager, int pageRows = PageRows);
    ~ListDataset() override;

    QStringList fieldNames() const override { return m_pager.fieldNames(); }
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    void finishReading() const override;
    bool readsAlongside() const override { return true; }

    QString lastError() const;

    static constexpr int PageRows = 1000;
    // Pages held at once: the one being printed, the one before (a group's last row) and one more.
    static constexpr int HeldPages = 3;

private:
    class ReadAhead;
    const RowPage *pageOf(qint64 index) const; // with m_mutex held
    bool connect() const;

    ConnectionSettings m_settings;
    ListPager m_pager;
    int m_pageRows = PageRows;
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<Database> m_database;
    mutable std::map<qint64, RowPage> m_pages;
    mutable std::unique_ptr<ReadAhead> m_ahead;
    mutable qint64 m_count = -1;
    mutable QString m_error;
    QList<int> m_places; // per field: places its figures are rounded to, -1 for values as read
};
