/*
 * A Qt SQL result for PostgreSQL built directly on libpq: it turns ? placeholders into $1, $2 …,
 * sends bound values as text (bytes as binary bytea) and turns each cell of the PGresult into a
 * QVariant by its column type. State shared by every result of one connection lives in dynamic
 * properties of the driver: extra session setup, whether a transaction is open, and the SQLSTATE
 * of the last failure. reconnect reads these to decide whether a broken connection may be reset
 * and what to run again on it. sendTogether sends several statements in one pipeline round trip;
 * readAhead keeps their answers per thread and driver, keyed by SQL text and values, and
 * takeReadAhead hands one out as a finished result. Any statement that exec or reset sends and
 * that does not start with SELECT drops all kept answers first.
 */
#include "PostgresResult.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUuid>

#include <libpq-fe.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The bound values laid out as the parallel arrays PQexecParams and PQsendQueryParams take, one
// slot per value. texts own the bytes that pointers refer to, so a Parameters must live until its
// send is done. A NULL value keeps a null pointer, length 0 and type 0.
struct PostgresResult::Parameters
{
    explicit Parameters(const QList<QVariant> &values);
    int count() const { return int(pointers.size()); }

    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;
};

namespace {

// The type numbers of pg_type the driver maps to Qt types.
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    RegprocOid = 24,
    OidOid = 26,
    XidOid = 28,
    CidOid = 29,
    Float4Oid = 700,
    Float8Oid = 701,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    TimeTzOid = 1266,
    NumericOid = 1700,
};

// The bytes a length typmod counts beyond the declared size: a varchar(10) column reports a
// modifier of 14, which record turns into length 10.
constexpr int VarHeaderSize = 4;

// Any type not listed here, such as text, varchar or uuid, comes back as QString. Numeric maps to
// double, though data returns a QString for it under HighPrecision.
QMetaType qtType(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType::fromType<bool>();
    case Int8Oid:
        return QMetaType::fromType<qlonglong>();
    case Int2Oid:
    case Int4Oid:
    case OidOid:
    case RegprocOid:
    case XidOid:
    case CidOid:
        return QMetaType::fromType<int>();
    case NumericOid:
    case Float4Oid:
    case Float8Oid:
        return QMetaType::fromType<double>();
    case DateOid:
        return QMetaType::fromType<QDate>();
    case TimeOid:
    case TimeTzOid:
        return QMetaType::fromType<QTime>();
    case TimestampOid:
    case TimestampTzOid:
        return QMetaType::fromType<QDateTime>();
    case ByteaOid:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// A bound value the driver would send as NULL: an invalid variant, or a null string, date ...
bool isNullValue(const QVariant &value)
{
    if (value.isNull())
        return true;
    // A QVariant holding a null QString or QDate is not itself null, so the contained value is
    // checked. A bound QString() is sent as NULL, while an empty non-null string is sent as empty
    // text.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(value.constData())->isNull();
    default:
        return false;
    }
}

// Writes the text the server parses for a bound value. NaN and the infinities use the spellings
// PostgreSQL accepts for floating types; types not listed go through QVariant::toString as UTF-8.
QByteArray textOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (std::isnan(number))
            return QByteArrayLiteral("NaN");
        if (std::isinf(number))
            return number > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        // Gives the shortest text that reads back as the same double, so 0.1 is sent as "0.1"
        // rather than a 17-digit expansion.
        return QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        // Converting to a fixed offset makes the ISO text carry that offset, so a timestamptz
        // column stores the same instant whatever the QDateTime's time spec is.
        return moment.toOffsetFromUtc(moment.offsetFromUtc()).toString(Qt::ISODateWithMs).toLatin1();
    }
    case QMetaType::QUuid:
        return value.toUuid().toByteArray(QUuid::WithoutBraces);
    default:
        return value.toString().toUtf8();
    }
}

