#include "GridExporter.h"

#include "core/Money.h"
#include "core/NumberFormat.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QStringList>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Characters Excel shows as they are in a number format; anything else is quoted, so that letters
// (dates, 'E'), '%' (which would scale the value), '/' (fractions) or digits stay literal.
bool showsUnquoted(QChar c)
{
    return QStringView(u" $-+():!^&'~{}<>=￥¥€£").contains(c);
}

QString excelLiteral(const QString &text)
{
    QString result;
    QString quoted;
    const auto flush = [&] {
        if (!quoted.isEmpty())
            result += u'"' + quoted + u'"';
        quoted.clear();
    };
    for (const QChar c : text) {
        if (c == u'"') {
            flush();
            result += QStringLiteral("\\\"");
        } else if (showsUnquoted(c)) {
            flush();
            result += c;
        } else {
            quoted += c;
        }
    }
    flush();
    return result;
}

// One section: literal prefix, the number part ('0' '#' ',' '.'), literal suffix, read the way
// NumberFormat::formatNumber reads it.
QString excelSection(const QString &text)
{
    const NumberFormat::Section section = NumberFormat::parseSection(text);
    const QString &prefix = section.prefix;
    const QString &suffix = section.suffix;
    const int minInteger = section.minInteger;
    const int minDecimals = section.minDecimals;
    const int maxDecimals = section.maxDecimals;
    const bool thousands = section.thousands;
    const bool hasDigits = section.hasDigits;
    if (!hasDigits)
        return excelLiteral(prefix + suffix);

    QString integer;
    if (thousands) {
        // Excel groups when a ',' stands between digit placeholders: "#,##0", "#,#00", "00,000".
        const int places = std::max(minInteger, 4);
        integer = QString(places - minInteger, u'#') + QString(minInteger, u'0');
        integer.insert(integer.size() - 3, u',');
    } else {
        integer = minInteger > 0 ? QString(minInteger, u'0') : QStringLiteral("#");
    }
    // The grid shows no point without decimals ("0." is an integer); Excel would.
    QString decimals;
    if (maxDecimals > 0)
        decimals = u'.' + QString(minDecimals, u'0') + QString(maxDecimals - minDecimals, u'#');
    return excelLiteral(prefix) + integer + decimals + excelLiteral(suffix);
}

// A number as a cell with `displayFormat` shows it: rounded to its places by the money rule.
double shownNumber(double value, const QString &displayFormat)
{
    if (displayFormat.trimmed().isEmpty())
        return value;
    return Money::rounded(value, NumberFormat::decimalsOf(displayFormat));
}

struct WorkbookFree
{
    void operator()(lxw_workbook *workbook) const { lxw_workbook_free(workbook); }
};

// Why the system refused a file, in words a user reads.
QString systemReason(int number)
{
    switch (number) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("权限不足");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("目录不存在");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件过多");
    default:
        return number != 0 ? QString::fromLocal8Bit(std::strerror(number)) : QStringLiteral("未知原因");
    }
}

// The library's failures in Chinese, naming the file; `systemError` is errno as it was right after
// the failing call.
QString libraryError(lxw_error code, const QString &file, int systemError = 0)
{
    const QString name = QDir::toNativeSeparators(file);
    switch (code) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足，无法写入文件 %1").arg(name);
    case LXW_ERROR_CREATING_XLSX_FILE:
        return QStringLiteral("无法创建文件 %1（%2）").arg(name, systemReason(systemError));
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
        return QStringLiteral("无法使用临时文件，文件 %1 未写入（%2）").arg(name, systemReason(systemError));
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("列数超出Excel的上限，文件 %1 未写入").arg(name);
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED:
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER:
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE:
    case LXW_ERROR_SHEETNAME_ALREADY_USED:
        return QStringLiteral("工作表名称无效，文件 %1 未写入").arg(name);
    default:
        return QStringLiteral("写入文件 %1 时出错（%2）")
            .arg(name, systemError != 0 ? systemReason(systemError) : QStringLiteral("错误代码 %1").arg(int(code)));
    }
}

// Excel keeps at most this many characters in a cell.
constexpr qsizetype MaxCellText = 32767;

