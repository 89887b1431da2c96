#pragma once

#include "db/SqlExec.h"

#include "core/EditMode.h"
#include "core/Numbering.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class Database;
class RowBuffer;
struct Session;

// Saving a client (t_client) with its contacts (t_linkman) and products (t_GooDrec): all in one
// transaction, or nothing. The client number (F_cltID) and, with automatic codes, the client
// code are taken inside that transaction, so two copies of the program saving at the same moment
// get different numbers and each client keeps exactly its own contacts and products. The rows in
// memory become clean only after the commit: a failed save can simply be tried again.
class ClientRecord
{
public:
    ClientRecord(Database &database, const Session &session);

    static QString saveFailedMessage() { return QStringLiteral("保存失败，请检测数据库连接！"); }

    // The client row `id` with every column; nothing (and the error) when it cannot be read or is
    // gone.
    std::optional<QVariantMap> read(qint64 id, QString *error = nullptr);
    // The reads of read(), loadContacts() and loadProducts(), for an editor that reads ahead.
    static QList<ReadAhead::Statement> readsOf(qint64 id, qint64 clientNumber);
    // The client's contacts and products. A client without a number (0 or null) has none: rows
    // without a number belong to nobody.
    bool loadContacts(RowBuffer &contacts, qint64 clientNumber, QString *error = nullptr);
    bool loadProducts(RowBuffer &products, qint64 clientNumber, QString *error = nullptr);

    // The code a new client would get now, to show in the editor; the save takes the real one.
    NextCode previewCode(const QDate &today);

    // Another client (not the row `id` in change mode) with this trimmed code (`column` F_code) or
    // name (F_name); nothing when the look-up failed (the error is set).
    std::optional<bool> valueTaken(const QString &column, const QString &value, EditMode mode, qint64 id,
                                   QString *error = nullptr);

    // Rows the user started but left without a name (contacts) or without code and name (products)
    // are not saved; rows already in the database stay as they are.
    static void dropUnfinishedRows(RowBuffer &contacts, RowBuffer &products);

    // Writes the client: `fields` by column name as the editor shows them. In change mode `id` is
    // the row changed. On success the row's ID, its client number and code.
    //
    // Another client's name is checked inside the save's transaction, read with its begin: found,
    // and not yet `nameAccepted`, nothing is written and `nameTaken` says to ask the user, who may
    // save again with the name accepted.
    struct Saved
    {
        SaveOutcome outcome;
        qint64 id = 0;
        qint64 clientNumber = 0;
        QString code;
        bool nameTaken = false;
        bool linesWritten = false; // contacts or products changed in the database
    };
    Saved save(EditMode mode, qint64 id, const QVariantMap &fields, RowBuffer &contacts, RowBuffer &products,
               const QDate &today, bool nameAccepted = false);

    // What the caller reads once a changed client is saved (its list's row), sent with the COMMIT.
    using ReadsAfterSave = std::function<QList<ReadAhead::Statement>(qint64 id)>;
    void setReadsAfterSave(ReadsAfterSave reads) { m_readsAfterSave = std::move(reads); }

    // How the editor labels the columns, for the messages of save(); a column without a label is
    // named as it is.
    void setFieldLabels(QHash<QString, QString> labels) { m_labels = std::move(labels); }

private:
    // A text longer than its column, or with a NUL character, that the user typed: the message and
    // the column.
    // Both engines refuse alike (SQLite would store any length). A stored value the save does not
    // change may stay as long as it is.
    // `stored`: the row as it is in the database, in change mode.
    std::optional<std::pair<QString, QString>> checkTexts(const std::optional<QVariantMap> &stored,
                                                          const QVariantMap &fields);

    Database &m_database;
    const Session &m_session;
    QHash<QString, QString> m_labels;
    ReadsAfterSave m_readsAfterSave;
};