// The driver's ? placeholders as $1, $2 ...; a ? inside a quoted literal or name stays.
QByteArray numberedPlaceholders(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int count = 0;
    // Holds the quote character that opened the current literal or name; it is null outside one. A
    // doubled '' closes the literal and opens it again, so the scan stays in step: "a = ? and b =
    // '?'" becomes "a = $1 and b = '?'".
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            // Placeholders are numbered from 1 in text order, which is the order of boundValues.
            out += u'$' + QString::number(++count);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

// These are dynamic properties of the driver object, so every result made on the same connection
// reads the same values.
constexpr char SessionSetupProperty[] = "varnelSessionSetup";
constexpr char InTransactionProperty[] = "varnelInTransaction";
constexpr char FailedStateProperty[] = "varnelFailedState";

// What the driver itself sets when it opens the connection.
constexpr char DriverSetup[] = "SET CLIENT_ENCODING TO 'UNICODE'; SET DATESTYLE TO 'ISO'; SET bytea_output TO escape";

// Tells a read from a write by the first six characters after leading whitespace, ignoring case. A
// statement that starts with WITH, or with a comment before SELECT, counts as a write here.
bool startsWithSelect(const QByteArray &sql)
{
    return sql.trimmed().left(6).compare("SELECT", Qt::CaseInsensitive) == 0;
}

} // namespace

// reconnect runs these statements after the driver's own setup, so session settings survive a
// reset.
void PostgresResult::setSessionSetup(QSqlDriver *driver, const QString &statements)
{
    driver->setProperty(SessionSetupProperty, statements);
}

// While this is set, reconnect and sendTogether do not reset the connection.
void PostgresResult::setInTransaction(QSqlDriver *driver, bool open)
{
    driver->setProperty(InTransactionProperty, open);
}

bool PostgresResult::inTransaction(const QSqlDriver *driver)
{
    return driver && driver->property(InTransactionProperty).toBool();
}

// The SQLSTATE is recorded only when take fails. A later success leaves it in place, so it stays
// until clearFailedState.
QString PostgresResult::lastFailedState(const QSqlDriver *driver)
{
    return driver ? driver->property(FailedStateProperty).toString() : QString();
}

void PostgresResult::clearFailedState(QSqlDriver *driver)
{
    driver->setProperty(FailedStateProperty, QVariant());
}

