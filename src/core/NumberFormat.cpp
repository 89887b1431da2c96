/*
 * Formats numbers with spreadsheet-like pattern strings. formatNumber splits the format at
 * unquoted ';' and picks the positive, negative or zero section by the sign and by whether the
 * value rounds to zero. It parses that section into a Section and renders the magnitude with it.
 * Digits come from the money rounding in Money, so a shown figure matches what sums and exports
 * use. decimalsOf and MakeNumberFormat read and build the same strings.
 */
#include "NumberFormat.h"

#include "Money.h"

#include <QStringList>

#include <cmath>

namespace {

// The digits of a magnitude with `places` decimals: by the money rule where it can hold the value,
// else (beyond 10^15) as the double prints.
QString plainDigits(double magnitude, int places)
{
    if (const auto units = Money::toPlaces(magnitude, places))
        return Money::plainText(*units, places);
    return QString::number(magnitude, 'f', places);
}

QString render(double magnitude, const NumberFormat::Section &section)
{
    if (!section.hasDigits)
        return section.prefix + section.suffix;
    // Example with "￥,0.00##" and 1234.5: four places give "1234.5000", and trailing zeros are cut
    // down to the two required, giving "1234.50". Grouping makes "1,234", so the result is
    // "￥1,234.50".
    QString digits = plainDigits(magnitude, section.maxDecimals);
    QString integer = digits;
    QString decimals;
    const qsizetype point = digits.indexOf(u'.');
    if (point >= 0) {
        integer = digits.left(point);
        decimals = digits.mid(point + 1);
    }
    while (decimals.size() > section.minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    // With no required integer digit, 0.5 under "#.##" shows as ".5"; a bare 0 keeps its digit
    // because it has no decimals.
    if (integer == QStringLiteral("0") && section.minInteger == 0 && !decimals.isEmpty())
        integer.clear();
    // Built in one pass each: a format of a million zeros must not take a million insertions.
    if (integer.size() < section.minInteger)
        integer = QString(section.minInteger - integer.size(), u'0') + integer;
    if (section.thousands && integer.size() > 3) {
        QString grouped;
        grouped.reserve(integer.size() + integer.size() / 3);
        for (qsizetype i = 0; i < integer.size(); ++i) {
            // A comma goes wherever the digits left to the end are a multiple of three: "1234567"
            // gets commas before index 1 and index 4, giving "1,234,567".
            if (i > 0 && (integer.size() - i) % 3 == 0)
                grouped += u',';
            grouped += integer.at(i);
        }
        integer = grouped;
    }
    QString result = section.prefix + integer;
    if (!decimals.isEmpty())
        result += u'.' + decimals;
    return result + section.suffix;
}

bool roundsToZero(double magnitude, int decimals)
{
    // Example: 0.004 at two places is "0.00", which is empty once the point and zeros are removed,
    // so it counts as zero.
    return plainDigits(magnitude, decimals).remove(u'.').remove(u'0').isEmpty();
}

} // namespace

namespace NumberFormat {

Section parseSection(const QString &text)
{
    Section section;
    bool inNumber = false;
    bool afterNumber = false;
    bool inDecimals = false;
    QChar quote;
    for (const QChar c : text) {
        // Quoted text is literal and the quotes themselves are dropped. It goes to the prefix or
        // the suffix depending on whether the number has been passed.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (afterNumber ? section.suffix : section.prefix) += c;
            continue;
        }
        const bool placeholder = c == u'0' || c == u'#';
        // Only the first run of number characters counts; a '0' or '#' that comes after the number
        // has ended becomes literal suffix.
        if (!afterNumber && (placeholder || c == u',' || c == u'.')) {
            inNumber = true;
            section.hasDigits = section.hasDigits || placeholder;
            if (c == u',') {
                section.thousands = true;
            } else if (c == u'.') {
                // A format such as "0." ends with the point but has no decimal places, so
                // maxDecimals stays 0 and render shows no point.
                inDecimals = true;
            } else if (inDecimals) {
                ++section.maxDecimals;
                if (c == u'0')
                    section.minDecimals = section.maxDecimals;
            } else if (c == u'0') {
                ++section.minInteger;
            }
            continue;
        }
        if (inNumber)
            afterNumber = true;
        if (c == u'"' || c == u'\'')
            quote = c;
        else
            (afterNumber ? section.suffix : section.prefix) += c;
    }
    return section;
}

QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    // Quotes are kept in each section so that parseSection can strip them, and a ';' inside quotes
    // does not split. The result always has at least one element, even for an empty format.
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    sections.append(current);
    return sections;
}

QString MakeNumberFormat(int decimals, int kind)
{
    decimals = std::max(decimals, 0);
    if (kind == 1)
        return QStringLiteral("0.") + QString(decimals, u'#');
    if (kind == 2 || kind == 3) {
        // Example: decimals 3 gives "￥,0.00#", and decimals 1 gives "￥,0.0".
        const int zeros = std::min(decimals, 2);
        return QStringLiteral("￥,0.") + QString(zeros, u'0') + QString(decimals - zeros, u'#');
    }
    return {};
}

int decimalsOf(const QString &format)
{
    if (format.trimmed().isEmpty())
        return Money::MaxPlaces;
    return std::min(parseSection(splitSections(format).at(0)).maxDecimals, Money::MaxPlaces);
}

QString formatNumber(double value, const QString &format)
{
    if (!std::isfinite(value))
        return {};
    if (format.trimmed().isEmpty())
        return QString::number(value, 'g', 15);

    const QStringList texts = splitSections(format);
    const Section positive = parseSection(texts.at(0));
    const double magnitude = std::fabs(value);

    // A value that rounds to zero at the positive section's places takes the zero section, so
    // -0.004 under "0.00" shows "0.00" with no sign.
    if (roundsToZero(magnitude, positive.maxDecimals) || value == 0) {
        if (texts.size() >= 3 && !texts.at(2).isEmpty())
            return render(0, NumberFormat::parseSection(texts.at(2)));
        return render(0, positive);
    }
    if (value < 0) {
        // A negative section is given only the magnitude, so any sign must be written as its own
        // literal text.
        if (texts.size() >= 2 && !texts.at(1).isEmpty())
            return render(magnitude, NumberFormat::parseSection(texts.at(1)));
        return u'-' + render(magnitude, positive);
    }
    return render(magnitude, positive);
}

} // namespace NumberFormat
