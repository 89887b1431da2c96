// Several copies of the program numbering goods on one SQLite file at once, as a small office
// does: every write lands with a code of its own or reports the database busy; none is lost and
// none doubled. Not part of `make test`; run by hand:
//
//   stress_numbering [--copies 8] [--writes 500] [--patience MS] [--file PATH]
//
// Each copy is a process of its own (this program again, with --worker). While they write, this
// process keeps reading, to show that readers never wait for a writer.

#include "core/Numbering.h"
#include "db/Database.h"
#include "db/Migrations.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One copy: `writes` transactions, each taking the next goods code and inserting it. Prints
// "ok CODE MS" or "busy"/"fail WHY" for each.
int worker(const QString &file, int copy, int writes, int patienceMs)
{
    // Each copy opens its own connection to the shared file. If the open fails, the copy prints
    // one "fail open" line and exits 1, so main counts it both as a failure and as a crashed copy.
    Database database;
    if (!database.open(ConnectionSettings::sqlite(file))) {
        std::printf("fail open %s\n", qPrintable(database.lastError()));
        return 1;
    }
    // The patience bounds how long a write waits for the other copies before the transaction gives
    // up as busy. Main passes every copy the same value.
    database.setWritePatience(std::chrono::milliseconds(patienceMs));
    for (int i = 0; i < writes; ++i) {
        QElapsedTimer timer;
        timer.start();
        // One transaction per write, so the code taken and the row that carries it commit
        // together. Every iteration prints exactly one line on each of its paths, so a copy's
        // output has `writes` lines.
        Transaction transaction(database);
        if (!transaction.isActive()) {
            std::printf(transaction.isBusy() ? "busy\n" : "fail %s\n", qPrintable(transaction.error()));
            continue;
        }
        const NextCode code
            = Numbering::GetNextNumber(transaction, QStringLiteral("t_goods"), QStringLiteral("F_code"), 6);
        QSqlQuery query(database.connection());
        // Starts from the numbering's own error, so a failed GetNextNumber reports its reason. The
        // insert is skipped by short-circuit when there is no code.
        QString error = code.error;
        if (!code.ok()
            || !execBound(query, QStringLiteral("INSERT INTO t_goods (F_code, F_name) VALUES (?, ?)"),
                          {code.code, QStringLiteral("copy %1 write %2").arg(copy).arg(i)}, &error)) {
            std::printf("fail %s\n", qPrintable(error));
            continue;
        }
        if (!transaction.commit()) {
            std::printf(transaction.isBusy() ? "busy\n" : "fail %s\n", qPrintable(transaction.error()));
            continue;
        }
        // The "ok CODE MS" format is what count() parses. MS runs from before the transaction
        // began to after the commit, so it includes any wait for the writers' lock.
        std::printf("ok %s %lld\n", qPrintable(code.code), static_cast<long long>(timer.elapsed()));
    }
    // Stdout is a pipe read by main and is buffered, so it is flushed before the copy returns.
    std::fflush(stdout);
    return 0;
}

// Totals from all copies' output. Codes keep repeats, so duplicates among reported commits can be
// counted later.
struct Tally
{
    QStringList codes;
    int busy = 0;
    QStringList failures;
    qint64 slowestWriteMs = 0;
};

