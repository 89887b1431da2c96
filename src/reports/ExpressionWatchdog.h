#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

// Interrupts a script engine whose current evaluation has run longer than a limit, from a thread
// of its own: a template must not freeze the program.
class ExpressionWatchdog
{
public:
    explicit ExpressionWatchdog(QJSEngine &engine, std::chrono::milliseconds limit = std::chrono::milliseconds(2000));
    ~ExpressionWatchdog();

    void setLimit(std::chrono::milliseconds limit) { m_limitNs = limit.count() * 1000000; }

    // Around each evaluation. finish() says whether the engine was interrupted meanwhile.
    void start();
    bool finish();

private:
    void watch();

    QJSEngine &m_engine;
    std::atomic<long long> m_limitNs;
    long long m_startedNs = 0; // 0: nothing running; under m_mutex
    bool m_interrupted = false; // under m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
