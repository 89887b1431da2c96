#pragma once

#include "RecordForms.h"
#include "core/EditMode.h"

#include <QDateTime>
#include <QVariantMap>

#include <optional>

class Database;
struct Session;

// Reading and saving one record of a client (an activity, a contact, a quotation …) as its
// RecordForm declares it. A save is one transaction with every value bound: it checks that the
// client still exists (giving it a client number when it has none), writes the row and, for a
// main contact, clears the client's other main contacts and copies the contact into the client
// row. Nothing is half written, and a record is never saved for a client that is gone.
class ClientRecordStore
{
public:
    ClientRecordStore(Database &database, const Session &session);

    static QString saveFailedMessage() { return QStringLiteral("保存失败，请检测数据库连接！"); }
    // What "yyyy-MM-dd HH:mm:ss" the entry time of a new row is written as.
    static QString entryTime(const QDateTime &now);

    // The client row `clientId` (F_ID) with every column, and the record `id` of the form's table;
    // nothing (and the error) when it cannot be read or is gone.
    std::optional<QVariantMap> readClient(qint64 clientId, QString *error = nullptr);
    std::optional<QVariantMap> read(const RecordForm &form, qint64 id, QString *error = nullptr);

    // A goods item of the catalogue by its code, as the fields of a record (code, name, type,
    // 规格, unit, price).
    enum class Found { Yes, No, Failed };
    Found readGoods(const QString &code, QVariantMap *fields, QString *error = nullptr);

    // The value a field's column is written with: texts trimmed (memos as typed) and never null,
    // numbers, yes/no, dates (no date as 1900-08-14).
    static QVariant columnValue(const RecordField &field, const QVariant &value);

    // Checks the values: the required field, and texts that do not fit their column. The problem
    // with the field to focus; nothing when they can be saved.
    static std::optional<SaveOutcome> validate(const RecordForm &form, const QVariantMap &values);

    // Writes the record: `values` by column as the editor shows them; in change mode `id` is the
    // row changed, in new mode the row is added to the client `clientId` (F_ID); with
    // `moveToClient` a changed row is given to that client too. On success the row's F_ID and the
    // client's number.
    struct Saved
    {
        SaveOutcome outcome;
        qint64 id = 0;
        qint64 clientNumber = 0;
    };
    Saved save(const RecordForm &form, EditMode mode, qint64 id, qint64 clientId, const QVariantMap &values,
               const QDateTime &now, bool moveToClient = false);

private:
    std::optional<QVariantMap> readRow(const QString &sql, qint64 id, const QString &goneMessage, QString *error);

    Database &m_database;
    const Session &m_session;
};
