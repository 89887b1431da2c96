/*
 * Wraps a DataGrid over a RowBufferModel that edits the SalesDocument's line buffer in place. The
 * model's dataChanged drives lineChanged, which rewrites F_totalPrice from
 * SalesDocument::lineAmountUnits when a price, quantity or rate cell changes. The m_updating flag
 * keeps that rewrite, and the column restyling in setEditable, from feeding back into lineChanged.
 * The name column's button opens the goods picker, and finishEditing commits the open editor and
 * lets the document drop the current line if it is new and blank.
 */
#include "SalesLinesGrid.h"

#include "SalesDocument.h"
#include "core/AppContext.h"
#include "core/DataServices.h"
#include "core/SalesAmount.h"
#include "core/Session.h"
#include "reference/GoodsPicker.h"
#include "widgets/DataGrid.h"
#include "widgets/EllipsisDelegate.h"
#include "widgets/RowBufferModel.h"

#include <QTableView>

#include <cmath>

namespace {

QString captionOf(const QString &field)
{
    static const QHash<QString, QString> captions {
        {QStringLiteral("F_GDcode"), QStringLiteral("编号")},     {QStringLiteral("F_GDname"), QStringLiteral("名称")},
        {QStringLiteral("F_type"), QStringLiteral("类型")},       {QStringLiteral("F_spec"), QStringLiteral("规格")},
        {QStringLiteral("F_unit"), QStringLiteral("单位")},       {QStringLiteral("F_amount"), QStringLiteral("数量")},
        {QStringLiteral("F_price"), QStringLiteral("单价")},      {QStringLiteral("F_rate"), QStringLiteral("折扣")},
        {QStringLiteral("F_totalPrice"), QStringLiteral("金额")}, {QStringLiteral("F_memo1"), QStringLiteral("备注")}};
    // A field with no entry is shown under its own name.
    return captions.value(field, field);
}

// Fields filled only from the catalogue; setEditable keeps these read-only even when the grid is
// editable.
bool fromCatalogue(const QString &field)
{
    return field == QStringLiteral("F_GDname") || field == QStringLiteral("F_type") || field == QStringLiteral("F_spec")
        || field == QStringLiteral("F_unit");
}

// Fields whose change recomputes the line amount, compared case-insensitively like the format
// checks in setEditable.
bool movesAmount(const QString &field)
{
    return field.compare(QStringLiteral("F_price"), Qt::CaseInsensitive) == 0
        || field.compare(QStringLiteral("F_amount"), Qt::CaseInsensitive) == 0
        || field.compare(QStringLiteral("F_rate"), Qt::CaseInsensitive) == 0;
}

} // namespace

