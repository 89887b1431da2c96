#pragma once

#include "RecordEditor.h"

class DataGrid;

// The rows of a grid's SQL list as an editor's navigator walks them: moving makes the row the
// grid's current one, reading further pages of the list when needed.
class GridCursor final : public RecordCursor
{
public:
    explicit GridCursor(DataGrid &grid);

    int count() const override;
    int position() const override;
    bool moveTo(int position) override;
    QVariantMap current() const override;

private:
    DataGrid &m_grid;
};
