/*
 * Puts a list window's rows into a report or a spreadsheet. The print and design commands both
 * register the model's rows as the dataset "frxDM" before handing the template on, export goes
 * through the grid's own source, and layout saving asks first.
 */
#include "ListWindowCommands.h"

#include "ReportDesigner.h"
#include "ShowTemplate.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "widgets/DataGrid.h"
#include "widgets/GridExport.h"
#include "widgets/SqlListModel.h"

namespace ListWindowCommands {

bool printList(AppContext &context, QWidget *owner, const SqlListModel &model, const QString &templateFile,
               const QString &dateRange)
{
    // An empty list opens no preview; false tells the caller nothing was shown.
    if (model.rowCount() == 0)
        return false;
    TemplateInputs inputs;
    inputs.datasets.insert(QStringLiteral("frxDM"), listDataset(model));
    inputs.memos.insert(QStringLiteral("MemoDate"), dateRange);
    ShowTemplate(context, owner, templateFile, inputs);
    return true;
}

void designPrintout(AppContext &context, QWidget *owner, const SqlListModel &model, const QString &templateFile)
{
    ReportRenderer::Datasets datasets;
    datasets.insert(QStringLiteral("frxDM"), listDataset(model));
    DesignTemplate(context, templatePath(context, templateFile), datasets, owner);
}

void exportList(AppContext &context, QWidget *owner, DataGrid &grid, const QString &title)
{
    // A grid that yields no source exports nothing.
    if (const auto source = grid.makeSource())
        ExportGridToExcel(owner, *source, title, context);
}

void saveLayout(AppContext &context, DataGrid &grid, const QString &layoutName)
{
    // Only a Yes answer saves.
    if (context.prompter().ShowMess(QStringLiteral("真的要保存当前网格设置吗？"), MessageKind::Confirm)
        == Prompter::Yes)
        grid.saveLayout(context.data(), layoutName);
}

} // namespace ListWindowCommands
