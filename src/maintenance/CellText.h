#pragma once

#include <QDateTime>
#include <QString>

// A spreadsheet number as the sheet shows it under its number-format code: a date as yyyy-MM-dd
// (with the time where the format shows one), "000123" under "000000", "1,234.50" under
// "#,##0.00", 13800138000 with every digit under "General". The text is what people see and what
// they expect to arrive; a value is never cut to fit.
namespace CellText {

// `isDate` and `moment` come from the reader, which knows the workbook's date system.
QString ofNumber(double value, const QString &formatCode, bool isDate, const QDateTime &moment);

// A number under "General": integers with every digit, others with up to 15 significant digits.
QString general(double value);

// A moment as a date, with its time when `withTime` and the time is not midnight.
QString ofMoment(const QDateTime &moment, bool withTime);

} // namespace CellText
