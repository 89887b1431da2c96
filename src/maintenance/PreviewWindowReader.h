#pragma once

#include "ImportMapping.h"

#include <QList>
#include <QStringList>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

class SheetSource;

// Reads some rows of a sheet on a thread of its own, so that the preview's grid stays live while
// rows far down a large file are read: a compressed sheet can only be read from its start. One
// read at a time; starting another, stop() or the end of the reader ends the one before. Whoever
// starts a read leaves the source alone until it has ended or been stopped.
class PreviewWindowReader
{
public:
    using Window = std::map<int, QStringList>; // sheet row -> values in the order of the fields

    PreviewWindowReader() = default;
    ~PreviewWindowReader();
    PreviewWindowReader(const PreviewWindowReader &) = delete;
    PreviewWindowReader &operator=(const PreviewWindowReader &) = delete;

    // Reads the rows `sheetRows` (ascending) of `sheet`, each through `fields`, and hands them to
    // `done` on the reading thread; `done` is not called when the read was stopped or failed.
    void start(SheetSource &source, int sheet, const QList<ImportField> &fields, std::vector<int> sheetRows,
               std::function<void(Window &&window)> done);
    // Ends the read under way, if any, and waits for its thread.
    void stop();

    // The rows `sheetRows` (ascending) read there and then; nothing when the file cannot be read
    // or `stopping` was set on the way.
    static std::optional<Window> read(SheetSource &source, int sheet, const QList<ImportField> &fields,
                                      const std::vector<int> &sheetRows, const std::atomic<bool> *stopping = nullptr);

private:
    std::thread m_thread;
    std::atomic<bool> m_stopping {false};
};
