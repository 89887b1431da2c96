/*
 * Times each evaluation bracketed by start() and finish() and, from a watcher thread the
 * constructor starts, sets the engine's interrupted flag when one outlives the limit. finish()
 * reports and clears that flag so the next evaluation runs.
 */
#include "ExpressionWatchdog.h"

#include <QJSEngine>

namespace {

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The limit is kept in nanoseconds: the default 2000 ms becomes 2,000,000,000.
ExpressionWatchdog::ExpressionWatchdog(QJSEngine &engine, std::chrono::milliseconds limit)
    : m_engine(engine)
    , m_limitNs(limit.count() * 1000000)
    , m_thread([this] { watch(); })
{
}

ExpressionWatchdog::~ExpressionWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// Both take the lock the watcher holds while it looks, so it never interrupts an evaluation
// that has already finished.
void ExpressionWatchdog::start()
{
    std::lock_guard lock(m_mutex);
    m_startedNs = nowNs();
}

bool ExpressionWatchdog::finish()
{
    std::lock_guard lock(m_mutex);
    m_startedNs = 0;
    if (!m_interrupted)
        return false;
    m_interrupted = false;
    m_engine.setInterrupted(false);
    return true;
}

void ExpressionWatchdog::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // Wakes every 50 ms, so an interrupt comes up to about 50 ms past the limit.
        m_wake.wait_for(lock, std::chrono::milliseconds(50));
        if (m_startedNs != 0 && nowNs() - m_startedNs > m_limitNs && !m_interrupted) {
            m_interrupted = true;
            m_engine.setInterrupted(true);
        }
    }
}