void count(const QByteArray &output, Tally &tally)
{
    for (const QByteArray &line : output.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        // Only a three-field "ok" line counts as a commit; for example, "ok 000123 14" adds the
        // code and raises slowestWriteMs to at least 14. Any line that is neither this nor "busy",
        // including "fail ..." lines, is kept whole as a failure.
        if (parts.at(0) == "ok" && parts.size() == 3) {
            tally.codes.append(QString::fromLatin1(parts.at(1)));
            tally.slowestWriteMs = std::max(tally.slowestWriteMs, parts.at(2).toLongLong());
        } else if (parts.at(0) == "busy") {
            ++tally.busy;
        } else {
            tally.failures.append(QString::fromUtf8(line));
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption copiesOption(QStringLiteral("copies"), QStringLiteral("processes"), QStringLiteral("N"),
                                          QStringLiteral("8"));
    const QCommandLineOption writesOption(QStringLiteral("writes"), QStringLiteral("writes per process"),
                                          QStringLiteral("N"), QStringLiteral("500"));
    const QCommandLineOption patienceOption(
        QStringLiteral("patience"), QStringLiteral("how long a write waits for the others (ms)"), QStringLiteral("MS"),
        QString::number(Database::DefaultWritePatience.count()));
    const QCommandLineOption fileOption(QStringLiteral("file"), QStringLiteral("database file (new)"),
                                        QStringLiteral("PATH"));
    const QCommandLineOption workerOption(QStringLiteral("worker"), QStringLiteral("internal: one copy"),
                                          QStringLiteral("ID"));
    parser.addHelpOption();
    parser.addOptions({copiesOption, writesOption, patienceOption, fileOption, workerOption});
    parser.process(app);
    const int copies = parser.value(copiesOption).toInt();
    const int writes = parser.value(writesOption).toInt();
    const int patienceMs = parser.value(patienceOption).toInt();

    // The same program serves as a copy. With --worker it runs one copy on --file and returns,
    // taking its writes and patience from the options main passes it.
    if (parser.isSet(workerOption))
        return worker(parser.value(fileOption), parser.value(workerOption).toInt(), writes, patienceMs);

    // When --file is absent, the database lives in a temporary folder that QTemporaryDir removes
    // when main returns.
    QTemporaryDir folder;
    const QString file
        = parser.isSet(fileOption) ? parser.value(fileOption) : folder.filePath(QStringLiteral("client.db"));
    Database database;
    // Only this process creates the file and builds the schema, and it does so before any copy
    // starts. The copies therefore open a file whose tables already exist.
    if (!database.open(ConnectionSettings::sqlite(file), Database::Missing::Create)) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(file), qPrintable(database.lastError()));
        return 2;
    }
    const Migrations::Outcome schema = Migrations::migrate(database);
    if (!schema.ok()) {
        std::fprintf(stderr, "cannot make the schema: %s\n", qPrintable(schema.text()));
        return 2;
    }

    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int copy = 0; copy < copies; ++copy) {
        processes.push_back(std::make_unique<QProcess>());
        // A copy's stderr passes straight through, while its stdout stays captured for count().
        processes.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Starts this very program again in worker mode, passing every setting explicitly.
        processes.back()->start(QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--worker"), QString::number(copy), QStringLiteral("--file"), file,
                                 QStringLiteral("--writes"), QString::number(writes), QStringLiteral("--patience"),
                                 QString::number(patienceMs)});
    }

    // Read while they write; in WAL mode a read never waits for the writers' lock.
    qint64 slowestReadMs = 0;
    // Each pass runs one read, then waits up to 5 ms on each copy still running. The loop ends on
    // the first pass after which none is running, so at least one read always happens.
    qint64 reads = 0;
    QSqlQuery read(database.connection());
    for (bool running = true; running;) {
        QElapsedTimer timer;
        timer.start();
        if (!execBound(read, QStringLiteral("SELECT count(*), max(F_code) FROM t_goods")) || !read.next()) {
            std::fprintf(stderr, "read failed\n");
            return 2;
        }
        // Releases the statement between passes, so this connection does not keep a read open
        // while the copies write.
        read.finish();
        slowestReadMs = std::max(slowestReadMs, timer.elapsed());
        ++reads;
        running = false;
        for (const auto &process : processes) {
            if (process->state() != QProcess::NotRunning) {
                running = true;
                process->waitForFinished(5);
            }
        }
    }
    const double seconds = double(elapsed.elapsed()) / 1000.0;

    Tally tally;
    int crashed = 0;
    for (const auto &process : processes) {
        // The output is read only after every copy has ended; each copy's lines are tallied
        // together.
        count(process->readAllStandardOutput(), tally);
        // A copy counts as crashed when it did not exit normally or returned nonzero, as it does
        // when it cannot open the file.
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            ++crashed;
    }

    QSqlQuery query(database.connection());
    // Maps each code in the table to the number of rows that hold it. A code in 3 rows adds 2 to
    // storedDuplicates.
    QHash<QString, int> stored;
    if (!execBound(query, QStringLiteral("SELECT F_code FROM t_goods")))
        return 2;
    while (query.next())
        ++stored[query.value(0).toString()];
    qint64 storedDuplicates = 0;
    for (const int n : std::as_const(stored))
        storedDuplicates += n - 1;
    const QSet<QString> reported(tally.codes.cbegin(), tally.codes.cend());
    // For example, 10 ok lines with 9 distinct codes give 1 reported duplicate.
    const qint64 reportedDuplicates = tally.codes.size() - reported.size();
    // Lost rows are codes reported committed but absent from the table. Unreported rows are codes
    // in the table that no copy reported.
    qint64 lost = 0;
    for (const QString &code : reported)
        lost += stored.contains(code) ? 0 : 1;
    qint64 unreported = 0;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        unreported += reported.contains(it.key()) ? 0 : 1;

    const qint64 failed = tally.busy + tally.failures.size();
    std::printf("stress_numbering: %d copies x %d numbered writes on one SQLite file, write patience %d ms\n", copies,
                writes, patienceMs);
    std::printf("  committed                 %6lld of %d\n", static_cast<long long>(tally.codes.size()),
                copies * writes);
    std::printf("  failed: busy              %6d\n", tally.busy);
    std::printf("  failed: other             %6lld\n", static_cast<long long>(tally.failures.size()));
    std::printf("  duplicate codes           %6lld\n", static_cast<long long>(reportedDuplicates + storedDuplicates));
    std::printf("  lost rows                 %6lld\n", static_cast<long long>(lost));
    std::printf("  rows nobody reported      %6lld\n", static_cast<long long>(unreported));
    std::printf("  copies that crashed       %6d\n", crashed);
    std::printf("  slowest write             %6lld ms (%.1f%% of the patience)\n",
                static_cast<long long>(tally.slowestWriteMs),
                patienceMs > 0 ? 100.0 * double(tally.slowestWriteMs) / patienceMs : 100.0);
    std::printf("  slowest of %lld reads     %6lld ms\n", static_cast<long long>(reads),
                static_cast<long long>(slowestReadMs));
    std::printf("  elapsed                   %6.1f s (%.0f writes/s)\n", seconds, double(tally.codes.size()) / seconds);
    // At most the first five failure lines are shown as examples.
    for (qsizetype i = 0; i < std::min<qsizetype>(tally.failures.size(), 5); ++i)
        std::printf("  e.g. %s\n", qPrintable(tally.failures.at(i)));
    // Exit 0 requires every one of copies × writes writes to commit, with no busy or other
    // failure, duplicate, lost or unreported row, or crash.
    const bool clean = failed == 0 && reportedDuplicates + storedDuplicates == 0 && lost == 0 && unreported == 0
        && crashed == 0 && tally.codes.size() == copies * writes;
    return clean ? 0 : 1;
}
