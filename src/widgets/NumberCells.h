#pragma once

#include "GridCellDelegate.h"
#include "GridColumn.h"

class QFontMetrics;
class QStyle;
class QWidget;

// A number is never shown cut: a number cell or footer too narrow for its text shows "####" and
// gives the full value as its tooltip, as spreadsheets do.
namespace NumberCells {

inline constexpr QLatin1StringView TooNarrow("####");

// Pixels a cell needs to show `text` whole, text margins included.
int neededWidth(const QFontMetrics &metrics, const QStyle *style, const QWidget *widget, const QString &text);
// The widest figure a money column (a number format with thousands separators) holds at its
// default width, 999,999,999.99 as its format shows it; empty for other columns.
QString largestMoney(const GridColumn &column);
// `text` if it fits in `width` pixels (margins included), else "####".
QString shownText(const QFontMetrics &metrics, const QStyle *style, const QWidget *widget, const QString &text,
                  int width);

} // namespace NumberCells

// The grid's default delegate: number columns show "####" with the value as tooltip when narrower
// than their text; every other cell draws as usual.
class NumberCellDelegate : public GridCellDelegate
{
    Q_OBJECT
public:
    using GridCellDelegate::GridCellDelegate;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    bool isNumber(const QModelIndex &index) const;
};
