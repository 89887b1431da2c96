#pragma once

class DataGrid;
class EllipsisDelegate;

// A grid of goods lines made editable: every column can be typed in except the goods name, type,
// 规格 (size) and unit, which the goods picker fills from the "..." button on the name column.
// Returns that button's delegate (its buttonClicked opens the picker); null when the grid has no
// F_GDname column.
EllipsisDelegate *SetGoodsColumnsEditable(DataGrid &grid);
