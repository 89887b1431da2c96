#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Amounts of sales lines and documents in exact decimal: whole ten-thousandths of a yuan. A double
// read from a cell or a column is taken as the decimal it shows (0.1 is one tenth, not the binary
// fraction next to it), so sums and roundings never drift.
namespace SalesAmount {

constexpr qint64 UnitsPerYuan = 10000;

// The value rounded to four decimal places, ties to even; nullopt for a value that is not finite
// or too large to hold.
std::optional<qint64> toUnits(double value);
double toDouble(qint64 units);

// price rounded to four places, times quantity times rate, rounded to four places (ties to even).
// Quantity and rate are taken as the decimals they show. nullopt when the amount cannot be held.
std::optional<qint64> lineAmount(double price, double quantity, double rate);

} // namespace SalesAmount
