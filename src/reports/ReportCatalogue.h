#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The report templates the program knows: each file in the home's Qr folder, which window prints
// it, the aliases of the rows it is handed and the values the program sets in it.
struct ReportEntry
{
    QString fileName; // "frCltList.fr3", in the home's Qr folder
    QString title; // what the window calls it
    QStringList aliases;
    QStringList memos; // memo objects the program fills
    QStringList variables; // report variables the program sets
};

namespace ReportCatalogue {

const QList<ReportEntry> &all();
// Null when the name is none of the catalogue's (letter case ignored).
const ReportEntry *find(const QString &fileName);
// The ten reports of the current client, in the order the report manager lists them.
QList<ReportEntry> clientReports();

} // namespace ReportCatalogue
