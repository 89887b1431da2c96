#include "PreparedInsert.h"

#include "Database.h"
#include "SqlExec.h"
#include "SqliteBinding.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

struct PreparedInsert::Private
{
    sqlite3 *handle = nullptr;
    sqlite3_stmt *statement = nullptr;
    std::unique_ptr<QSqlQuery> query; // engines other than SQLite
};

PreparedInsert::PreparedInsert(Database &database, const QString &table, const QStringList &columns)
    : d(std::make_unique<Private>())
{
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), placeholders(columns.size()));
    d->handle = SqliteBinding::handle(database.connection());
    if (d->handle) {
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(d->handle, utf8.constData(), int(utf8.size()), &d->statement, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(d->handle));
            sqlite3_finalize(d->statement);
            d->statement = nullptr;
        }
        return;
    }
    d->query = std::make_unique<QSqlQuery>(database.connection());
    if (!d->query->prepare(sql)) {
        m_error = d->query->lastError().text();
        d->query.reset();
    }
}

PreparedInsert::~PreparedInsert()
{
    sqlite3_finalize(d->statement);
}

bool PreparedInsert::isValid() const
{
    return d->statement || d->query;
}

bool PreparedInsert::exec(const QVariantList &values, QString *error)
{
    if (d->statement) {
        int result = SQLITE_OK;
        for (int i = 0; i < int(values.size()) && result == SQLITE_OK; ++i)
            result = SqliteBinding::bind(d->statement, i + 1, values.at(i), true);
        if (result == SQLITE_OK)
            result = sqlite3_step(d->statement);
        if (result != SQLITE_DONE && error)
            *error = QString::fromUtf8(sqlite3_errmsg(d->handle));
        sqlite3_reset(d->statement);
        sqlite3_clear_bindings(d->statement); // the bound text belongs to the caller's values
        return result == SQLITE_DONE;
    }
    if (!d->query) {
        if (error)
            *error = m_error;
        return false;
    }
    for (int i = 0; i < int(values.size()); ++i)
        d->query->bindValue(i, storableValue(values.at(i)));
    if (d->query->exec())
        return true;
    if (error)
        *error = d->query->lastError().text();
    return false;
}
