/*
 * Turns a cell's text into the value bound for a column and refuses, with a reason in Chinese,
 * text the column cannot hold instead of cutting it or reading it as zero. convert picks the rule
 * by ColumnType: parseDate serves Date columns, and the number, yes/no and text rules each check
 * their own input. emptyValue gives the value for a cell the sheet leaves empty, with noDate()
 * standing for a missing date.
 */
#include "ImportValues.h"

#include "db/Schema.h"

#include <QRegularExpression>

#include <cmath>

namespace ImportValues {

QDate noDate()
{
    return QDate(1900, 8, 14);
}

QDate parseDate(const QString &text)
{
    // A four-digit year, then either month and day after -, /, . or 年 and 月 with an optional 日, or
    // two plus two digits written without separators; an optional time may follow and is matched
    // but not kept.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4})\\s*(?:[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?|(\\d{2})(\\d{2}))"
                       "(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?)?\\s*$"));
    // NFKC folds full-width digits and punctuation to their plain forms, so the separators in the
    // pattern match and toInt can read the digits.
    const QString folded = text.normalized(QString::NormalizationForm_KC);
    const QRegularExpressionMatch match = pattern.match(folded);
    if (!match.hasMatch())
        return {};
    const int year = match.captured(1).toInt();
    // Group 4 is captured only by the compact yyyyMMdd branch, so whether it is empty decides
    // which pair of groups holds month and day.
    const bool compact = !match.captured(4).isEmpty();
    const int month = (compact ? match.captured(4) : match.captured(2)).toInt();
    const int day = (compact ? match.captured(5) : match.captured(3)).toInt();
    // A month or day that cannot exist, such as month 13 or day 32, gives an invalid QDate, which
    // convert reports as 不是日期.
    return QDate(year, month, day);
}

std::optional<QVariant> convert(const ColumnDef &column, const QString &text, QString *reason)
{
    // Writes the reason only when the caller passed a pointer, and always yields an empty optional
    // so each refusal is one return.
    const auto refuse = [reason](const QString &why) -> std::optional<QVariant> {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    // PostgreSQL cannot store a NUL character and SQLite would: the row is refused on both, so the
    // user sees it and mends the file, rather than a character vanishing unnoticed.
    if ((column.type == ColumnType::Text || column.type == ColumnType::Memo) && text.contains(QChar(0)))
        return refuse(QStringLiteral("含有空字符"));
    switch (column.type) {
    case ColumnType::Text: {
        // Trimmed before the length check, so spaces around the text neither count nor get stored;
        // a size of 0 or less means no limit, and with size 50 a 51-character value is refused as
        // 有51个字，超过了50个字.
        const QString value = text.trimmed();
        if (column.size > 0 && value.size() > column.size)
            return refuse(QStringLiteral("有%1个字，超过了%2个字").arg(value.size()).arg(column.size));
        return value;
    }
    case ColumnType::Memo:
        // Memo text is kept exactly as given, untrimmed and with no length check.
        return text;
    case ColumnType::Date: {
        const QDate date = parseDate(text);
        if (!date.isValid())
            return refuse(QStringLiteral("不是日期"));
        return date;
    }
    case ColumnType::Double:
    case ColumnType::Currency:
    case ColumnType::Long: {
        // Folded and trimmed, then thousands commas removed, so "1,234" reads as 1234; toInt
        // refuses fractions and values beyond int's range.
        QString number = text.normalized(QString::NormalizationForm_KC).trimmed();
        number.remove(u',');
        bool ok = false;
        if (column.type == ColumnType::Long) {
            const int value = number.toInt(&ok);
            if (!ok)
                return refuse(QStringLiteral("不是整数"));
            return value;
        }
        const double value = number.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return refuse(QStringLiteral("不是数字"));
        return Schema::roundedToColumn(column, value);
    }
    case ColumnType::YesNo: {
        // Compared in lower case, so "YES" and "True" count; text in neither list is refused
        // rather than taken as false.
        const QString value = text.trimmed().toLower();
        static const QStringList yes {QStringLiteral("是"), QStringLiteral("1"),   QStringLiteral("true"),
                                      QStringLiteral("y"),  QStringLiteral("yes"), QStringLiteral("√")};
        static const QStringList no {QStringLiteral("否"), QStringLiteral("0"), QStringLiteral("false"),
                                     QStringLiteral("n"), QStringLiteral("no")};
        if (yes.contains(value))
            return true;
        if (no.contains(value))
            return false;
        return refuse(QStringLiteral("不是“是”或“否”"));
    }
    // Counter and Blob columns fall through to the refusal after the switch.
    case ColumnType::Counter:
    case ColumnType::Blob:
        break;
    }
    return refuse(QStringLiteral("不能导入此字段"));
}

QVariant emptyValue(const ColumnDef &column)
{
    // Types without a case, Text and Memo among them, get an empty string; dates get noDate()
    // rather than a null.
    switch (column.type) {
    case ColumnType::Date:
        return noDate();
    case ColumnType::Double:
    case ColumnType::Currency:
        return 0.0;
    case ColumnType::Long:
        return 0;
    case ColumnType::YesNo:
        return false;
    default:
        return QStringLiteral("");
    }
}

} // namespace ImportValues