SalesLinesGrid::SalesLinesGrid(AppContext &context, SalesDocument &document, const QStringList &fields,
                               GoodsPickMode pickMode, QWidget *parent)
    : QObject(parent)
    , m_context(context)
    , m_document(document)
    , m_fields(fields)
    , m_pickMode(pickMode)
    , m_grid(new DataGrid(parent))
    , m_model(new RowBufferModel(document.lines(), this))
{
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    const Session &session = context.session();
    QList<GridColumn> columns;
    for (const QString &field : fields) {
        // The name column starts wider (140) than the rest (72).
        GridColumn column(field, captionOf(field), field == QStringLiteral("F_GDname") ? 140 : 72);
        column.kind = GridFormat::kindOf(QStringLiteral("t_XSdetail"), field);
        if (column.kind == ColumnKind::Number)
            column.alignment = 2;
        if (field == QStringLiteral("F_price"))
            column.displayFormat = session.PriceFormat;
        else if (field == QStringLiteral("F_amount") || field == QStringLiteral("F_rate"))
            column.displayFormat = session.AmountFormat;
        else if (field == QStringLiteral("F_totalPrice"))
            column.displayFormat = session.TotalFormat;
        // The footer puts the caption under the code column and sums under quantity and amount.
        if (field == QStringLiteral("F_GDcode")) {
            column.footerType = FooterType::Text;
            column.footerValue = QStringLiteral("合  计");
        } else if (field == QStringLiteral("F_amount") || field == QStringLiteral("F_totalPrice")) {
            column.footerType = FooterType::Sum;
        }
        columns.append(column);
    }
    m_grid->setDesignedColumns(columns);
    m_grid->setModel(m_model);
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_model->setNewRowDefaults(SalesDocument::newLineValues());
    // The button picks goods only while the grid is editable.
    EllipsisDelegate *goods = m_grid->setButtonColumn(columnOf(QStringLiteral("F_GDname")));
    connect(goods, &EllipsisDelegate::buttonClicked, this, [this] {
        if (m_grid->isEditable())
            pickGoods();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, &SalesLinesGrid::lineChanged);
    // A line taking goods back (a negative quantity) stands out.
    m_model->setRowColours([this](int row) -> std::optional<std::pair<QColor, QColor>> {
        // The quantity is rounded before the sign test: -0.4 rounds to zero and is not marked,
        // while -0.6 rounds to -1 and the row is drawn in red on the button colour.
        if (std::round(m_document.lines().value(row, QStringLiteral("F_amount")).toDouble()) < 0)
            return std::pair {QColor(Qt::red), m_grid->palette().color(QPalette::Button)};
        return std::nullopt;
    });
    // A new grid is read-only until its owner calls setEditable(true).
    setEditable(false);
}

void SalesLinesGrid::setEditable(bool editable)
{
    m_editable = editable;
    const Session &session = m_context.session();
    // Each column is a copy of the model's current one, so a loaded layout's order and widths
    // stay; only the read-only state and number format are changed.
    const QList<GridColumn> current = m_model->gridColumns();
    // A column's new look repaints its cells; that is no edit, so no amount is computed again
    // (an amount the operator typed over stays).
    m_updating = true;
    for (int c = 0; c < current.size(); ++c) {
        GridColumn column = current.at(c);
        const QString &field = column.fieldName;
        column.readOnly = !editable || fromCatalogue(field);
        if (field.compare(QStringLiteral("F_price"), Qt::CaseInsensitive) == 0)
            column.displayFormat = session.PriceFormat;
        else if (field.compare(QStringLiteral("F_amount"), Qt::CaseInsensitive) == 0
                 || field.compare(QStringLiteral("F_rate"), Qt::CaseInsensitive) == 0)
            column.displayFormat = session.AmountFormat;
        else if (field.compare(QStringLiteral("F_totalPrice"), Qt::CaseInsensitive) == 0)
            column.displayFormat = session.TotalFormat;
        m_model->updateGridColumn(c, column);
    }
    m_updating = false;
    m_grid->setEditable(editable);
}

bool SalesLinesGrid::loadLayout(const QString &name)
{
    const bool loaded = m_grid->loadLayout(m_context.data(), name);
    // A stored layout may carry its own read-only flags and formats; reapplying the current
    // editable state puts the session's formats and the catalogue-only rule back over them.
    setEditable(m_editable);
    return loaded;
}

void SalesLinesGrid::refresh()
{
    m_model->refresh();
}

void SalesLinesGrid::lineChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (m_updating)
        return;
    // If no column in the changed range is price, quantity or rate, nothing is recomputed; so the
    // F_totalPrice write below also stops here, besides the m_updating guard.
    const QList<GridColumn> &columns = m_model->gridColumns();
    bool amountMoves = false;
    for (int c = topLeft.column(); c <= bottomRight.column(); ++c)
        amountMoves = amountMoves || movesAmount(columns.value(c).fieldName);
    if (!amountMoves)
        return;
    m_updating = true;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // An empty result means the line's amount cannot be computed, and its stored total is left
        // as it is.
        const auto units = SalesDocument::lineAmountUnits(m_document.lines(), row);
        if (units)
            m_model->setFieldValue(row, QStringLiteral("F_totalPrice"), SalesAmount::toDouble(*units));
    }
    m_updating = false;
}

void SalesLinesGrid::addLine()
{
    // The new row goes at the end; a refused insert leaves the grid untouched.
    const int row = m_model->rowCount();
    if (!m_model->insertRows(row, 1))
        return;
    const QModelIndex cell = m_model->index(row, 0);
    QTableView *view = m_grid->view();
    view->setCurrentIndex(cell);
    view->setFocus();
    // The first cell opens for typing only when the grid is editable; otherwise the new row is
    // just made current.
    if (m_grid->isEditable())
        view->edit(cell);
}

bool SalesLinesGrid::deleteLine(const QString &questionHead, const QString &questionTail)
{
    const QModelIndex current = m_grid->view()->currentIndex();
    // Nothing is asked when there is no current cell or no line.
    if (!current.isValid() || m_model->rowCount() == 0)
        return false;
    const QString name = m_document.lines().value(current.row(), QStringLiteral("F_GDname")).toString();
    // The question is built from the two parts around the line's goods name; only the answer No
    // stops the removal.
    if (m_context.prompter().ShowMess(questionHead + name + questionTail, MessageKind::Question) == Prompter::No)
        return false;
    return m_model->removeRows(current.row(), 1);
}

void SalesLinesGrid::pickGoods()
{
    GoodsPicker picker(m_context, m_grid->window());
    // Each picked line goes through the model so the grid sees it; a failed append returns false
    // to the picker.
    GoodsPicker::AddLine append = GoodsPicker::appendTo(*m_model);
    picker.addGoodsToLines(m_pickMode, [this, &append](const QVariantMap &line) {
        if (!append(line))
            return false;
        // The stored price may have more places than an amount uses.
        const int row = m_model->rowCount() - 1;
        if (const auto units = SalesDocument::lineAmountUnits(m_document.lines(), row))
            m_model->setFieldValue(row, QStringLiteral("F_totalPrice"), SalesAmount::toDouble(*units));
        return true;
    });
    m_grid->view()->setFocus();
}

void SalesLinesGrid::finishEditing()
{
    // The open editor is committed first, so the row holds what was typed before it is judged
    // blank.
    m_grid->commitOpenEditor();
    const QModelIndex current = m_grid->view()->currentIndex();
    if (current.isValid() && m_document.lines().state(current.row()) == RowBuffer::State::New) {
        const int rows = m_model->rowCount();
        // The grid is refreshed only when the row count shows the document really removed the
        // line.
        if (m_document.dropLineIfBlank(current.row()) && rows != m_model->rowCount())
            m_model->refresh();
    }
}