// Appends one field in the text format of COPY: NULL as \N, bytes as \x followed by hex, and
// backslash, tab, newline and carriage return escaped. A tab inside a value therefore cannot split
// the field. Separators and the line end are left to the caller.
void PostgresResult::appendCopyText(QByteArray &line, const QVariant &value)
{
    if (isNullValue(value)) {
        line += "\\N";
        return;
    }
    const QByteArray text = value.metaType().id() == QMetaType::QByteArray
        ? QByteArrayLiteral("\\x") + value.toByteArray().toHex()
        : textOf(value);
    for (const char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

// Besides Qt's own connection error type, SQLSTATE class 08 (connection exception) and 57P
// (operator intervention, such as a server shutdown) count as a lost session.
bool PostgresResult::isSessionLost(const QSqlError &error)
{
    const QString state = error.nativeErrorCode();
    return error.type() == QSqlError::ConnectionError || state.startsWith(QLatin1String("57P"))
        || state.startsWith(QLatin1String("08"));
}

// Returns whether the connection can be used. A healthy connection not reported lost is left
// alone; otherwise it is reset, and the driver's setup and the extra session setup run again in
// one simple-protocol call. A failing setup gives false even though the link is up.
bool PostgresResult::reconnect(const QSqlDriver *driver, bool lost)
{
    PGconn *connection = connectionOf(driver);
    if (!connection)
        return false;
    if (PQstatus(connection) == CONNECTION_OK && !lost)
        return true;
    // A reset inside a transaction would end it, and later statements would then run outside it.
    // So the caller gets false and sees the failure instead.
    if (driver->property(InTransactionProperty).toBool())
        return false;
    PQreset(connection);
    if (PQstatus(connection) != CONNECTION_OK)
        return false;
    QByteArray setup(DriverSetup);
    const QString own = driver->property(SessionSetupProperty).toString();
    if (!own.isEmpty())
        setup += "; " + own.toUtf8();
    // The setup text holds several statements separated by semicolons, which only PQexec accepts,
    // not PQexecParams.
    PGresult *result = PQexec(connection, setup.constData());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}

PostgresResult::PostgresResult(const QSqlDriver *driver)
    : QSqlResult(driver)
{
}

PostgresResult::~PostgresResult()
{
    clearResult();
}

QByteArray PostgresResult::numbered(const QString &sql)
{
    return numberedPlaceholders(sql);
}

pg_conn *PostgresResult::connectionOf(const QSqlDriver *driver)
{
    // Not isOpen(): the driver says closed once the link broke, and the connection is still there
    // to be made anew.
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    // Qt names the type by the struct's tag or by the typedef, as its version goes.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    // The variant holds a PGconn pointer; constData points at that pointer, hence the double
    // indirection.
    return *static_cast<PGconn *const *>(handle.constData());
}

// Setting m_rows to 0 makes fetch fail until the next take.
void PostgresResult::clearResult()
{
    if (m_result)
        PQclear(m_result);
    m_result = nullptr;
    m_rows = 0;
}

// The raw PGresult, or null when nothing is held. It stays owned by this object and is freed on
// the next statement or on destruction.
QVariant PostgresResult::handle() const
{
    return QVariant::fromValue(static_cast<void *>(m_result));
}

// Takes ownership of result in every case: it is kept on success and freed through clearResult on
// failure. PGRES_EMPTY_QUERY, the answer to an empty text, counts as success with no rows.
bool PostgresResult::take(PGresult *result)
{
    m_result = result;
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
        m_rows = status == PGRES_TUPLES_OK ? PQntuples(result) : 0;
        setSelect(status == PGRES_TUPLES_OK);
        setActive(true);
        return true;
    }
    PGconn *connection = connectionOf(driver());
    const QString message
        = QString::fromUtf8(result ? PQresultErrorMessage(result) : (connection ? PQerrorMessage(connection) : ""))
              .trimmed();
    const QString state = result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
    // Kept for the transaction, which tells a lock it waited too long for from other failures.
    const_cast<QSqlDriver *>(driver())->setProperty(FailedStateProperty, state);
    // A connection that broke on the way is told apart, so the caller can open it again.
    const bool lost = !connection || PQstatus(connection) == CONNECTION_BAD || state.startsWith(QLatin1String("57P"))
        || state.startsWith(QLatin1String("08"));
    setLastError(QSqlError(QStringLiteral("QPSQL: Unable to create query"), message,
                           lost ? QSqlError::ConnectionError : QSqlError::StatementError, state));
    clearResult();
    return false;
}

// Nothing is sent to the server here. exec sends the rewritten text with its values each time as
// an unnamed statement.
bool PostgresResult::prepare(const QString &sql)
{
    clearResult();
    m_statement = numberedPlaceholders(sql);
    return true;
}

// Brings the object back to no result before each statement. reconnect is called without the lost
// flag, so it resets only a connection whose status is already not OK.
bool PostgresResult::ready(PGconn **connection)
{
    clearResult();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    // A connection found broken by an earlier statement is made anew before this one is sent.
    reconnect(driver());
    *connection = connectionOf(driver());
    if (!*connection || PQstatus(*connection) != CONNECTION_OK) {
        setLastError(QSqlError(QStringLiteral("QPSQL: Unable to create query"),
                               *connection ? QString::fromUtf8(PQerrorMessage(*connection)).trimmed()
                                           : QStringLiteral("no connection"),
                               QSqlError::ConnectionError));
        return false;
    }
    return true;
}

// Bytes go in binary format typed as bytea. Every other value goes as text with type 0, which
// leaves its type to the server to infer from the statement.
PostgresResult::Parameters::Parameters(const QList<QVariant> &values)
    : texts(size_t(values.size()))
    , pointers(size_t(values.size()), nullptr)
    , lengths(size_t(values.size()), 0)
    , formats(size_t(values.size()), 0)
    , types(size_t(values.size()), 0)
{
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant &value = values.at(i);
        if (isNullValue(value))
            continue;
        const auto at = size_t(i);
        if (value.metaType().id() == QMetaType::QByteArray) {
            texts[at] = value.toByteArray();
            formats[at] = 1; // binary: the bytes as they are
            types[at] = ByteaOid;
        } else {
            texts[at] = textOf(value);
        }
        pointers[at] = texts[at].constData();
        lengths[at] = int(texts[at].size());
    }
}

