#pragma once

#include <QString>

// The money rule of core/Money.h in SQL, the same text on every engine: a column read to the
// ten-thousandth, then rounded half away from zero to `places` (0 to 4), as a whole number of
// 10^-places. sum() of it adds the figures a list shows, exactly.
namespace MoneySql {

QString units(const QString &column, int places);

} // namespace MoneySql
