/*
 * Binds Qt values to SQLite statements that are stepped outside Qt's driver. handle takes the
 * sqlite3 pointer out of the driver's handle variant. bind maps each value type to one
 * sqlite3_bind_* call and returns SQLite's result code for it. Null strings, null byte arrays and
 * invalid dates become NULL, and all text goes through withoutLoneSurrogates, as execBound's
 * values do.
 */
#include "SqliteBinding.h"

#include "SqlExec.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>

#include <sqlite3.h>

namespace {

bool isNullValue(const QVariant &value)
{
    // A null string counts as NULL, but an empty one, "", is bound as text; an invalid QDate or
    // QDateTime is NULL too.
    if (value.isNull())
        return true;
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    default:
        return false;
    }
}

} // namespace

namespace SqliteBinding {

sqlite3 *handle(const QSqlDatabase &connection)
{
    if (!connection.driver())
        return nullptr;
    const QVariant handle = connection.driver()->handle();
    // The pointer is read only when the variant's type name is "sqlite3*"; any other driver's
    // handle gives null.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

int bind(sqlite3_stmt *statement, int index, const QVariant &value, bool keep)
{
    if (isNullValue(value))
        return sqlite3_bind_null(statement, index);
    auto bindText = [&](const QString &text) {
        const QString stored = withoutLoneSurrogates(text);
        // The length is in bytes, UTF-16 units times two; SQLITE_TRANSIENT makes SQLite copy the
        // text, because `stored` is gone when the lambda returns.
        return sqlite3_bind_text16(statement, index, stored.utf16(), int(stored.size() * sizeof(char16_t)),
                                   SQLITE_TRANSIENT);
    };
    switch (value.metaType().id()) {
    case QMetaType::QString: {
        const auto *text = static_cast<const QString *>(value.constData());
        // Text with lone halves is mended into a new local string, which must be copied even when
        // `keep` is set.
        if (!keep || hasLoneSurrogate(*text))
            return bindText(*text);
        // The variant holds the text until the step: no copy.
        return sqlite3_bind_text16(statement, index, text->utf16(), int(text->size() * sizeof(char16_t)),
                                   SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // `bytes` is a local copy of the variant's data, so SQLite is told to copy it again.
        return sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QDateTime:
        return bindText(value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        // A QDate, among others, ends up here and is bound as the variant's text.
        return bindText(value.toString());
    }
}

} // namespace SqliteBinding
