#include "SalesAmount.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

__extension__ typedef __int128 Wide;

// An exact decimal: digits × 10^-scale.
struct Decimal
{
    Wide digits = 0;
    int scale = 0;
};

Wide powerOfTen(int n)
{
    Wide result = 1;
    for (int i = 0; i < n; ++i)
        result *= 10;
    return result;
}

// digits × 10^-scale rounded to 10^-places, ties to even.
Wide roundDecimal(Wide digits, int scale, int places)
{
    if (scale <= places)
        return digits * powerOfTen(places - scale);
    const Wide divisor = powerOfTen(scale - places);
    Wide quotient = digits / divisor;
    Wide remainder = digits % divisor;
    const bool negative = digits < 0;
    if (negative)
        remainder = -remainder;
    const Wide twice = remainder * 2;
    if (twice > divisor || (twice == divisor && quotient % 2 != 0))
        quotient += negative ? -1 : 1;
    return quotient;
}

// The shortest decimal text that reads back as `value` is what the operator typed or saw; it is
// kept to `maxScale` decimal places (more never reach the fourth place of an amount but by a tie
// no typed value makes).
std::optional<Decimal> exactDecimal(double value, int maxScale)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return std::nullopt;
    const QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
    const qsizetype e = text.indexOf(u'e');
    const int exponent = text.mid(e + 1).toInt();
    Decimal result;
    bool negative = false;
    int fraction = 0;
    bool afterPoint = false;
    for (const QChar c : text.left(e)) {
        if (c == u'-') {
            negative = true;
        } else if (c == u'.') {
            afterPoint = true;
        } else {
            result.digits = result.digits * 10 + (c.unicode() - u'0');
            if (afterPoint)
                ++fraction;
        }
    }
    if (negative)
        result.digits = -result.digits;
    result.scale = fraction - exponent;
    if (result.scale < 0) {
        result.digits *= powerOfTen(-result.scale);
        result.scale = 0;
    } else if (result.scale > maxScale) {
        result.digits = roundDecimal(result.digits, result.scale, maxScale);
        result.scale = maxScale;
    }
    return result;
}

std::optional<qint64> narrow(Wide value)
{
    if (value > std::numeric_limits<qint64>::max() || value < -std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(value);
}

} // namespace

namespace SalesAmount {

std::optional<qint64> toUnits(double value)
{
    const auto decimal = exactDecimal(value, 30);
    if (!decimal)
        return std::nullopt;
    return narrow(roundDecimal(decimal->digits, decimal->scale, 4));
}

double toDouble(qint64 units)
{
    // One division of two exact integers gives the double nearest to the decimal.
    return double(units) / double(UnitsPerYuan);
}

std::optional<qint64> lineAmount(double price, double quantity, double rate)
{
    const auto priceUnits = toUnits(price);
    const auto q = exactDecimal(quantity, 10);
    const auto r = exactDecimal(rate, 10);
    if (!priceUnits || !q || !r)
        return std::nullopt;
    // |price| < 10^19 ten-thousandths and each factor < 10^25: the product fits 128 bits only
    // when checked.
    Wide product = 0;
    if (__builtin_mul_overflow(Wide(*priceUnits), q->digits, &product)
        || __builtin_mul_overflow(product, r->digits, &product))
        return std::nullopt;
    return narrow(roundDecimal(product, 4 + q->scale + r->scale, 4));
}

} // namespace SalesAmount
