/*
 * Writes one LogRec row holding the operator name, the operation, and the clock's date and time as
 * separate text columns.
 */
#include "OperatorLog.h"

#include "Clock.h"
#include "Session.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "db/SqlExec.h"

#include <QDebug>

void WriteLog(Database &database, const Session &session, const Clock &clock, const QString &operation)
{
    WriteLog(database, session.CurOperName, clock, operation);
}

void WriteLog(Database &database, const QString &who, const Clock &clock, const QString &operation)
{
    const QDateTime now = clock.now();
    const QString sql
        = QStringLiteral("INSERT INTO LogRec (F_EmpName, F_OperType, F_OperDate, F_OperTime) VALUES (?, ?, ?, ?)");
    // The name is cut to the F_EmpName width from Schema, so even a long code tried at sign-in
    // fits the column.
    const QVariantList values {who.left(Schema::textSize(QStringLiteral("LogRec"), QStringLiteral("F_EmpName"))),
                               operation, now.toString(QStringLiteral("yyyy-MM-dd")),
                               now.toString(QStringLiteral("HH:mm:ss"))};
    QSqlQuery query(database.connection());
    QString error;
    // The insert runs through retryWhileBusy; if it still fails, only a warning with the last
    // error text is written.
    if (!database.retryWhileBusy(query, [&] { return execBound(query, sql, values, &error); }))
        qWarning().noquote() << "operator log not written:" << error;
}
