#pragma once

#include "core/EditMode.h"
#include "widgets/RowBuffer.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class Database;
struct Session;

// The header of a sales document (t_XSrec) with its client's code and name.
struct SalesHeader
{
    qint64 id = 0; // 0 until saved
    qint64 clientNumber = -1; // F_cltID; -1 until a client is chosen
    qint64 clientId = 0; // the client's F_ID where the caller knows it (the entry from the client)
    QString clientCode;
    QString clientName;
    QString code;
    QString oldCode;
    QString shipper;
    QDate shipDate;
    QString receiver;
    QDate receiveDate; // null: not received
    QString phone;
    QString address;
    QString filePath;
    QString memo;
    QString operName;
    double total = 0;
    QDate date;

    // A row of the header statements below (any letter case).
    static SalesHeader fromRow(const QVariantMap &row);
};

// One sales document, header and lines, without widgets: the document window and the entry from
// the client map their controls to it. Lines are held in a RowBuffer and written with the header
// in one transaction; they stay pending until the commit, so a failed save can be repeated.
class SalesDocument
{
public:
    // Who edits it: the document window may change the client and needs one; the entry from the
    // client keeps the client it was opened for and needs a shipper.
    enum class Form { DocumentWindow, EntryDialog };

    SalesDocument(Database &database, const Session &session, Form form);

    SalesHeader &header() { return m_header; }
    const SalesHeader &header() const { return m_header; }
    RowBuffer &lines() { return m_lines; }
    const RowBuffer &lines() const { return m_lines; }
    bool isNew() const { return m_header.id == 0; }

    // A blank new document of `clientNumber` (-1: none yet): shipped today, not received, written
    // by the signed-in operator, showing the number it will most likely get (the save takes the
    // real one). False when the lines' table cannot be read.
    bool startNew(const QDate &today, qint64 clientNumber = -1, QString *error = nullptr);
    // The stored document `id` with its lines; false when it is gone or cannot be read.
    bool load(qint64 id, QString *error = nullptr);
    // Re-reads the lines of the shown document, dropping unsaved changes.
    bool reloadLines(QString *error = nullptr);

    // The number the next document saved today would get, read outside any save.
    QString previewCode(const QDate &today) const;

    // Values of a line added by hand: rate 1, so its amount follows price and quantity.
    static QVariantMap newLineValues();
    // price × quantity × rate of a line of `lines`, blank price and quantity 0, blank rate 1;
    // nullopt when the amount cannot be held.
    static std::optional<qint64> lineAmountUnits(const RowBuffer &lines, int row);
    // Sets the line's F_totalPrice from its price, quantity and rate; false when out of range.
    bool updateLineAmount(int row);
    // Removes the line when it has neither a goods code nor a name (a line started and left).
    bool dropLineIfBlank(int row);
    // Lines typed, changed or deleted since the last load or save; a line with neither code nor
    // name counts for nothing, as it is never stored.
    bool hasUnsavedLines() const;
    // The document total in ten-thousandths: the lines' amounts as they stand, each to the fen by
    // the money rule (Money.h), summed exactly; what the footer, the printout and the words show.
    qint64 totalUnits() const;
    // A line amount's figure in fen (0 for one the rule cannot hold).
    static qint64 lineFen(const QVariant &amount);

    // The required fields; the focus field is the column to go to.
    SaveOutcome validate() const;
    // Writes the document: a new one takes its number now, inside the transaction; a changed one
    // keeps its number. The total is the exact sum of the lines as written.
    SaveOutcome save(const QDate &today);
    // Deletes the document's lines and header, by its number, in one transaction.
    SaveOutcome remove();

    // The documents dated `day` that the operator's salesman restriction lets him see (by the
    // client's salesman), ordered by number.
    static std::optional<QList<SalesHeader>> documentsOfDay(Database &database, const Session &session,
                                                            const QDate &day, QString *error = nullptr);
    // The statement of documentsOfDay, for a report dataset: the day is its first bound value.
    static QString dayStatement(const Session &session, QVariantList *params, const QDate &day);

    static QString saveFailedMessage() { return QStringLiteral("保存失败，请检测数据库连接！"); }
    static QString deletedMeanwhileMessage() { return QStringLiteral("此销售出库单已被删除，修改没有保存！"); }
    static QString dayFullMessage() { return QStringLiteral("今天的销售单号已用完（999张），不能再增加！"); }

private:
    bool loadLinesOf(const QString &code, QString *error);
    QVariantList headerValues(const QString &code, qint64 total, const QDate &today, bool withClient, bool isNew) const;

    Database &m_database;
    const Session &m_session;
    Form m_form;
    SalesHeader m_header;
    RowBuffer m_lines;
};
