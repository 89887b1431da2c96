/*
 * Makes a saved contact the client's only main contact. It first clears the F_IFkey flag of the
 * client's other contacts, then copies the contact's non-empty name, department, duty and office
 * phone into the t_client row's main-contact columns.
 */
#include "MainContact.h"

#include "db/RecordValues.h"
#include "db/SqlExec.h"

#include <QSqlQuery>
#include <QStringList>

namespace MainContact {

bool apply(QSqlQuery &query, qint64 clientId, qint64 clientNumber, qint64 contactId, const QVariantMap &contact,
           QString *error)
{
    // Rows without a client number belong to nobody: they are no other contacts of this client.
    if (clientNumber > 0
        && !execBound(query, QStringLiteral("UPDATE t_linkman SET F_IFkey = ? WHERE F_cltID = ? AND F_ID <> ?"),
                      {false, clientNumber, contactId}, error))
        return false;

    static const QList<std::pair<const char *, const char *>> copied {
        {"F_name", "F_LXRname"},
        {"F_dept", "F_LXRdept"},
        {"F_duty", "F_LXRduty"},
        {"F_officePhone", "F_LXRphone"},
    };
    // Only non-empty values get an assignment. With just a name and an office phone the statement
    // reads "UPDATE t_client SET F_LXRname = ?, F_LXRphone = ? WHERE F_ID = ?", bound to name,
    // phone and clientId.
    QStringList assignments;
    QVariantList values;
    for (const auto &[from, to] : copied) {
        const QString value = recordValue(contact, QString::fromLatin1(from)).toString().trimmed();
        if (value.isEmpty())
            continue;
        assignments.append(QString::fromLatin1(to) + QStringLiteral(" = ?"));
        values.append(value);
    }
    // With nothing to copy, no statement runs and the call succeeds.
    if (assignments.isEmpty())
        return true;
    values.append(clientId);
    return execBound(
        query, QStringLiteral("UPDATE t_client SET %1 WHERE F_ID = ?").arg(assignments.join(QStringLiteral(", "))),
        values, error);
}

} // namespace MainContact
