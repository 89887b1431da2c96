#include "ModelGridSource.h"

#include "SqlListModel.h"
#include "db/Database.h"

#include <QRegularExpression>

ModelGridSource::ModelGridSource(GridModel &model, QList<int> order)
    : m_model(model)
    , m_order(std::move(order))
{
}

QList<GridColumn> ModelGridSource::columns() const
{
    QList<GridColumn> list;
    for (int column : m_order)
        list.append(m_model.gridColumns().at(column));
    return list;
}

qint64 ModelGridSource::rowCount()
{
    if (auto *list = qobject_cast<SqlListModel *>(&m_model)) {
        // Not counted here: at a million rows the count alone would hold the window before any
        // progress shows. Unknown until the list's own count has come.
        return list->totalsKnown() ? list->totalCount() : -1;
    }
    return m_model.rowCount();
}

bool ModelGridSource::forEachRow(const std::function<bool(const QVariantList &)> &visit)
{
    auto *list = qobject_cast<SqlListModel *>(&m_model);
    if (!list) {
        for (int row = 0; row < m_model.rowCount(); ++row) {
            QVariantList values;
            for (int column : std::as_const(m_order))
                values.append(m_model.value(row, column));
            if (!visit(values))
                break;
        }
        return true;
    }
    // Page by page in the list's order: no statement stays open while the rows are written, and
    // only one page is held at a time.
    const ListPager pager = list->pager();
    if (!pager.isValid()) {
        m_error = QStringLiteral("列表的查询语句无效");
        return false;
    }
    QList<int> fields;
    for (int column : std::as_const(m_order))
        fields.append(int(pager.fieldNames().indexOf(
            QRegularExpression(QRegularExpression::escape(m_model.gridColumns().at(column).fieldName),
                               QRegularExpression::CaseInsensitiveOption))));
    std::optional<RowPage> page;
    qint64 offset = 0;
    for (;;) {
        page = pager.next(list->database(), page ? &*page : nullptr, offset, PageRows, &m_error);
        if (!page)
            return false;
        for (int row = 0; row < page->rowCount(); ++row) {
            QVariantList values;
            values.reserve(fields.size());
            for (int field : std::as_const(fields))
                values.append(field >= 0 ? page->value(row, field) : QVariant());
            if (!visit(values))
                return true;
        }
        if (page->rowCount() < PageRows)
            return true;
        offset += page->rowCount();
    }
}

QString ModelGridSource::footerText(int column)
{
    return column >= 0 && column < m_order.size() ? m_model.footerText(m_order.at(column)) : QString();
}
