#pragma once

#include "ReportDataset.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

class AppContext;
class QWidget;
class Report;
class SqlListModel;

// What a window hands its template: rows by alias, memo texts, report variables.
struct TemplateInputs
{
    QMap<QString, std::shared_ptr<const ReportDataset>> datasets;
    QMap<QString, QString> memos;
    QMap<QString, QVariant> variables;
    // What the printout is, proposed as the name of an exported file ("XS20260101001 华东机械");
    // empty: the template's title and today's date.
    QString documentName;
};

// Every row of a window's list, in its order, with every field of its statement, read again from
// the statement a page at a time, so the printout does not depend on which pages of the list were
// read or which columns are shown, and a list of any length prints without being held in memory.
// Empty when the statement fails (the window's own list shows that).
std::shared_ptr<const ReportDataset> listDataset(const SqlListModel &model);

// The file of a catalogue template in the home's Qr folder.
QString templatePath(AppContext &context, const QString &fileName);

// Loads the template from the home's Qr folder into `report`, replacing whatever it held, and sets
// the inputs, the rows per page of the settings (PageMaxRow) and today. A missing file leaves an
// empty report without a file name; a file that is not a template leaves an empty report whose
// pages list why.
void prepareTemplate(Report &report, AppContext &context, const QString &fileName, const TemplateInputs &inputs);

// "打印": a new report loaded fresh from its file every time (never the one shown before), then
// its preview, modal over `parent`.
void ShowTemplate(AppContext &context, QWidget *parent, const QString &fileName, const TemplateInputs &inputs);
