/*
 * Decides whether a number fits its cell. neededWidth measures the text plus the style's side
 * margins and one pixel for the grid line, and shownText compares that with the cell width,
 * returning the text or "####". largestMoney gives the sample figure a money column's format
 * produces. The delegate uses shownText both to swap the painted text and to decide on the
 * tooltip, so for the same cell width the two always agree.
 */
#include "NumberCells.h"

#include "GridModel.h"
#include "core/NumberFormat.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

namespace NumberCells {

namespace {

constexpr double LargestFigure = 999999999.99;

} // namespace

int neededWidth(const QFontMetrics &metrics, const QStyle *style, const QWidget *widget, const QString &text)
{
    // The item view draws text inside a margin on either side, and the grid line takes one pixel.
    const int margin = style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1 : 4;
    return metrics.horizontalAdvance(text) + 2 * margin + 1;
}

QString largestMoney(const GridColumn &column)
{
    if (column.kind != ColumnKind::Number || column.displayFormat.trimmed().isEmpty())
        return {};
    // Only the first section, the part before any ';', is checked for thousands separators. A
    // format without them gives an empty string.
    if (!NumberFormat::parseSection(NumberFormat::splitSections(column.displayFormat).at(0)).thousands)
        return {};
    return NumberFormat::formatNumber(LargestFigure, column.displayFormat);
}

QString shownText(const QFontMetrics &metrics, const QStyle *style, const QWidget *widget, const QString &text,
                  int width)
{
    // An exact fit counts: text needing 59 pixels shows whole in a 59 pixel cell.
    return neededWidth(metrics, style, widget, text) <= width ? text : QString(TooNarrow);
}

} // namespace NumberCells

bool NumberCellDelegate::isNumber(const QModelIndex &index) const
{
    // This is false for any model other than a GridModel, including a proxy, and for a column past
    // the end of gridColumns.
    const auto *model = qobject_cast<const GridModel *>(index.model());
    return model && index.column() < model->gridColumns().size()
        && model->gridColumns().at(index.column()).kind == ColumnKind::Number;
}

void NumberCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A size hint asks without a cell rectangle: the whole text is what it measures.
    if (!isNumber(index) || option->text.isEmpty() || option->rect.width() <= 0)
        return;
    const QWidget *widget = option->widget;
    option->text = NumberCells::shownText(option->fontMetrics, widget ? widget->style() : nullptr, widget, option->text,
                                          option->rect.width());
}

bool NumberCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event && view && isNumber(index)) {
        const QString text = index.data(Qt::DisplayRole).toString();
        // This is the same test painting uses, so the tooltip appears only where the cell showed
        // "####". Otherwise the default help handling runs.
        if (NumberCells::shownText(option.fontMetrics, view->style(), view, text, option.rect.width()) != text) {
            QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