// Excel reads "_xHHHH_" in a cell as an escaped character; the library escapes control characters
// that way but leaves such text as it is, so a typed "_x0041_" would come back as "A".
QString protectEscapes(const QString &text)
{
    if (!text.contains(QStringLiteral("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    return QString(text).replace(escape, QStringLiteral("_x005F_"));
}

std::optional<QDate> dateOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    default: {
        const QDate date = QDate::fromString(value.toString().left(10), Qt::ISODate);
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    }
}

// Cells of some rows, ready for the library: text already in UTF-8, each ended by a NUL.
struct CellBatch
{
    struct Cell
    {
        enum class Kind : quint8 { Number, Date, Text };
        Kind kind = Kind::Text;
        lxw_col_t col = 0;
        lxw_row_t row = 0;
        lxw_format *format = nullptr;
        double number = 0;
        lxw_datetime date {};
        qsizetype offset = 0; // of the text in `text`
    };
    std::vector<Cell> cells;
    QByteArray text;
    qint64 rows = 0;

    void addText(lxw_row_t row, lxw_col_t col, QStringView shown, lxw_format *format)
    {
        Cell cell;
        cell.kind = Cell::Kind::Text;
        cell.row = row;
        cell.col = col;
        cell.format = format;
        cell.offset = text.size();
        // Straight into the batch's buffer: no string of its own per cell.
        QStringEncoder encoder(QStringEncoder::Utf8);
        text.resize(cell.offset + encoder.requiredSpace(shown.size()) + 1);
        char *end = encoder.appendToBuffer(text.data() + cell.offset, shown);
        *end++ = '\0';
        text.truncate(end - text.constData());
        cells.push_back(cell);
    }
};

// Writes batches of cells into the sheet on a thread of its own, and closes the workbook there:
// the next rows are read while the library writes, and the window keeps answering while it packs
// the file at the end. The library is only ever used by one thread at a time: the caller sets the
// sheet up before the first batch and frees the workbook after the thread has ended.
class SheetWriter
{
public:
    using Waiting = std::function<bool()>;

    explicit SheetWriter(lxw_worksheet *sheet)
        : m_sheet(sheet)
        , m_thread([this] { run(); })
    {
    }
    ~SheetWriter() { stop(); }

    // Queues a batch, waiting while the queue is full; `waiting` is called between waits and
    // stops the export by returning false. False when the export stopped or the writing failed.
    bool push(CellBatch batch, const Waiting &waiting)
    {
        std::unique_lock lock(m_mutex);
        while (m_queue.size() >= MaxQueued && m_failure == LXW_NO_ERROR) {
            if (m_changed.wait_for(lock, WaitSlice) == std::cv_status::timeout && waiting) {
                lock.unlock();
                const bool goOn = waiting();
                lock.lock();
                if (!goOn)
                    return false;
            }
        }
        if (m_failure != LXW_NO_ERROR)
            return false;
        m_queue.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }

    // Writes what is queued, then closes `workbook` and waits for that, calling `waiting` between
    // waits; the outcome is then in failure() and closeErrno(). True when the workbook was closed,
    // which frees it; after a failed write it was not, and stays the caller's.
    bool finish(lxw_workbook *workbook, const Waiting &waiting)
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = workbook;
            m_changed.notify_all();
        }
        std::unique_lock lock(m_mutex);
        while (!m_done)
            if (m_changed.wait_for(lock, WaitSlice) == std::cv_status::timeout && waiting) {
                lock.unlock();
                waiting();
                lock.lock();
            }
        return m_closed;
    }

    // Ends the thread without writing what is still queued.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

    lxw_error failure() const
    {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }
    int closeErrno() const
    {
        std::lock_guard lock(m_mutex);
        return m_closeErrno;
    }

private:
    static constexpr size_t MaxQueued = 4;
    static constexpr std::chrono::milliseconds WaitSlice {50};

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty() || m_closing; });
            if (m_stopping)
                break;
            if (!m_queue.empty()) {
                CellBatch batch = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
                lock.unlock();
                const lxw_error failed = write(batch);
                lock.lock();
                if (failed != LXW_NO_ERROR) {
                    m_failure = failed;
                    break;
                }
                continue;
            }
            // Every batch is written: pack the file. workbook_close() frees the workbook whatever
            // it returns, and errno is this thread's own.
            lxw_workbook *workbook = m_closing;
            lock.unlock();
            errno = 0;
            const lxw_error closed = workbook_close(workbook);
            const int closeErrno = errno;
            lock.lock();
            m_closed = true;
            m_failure = closed;
            m_closeErrno = closeErrno;
            break;
        }
        m_done = true;
        m_changed.notify_all();
    }

    lxw_error write(const CellBatch &batch)
    {
        for (const CellBatch::Cell &cell : batch.cells) {
            lxw_error failed = LXW_NO_ERROR;
            switch (cell.kind) {
            case CellBatch::Cell::Kind::Number:
                failed = worksheet_write_number(m_sheet, cell.row, cell.col, cell.number, cell.format);
                break;
            case CellBatch::Cell::Kind::Date: {
                lxw_datetime date = cell.date;
                failed = worksheet_write_datetime(m_sheet, cell.row, cell.col, &date, cell.format);
                break;
            }
            case CellBatch::Cell::Kind::Text:
                failed = worksheet_write_string(m_sheet, cell.row, cell.col, batch.text.constData() + cell.offset,
                                                cell.format);
                break;
            }
            if (failed != LXW_NO_ERROR)
                return failed;
        }
        return LXW_NO_ERROR;
    }

    lxw_worksheet *m_sheet;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<CellBatch> m_queue;
    lxw_workbook *m_closing = nullptr;
    lxw_error m_failure = LXW_NO_ERROR;
    int m_closeErrno = 0;
    bool m_stopping = false;
    bool m_closed = false;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

