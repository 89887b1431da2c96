#pragma once

#include "widgets/GridColumn.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The five cross-client record lists.
enum class ManagerKind { Activities = 0, Contracts, Quotations, Visits, Complaints };

// A choice of ComboBox1: the column its text is looked for in, anywhere.
struct ManagerTextField
{
    QString caption;
    QString column; // qualified: "c.F_name", "lx.F_mem"
};

// A choice of cbbListType: where the value list comes from and the column its value must equal.
struct ManagerListKind
{
    QString caption;
    QString title; // the value list's title caption
    QString codeList; // t_code.F_type; empty for goodsNames
    QString column; // qualified: "c.F_type"
    bool goodsNames = false; // the distinct goods names of the quotations
};

// One record manager as data: its table and columns, filters, layout, printout and editor.
struct RecordManagerKind
{
    ManagerKind kind = ManagerKind::Activities;
    QString objectName;
    QString caption;
    QString dateLabel;
    QString table;
    QString alias;
    QStringList recordColumns; // the record's own columns, unqualified
    QList<GridColumn> columns; // the grid as designed
    QList<ManagerTextField> textFields;
    QList<ManagerListKind> listKinds;
    QString layoutName;
    QString exportTitle;
    QString templateFile; // in the home's Qr folder
    int formKind = 0; // the client-side record form whose fields the editor shows
    QString editorObjectName;
    QString editorCaption; // "<caption> - 新增 / 修改"
    QString recordGroupTitle;
    int pickTarget = 1;

    // The question "删除" asks about the row.
    QString deleteQuestion(const QVariantMap &row) const;
    // The record's column as the list returns it (F_date → "lx.F_date").
    QString qualified(const QString &column) const { return alias + u'.' + column; }
};

namespace RecordManagerKinds {

const QList<RecordManagerKind> &all();
const RecordManagerKind &of(ManagerKind kind);

} // namespace RecordManagerKinds
