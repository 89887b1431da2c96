/*
 * Makes a goods grid editable with only the picker-filled fields kept read-only, then puts the
 * ellipsis button on the name column.
 */
#include "GoodsColumns.h"

#include "DataGrid.h"
#include "GridModel.h"

EllipsisDelegate *SetGoodsColumnsEditable(DataGrid &grid)
{
    GridModel *model = grid.model();
    if (!model)
        return nullptr;
    // Matched without regard to case, so a column reported as "f_gdname" is locked as well.
    const QStringList filledByPicker {QStringLiteral("F_GDname"), QStringLiteral("F_type"), QStringLiteral("F_spec"),
                                      QStringLiteral("F_unit")};
    QList<GridColumn> columns = grid.columns();
    for (GridColumn &column : columns)
        column.readOnly = filledByPicker.contains(column.fieldName, Qt::CaseInsensitive);
    // The edits are made on a local copy of the list, so they reach the grid only through this
    // call.
    grid.setColumns(columns);
    grid.setEditable(true);
    const int name = model->columnOf(QStringLiteral("F_GDname"));
    // A negative index means the model has no such field, and then no button is made.
    return name >= 0 ? grid.setButtonColumn(name) : nullptr;
}