QString GridExporter::excelNumberFormat(const QString &displayFormat)
{
    if (displayFormat.trimmed().isEmpty())
        return {};
    const QStringList sections = NumberFormat::splitSections(displayFormat);
    const QString positive = excelSection(sections.at(0));
    QStringList result {positive};
    // Where the grid falls back to the first section, Excel would show nothing: spell it out.
    if (sections.size() >= 2)
        result.append(sections.at(1).isEmpty() ? u'-' + positive : excelSection(sections.at(1)));
    if (sections.size() >= 3)
        result.append(sections.at(2).isEmpty() ? positive : excelSection(sections.at(2)));
    return result.join(u';');
}

QString GridExporter::sheetName(const QString &title)
{
    static constexpr QStringView forbidden = u"[]:*?/\\";
    QString name;
    for (const QChar c : title.trimmed())
        name += forbidden.contains(c) || c.category() == QChar::Other_Control ? QChar(u'_') : c;
    for (;;) {
        const QString before = name;
        if (name.size() > 31)
            name.truncate(name.at(30).isHighSurrogate() ? 30 : 31);
        name = name.trimmed();
        while (name.startsWith(u'\''))
            name.remove(0, 1);
        while (name.endsWith(u'\''))
            name.chop(1);
        if (name == before)
            break;
    }
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

bool GridExporter::write(GridSource &source, const QString &title, const QString &file, const Progress &progress,
                         QString *error)
{
    const auto failWith = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };

    const QList<GridColumn> columns = source.columns();
    if (columns.size() > LXW_COL_MAX)
        return failWith(libraryError(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, file));

    // The library writes the file in one go when the workbook is closed; it goes to a name of its
    // own first, so an export that fails half way never stands under the final name.
    const QFileInfo target(file);
    const QString partial = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    QFile::remove(partial);
    struct RemovePartial
    {
        const QString &path;
        bool keep = false;
        ~RemovePartial()
        {
            if (!keep)
                QFile::remove(path);
        }
    } cleanup {partial};

    const qint64 total = source.rowCount();
    lxw_workbook_options options {};
    options.constant_memory = total < 0 || total > m_streamingThreshold ? LXW_TRUE : LXW_FALSE;
    const QByteArray partialName = QFile::encodeName(partial);
    std::unique_ptr<lxw_workbook, WorkbookFree> workbook(workbook_new_opt(partialName.constData(), &options));
    if (!workbook)
        return failWith(libraryError(LXW_ERROR_MEMORY_MALLOC_FAILED, file));

    const QByteArray name = sheetName(title).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(workbook.get(), name.constData());
    if (!sheet)
        return failWith(libraryError(workbook_validate_sheet_name(workbook.get(), name.constData()), file));

    lxw_format *header = workbook_add_format(workbook.get());
    format_set_bold(header);
    lxw_format *dateFormat = workbook_add_format(workbook.get());
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    QList<lxw_format *> numberFormats(columns.size(), nullptr);
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const GridColumn &column = columns.at(c);
        if (column.kind == ColumnKind::Number) {
            const QByteArray code = excelNumberFormat(column.displayFormat).toUtf8();
            if (!code.isEmpty()) {
                numberFormats[c] = workbook_add_format(workbook.get());
                format_set_num_format(numberFormats[c], code.constData());
            }
        }
    }

    lxw_error failure = LXW_NO_ERROR;
    const auto writeText = [&](lxw_row_t row, lxw_col_t col, const QString &text, lxw_format *format) {
        if (text.isEmpty() || failure != LXW_NO_ERROR)
            return;
        const QByteArray utf8 = protectEscapes(text).left(MaxCellText).toUtf8();
        failure = worksheet_write_string(sheet, row, col, utf8.constData(), format);
    };

    for (qsizetype c = 0; c < columns.size(); ++c) {
        const GridColumn &column = columns.at(c);
        if (!column.visible)
            continue;
        const auto col = lxw_col_t(c);
        writeText(0, col, column.caption, header);
        if (failure == LXW_NO_ERROR)
            failure = worksheet_set_column(sheet, col, col, std::max(column.width, 0) / 7.0, nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    if (failure != LXW_NO_ERROR)
        return failWith(libraryError(failure, file));

    qint64 done = 0;
    qint64 reported = -1;
    bool cancelled = false;
    const auto keepAnswering = [&] {
        if (progress && !cancelled && !progress(done, total))
            cancelled = true;
        return !cancelled;
    };
    SheetWriter writer(sheet);
    CellBatch batch;
    const auto addText = [&](lxw_row_t row, lxw_col_t col, const QString &text) {
        if (!text.isEmpty())
            batch.addText(row, col, QStringView(protectEscapes(text)).left(MaxCellText), nullptr);
    };
    const auto addCell = [&](CellBatch::Cell::Kind kind, lxw_row_t row, lxw_col_t col, lxw_format *format) {
        CellBatch::Cell &cell = batch.cells.emplace_back();
        cell.kind = kind;
        cell.row = row;
        cell.col = col;
        cell.format = format;
        return &cell;
    };
    const bool read = source.forEachRow([&](const QVariantList &values) {
        const auto row = lxw_row_t(done + 1);
        if (done + 1 >= LXW_ROW_MAX) {
            failure = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
            return false;
        }
        for (qsizetype c = 0; c < columns.size() && c < values.size(); ++c) {
            const GridColumn &column = columns.at(c);
            const QVariant &value = values.at(c);
            if (!column.visible || value.isNull())
                continue;
            const auto col = lxw_col_t(c);
            switch (column.kind) {
            case ColumnKind::Number: {
                bool ok = false;
                const double number = value.toDouble(&ok);
                // The cell holds the figure the grid shows, not the stored value Excel would round
                // its own way.
                if (ok && std::isfinite(number))
                    addCell(CellBatch::Cell::Kind::Number, row, col, numberFormats.at(c))->number
                        = shownNumber(number, column.displayFormat);
                else if (!ok)
                    addText(row, col, value.toString());
                break;
            }
            case ColumnKind::Date: {
                if (GridFormat::isEmptyDate(value))
                    break;
                if (const std::optional<QDate> date = dateOf(value))
                    addCell(CellBatch::Cell::Kind::Date, row, col, dateFormat)->date
                        = lxw_datetime {date->year(), date->month(), date->day(), 0, 0, 0};
                else
                    addText(row, col, value.toString());
                break;
            }
            case ColumnKind::YesNo:
                if (value.toBool())
                    addText(row, col, QStringLiteral("是"));
                break;
            case ColumnKind::Text:
            case ColumnKind::Memo:
                addText(row, col, value.toString());
                break;
            }
        }
        ++done;
        if (++batch.rows >= BatchRows) {
            if (!writer.push(std::exchange(batch, {}), keepAnswering))
                return false;
        }
        if (progress && done % ProgressInterval == 0) {
            reported = done;
            if (!keepAnswering())
                return false;
        }
        return true;
    });
    if (read && !cancelled && failure == LXW_NO_ERROR && batch.rows > 0)
        writer.push(std::exchange(batch, {}), keepAnswering);
    if (failure == LXW_NO_ERROR)
        failure = writer.failure();

    if (failure != LXW_NO_ERROR)
        return failWith(libraryError(failure, file));
    if (!read)
        return failWith(source.lastError());
    if (!cancelled && progress && reported != done && !progress(done, total < 0 ? done : total))
        cancelled = true;
    if (cancelled)
        return failWith(QStringLiteral("已取消"));

    // The file is packed on the writer's thread; the window answers meanwhile, but the packing,
    // once begun, runs to its end.
    if (writer.finish(workbook.get(), [&] { return progress ? progress(done, total < 0 ? done : total) : true; }))
        workbook.release();
    if (const lxw_error closed = writer.failure(); closed != LXW_NO_ERROR)
        return failWith(libraryError(closed, file, writer.closeErrno()));
    // rename() replaces an earlier file in one step: there is never a moment without either.
    std::error_code renamed;
    std::filesystem::rename(partialName.constData(), QFile::encodeName(file).constData(), renamed);
    if (renamed)
        return failWith(QStringLiteral("无法写入文件 %1：%2")
                            .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(renamed.message())));
    cleanup.keep = true;
    return true;
}