bool PostgresResult::exec()
{
    PGconn *connection = nullptr;
    if (!ready(&connection))
        return false;
    // Kept answers were read before this write, so they are dropped rather than handed out after
    // it.
    if (!startsWithSelect(m_statement))
        dropReadAhead(driver());
    const Parameters parameters(boundValues());
    // Wrapped so the same parameters can be sent a second time after a reconnect. The final 0 asks
    // for text results, which data parses.
    const auto send = [&] {
        return PQexecParams(connection, m_statement.constData(), parameters.count(), parameters.types.data(),
                            parameters.pointers.data(), parameters.lengths.data(), parameters.formats.data(), 0);
    };
    if (take(send()))
        return true;
    // The server went away since the last statement (restarted, link down): outside a transaction
    // the connection is made anew at once, and a read is sent again; a write is not, as it may
    // have been done.
    if (!isSessionLost(lastError()) || !reconnect(driver(), true) || !startsWithSelect(m_statement))
        return false;
    return take(send());
}

// Runs sql through the simple protocol with no bound values. A lost session is reset for the next
// statement, but this one is not sent again and still reports failure.
bool PostgresResult::reset(const QString &sql)
{
    PGconn *connection = nullptr;
    if (!ready(&connection))
        return false;
    if (!startsWithSelect(sql.toUtf8()))
        dropReadAhead(driver());
    // The simple protocol, as the driver sends an unprepared statement: DDL and several
    // statements in one text are allowed.
    if (take(PQexec(connection, sql.toUtf8().constData())))
        return true;
    if (isSessionLost(lastError()))
        reconnect(driver(), true);
    return false;
}

void PostgresResult::detachFromResultSet()
{
    clearResult();
}

// All rows are already in memory, so any row can be reached directly by index. For a statement
// without rows, m_rows is 0 and every fetch fails.
bool PostgresResult::fetch(int row)
{
    if (!isActive() || row < 0 || row >= m_rows)
        return false;
    setAt(row);
    return true;
}

bool PostgresResult::fetchFirst()
{
    return fetch(0);
}

// With no rows this asks for row -1, which fetch rejects.
bool PostgresResult::fetchLast()
{
    return fetch(m_rows - 1);
}

int PostgresResult::size()
{
    return isSelect() ? m_rows : -1;
}

// PQcmdTuples gives an empty string for commands without a count, such as CREATE, which reads as
// 0.
int PostgresResult::numRowsAffected()
{
    return m_result ? QByteArray(PQcmdTuples(m_result)).toInt() : -1;
}

bool PostgresResult::isNull(int field)
{
    return !m_result || at() < 0 || PQgetisnull(m_result, at(), field);
}

