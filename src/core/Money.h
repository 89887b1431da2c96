#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The one rule for money figures. Every amount shown with a fixed number of decimals, written in
// words, summed in a footer or a printout, or put in an exported cell comes from here:
//
//   A stored double is taken as the decimal it shows (0.1 is one tenth, not the binary fraction
//   next to it) and kept to the ten-thousandth, the places amounts are stored with. A figure with
//   fewer places is that decimal rounded half away from zero (四舍五入: 816.665 → 816.67,
//   -0.005 → -0.01). A figure with more places is the shown decimal rounded the same way.
//   Sums add the figures as shown, as integers: never doubles.
//
// Four-place amounts themselves (a line's price × quantity × rate) are computed by SalesAmount;
// statements that sum money use MoneySql::units, the same rule in SQL.
namespace Money {

__extension__ typedef __int128 Wide;

// An exact decimal: digits × 10^-scale.
struct Decimal
{
    Wide digits = 0;
    int scale = 0;
};

enum class Ties { ToEven, AwayFromZero };

constexpr int StoredPlaces = 4;
constexpr int MaxPlaces = 8;

// The shortest decimal that reads back as `value` (what was typed or shown), kept to at most
// `maxScale` places (rounded ties to even); nullopt when not finite or 10^15 or more.
std::optional<Decimal> shownDecimal(double value, int maxScale);
// digits × 10^-scale rounded to 10^-places.
Wide roundDecimal(Wide digits, int scale, int places, Ties ties);
Wide powerOfTen(int n);
// nullopt when the value does not fit 64 bits.
std::optional<qint64> narrow(Wide value);

// `value` by the rule, as a whole count of 10^-places (places 0 to MaxPlaces); nullopt when it
// is not finite or too large to hold.
std::optional<qint64> toPlaces(double value, int places);
inline std::optional<qint64> toFen(double value)
{
    return toPlaces(value, 2);
}
// The double nearest to units × 10^-places (reads back as that decimal).
double fromPlaces(qint64 units, int places);
// The figure `value` shows with `places` decimals, as the nearest double; a value the rule cannot
// hold is returned as it is.
double rounded(double value, int places);
// "-1234.50": units × 10^-places with exactly `places` decimals, no separators.
QString plainText(qint64 units, int places);

// A sum of figures rounded to `places` by the rule, added as integers.
class Sum
{
public:
    explicit Sum(int places = 2);
    // False (and the sum is no longer valid) for a value the rule cannot hold.
    bool add(double value);
    void addUnits(qint64 units);
    bool isValid() const { return m_valid; }
    int places() const { return m_places; }
    // The exact sum in 10^-places; nullopt when invalid or too large.
    std::optional<qint64> units() const;
    // The nearest double to the sum (0 when invalid).
    double value() const;

private:
    Wide m_units = 0;
    int m_places = 2;
    bool m_valid = true;
};

} // namespace Money
