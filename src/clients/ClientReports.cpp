/*
 * Builds the datasets a client report template prints and hands them to the preview or the
 * designer. inputs() fills frxMain, which holds the whole list's model for the two list templates
 * and only the current client's row otherwise. It then adds one frxDetailN per related kind, each
 * read from the database by the current client number. preview() and design() both do nothing on
 * an empty list and pass the same inputs, so the designer works on the rows the preview prints.
 */
#include "ClientReports.h"

#include "reports/ReportDesigner.h"

#include "ClientListPanel.h"
#include "RelatedKinds.h"

#include "core/AppContext.h"
#include "db/SqlExec.h"

#include <QSqlQuery>

namespace {

std::shared_ptr<const ReportDataset> rowsOf(AppContext &context, const QString &sql, const QVariantList &params)
{
    // The read runs on the program's own connection and is walked once, forward only, while its
    // rows are copied into the in-memory dataset.
    QSqlQuery query(context.database().connection());
    query.setForwardOnly(true);
    if (!execBound(query, sql, params))
        return std::make_shared<MemoryDataset>(); // printed empty; the list itself shows the fault
    return std::make_shared<MemoryDataset>(MemoryDataset::fromQuery(query));
}

// QVariantMap keys() and values() come in the same key order, so each value lines up with its
// column name. With no current client, both lists are empty and the dataset has no columns and no
// rows.
std::shared_ptr<const ReportDataset> currentClient(const ClientListPanel &clients)
{
    const QVariantMap values = clients.currentClient();
    QList<QVariantList> rows;
    if (!values.isEmpty())
        rows.append(values.values());
    return std::make_shared<MemoryDataset>(values.keys(), rows);
}

} // namespace

namespace ClientReports {

bool listsAllClients(const QString &fileName)
{
    return fileName.compare(QStringLiteral("frCltList.fr3"), Qt::CaseInsensitive) == 0
        || fileName.compare(QStringLiteral("frCltBiaoqian.fr3"), Qt::CaseInsensitive) == 0;
}

TemplateInputs inputs(AppContext &context, const ClientListPanel &clients, const QString &fileName)
{
    TemplateInputs result;
    if (listsAllClients(fileName)) {
        result.datasets.insert(QStringLiteral("frxMain"), listDataset(*clients.model()));
    } else {
        result.datasets.insert(QStringLiteral("frxMain"), currentClient(clients));
    }
    // A client without a number has no records: they would be every orphan row numbered 0.
    const qint64 client = clients.currentClientNumber();
    for (const RelatedKind &kind : RelatedKinds::all()) {
        // With no number, the clause "and 1 = 0" keeps the statement and its one bound parameter
        // but matches nothing. For example, client 0 gives "where F_cltID = ? and 1 = 0", bound to
        // 0.
        const QString sql = QStringLiteral("select * from %1 where F_cltID = ? %2 order by %3")
                                .arg(kind.table, client > 0 ? QString() : QStringLiteral("and 1 = 0"), kind.orderBy);
        result.datasets.insert(QStringLiteral("frxDetail%1").arg(kind.number), rowsOf(context, sql, {client}));
    }
    return result;
}

bool preview(AppContext &context, QWidget *parent, const ClientListPanel &clients, const QString &fileName)
{
    if (clients.isEmpty())
        return false;
    ShowTemplate(context, parent, fileName, inputs(context, clients, fileName));
    return true;
}

bool design(AppContext &context, QWidget *parent, const ClientListPanel &clients, const QString &fileName)
{
    if (clients.isEmpty())
        return false;
    DesignTemplate(context, templatePath(context, fileName), inputs(context, clients, fileName).datasets, parent);
    return true;
}

} // namespace ClientReports
