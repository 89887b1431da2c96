/*
 * Turns the signed-in operator's stored settings into the forms the rest of the program reads. It
 * maps the role flag to a client scope and reads settings by their 1-based number. It builds the
 * three number formats from settings 12 to 14 and turns the role's salesman list into names and
 * back into quoted text. makeNumberFormats needs SysKeyValues to be filled first.
 */
#include "Session.h"

#include "NumberFormat.h"

SalesmanScope Session::scope() const
{
    // Flag 1 is Own and 2 is Listed; 0 or any other value falls to All.
    switch (CurEmpFlag) {
    case 1:
        return SalesmanScope::Own;
    case 2:
        return SalesmanScope::Listed;
    default:
        return SalesmanScope::All;
    }
}

QString Session::keyValue(int n) const
{
    // Setting 12 is index 11; 0, a negative number or one past the list gives an empty text.
    return n >= 1 && n <= SysKeyValues.size() ? SysKeyValues.at(n - 1) : QString();
}

int Session::decimalsOf(const QString &text, bool *valid)
{
    bool ok = false;
    // " 3 " gives 3; "9", "-1", "2.5" or an empty text give the default 2, with *valid false.
    const int value = text.trimmed().toInt(&ok);
    ok = ok && value >= 0 && value <= MaxDecimals;
    if (valid)
        *valid = ok;
    return ok ? value : DefaultDecimals;
}

void Session::makeNumberFormats()
{
    // An empty or malformed setting yields 2 decimals, so the three formats are always built.
    AmountFormat = NumberFormat::MakeNumberFormat(decimalsOf(keyValue(QuantityDecimalsSetting)), 1);
    PriceFormat = NumberFormat::MakeNumberFormat(decimalsOf(keyValue(PriceDecimalsSetting)), 2);
    TotalFormat = NumberFormat::MakeNumberFormat(decimalsOf(keyValue(AmountDecimalsSetting)), 3);
}

QStringList Session::parseSalesmanList(const QString &text)
{
    // 'a','b''c', 'd' — single-quoted names separated by commas; unquoted names are taken trimmed.
    QStringList names;
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    // Tracing " 'a','b''c', d": the blank before 'a' is dropped at its quote and "a" ends at the
    // comma. The doubled quote keeps one, giving b'c, and the unquoted " d" is trimmed to d. Text
    // after a closing quote, up to the next comma, is skipped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'\'') {
                if (i + 1 < text.size() && text.at(i + 1) == u'\'') {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == u'\'') {
            if (!wasQuoted)
                current.clear(); // blanks before the opening quote
            quoted = true;
            wasQuoted = true;
        } else if (c == u',') {
            // Quoted names keep their blanks; an empty name, as from '' or two commas together, is
            // left out.
            const QString name = wasQuoted ? current : current.trimmed();
            if (!name.isEmpty())
                names.append(name);
            current.clear();
            wasQuoted = false;
        } else if (!wasQuoted) {
            current += c;
        }
    }
    const QString last = wasQuoted ? current : current.trimmed();
    if (!last.isEmpty())
        names.append(last);
    return names;
}

QString Session::formatSalesmanList(const QStringList &names)
{
    QStringList quoted;
    // name is a copy, so doubling its quotes leaves the input untouched: b'c becomes 'b''c', which
    // parseSalesmanList turns back into b'c.
    for (QString name : names)
        quoted.append(u'\'' + name.replace(u'\'', QStringLiteral("''")) + u'\'');
    return quoted.join(u',');
}
