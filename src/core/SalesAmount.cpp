#include "SalesAmount.h"

#include "Money.h"

using Money::narrow;
using Money::Wide;

namespace SalesAmount {

std::optional<qint64> toUnits(double value)
{
    const auto decimal = Money::shownDecimal(value, 30);
    if (!decimal)
        return std::nullopt;
    return narrow(Money::roundDecimal(decimal->digits, decimal->scale, 4, Money::Ties::ToEven));
}

double toDouble(qint64 units)
{
    // One division of two exact integers gives the double nearest to the decimal.
    return double(units) / double(UnitsPerYuan);
}

std::optional<qint64> lineAmount(double price, double quantity, double rate)
{
    const auto priceUnits = toUnits(price);
    // More places than these never reach the fourth place of an amount but by a tie no typed
    // value makes.
    const auto q = Money::shownDecimal(quantity, 10);
    const auto r = Money::shownDecimal(rate, 10);
    if (!priceUnits || !q || !r)
        return std::nullopt;
    // |price| < 10^19 ten-thousandths and each factor < 10^25: the product fits 128 bits only
    // when checked.
    Wide product = 0;
    if (__builtin_mul_overflow(Wide(*priceUnits), q->digits, &product)
        || __builtin_mul_overflow(product, r->digits, &product))
        return std::nullopt;
    return narrow(Money::roundDecimal(product, 4 + q->scale + r->scale, 4, Money::Ties::ToEven));
}

} // namespace SalesAmount
