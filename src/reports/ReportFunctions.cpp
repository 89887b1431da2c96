/*
 * Holds the functions templates call by name, plus the shared rule for showing a value under a
 * display format. Numbers go to NumberFormat and money to MoneyToChinese. Dates pass through
 * dateTimeOf, which accepts a date, a date-time, or text starting with an ISO date. displayText
 * decides by the value's type in a fixed order: string, date, bool, number, then any other value's
 * text, which is given the format according to what the text holds.
 */
#include "ReportFunctions.h"

#include "core/ChineseMoney.h"
#include "core/NumberFormat.h"
#include "widgets/GridColumn.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

// Only these built-in integer and floating types count. A number held as text, or a bool, does
// not.
bool ReportFunctions::isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

namespace {

// A format containing any of these letter pairs counts as a date format: "yyyy-MM-dd" does,
// "#,##0.00" does not.
bool isDateFormat(const QString &format)
{
    static const QRegularExpression letters(QStringLiteral("yy|MM|dd|HH|mm"));
    return letters.match(format).hasMatch();
}

QDateTime dateTimeOf(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    const QString text = value.toString().trimmed();
    // Text is tried as date and time on its first 19 characters, then as a plain date on its first
    // 10, so trailing characters such as fractional seconds are ignored. Anything else gives an
    // invalid date-time.
    QDateTime result = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!result.isValid())
        result = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
    return result;
}

QString plainNumber(double value)
{
    // Whole values below 1e15 print without a decimal point, so 12.0 gives "12". Other values use
    // 15 significant digits in the C locale, so the decimal point does not depend on the system
    // locale.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return QLocale::c().toString(value, 'g', 15);
}

} // namespace

QString ReportFunctions::MoneyMinToBig(double amount) const
{
    return MoneyToChinese(amount);
}

QString ReportFunctions::FormatFloat(const QString &format, double value) const
{
    return NumberFormat::formatNumber(value, format);
}

QString ReportFunctions::FormatDateTime(const QString &format, const QVariant &value) const
{
    if (GridFormat::isEmptyDate(value))
        return {};
    const QDateTime dateTime = dateTimeOf(value);
    return dateTime.isValid() ? dateTime.toString(format) : QString();
}

QString ReportFunctions::displayText(const QVariant &value, const QString &format)
{
    if (value.isNull() || !value.isValid())
        return {};
    const int type = value.metaType().id();
    // Most cells of a list: a text shown as it is.
    if (type == QMetaType::QString && format.isEmpty())
        return *static_cast<const QString *>(value.constData());
    if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
        if (GridFormat::isEmptyDate(value))
            return {};
        if (!format.isEmpty())
            return dateTimeOf(value).toString(format);
        return type == QMetaType::QDate ? value.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                        : value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (type == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("✓") : QString();
    // A number under a date format ignores that format and prints plainly rather than being read
    // as a date.
    if (ReportFunctions::isNumber(value))
        return format.isEmpty() || isDateFormat(format) ? plainNumber(value.toDouble())
                                                        : NumberFormat::formatNumber(value.toDouble(), format);
    const QString text = value.toString();
    if (!format.isEmpty()) {
        // Text that holds a date or a number (a SQLite date column, a PostgreSQL numeric) follows
        // the format as the value would.
        if (isDateFormat(format)) {
            if (GridFormat::isEmptyDate(value))
                return {};
            const QDateTime dateTime = dateTimeOf(value);
            if (dateTime.isValid())
                return dateTime.toString(format);
        } else {
            bool ok = false;
            const double number = text.trimmed().toDouble(&ok);
            if (ok)
                return NumberFormat::formatNumber(number, format);
        }
    }
    return text;
}
