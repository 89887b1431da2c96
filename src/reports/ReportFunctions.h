#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The functions templates call that need the program's own rules (money in capitals, our
// number formats), and the text a value shows under a display format.
class ReportFunctions : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // MoneyToChinese of the amount: the capital amount of sales documents.
    Q_INVOKABLE QString MoneyMinToBig(double amount) const;
    // "#,##0.00", "0.##", "￥,0.00" ...
    Q_INVOKABLE QString FormatFloat(const QString &format, double value) const;
    // "yyyy-MM-dd", "yyyy年MM月dd日" ... of a date given as a date or as "yyyy-MM-dd" text.
    Q_INVOKABLE QString FormatDateTime(const QString &format, const QVariant &value) const;

    // The text of a value under an object's display format: numbers by a number format, dates by
    // a date format, the stored "no date" as nothing, integers without a decimal point.
    static QString displayText(const QVariant &value, const QString &format);
    // Whether the value is held as a number of any width.
    static bool isNumber(const QVariant &value);
};
