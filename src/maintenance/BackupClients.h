#pragma once

#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// A SQLite backup opened read-only for "查看备份": what it holds, its clients found by a search,
// and one client with its records copied back into the live database. No widgets.
class BackupClients
{
public:
    struct Summary
    {
        qint64 clients = 0;
        QDate first; // the earliest and latest date its clients and records carry
        QDate last;
    };
    struct Client
    {
        qint64 id = 0; // F_ID in the backup
        qint64 number = 0;
        QString code;
        QString name;
        QString phone;
        QString edited;
    };

    // Opens the file read-only; false with a message for the user when it is not a sound backup of
    // this program (or its checksum no longer matches).
    bool open(const QString &file, QString *error);
    const QString &file() const { return m_file; }
    Database &database() { return m_backup; }

    std::optional<Summary> summary(QString *error = nullptr);
    // Clients whose name, code or phone contains `search` (all when empty), at most `limit`, by number.
    std::optional<QList<Client>> clients(const QString &search, int limit, QString *error = nullptr);

    enum class Copied { Done, Taken, Busy, Failed };
    struct CopyResult
    {
        Copied kind = Copied::Failed;
        QString message; // for the user, in every case
        qint64 number = 0; // the client's number and code in the live database
        QString code;
    };
    // Copies the backup's client `id` with its contacts, records and sales documents (with their
    // lines) into `live` in one transaction. Refused (Taken) when a live client has its number or
    // code, or live records still carry its number; with `asNew` it gets a fresh number and code,
    // taken inside the transaction. A sales document whose code is in use gets a fresh code.
    CopyResult copyClient(Database &live, qint64 id, bool asNew, const QDate &today);

private:
    QString m_file;
    Database m_backup;
};
