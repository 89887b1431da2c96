#pragma once

#include "reports/ShowTemplate.h"

class AppContext;
class ClientListPanel;
class QWidget;

// The printed reports of the main window's client list: frxMain is the current client (for the
// statistics list and the address labels, every client of the list in its order), frxDetail1 …
// frxDetail9 that client's records of the nine kinds, read from the database whether or not
// their pages were ever opened.
namespace ClientReports {

// Whether the report lists every client of the list rather than the current one.
bool listsAllClients(const QString &fileName);

TemplateInputs inputs(AppContext &context, const ClientListPanel &clients, const QString &fileName);

// Previews the catalogue's client report `fileName`; with an empty list nothing happens (false).
bool preview(AppContext &context, QWidget *parent, const ClientListPanel &clients, const QString &fileName);

// "设计": the catalogue's client report `fileName` in the designer, with the same rows the preview
// gets; with an empty list nothing happens (false).
bool design(AppContext &context, QWidget *parent, const ClientListPanel &clients, const QString &fileName);

} // namespace ClientReports
