/*
 * Turns a catalogue template into a ready report and shows it. prepareTemplate loads the file from
 * the reports folder, then pushes the caller's memos, datasets and variables, the session's rows
 * per page and today's date into the report. ShowTemplate runs this on a new Report each time
 * before opening it in a modal preview.
 */
#include "ShowTemplate.h"

#include "ListDataset.h"
#include "Report.h"
#include "ReportCatalogue.h"
#include "ReportPreview.h"

#include "core/AppContext.h"
#include "widgets/SqlListModel.h"

#include <QFileInfo>

std::shared_ptr<const ReportDataset> listDataset(const SqlListModel &model)
{
    return std::make_shared<ListDataset>(model);
}

QString templatePath(AppContext &context, const QString &fileName)
{
    return context.home().reportsFolder() + u'/' + fileName;
}

void prepareTemplate(Report &report, AppContext &context, const QString &fileName, const TemplateInputs &inputs)
{
    QString error;
    report.load(templatePath(context, fileName), &error); // the reason is listed with the pages
    for (auto it = inputs.memos.cbegin(); it != inputs.memos.cend(); ++it)
        report.setMemoText(it.key(), it.value()); // a memo the template lacks is skipped
    for (auto it = inputs.datasets.cbegin(); it != inputs.datasets.cend(); ++it)
        report.setDataset(it.key(), it.value());
    report.setVariable(QStringLiteral("PageMaxRow"), context.session().iPrintNum);
    // Caller variables are set after PageMaxRow, so a PageMaxRow in `inputs.variables` overrides
    // the session value.
    for (auto it = inputs.variables.cbegin(); it != inputs.variables.cend(); ++it)
        report.setVariable(it.key(), it.value());
    report.setToday(context.clock().today());
    QString name = inputs.documentName;
    if (name.isEmpty()) {
        const ReportEntry *entry = ReportCatalogue::find(fileName);
        // A file "orders.v2.json" that is not in the catalogue gives "orders.v2", a space and
        // today's date as yyyy-MM-dd.
        name = (entry ? entry->title : QFileInfo(fileName).completeBaseName()) + u' '
            + context.clock().today().toString(QStringLiteral("yyyy-MM-dd"));
    }
    report.setDocumentName(name);
}

void ShowTemplate(AppContext &context, QWidget *parent, const QString &fileName, const TemplateInputs &inputs)
{
    Report report;
    prepareTemplate(report, context, fileName, inputs);
    ReportPreview preview(report, context, parent);
    preview.exec();
}
