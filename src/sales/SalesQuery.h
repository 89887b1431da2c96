#pragma once

#include "core/SalesmanRestriction.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class SqlDialect;
struct GridColumn;
struct Session;

// The conditions of the sales query; an unset date or a blank text narrows nothing.
struct SalesQueryFilter
{
    std::optional<QDate> shippedFrom, shippedTo; // F_FHdate
    std::optional<QDate> receivedFrom, receivedTo; // F_SHdate
    QString client; // the client's name starts with it
    QString shipper; // contained in F_FHemp
    QString sourceNumber; // contained in F_OLDcode
    QString receiver; // F_SHemp starts with it
    QString receiverPhone; // F_SHphone starts with it
    QString address; // contained in F_SHaddress
    // A document is listed when one of its lines meets every goods condition given.
    QString goodsCode; // starts with
    QString goodsName; // contained
    QString goodsType; // starts with
};

namespace SalesQuery {

// The sales documents of every client the operator may see, joined to their clients, each text
// bound; the list sorts by the document number. Date bounds never take in the stored "no date":
// a document never received has no receiving date before any day.
SqlCondition statement(const SqlDialect &dialect, const Session &session, const SalesQueryFilter &filter);
QList<GridColumn> designedColumns();

} // namespace SalesQuery
