/*
 * Exposes a model's rows to reports, either through a GridModel's stored values or through item
 * data in one role, optionally narrowed to a list of rows.
 */
#include "ModelDataset.h"

#include "widgets/GridModel.h"

ModelDataset::ModelDataset(const QAbstractItemModel &model, QList<int> rows, int role)
    : m_model(model)
    , m_rows(std::move(rows))
    , m_role(role)
{
    for (int c = 0; c < model.columnCount(); ++c)
        m_fields.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
}

ModelDataset::ModelDataset(const GridModel &model, QList<int> rows)
    : m_model(model)
    , m_grid(&model)
    , m_rows(std::move(rows))
{
    for (const GridColumn &column : model.gridColumns())
        m_fields.append(column.fieldName);
}

int ModelDataset::rowCount() const
{
    // An empty row list stands for every model row.
    return m_rows.isEmpty() ? m_model.rowCount() : int(m_rows.size());
}

QVariant ModelDataset::value(int row, int field) const
{
    const int source = modelRow(row);
    // A row beyond the narrowing list maps to -1 and yields an invalid value, as does an
    // out-of-range field.
    if (source < 0 || source >= m_model.rowCount() || field < 0 || field >= m_fields.size())
        return {};
    if (m_grid)
        return m_grid->value(source, field);
    return m_model.data(m_model.index(source, field), m_role);
}
