// The verified backup of a large database while another process writes to it, beside a plain `cp`
// of the same file in the same run (target: at most twice as long), and beside the earlier way of
// checking it: the copy first, then the copy checked.
// Usage: bench_backup [clients] [--integrity]   (default 1,000,000 clients with two records each,
//        about 1.2 GB; --integrity also times the full check a restore runs: minutes at that size)
//        bench_backup --writer FILE   (the writing process it starts itself)
#include "BenchTools.h"
#include "core/Backup.h"
#include "core/BackupEngines.h"
#include "core/FileChecksum.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <thread>

namespace {

using namespace BenchTools;

constexpr int Rounds = 9;

// The other copy of the program: adds a client in each transaction until its standard input closes,
// then prints how many it committed.
int runWriter(const QString &file)
{
    Database database;
    if (!database.open(ConnectionSettings::sqlite(file)))
        return 1;
    std::atomic<bool> stop {false};
    std::thread watcher([&stop] {
        std::string line;
        while (std::getline(std::cin, line)) { }
        stop = true;
    });
    std::printf("ready\n");
    std::fflush(stdout);
    qint64 written = 0;
    QSqlQuery query(database.connection());
    while (!stop) {
        Transaction transaction(database);
        if (execBound(query, QStringLiteral("INSERT INTO t_client (F_name, F_address) VALUES (?, ?)"),
                      {QStringLiteral("并发写入%1").arg(written), QStringLiteral("写入进程的地址")})
            && transaction.commit())
            ++written;
    }
    watcher.join();
    std::printf("%lld\n", static_cast<long long>(written));
    return 0;
}

struct Spread
{
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), times.at(times.size() / 2), times.back()};
}

