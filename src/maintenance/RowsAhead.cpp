#include "RowsAhead.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t BatchRows = 256;
constexpr std::size_t MostBatches = 8; // the rows read ahead at most, so memory stays flat

using Batch = std::vector<SheetRow>;

// Batches from the reading thread to the taking one.
class BatchQueue
{
public:
    // Waits for room; false once the taker has stopped.
    bool push(Batch &&batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_batches.size() < MostBatches || m_stopped; });
        if (m_stopped)
            return false;
        m_batches.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }
    // Waits for a batch or news of the reading's progress; false when the reader has ended and
    // every batch is taken. A batch left empty brings only the progress.
    bool pop(Batch *batch, std::optional<std::pair<qint64, qint64>> *progress)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_batches.empty() || m_ended || m_progress; });
        *progress = std::exchange(m_progress, std::nullopt);
        batch->clear();
        if (m_batches.empty())
            return progress->has_value() || !m_ended;
        *batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return true;
    }
    // Tells the taker how far the reading has come, without waiting for room: the latest news
    // replaces news not yet taken. False once the taker has stopped.
    bool tell(qint64 done, qint64 total)
    {
        const std::lock_guard lock(m_mutex);
        m_progress = std::pair(done, total);
        m_changed.notify_all();
        return !m_stopped;
    }
    void end()
    {
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_batches.clear();
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Batch> m_batches;
    std::optional<std::pair<qint64, qint64>> m_progress;
    bool m_ended = false;
    bool m_stopped = false;
};

} // namespace

bool readRowsAhead(SheetSource &source, int sheet, const SheetRowSink &sink, QString *error,
                   const SheetProgress &progress)
{
    BatchQueue queue;
    QString readError;
    bool read = false;
    std::thread reading([&] {
        Batch batch;
        batch.reserve(BatchRows);
        SheetProgress tell;
        if (progress)
            tell = [&queue](qint64 done, qint64 total) {
                return queue.tell(done, total);
            };
        read = source.readRows(
            sheet,
            [&](const SheetRow &row) {
                batch.push_back(row);
                if (batch.size() < BatchRows)
                    return true;
                const bool wanted = queue.push(std::move(batch));
                batch = Batch();
                batch.reserve(BatchRows);
                return wanted;
            },
            &readError, tell);
        if (!batch.empty())
            queue.push(std::move(batch));
        queue.end();
    });
    bool taking = true;
    Batch batch;
    std::optional<std::pair<qint64, qint64>> told;
    while (taking && queue.pop(&batch, &told)) {
        if (told && !progress(told->first, told->second)) {
            taking = false;
            break;
        }
        for (const SheetRow &row : batch) {
            if (!sink(row)) {
                taking = false;
                break;
            }
        }
    }
    if (!taking)
        queue.stop();
    reading.join();
    if (!taking)
        return true;
    if (!read && error)
        *error = readError;
    return read;
}
