/*
 * Reads chosen rows of a sheet, either on the spot through read() or on a worker thread through
 * start(). All reading goes through the one feed loop in read(), which keeps rows found in the
 * ascending list and stops at the last wanted row or when the shared stop flag is set. stop() sets
 * that flag and joins, and start() and the destructor call it first, so at most one thread runs.
 */
#include "PreviewWindowReader.h"

#include "ClientImport.h"
#include "SheetSource.h"

#include <algorithm>

PreviewWindowReader::~PreviewWindowReader()
{
    // Joined here, so the thread never runs on after the object its lambda captured through
    // `this`.
    stop();
}

void PreviewWindowReader::start(SheetSource &source, int sheet, const QList<ImportField> &fields,
                                std::vector<int> sheetRows, std::function<void(Window &&window)> done)
{
    stop();
    if (sheetRows.empty())
        return;
    // Cleared only after stop() joined the old thread, which read the flag as set; clearing it
    // earlier could let that read hand over its rows.
    m_stopping = false;
    // The source is captured by reference and used on the new thread until it ends.
    m_thread = std::thread([this, &source, sheet, fields, rows = std::move(sheetRows), done = std::move(done)] {
        std::optional<Window> window = read(source, sheet, fields, rows, &m_stopping);
        // Checked again, so a stop that arrives just after the read finished still keeps `done`
        // from being called.
        if (window && !m_stopping)
            done(std::move(*window));
    });
}

std::optional<PreviewWindowReader::Window> PreviewWindowReader::read(SheetSource &source, int sheet,
                                                                     const QList<ImportField> &fields,
                                                                     const std::vector<int> &sheetRows,
                                                                     const std::atomic<bool> *stopping)
{
    Window window;
    if (sheetRows.empty())
        return window;
    // The highest wanted row lets the feed end once it has passed it: with rows {3, 40}, reading
    // stops at row 41.
    const int last = sheetRows.back();
    bool stopped = false;
    QString error;
    const bool read = ClientImport::sheetFeed(source, sheet, fields, ClientImport::Reading::Direct)(
        [&](int sheetRow, const QStringList &values) {
            if (stopping && *stopping) {
                stopped = true;
                return false;
            }
            if (sheetRow > last)
                return false;
            // binary_search needs `sheetRows` ascending; rows not listed are skipped without
            // storing them.
            if (std::binary_search(sheetRows.cbegin(), sheetRows.cend(), sheetRow))
                window.emplace(sheetRow, values);
            return true;
        },
        [&](qint64, qint64) {
            // Also where no row comes for a while: stopping waits for this.
            stopped = stopping && *stopping;
            // Returning false here ends the feed, which is how a stop takes effect while no row is
            // delivered.
            return !stopped;
        },
        &error);
    // A stopped read returns nothing even when the feed itself reported success.
    if (!read || stopped)
        return std::nullopt;
    return window;
}

void PreviewWindowReader::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}
