/*
 * Reads and updates the cfg_Grid rows that hold each grid's column layout, and adjusts loaded
 * columns from session settings. Layout and field names are compared without case through the SQL
 * dialect. Each save runs one parameterized UPDATE per column inside a Transaction and commits
 * only if every statement succeeded. No function here inserts rows, so a column without a row just
 * updates nothing.
 */
#include "GridLayouts.h"

#include "core/DataServices.h"
#include "core/Prompter.h"
#include "core/Session.h"
#include "db/Database.h"
#include "db/SqlExec.h"
#include "db/Transaction.h"

#include <QDebug>
#include <QSqlQuery>

namespace GridLayouts {

ReadAhead::Statement loadStatement(const SqlDialect &dialect, const QString &name)
{
    // Rows with an empty field name are skipped, and ORDER BY F_Order returns the columns in their
    // saved order. The dialect builds the case-insensitive test on F_name, with the layout name as
    // its one bound parameter.
    return {QStringLiteral("SELECT F_fieldname, F_Caption, F_Width, F_Visible, F_ReadOnly, F_Alignment, "
                           "F_DisplayFormat, F_FooterValue, F_FooterType FROM cfg_Grid "
                           "WHERE %1 AND F_fieldname <> '' ORDER BY F_Order")
                .arg(dialect.equalsIgnoreCase(QStringLiteral("F_name"))),
            {name}};
}

std::optional<QList<GridColumn>> LoadGridLayout(DataServices &data, const QString &name)
{
    // Forward-only, since the rows are read once in order.
    QSqlQuery query(data.database().connection());
    query.setForwardOnly(true);
    const ReadAhead::Statement statement = loadStatement(data.database().dialect(), name);
    // On a failed read the caller gets nullopt. An empty result is still a valid, empty list.
    if (!data.OpenQuery(query, statement.sql, statement.params, DataServices::readFailedMessage()))
        return std::nullopt;
    QList<GridColumn> columns;
    while (query.next()) {
        GridColumn column;
        column.fieldName = query.value(0).toString();
        column.caption = query.value(1).toString();
        column.width = query.value(2).toInt();
        // Any nonzero stored value counts as true.
        column.visible = query.value(3).toInt() != 0;
        column.readOnly = query.value(4).toInt() != 0;
        column.alignment = query.value(5).toInt();
        column.displayFormat = query.value(6).toString();
        column.footerValue = query.value(7).toString();
        const int footer = query.value(8).toInt();
        // Code 1 is fixed text and 2 is a sum. Any other value, including 0 or NULL, means no
        // footer.
        column.footerType = footer == 1 ? FooterType::Text : footer == 2 ? FooterType::Sum : FooterType::None;
        columns.append(column);
    }
    return columns;
}

bool SaveGridLayout(DataServices &data, const QString &name, const QList<GridColumn> &columns, int *saved)
{
    Database &database = data.database();
    const QString sql
        = QStringLiteral("UPDATE cfg_Grid SET F_Caption = ?, F_Width = ?, F_ReadOnly = ?, F_Visible = ?, F_Order = ?, "
                         "F_Alignment = ?, F_DisplayFormat = ?, F_FooterValue = ?, F_FooterType = ? "
                         "WHERE %1 AND %2")
              .arg(database.dialect().equalsIgnoreCase(QStringLiteral("F_name")),
                   database.dialect().equalsIgnoreCase(QStringLiteral("F_fieldname")));
    // The error is seeded from the transaction's start, so a failed begin is still logged below.
    Transaction transaction(database);
    QString error = transaction.error();
    int count = 0;
    bool ok = transaction.isActive();
    // The loop stops at the first failed statement, and ok stays false, so nothing is committed.
    for (qsizetype i = 0; ok && i < columns.size(); ++i) {
        const GridColumn &c = columns.at(i);
        QSqlQuery query(database.connection());
        ok = execBound(query, sql,
                       {c.caption, c.width, c.readOnly ? 1 : 0, c.visible ? 1 : 0, qint64(i), c.alignment,
                        c.displayFormat, c.footerValue, int(c.footerType), name.toLower(), c.fieldName},
                       &error);
        // Only statements that matched a row are counted, so *saved tells how many columns
        // actually had a row.
        if (ok && query.numRowsAffected() > 0)
            ++count;
    }
    if (ok)
        ok = transaction.commit();
    if (!ok) {
        // Both the statement error and the transaction's error are logged, since either the
        // updates or the commit may have failed.
        qWarning().noquote() << "grid layout not saved:" << name << error << transaction.error();
        data.prompterForErrors().ShowMess(
            DataServices::writeFailedMessage(transaction, DataServices::readFailedMessage()), MessageKind::Error);
        return false;
    }
    // saved is optional and is left untouched when the save fails.
    if (saved)
        *saved = count;
    return true;
}

bool SaveColumnWidths(DataServices &data, const QString &name, const QList<GridColumn> &columns)
{
    Database &database = data.database();
    const QString sql = QStringLiteral("UPDATE cfg_Grid SET F_Width = ? WHERE %1 AND %2")
                            .arg(database.dialect().equalsIgnoreCase(QStringLiteral("F_name")),
                                 database.dialect().equalsIgnoreCase(QStringLiteral("F_fieldname")));
    Transaction transaction(database);
    QString error = transaction.error();
    bool ok = transaction.isActive();
    for (qsizetype i = 0; ok && i < columns.size(); ++i) {
        const GridColumn &c = columns.at(i);
        // Hidden columns are skipped, so their stored widths stay as they were.
        if (!c.visible)
            continue;
        QSqlQuery query(database.connection());
        ok = execBound(query, sql, {c.width, name.toLower(), c.fieldName}, &error);
    }
    if (ok)
        ok = transaction.commit();
    if (!ok)
        qWarning().noquote() << "grid column widths not saved:" << name << error << transaction.error();
    return ok;
}

void ApplyColumnSettings(QList<GridColumn> &columns, const Session &session)
{
    // Each marker found in a field name sets the caption from keyValue(index + 1). For example, a
    // field containing "sz2" (index 6) takes keyValue(7).
    static const QStringList custom {"zf1", "zf2", "zf3", "zf4", "zf5", "sz1", "sz2", "sz3", "rq1", "rq2", "rq3"};
    for (GridColumn &column : columns) {
        const QString field = column.fieldName.toLower();
        // In this order, so unit-price fields ("_spprice" contains "price") end with the price format.
        if (field.contains(QStringLiteral("price")))
            column.displayFormat = session.TotalFormat;
        if (field.contains(QStringLiteral("_spprice")))
            column.displayFormat = session.PriceFormat;
        // This is checked after the price rules, so a field containing both "price" and "amount"
        // ends with the amount format.
        if (field.contains(QStringLiteral("amount")))
            column.displayFormat = session.AmountFormat;
        // Every marker the field contains is applied in list order, so the last matching marker's
        // caption wins.
        for (qsizetype i = 0; i < custom.size(); ++i)
            if (field.contains(custom.at(i)))
                column.caption = session.keyValue(int(i) + 1);
    }
}

} // namespace GridLayouts
