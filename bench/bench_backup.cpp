// The verified backup of a large database while another connection writes, beside a plain copy
// of the file made in the same run (target: at most twice as long). Usage: bench_backup [clients]
#include "BenchTools.h"
#include "core/Backup.h"
#include "core/BackupEngines.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

// Adds a client in each transaction until stopped, on its own connection.
class Writer
{
public:
    explicit Writer(const QString &file)
        : m_thread([this, file] {
            Database database;
            if (!database.open(ConnectionSettings::sqlite(file)))
                return;
            for (qint64 i = 0; !m_stop; ++i) {
                Transaction transaction(database);
                QSqlQuery query(database.connection());
                if (execBound(query, QStringLiteral("INSERT INTO t_client (F_name) VALUES (?)"),
                              {QStringLiteral("并发写入%1").arg(i)})
                    && transaction.commit())
                    ++m_written;
            }
        })
    {
    }
    ~Writer()
    {
        m_stop = true;
        m_thread.join();
    }
    qint64 written() const { return m_written; }

private:
    std::atomic<bool> m_stop {false};
    std::atomic<qint64> m_written {0};
    std::thread m_thread;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const qint64 clients = argc > 1 ? QString::fromLatin1(argv[1]).toLongLong() : 200000;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("client.db"));
    Database database;
    sqlite3 *raw = BenchTools::makeClientDatabase(database, file, clients);
    QString error;
    if (!raw || !generateClientRecords(database, clients * 2, clients, 7, &error)) {
        std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
        return 1;
    }
    sqlite3_close(raw);
    database.closeBackground();
    QSqlQuery checkpoint(database.connection());
    checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    checkpoint.finish();
    const qint64 size = QFileInfo(file).size();

    int copies = 0;
    const double copyMs
        = BenchTools::medianMs([&] { QFile::copy(file, dir.filePath(QStringLiteral("copy%1.db").arg(++copies))); }, 3);
    qint64 written = 0;
    int backups = 0;
    const double backupMs = BenchTools::medianMs(
        [&] {
            Writer writer(file);
            if (!Backup::writeCopy(database, dir.filePath(QStringLiteral("dp%1.back").arg(++backups)), &error))
                std::fprintf(stderr, "backup failed: %s\n", qPrintable(error));
            written += writer.written();
        },
        3);

    // The part of it that is the check of the copy, on its own.
    Database copy;
    double checkMs = 0;
    if (copy.open(ConnectionSettings::sqlite(dir.filePath(QStringLiteral("dp1.back")))))
        checkMs = BenchTools::medianMs([&] { SqliteBackup::integrityOk(copy, &error); }, 3);

    std::printf("| %-44s | %9s | %9s | %9s | %6s | %s |\n", "measure", "clients", "ours ms", "cp ms", "ratio", "<=2x");
    std::printf(
        "|----------------------------------------------|-----------|-----------|-----------|--------|------|\n");
    std::printf("| %-44s | %9lld | %9.0f | %9.0f | %6.2f | %s |\n",
                qPrintable(QStringLiteral("verified backup of %1 MB, writer busy").arg(size / 1048576)),
                static_cast<long long>(clients), backupMs, copyMs, backupMs / copyMs,
                backupMs <= 2 * copyMs ? "yes" : "NO");
    std::printf("| %-44s | %9lld | %9.0f | %9.0f | %6.2f | %s |\n", "  of which integrity_check of the copy",
                static_cast<long long>(clients), checkMs, copyMs, checkMs / copyMs, "");
    std::printf("| %-44s | %9lld | %9.0f | %9.0f | %6.2f | %s |\n", "  the copy and its SHA-256 alone",
                static_cast<long long>(clients), backupMs - checkMs, copyMs, (backupMs - checkMs) / copyMs,
                backupMs - checkMs <= 2 * copyMs ? "yes" : "NO");
    std::printf("(the writer committed %lld clients during the backups)\n", static_cast<long long>(written));
    return 0;
}
