/*
 * Turns a spreadsheet cell's number into the text the sheet shows under its number-format code.
 * ofNumber picks the path: dates go through ofMoment, with showsDate and showsTime reading the
 * format's first section as cleaned by firstSection, while other formats either fall back to
 * general() or are laid out by hand from the counts of 0, # and comma in the section's integer and
 * fraction parts.
 */
#include "CellText.h"

#include <algorithm>
#include <cmath>

namespace {

// The first section of a format (positive numbers) without quoted text, escapes and [..] blocks.
QString firstSection(const QString &code)
{
    QString out;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // Only the first section is read; the sections after ';' are for other kinds of value.
        if (c == u';')
            break;
        // Quoted literal text is skipped whole; an unclosed quote ends the section there.
        if (c == u'"') {
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end < 0)
                break;
            i = end;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0)
                break;
            i = end;
        } else {
            out += c;
        }
    }
    return out;
}

bool showsTime(const QString &code)
{
    const QString section = firstSection(code).toLower();
    // The 上午/下午 marker is looked for in the whole code, so it counts even where it sits in quotes.
    return section.contains(u'h') || section.contains(u's') || code.contains(QStringLiteral("上午/下午"));
}

bool showsDate(const QString &code)
{
    const QString section = firstSection(code).toLower();
    // An m counts as a month only without h or s: "yyyy-mm" shows a date, "h:mm" and "mm:ss" do
    // not.
    return section.contains(u'y') || section.contains(u'd')
        || (section.contains(u'm') && !section.contains(u'h') && !section.contains(u's'));
}

} // namespace

namespace CellText {

QString general(double value)
{
    if (!std::isfinite(value))
        return {};
    // Whole numbers are printed through qint64 so every digit shows: 13800138000 stays
    // "13800138000", never an exponent.
    if (value == std::floor(value) && std::fabs(value) < 1e17)
        return QString::number(qint64(value));
    QString text = QString::number(value, 'g', 15);
    // For 1e-5 the 'g' form is "1e-05"; the 'f' form "0.000010000000000" is trimmed below to
    // "0.00001".
    if (text.contains(u'e')) // small fractions: plain decimals are what a sheet shows when widened
        text = QString::number(value, 'f', 15);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

QString ofMoment(const QDateTime &moment, bool withTime)
{
    if (!moment.isValid())
        return {};
    // A time of exactly midnight is dropped even where the format shows times.
    if (withTime && moment.time() != QTime(0, 0))
        return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return moment.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ofNumber(double value, const QString &formatCode, bool isDate, const QDateTime &moment)
{
    if (isDate) {
        if (!moment.isValid())
            return general(value);
        // A format with no date part, such as "h:mm:ss", shows only the time.
        if (!showsDate(formatCode))
            return moment.time().toString(QStringLiteral("HH:mm:ss"));
        return ofMoment(moment, showsTime(formatCode));
    }
    const QString section = firstSection(formatCode);
    if (section.isEmpty() || section.compare(u"General", Qt::CaseInsensitive) == 0 || section == u"@"
        || section.contains(u'E', Qt::CaseInsensitive) || section.contains(u'?') || section.contains(u'/'))
        return general(value);

    const bool percent = section.contains(u'%');
    // Under a percent format 0.125 becomes 12.5, shown as "12.5%" under "0.0%".
    double shown = percent ? value * 100 : value;
    const qsizetype point = section.indexOf(u'.');
    const QString integerPart = point < 0 ? section : section.left(point);
    const QString fractionPart = point < 0 ? QString() : section.mid(point + 1);
    // Under "#,##0.00": integer part "#,##0", fraction "00", so 2 decimals, none optional, 1
    // minimum digit, grouped.
    const int decimals = int(fractionPart.count(u'0') + fractionPart.count(u'#'));
    const int optional = int(fractionPart.count(u'#'));
    const int minimumDigits = int(integerPart.count(u'0'));
    const bool grouped = integerPart.contains(u',');
    if (integerPart.count(u'0') + integerPart.count(u'#') == 0 && decimals == 0)
        return general(value);

    QString text = QString::number(std::fabs(shown), 'f', decimals);
    // Only # places may lose trailing zeros: 2.5 under "0.##" prints "2.50" and ends as "2.5".
    if (optional > 0 && text.contains(u'.')) {
        int removable = optional;
        while (removable-- > 0 && text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    QString whole = text.section(u'.', 0, 0);
    const QString fraction = text.contains(u'.') ? text.section(u'.', 1) : QString();
    // With no 0 before the point, a zero integer part vanishes: 0.5 under "#.00" gives ".50".
    if (whole == u"0" && minimumDigits == 0)
        whole.clear();
    // Padding to the count of 0s: 123 under "000000" gives "000123".
    while (whole.size() < minimumDigits)
        whole.prepend(u'0');
    if (grouped) {
        // Commas go in from the right every three digits: "1234" becomes "1,234", so 1234.5 under
        // "#,##0.00" ends as "1,234.50".
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u',');
    }
    text = whole + (fraction.isEmpty() ? QString() : u'.' + fraction);
    // The text was built from the absolute value; the sign goes back only when a nonzero digit
    // shows, so -0.001 under "0.00" reads "0.00".
    const bool zero = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isDigit() || c == u'0'; });
    if (shown < 0 && !zero)
        text.prepend(u'-');
    return percent ? text + u'%' : text;
}

} // namespace CellText
