#pragma once

#include <QVariantMap>

class QSqlQuery;

// A contact marked as the client's main contact (F_IFkey): the only one of the client, and its
// name, department, duty and office telephone copied into the client row's main-contact columns
// (F_LXRname … F_LXRphone), which lists and searches read without a join. Runs inside the
// transaction that writes the contact, so the client never has two main contacts or a copy of a
// contact that was not saved.
namespace MainContact {

// `contact` holds the saved contact's columns (trimmed); an empty value leaves the client's
// column as it was. False on a failed statement (the error in *error).
bool apply(QSqlQuery &query, qint64 clientId, qint64 clientNumber, qint64 contactId, const QVariantMap &contact,
           QString *error = nullptr);

} // namespace MainContact
