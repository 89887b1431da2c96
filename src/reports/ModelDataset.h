#pragma once

#include "ReportDataset.h"

#include <QPointer>

class QAbstractItemModel;
class GridModel;

// The rows of a window's list model, read in place. Field names come from the grid's columns
// for a GridModel (F_cltName), else from the horizontal header texts. A list of rows narrows it to
// those rows, in that order: the current client of the main list, the selected documents.
class ModelDataset final : public ReportDataset
{
public:
    explicit ModelDataset(const QAbstractItemModel &model, QList<int> rows = {}, int role = Qt::EditRole);
    // GridModel values are the raw stored values (numbers, dates), not the displayed texts.
    explicit ModelDataset(const GridModel &model, QList<int> rows = {});

    QStringList fieldNames() const override { return m_fields; }
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    bool readsOnAnyThread() const override { return false; }

private:
    int modelRow(int row) const { return m_rows.isEmpty() ? row : m_rows.value(row, -1); }

    const QAbstractItemModel &m_model;
    const GridModel *m_grid = nullptr;
    QList<int> m_rows;
    int m_role = Qt::EditRole;
    QStringList m_fields;
};
