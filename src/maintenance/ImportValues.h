#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>

struct ColumnDef;

// A cell's text as the value of a column, refused rather than cut or turned into 0.
namespace ImportValues {

// What the database stores for "no date".
QDate noDate();

// yyyy-MM-dd, yyyy/M/d, yyyy.M.d, yyyy年M月d日 or yyyyMMdd, with or without a time after it;
// invalid when the text is none of them.
QDate parseDate(const QString &text);

// The value to bind for non-empty `text` in `column`; nothing and the reason ("超过50个字" ...)
// when the column cannot take it.
std::optional<QVariant> convert(const ColumnDef &column, const QString &text, QString *reason);

// The value a column gets when the sheet gives it nothing.
QVariant emptyValue(const ColumnDef &column);

} // namespace ImportValues
