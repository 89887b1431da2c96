#include "MoneySql.h"

#include <algorithm>

namespace MoneySql {

QString units(const QString &column, int places)
{
    places = std::clamp(places, 0, 4);
    // round() of a value kept to four places times 10^4 is never a tie, so engines that break ties
    // differently agree; the rest is integer arithmetic, where division truncates on both.
    const QString stored = QStringLiteral("CAST(round(CAST(%1 AS double precision) * 10000) AS bigint)").arg(column);
    if (places == 4)
        return stored;
    qint64 divisor = 1;
    for (int i = places; i < 4; ++i)
        divisor *= 10;
    return QStringLiteral("(CASE WHEN %1 < 0 THEN -((%2 - %1) / %3) ELSE (%1 + %2) / %3 END)")
        .arg(stored, QString::number(divisor / 2), QString::number(divisor));
}

} // namespace MoneySql
