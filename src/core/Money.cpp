/*
 * Turns doubles into exact decimals and rounds them as scaled 128-bit integers. shownDecimal reads
 * the shortest printed form of a double into digits and a scale. roundDecimal moves that to fewer
 * places with the chosen tie rule, and narrow checks that the result fits a qint64. toPlaces
 * chains these steps, and wideText and wideToDouble turn integer units back into text or a double.
 * Sum adds the rounded units in Wide, so its total stays exact.
 */
#include "Money.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Money {

Wide powerOfTen(int n)
{
    Wide result = 1;
    for (int i = 0; i < n; ++i)
        result *= 10;
    return result;
}

// Divides with truncation, then compares the remainder's magnitude, doubled, with the divisor.
// Example: 8166650 at scale 4 to 2 places gives quotient 81666 and remainder 50. Twice 50 equals
// the divisor, so AwayFromZero makes 81667 and ToEven keeps 81666 because it is even. Another
// example: -5 at scale 3 to 2 places gives quotient 0 and remainder 5, a tie, so rounding away
// from zero gives -1.
Wide roundDecimal(Wide digits, int scale, int places, Ties ties)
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
    const bool tieUp = ties == Ties::AwayFromZero || quotient % 2 != 0;
    if (twice > divisor || (twice == divisor && tieUp))
        quotient += negative ? -1 : 1;
    return quotient;
}

std::optional<Decimal> shownDecimal(double value, int maxScale)
{
    // The 10^15 bound keeps the digits, and any later scaling by powers of ten, well inside Wide.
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
    // Example: 816.665 prints as 8.16665e+02, which gives digits 816665, five digits after the
    // point and exponent 2, so the scale is 3. A negative scale is folded into the digits: 1.2e+03
    // is 12 at scale -2, which becomes 1200 at scale 0.
    result.scale = fraction - exponent;
    if (result.scale < 0) {
        result.digits *= powerOfTen(-result.scale);
        result.scale = 0;
    } else if (result.scale > maxScale) {
        result.digits = roundDecimal(result.digits, result.scale, maxScale, Ties::ToEven);
        result.scale = maxScale;
    }
    return result;
}

std::optional<qint64> narrow(Wide value)
{
    // The range is symmetric, so the most negative qint64 is refused as well.
    if (value > std::numeric_limits<qint64>::max() || value < -std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(value);
}

namespace {

QString wideText(Wide units, int places)
{
    const bool negative = units < 0;
    Wide magnitude = negative ? -units : units;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    // Padding to places+1 digits leaves a leading 0: 5 units at 2 places become "005", then
    // "0.05".
    if (places > 0) {
        if (digits.size() <= places)
            digits = QString(places - digits.size() + 1, u'0') + digits;
        digits.insert(digits.size() - places, u'.');
    }
    return negative ? u'-' + digits : digits;
}

double wideToDouble(Wide units, int places)
{
    // Decimal text read back once gives the double nearest to the decimal.
    return QLocale::c().toDouble(wideText(units, places));
}

} // namespace

std::optional<qint64> toPlaces(double value, int places)
{
    if (places < 0 || places > MaxPlaces)
        return std::nullopt;
    // Scale 30 keeps the shown digits of ordinary amounts, so they reach the rounding steps below
    // unrounded.
    const auto decimal = shownDecimal(value, 30);
    if (!decimal)
        return std::nullopt;
    if (places >= StoredPlaces)
        return narrow(roundDecimal(decimal->digits, decimal->scale, places, Ties::AwayFromZero));
    // Through the stored places first: a stored 816.665 is 8166650 ten-thousandths, then 816.67.
    const Wide stored = roundDecimal(decimal->digits, decimal->scale, StoredPlaces, Ties::ToEven);
    return narrow(roundDecimal(stored, StoredPlaces, places, Ties::AwayFromZero));
}

double fromPlaces(qint64 units, int places)
{
    return wideToDouble(units, places);
}

double rounded(double value, int places)
{
    const auto units = toPlaces(value, places);
    return units ? fromPlaces(*units, places) : value;
}

QString plainText(qint64 units, int places)
{
    return wideText(units, places);
}

Sum::Sum(int places)
    : m_places(std::clamp(places, 0, MaxPlaces))
{
}

bool Sum::add(double value)
{
    const auto units = toPlaces(value, m_places);
    if (!units)
        m_valid = false;
    else
        m_units += *units;
    return m_valid;
}

void Sum::addUnits(qint64 units)
{
    // Adds raw units at this sum's places and leaves validity as it is.
    m_units += units;
}

std::optional<qint64> Sum::units() const
{
    return m_valid ? narrow(m_units) : std::nullopt;
}

double Sum::value() const
{
    // Converts the Wide total directly, so a sum beyond qint64 still gives a double while units()
    // reports nullopt.
    return m_valid ? wideToDouble(m_units, m_places) : 0.0;
}

} // namespace Money
