#include "ChineseCollation.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>

namespace {

UCollator *openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator *collator = ucol_open("zh", &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return nullptr;
    }
    return collator;
}

int compare(void *collator, int leftSize, const void *left, int rightSize, const void *right)
{
    const auto *a = static_cast<const char *>(left);
    const auto *b = static_cast<const char *>(right);
    // An empty text comes first without asking the rules, as it would after them: they find nothing
    // before it, and the bytes then put it first. The order stays the one the indexes were built in;
    // only the many empty fields of an import or an upgrade sort faster.
    if (leftSize == 0 || rightSize == 0)
        return leftSize == rightSize ? 0 : (leftSize == 0 ? -1 : 1);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result
        = ucol_strcollUTF8(static_cast<UCollator *>(collator), a, leftSize, b, rightSize, &status);
    if (U_SUCCESS(status) && result != UCOL_EQUAL)
        return result == UCOL_LESS ? -1 : 1;
    // Equal by the rules (or not comparable): the bytes decide, so the order is total and fixed.
    const int common = std::memcmp(a, b, std::size_t(std::min(leftSize, rightSize)));
    if (common != 0)
        return common;
    return leftSize < rightSize ? -1 : (leftSize > rightSize ? 1 : 0);
}

void closeCollator(void *collator)
{
    ucol_close(static_cast<UCollator *>(collator));
}

sqlite3 *handleOf(const QSqlDatabase &connection)
{
    QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 **>(handle.data());
}

} // namespace

namespace ChineseCollation {

int rulesVersion()
{
    UCollator *collator = openCollator();
    if (!collator)
        return 0;
    UVersionInfo version;
    ucol_getVersion(collator, version);
    ucol_close(collator);
    // The four bytes as the signed 32 bits user_version holds.
    const quint32 packed
        = (quint32(version[0]) << 24) | (quint32(version[1]) << 16) | (quint32(version[2]) << 8) | quint32(version[3]);
    return qint32(packed);
}

bool registerOn(sqlite3 *connection, QString *error)
{
    // One collator per connection: a connection is used by one thread at a time, so no locking.
    UCollator *collator = openCollator();
    if (!collator) {
        if (error)
            *error = QStringLiteral("ICU has no collator for zh");
        return false;
    }
    if (sqlite3_create_collation_v2(connection, Name, SQLITE_UTF8, collator, compare, closeCollator) != SQLITE_OK) {
        ucol_close(collator);
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(connection));
        return false;
    }
    return true;
}

bool attach(const QSqlDatabase &connection, QString *error)
{
    sqlite3 *handle = handleOf(connection);
    if (!handle) {
        if (error)
            *error = QStringLiteral("no SQLite handle to register the zh collation on");
        return false;
    }
    return registerOn(handle, error);
}

bool rulesChanged(const QSqlDatabase &connection)
{
    QSqlQuery query(connection);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return false; // a file that cannot be read fails at the caller's next read
    return query.value(0).toInt() != rulesVersion();
}

void reindexWhenRulesChanged(const QSqlDatabase &connection)
{
    if (!rulesChanged(connection))
        return;
    const int current = rulesVersion();
    QSqlQuery query(connection);
    // Instant on a new file, which has no such index yet. Should the rebuild fail (the file is busy
    // or read only), the next start tries again.
    if (query.exec(QStringLiteral("REINDEX %1").arg(QLatin1String(Name))))
        query.exec(QStringLiteral("PRAGMA user_version = %1").arg(current));
}

} // namespace ChineseCollation
