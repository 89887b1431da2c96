// The earlier program's client.mdb brought over on SQLite: a dry run and the real migration of a
// generated file, in rows per second. The file is made once with the fixture generator and kept
// under cache/.
//   bench_legacymigration [CLIENTS]   (500000 by default: every client with a contact, every
//                                      second one a contact record, every fourth a sale of two lines)
#include "core/AppContext.h"
#include "core/Clock.h"
#include "maintenance/LegacyMigration.h"
#include "support/ScriptedPrompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Makes the file with the generator the tests' fixtures come from; false (said) when it cannot.
bool generate(qint64 clients, const QString &file)
{
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer timer;
    timer.start();
    const QString partial = file + QStringLiteral(".part");
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(VARNEL_LEGACY_GENERATOR), QString::number(clients), partial});
    if (!python.waitForStarted() || !python.waitForFinished(-1) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0) {
        std::fprintf(stderr, "generating %s failed\n", qPrintable(file));
        QFile::remove(partial);
        return false;
    }
    if (!QFile::rename(partial, file))
        return false;
    std::printf("generated %s in %.0f s\n", qPrintable(file), double(timer.elapsed()) / 1000);
    return true;
}

struct Run
{
    bool ok = false;
    qint64 rows = 0; // read on a dry run, written on the real one
    double seconds = 0;
    qint64 clients = 0; // in the database afterwards
};

Run migrate(const QString &file, const QString &home, bool dryRun)
{
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    AppContext context(home, prompter, clock);
    QString error;
    if (!context.connect(&error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return {};
    }
    QElapsedTimer timer;
    timer.start();
    const LegacyMigration::Result result = LegacyMigration::migrate(context.database(), file, dryRun);
    Run run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!result.ok) {
        std::fprintf(stderr, "migration: %s\n", qPrintable(result.refusal));
        return run;
    }
    run.ok = true;
    for (const LegacyMigration::TableReport &table : result.tables)
        run.rows += dryRun ? table.read : table.written;
    run.clients = context.data().GetIntValue(QStringLiteral("SELECT count(*) FROM t_client")).value_or(-1);
    context.database().close();
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 clients = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 500000;
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/cache");
    QDir().mkpath(cache);
    const QString file = cache + QStringLiteral("/legacy-%1.mdb").arg(clients);
    if (!QFileInfo::exists(file) && !generate(clients, file))
        return 1;

    QTemporaryDir work(cache + QStringLiteral("/legacy-run-XXXXXX"));
    const Run dry = migrate(file, work.filePath(QStringLiteral("dry")), true);
    const Run real = migrate(file, work.filePath(QStringLiteral("real")), false);
    if (!dry.ok || !real.ok)
        return 1;
    if (dry.clients != 0 || real.clients != clients) {
        std::fprintf(stderr, "clients after the dry run %lld, after the migration %lld; expected 0 and %lld\n",
                     static_cast<long long>(dry.clients), static_cast<long long>(real.clients),
                     static_cast<long long>(clients));
        return 1;
    }

    std::printf("%lld clients; client.mdb %.0f MB; SQLite\n\n", static_cast<long long>(clients),
                double(QFileInfo(file).size()) / (1024.0 * 1024.0));
    std::printf("| run | rows | seconds | rows per second |\n|---|---|---|---|\n");
    std::printf("| dry run (read, nothing written) | %lld | %.1f | %.0f |\n", static_cast<long long>(dry.rows),
                dry.seconds, double(dry.rows) / dry.seconds);
    std::printf("| migration (one transaction) | %lld | %.1f | %.0f |\n", static_cast<long long>(real.rows),
                real.seconds, double(real.rows) / real.seconds);
    return 0;
}