// Processor time of this process so far, every thread, user and system.
double cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The earlier way, for the same run: the copy first, then the copy checked while the other core
// hashes it and waits for the disk.
bool copyThenCheck(const QString &source, const QString &target, QString *error)
{
    sqlite3 *from = nullptr;
    sqlite3 *out = nullptr;
    bool copied = sqlite3_open_v2(source.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_exec(from, "PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_open_v2(target.toUtf8().constData(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            == SQLITE_OK
        && sqlite3_exec(out, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (copied) {
        sqlite3_busy_timeout(from, 10000);
        sqlite3_backup *backup = sqlite3_backup_init(out, "main", from, "main");
        copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
    }
    sqlite3_close(out);
    sqlite3_close(from);
    // The rollback journal's marks in the header, as every copy handed around gets them.
    QFile header(target);
    const char legacy[2] = {1, 1};
    copied = copied && header.open(QIODevice::ReadWrite) && header.seek(18) && header.write(legacy, 2) == 2;
    header.close();
    if (!copied) {
        *error = QStringLiteral("copy failed");
        return false;
    }
    bool hashed = false;
    std::thread hashing([&hashed, target] {
        QFile file(target);
        hashed = FileChecksum::sha256Hex(target).has_value() && file.open(QIODevice::ReadOnly)
            && ::fdatasync(file.handle()) == 0;
    });
    Database copy;
    const bool sound = copy.openReader(ConnectionSettings::sqlite(target))
        && QSqlQuery(copy.connection()).exec(QStringLiteral("PRAGMA mmap_size=2147418112"))
        && SqliteBackup::quickCheckOk(copy, error);
    hashing.join();
    return sound && hashed;
}

void row(const char *what, const Spread &ours, double cpMedian)
{
    const double limit = 2 * cpMedian;
    std::printf("| %-40s | %7.0f | %7.0f | %7.0f | %7.0f | %5.2f | %6.2f |\n", what, ours.min, ours.median, ours.max,
                cpMedian, ours.median / cpMedian, ours.median / limit);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QStringLiteral("--writer"))
        return runWriter(arguments.value(2));
    const bool integrity = arguments.contains(QStringLiteral("--integrity"));
    const qint64 clients
        = argc > 1 && arguments.value(1) != QStringLiteral("--integrity") ? arguments.value(1).toLongLong() : 1000000;

    // The database is kept beside the benchmark per size: a million clients take minutes to make.
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/cache/backup-%1").arg(clients);
    const QString source = cache + QStringLiteral("/client.db");
    QString error;
    if (!QFileInfo::exists(source)) {
        QDir().mkpath(cache);
        const QString making = source + QStringLiteral(".making");
        QFile::remove(making);
        Database database;
        sqlite3 *raw = makeClientDatabase(database, making, clients);
        if (!raw || !generateClientRecords(database, clients * 2, clients, 7, &error)) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
            return 1;
        }
        sqlite3_close(raw);
        database.close();
        if (!QFile::rename(making, source)) {
            std::fprintf(stderr, "setup failed: cannot name %s\n", qPrintable(source));
            return 1;
        }
    }
    // Each run works on its own copy: the writer's clients do not pile up in the cache.
    QTemporaryDir dir(cache + QStringLiteral("/run-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("client.db"));
    if (!QFile::copy(source, file)) {
        std::fprintf(stderr, "setup failed: cannot copy %s\n", qPrintable(source));
        return 1;
    }
    Database database;
    if (!database.open(ConnectionSettings::sqlite(file))) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(database.lastError()));
        return 1;
    }

    QProcess writer;
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), file});
    if (!writer.waitForStarted() || !writer.waitForReadyRead(30000)) {
        std::fprintf(stderr, "the writer did not start\n");
        return 1;
    }
    writer.readLine();

    std::vector<double> cpTimes, cpSyncedTimes, backupTimes, earlierTimes;
    QFile::remove(dir.filePath(QStringLiteral("cp.db")));
    double backupCpu = 0;
    for (int round = 0; round < Rounds; ++round) {
        // Each starts with nothing left for the disk to write, so neither pays for the other's copy.
        const QString copy = dir.filePath(QStringLiteral("cp%1.db").arg(round));
        ::sync();
        cpTimes.push_back(elapsedMs([&] { QProcess::execute(QStringLiteral("cp"), {file, copy}); }));
        // What the copy still owes the disk before it would survive a power cut, as the backup's does.
        cpSyncedTimes.push_back(cpTimes.back() + elapsedMs([&] {
                                    QProcess::execute(QStringLiteral("sync"), {QStringLiteral("-d"), copy});
                                }));
        QFile::remove(copy);
        ::sync();
        const QString target = dir.filePath(QStringLiteral("dp%1.back").arg(round));
        const double cpuBefore = cpuSeconds();
        backupTimes.push_back(elapsedMs([&] {
            if (!Backup::writeCopy(database, target, &error))
                std::fprintf(stderr, "backup failed: %s\n", qPrintable(error));
        }));
        backupCpu += cpuSeconds() - cpuBefore;
        ::sync();
        const QString earlier = dir.filePath(QStringLiteral("earlier.db"));
        earlierTimes.push_back(elapsedMs([&] {
            if (!copyThenCheck(file, earlier, &error))
                std::fprintf(stderr, "the earlier way failed: %s\n", qPrintable(error));
        }));
        QFile::remove(earlier);
        if (round > 0) {
            QFile::remove(dir.filePath(QStringLiteral("dp%1.back").arg(round - 1)));
            QFile::remove(Backup::checksumFileOf(dir.filePath(QStringLiteral("dp%1.back").arg(round - 1))));
        }
    }
    writer.closeWriteChannel();
    writer.waitForFinished(60000);
    const qint64 written = writer.readAllStandardOutput().trimmed().toLongLong();

    // The checks on their own, on the last copy: what the backup runs, and the full check a restore runs.
    const QString last = dir.filePath(QStringLiteral("dp%1.back").arg(Rounds - 1));
    Database copy;
    std::vector<double> quickTimes, integrityTimes;
    if (copy.open(ConnectionSettings::sqlite(last))) {
        for (int round = 0; round < 3; ++round)
            quickTimes.push_back(elapsedMs([&] { SqliteBackup::quickCheckOk(copy, &error); }));
        // Minutes at a gigabyte: once is enough to show why the backup does not run it.
        if (integrity)
            integrityTimes.push_back(elapsedMs([&] { SqliteBackup::integrityOk(copy, &error); }));
    }
    copy.close();

    const Spread cp = spreadOf(cpTimes);
    std::printf("%lld clients, %lld records; database %lld MB; %d rounds, a writer process committing meanwhile\n",
                static_cast<long long>(clients), static_cast<long long>(clients * 2),
                static_cast<long long>(QFileInfo(file).size() / 1048576), Rounds);
    std::printf("times in ms; ratio = median / median of cp; /limit = median / (2 x median of cp)\n\n");
    std::printf("| %-40s | %7s | %7s | %7s | %7s | %5s | %6s |\n", "measure", "min", "median", "max", "cp", "ratio",
                "/limit");
    std::printf(
        "|------------------------------------------|---------|---------|---------|---------|-------|--------|\n");
    row("cp of the database file", cp, cp.median);
    row("  cp, then its data on disk (sync -d)", spreadOf(cpSyncedTimes), cp.median);
    row("verified backup (writer busy)", spreadOf(backupTimes), cp.median);
    row("  the same, copy first, then its check", spreadOf(earlierTimes), cp.median);
    if (!quickTimes.empty()) {
        row("  quick_check alone (beside the copy)", spreadOf(quickTimes), cp.median);
        if (!integrityTimes.empty())
            row("  integrity_check (restore only)", spreadOf(integrityTimes), cp.median);
    }
    // Each round's backup beside the cp just before it: what the disk and the writer were doing
    // then weighs on both.
    std::vector<double> paired;
    for (std::size_t i = 0; i < cpTimes.size(); ++i)
        paired.push_back(backupTimes.at(i) / cpTimes.at(i));
    const Spread pairs = spreadOf(paired);
    std::printf("\nround by round, backup / cp: min %.2f, median %.2f, max %.2f\n", pairs.min, pairs.median, pairs.max);
    std::printf("\n(the writer committed %lld clients during the run; the backup used %.1f s of processor time "
                "on average, on %d cores)\n",
                static_cast<long long>(written), backupCpu / Rounds, QThread::idealThreadCount());
    return 0;
}
