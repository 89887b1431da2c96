/*
 * Turns a statistics list into its grouped printout. prepare reads the model's rows again through
 * StatisticsGroups::groupedRows and hands them to the template as frxDM, with the date range.
 * regroup then edits the loaded template's first group header so that it breaks on the same
 * F_group key the rows are sorted by.
 */
#include "StatisticsGroupPrint.h"

#include "core/AppContext.h"
#include "db/SqlExec.h"
#include "reports/Report.h"
#include "reports/ShowTemplate.h"
#include "widgets/SqlListModel.h"

#include <QSqlQuery>

namespace StatisticsGroupPrint {

void regroup(Report &report, StatisticsGrouping grouping)
{
    ReportTemplate changed = report.reportTemplate();
    bool grouped = false;
    for (Band &band : changed.bands) {
        if (band.type != BandType::GroupHeader)
            continue;
        band.condition = QStringLiteral("F_group");
        grouped = true;
        for (ReportObject &object : band.objects) {
            if (object.kind == ObjectKind::Text) {
                // For Salesman the text becomes "业务员：[IIF(F_group = '', '（空）', F_group)]". Only
                // the first text object of the first group header is changed.
                object.text = StatisticsGroups::caption(grouping)
                    + QStringLiteral("：[IIF(F_group = '', '%1', F_group)]").arg(StatisticsGroups::label({}));
                break;
            }
        }
        break;
    }
    // A template that failed to load keeps its reason.
    if (grouped)
        report.setTemplate(changed);
}

bool prepare(Report &report, AppContext &context, const StatisticsListKind &kind, StatisticsGrouping grouping,
             const SqlListModel &model, const QString &dateRange)
{
    const SqlCondition rows = StatisticsGroups::groupedRows(
        model.database().dialect(), kind, grouping, {model.statement(), model.parameters()}, model.orderByClause());
    QSqlQuery query(model.database().connection());
    query.setForwardOnly(true);
    // The rows come from a forward-only query; if it fails, false is returned and the template is
    // not loaded.
    if (!execBound(query, rows.sql, rows.params))
        return false;
    TemplateInputs inputs;
    inputs.datasets.insert(QStringLiteral("frxDM"), std::make_shared<MemoryDataset>(MemoryDataset::fromQuery(query)));
    inputs.memos.insert(QStringLiteral("MemoDate"), dateRange);
    // regroup comes after prepareTemplate because it edits the template that call has loaded.
    prepareTemplate(report, context, kind.templateFile, inputs);
    regroup(report, grouping);
    return true;
}

} // namespace StatisticsGroupPrint