QVariant PostgresResult::data(int field)
{
    if (!m_result || at() < 0 || field < 0 || field >= PQnfields(m_result))
        return {};
    const Oid oid = PQftype(m_result, field);
    const QMetaType type = qtType(oid);
    // A NULL cell still carries its column's type, so a caller can tell a NULL integer from a NULL
    // text.
    if (PQgetisnull(m_result, at(), field))
        return QVariant(type, nullptr);
    const char *text = PQgetvalue(m_result, at(), field);
    const QByteArray raw = QByteArray::fromRawData(text, PQgetlength(m_result, at(), field));
    switch (type.id()) {
    case QMetaType::Bool:
        // In text output a boolean is "t" or "f".
        return QVariant(text[0] == 't');
    case QMetaType::LongLong:
        // As the driver answers: a positive bigint comes as unsigned.
        if (text[0] == '-')
            return raw.toLongLong();
        return raw.toULongLong();
    case QMetaType::Int:
        return raw.toInt();
    case QMetaType::Double: {
        // Keeps the exact digits, for example "12345678901234567890.12", which a double could not
        // hold.
        if (oid == NumericOid && numericalPrecisionPolicy() == QSql::HighPrecision)
            return QString::fromLatin1(raw);
        bool ok = false;
        double number = raw.toDouble(&ok);
        if (!ok) {
            if (qstricmp(text, "NaN") == 0)
                number = qQNaN();
            else if (qstricmp(text, "Infinity") == 0)
                number = qInf();
            else if (qstricmp(text, "-Infinity") == 0)
                number = -qInf();
            else
                return {};
        }
        if (oid == NumericOid) {
            // The double is truncated toward zero: 2.7 becomes 2.
            if (numericalPrecisionPolicy() == QSql::LowPrecisionInt64)
                return QVariant(qlonglong(number));
            if (numericalPrecisionPolicy() == QSql::LowPrecisionInt32)
                return QVariant(int(number));
        }
        return number;
    }
    case QMetaType::QDate:
        return QDate::fromString(QString::fromLatin1(raw), Qt::ISODate);
    case QMetaType::QTime:
        return QTime::fromString(QString::fromLatin1(raw), Qt::ISODate);
    case QMetaType::QDateTime: {
        const QString moment = QString::fromLatin1(raw);
        // The characters from index 11 on are the time after "YYYY-MM-DD ", so a '-' there can
        // only start an offset. A value without an offset comes from a timestamp without time zone
        // and is read as UTC.
        const QStringView time = QStringView(moment).mid(11);
        if (time.contains(u'-') || time.contains(u'+') || time.endsWith(u'Z'))
            return QDateTime::fromString(moment, Qt::ISODate);
        return QDateTime::fromString(moment + u'Z', Qt::ISODate);
    }
    case QMetaType::QByteArray: {
        size_t length = 0;
        // The driver's setup asks for bytea in escape output, which PQunescapeBytea decodes. The
        // buffer it allocates is copied and then freed with PQfreemem.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &length);
        QByteArray value(reinterpret_cast<const char *>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return value;
    }
    default:
        return QString::fromUtf8(raw);
    }
}

QSqlRecord PostgresResult::record() const
{
    QSqlRecord info;
    if (!isActive() || !isSelect() || !m_result)
        return info;
    const int count = PQnfields(m_result);
    for (int i = 0; i < count; ++i) {
        const Oid oid = PQftype(m_result, i);
        QSqlField field(QString::fromUtf8(PQfname(m_result, i)), qtType(oid));
        int length = PQfsize(m_result, i);
        int precision = PQfmod(m_result, i);
        // A precision of 3 matches the milliseconds that textOf writes and data reads back.
        if (oid == TimestampOid || oid == TimestampTzOid) {
            precision = 3;
        } else if (oid == NumericOid) {
            // A numeric modifier packs the precision in the high 16 bits and the scale plus 4 in
            // the low ones: numeric(10,2) reports 655366, giving length 10 and precision 2.
            if (precision != -1) {
                length = precision >> 16;
                precision = (precision - VarHeaderSize) & 0xffff;
            }
        } else if (length == -1 && precision >= VarHeaderSize) {
            length = precision - VarHeaderSize;
            precision = -1;
        }
        field.setLength(length);
        field.setPrecision(precision);
        info.append(field);
    }
    return info;
}

namespace {

// An answer read ahead, matched later only by the exact SQL text and the same values. It owns
// result until the answer is handed out or dropped.
struct KeptAnswer
{
    QString sql;
    QList<QVariant> values;
    PGresult *result = nullptr;
};

// Per thread, as each connection is used on one thread only.
thread_local QHash<const QSqlDriver *, QList<KeptAnswer>> keptAnswers;

} // namespace

// Frees every answer kept for this driver on this thread.
void PostgresResult::dropReadAhead(const QSqlDriver *driver)
{
    const auto found = keptAnswers.find(driver);
    if (found == keptAnswers.end())
        return;
    for (const KeptAnswer &answer : std::as_const(*found))
        PQclear(answer.result);
    keptAnswers.erase(found);
}

// Sends all statements in one pipeline and returns one slot per statement, null where no answer
// came. The caller owns every answer. With writesOnTheirOwn, a sync follows each write, so a
// failing write skips nothing after it; a failing read still skips the later statements up to the
// next sync.
std::vector<PGresult *> PostgresResult::sendTogether(const QSqlDriver *driver, const QList<Statement> &statements,
                                                     bool writesOnTheirOwn)
{
    std::vector<PGresult *> answers(size_t(statements.size()), nullptr);
    if (statements.isEmpty() || !reconnect(driver))
        return answers;
    PGconn *connection = connectionOf(driver);
    // Works only when the connection is not already in pipeline mode.
    if (!connection || PQpipelineStatus(connection) != PQ_PIPELINE_OFF || !PQenterPipelineMode(connection))
        return answers;
    std::vector<Parameters> parameters;
    // Reserving keeps each Parameters in place while later ones are added, so their pointers stay
    // valid.
    parameters.reserve(size_t(statements.size()));
    std::vector<bool> ownUnit(size_t(statements.size()), false);
    qsizetype sent = 0;
    for (const Statement &statement : statements) {
        const Parameters &values = parameters.emplace_back(statement.values);
        if (!PQsendQueryParams(connection, numberedPlaceholders(statement.sql).constData(), values.count(),
                               values.types.data(), values.pointers.data(), values.lengths.data(),
                               values.formats.data(), 0))
            break;
        // A sync point after a write: what follows runs apart from it.
        if (writesOnTheirOwn && !startsWithSelect(statement.sql.toUtf8())) {
            if (PQpipelineSync(connection) != 1)
                break;
            ownUnit[size_t(sent)] = true;
        }
        ++sent;
    }
    // If the final sync fails, no answers are read and every slot stays null.
    const bool synced = PQpipelineSync(connection) == 1;
    for (qsizetype i = 0; i < sent && synced; ++i) {
        PGresult *answer = PQgetResult(connection);
        // Each statement's answer ends with a null result.
        for (PGresult *rest = answer ? PQgetResult(connection) : nullptr; rest; rest = PQgetResult(connection))
            PQclear(rest);
        answers[size_t(i)] = answer;
        if (!answer)
            break;
        // After a write with its own sync, the next result must be the sync marker; anything else
        // means the stream is out of step, so reading stops.
        if (ownUnit[size_t(i)]) {
            PGresult *end = PQgetResult(connection);
            const bool atSync = end && PQresultStatus(end) == PGRES_PIPELINE_SYNC;
            PQclear(end);
            if (!atSync)
                break;
        }
    }
    // Reads the rest up to the final sync marker, since pipeline mode can only be left once
    // nothing is pending.
    while (synced && PQstatus(connection) == CONNECTION_OK) {
        PGresult *answer = PQgetResult(connection);
        if (!answer)
            break;
        const bool end = PQresultStatus(answer) == PGRES_PIPELINE_SYNC;
        PQclear(answer);
        if (end)
            break;
    }
    // PQexitPipelineMode fails while results are still pending.
    if (!PQexitPipelineMode(connection)) {
        // Answers still owed: the connection is no use until it is made anew. What came is kept,
        // so the caller can tell how far the server got.
        if (!driver->property(InTransactionProperty).toBool())
            reconnect(driver, true);
    }
    return answers;
}

// The result takes ownership of answer. A null answer is reported with SQLSTATE 08006 (connection
// failure), so isSessionLost treats it as a lost session.
PostgresResult *PostgresResult::fromAnswer(const QSqlDriver *driver, const QString &sql, pg_result *answer)
{
    auto *result = new PostgresResult(driver);
    result->setQuery(sql);
    if (answer && PQresultStatus(answer) == PGRES_PIPELINE_ABORTED) {
        // Skipped after an earlier statement of the message failed: that one's state stands.
        PQclear(answer);
        result->setLastError(QSqlError(QStringLiteral("QPSQL: Unable to create query"),
                                       QStringLiteral("skipped after an earlier statement failed"),
                                       QSqlError::StatementError, QStringLiteral("25P02")));
        return result;
    }
    if (!answer) {
        PGconn *connection = connectionOf(driver);
        result->setLastError(QSqlError(QStringLiteral("QPSQL: Unable to create query"),
                                       connection ? QString::fromUtf8(PQerrorMessage(connection)).trimmed()
                                                  : QStringLiteral("no connection"),
                                       QSqlError::ConnectionError, QStringLiteral("08006")));
        return result;
    }
    result->take(answer);
    return result;
}

// Moves the answers from index `from` on into the store for this driver, after any already kept.
// Every slot is set to null, so the caller must not free them. Failed answers are freed.
void PostgresResult::keepAnswers(const QSqlDriver *driver, const QList<Statement> &statements,
                                 std::vector<pg_result *> &answers, qsizetype from)
{
    QList<KeptAnswer> kept = keptAnswers.value(driver);
    for (qsizetype i = from; i < statements.size(); ++i) {
        PGresult *&answer = answers[size_t(i)];
        // A read that failed is not kept: sent again on its own, it reports its error as usual.
        if (answer && (PQresultStatus(answer) == PGRES_TUPLES_OK || PQresultStatus(answer) == PGRES_COMMAND_OK))
            kept.append({statements.at(i).sql, statements.at(i).values, answer});
        else if (answer)
            PQclear(answer);
        answer = nullptr;
    }
    if (!kept.isEmpty())
        keptAnswers.insert(driver, kept);
}

// Frees only the kept answers whose SQL text and values equal one of statements; answers kept for
// other statements stay.
void PostgresResult::dropReadAhead(const QSqlDriver *driver, const QList<Statement> &statements)
{
    const auto found = keptAnswers.find(driver);
    if (found == keptAnswers.end())
        return;
    found->removeIf([&statements](const KeptAnswer &answer) {
        for (const Statement &statement : statements) {
            if (answer.sql == statement.sql && answer.values == statement.values) {
                PQclear(answer.result);
                return true;
            }
        }
        return false;
    });
    if (found->isEmpty())
        keptAnswers.erase(found);
}

// Returns true only when every statement got rows or a command result. Whatever succeeded is kept
// either way.
bool PostgresResult::readAhead(QSqlDriver *driver, const QList<Statement> &statements)
{
    // Answers an enclosing action still keeps stay; an older answer of the same statement goes.
    dropReadAhead(driver, statements);
    std::vector<PGresult *> answers = sendTogether(driver, statements, true);
    const bool all = std::all_of(answers.begin(), answers.end(), [](PGresult *answer) {
        return answer && (PQresultStatus(answer) == PGRES_TUPLES_OK || PQresultStatus(answer) == PGRES_COMMAND_OK);
    });
    keepAnswers(driver, statements, answers, 0);
    return all;
}

// Hands out the first kept answer with the same text and values, removing it from the store. Null
// means none was kept, and the caller runs the statement as usual.
PostgresResult *PostgresResult::takeReadAhead(const QSqlDriver *driver, const QString &sql,
                                              const QList<QVariant> &values)
{
    const auto found = keptAnswers.find(driver);
    if (found == keptAnswers.end())
        return nullptr;
    for (qsizetype i = 0; i < found->size(); ++i) {
        const KeptAnswer &answer = found->at(i);
        if (answer.sql != sql || answer.values != values)
            continue;
        auto *result = new PostgresResult(driver);
        result->setQuery(sql);
        result->take(answer.result);
        found->removeAt(i);
        if (found->isEmpty())
            keptAnswers.erase(found);
        return result;
    }
    return nullptr;
}

// Both settings shape what data returns, as for a result made through the driver.
void PostgresResult::setReading(bool forwardOnly, QSql::NumericalPrecisionPolicy policy)
{
    setForwardOnly(forwardOnly);
    setNumericalPrecisionPolicy(policy);
}
