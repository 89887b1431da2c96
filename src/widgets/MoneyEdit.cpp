#include "MoneyEdit.h"

#include "core/NumberFormat.h"

#include <QLocale>

#include <cmath>

MoneyEdit::MoneyEdit(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setDecimals(4);
    setRange(-999999999999.0, 999999999999.0);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setSingleStep(0);
    setGroupSeparatorShown(true);
}

void MoneyEdit::setDisplayFormat(const QString &format)
{
    m_format = format.trimmed().isEmpty() ? moneyFormat() : format;
    // Setting the (empty) prefix again is what makes a spin box show its text anew.
    setPrefix(prefix());
}

std::optional<double> MoneyEdit::parse(const QString &text)
{
    QString digits = text.trimmed();
    digits.remove(u',');
    digits.remove(u'￥');
    digits.remove(u'¥');
    digits = digits.trimmed();
    if (digits.isEmpty() || digits == u'-')
        return 0.0;
    bool ok = false;
    const double value = QLocale::c().toDouble(digits, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString MoneyEdit::textFromValue(double value) const
{
    return NumberFormat::formatNumber(value, displayFormat());
}

double MoneyEdit::valueFromText(const QString &text) const
{
    // The display format may show fewer decimals than the box holds (16.3333 as "￥16.33"). The box
    // reads its text back on every focus change and Enter: the text it shows for its own value
    // stands for that value, so passing through the box never changes it.
    if (text == textFromValue(value()))
        return value();
    return parse(text).value_or(0.0);
}

QValidator::State MoneyEdit::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    QString digits = input.trimmed();
    digits.remove(u',');
    digits.remove(u'￥');
    digits.remove(u'¥');
    if (digits.isEmpty() || digits == u'-' || digits == u'.' || digits == QStringLiteral("-."))
        return QValidator::Intermediate;
    const auto value = parse(input);
    if (!value)
        return QValidator::Invalid;
    const qsizetype point = digits.indexOf(u'.');
    if (point >= 0 && digits.size() - point - 1 > decimals())
        return QValidator::Invalid;
    if (*value < minimum() || *value > maximum())
        return QValidator::Invalid;
    return QValidator::Acceptable;
}

void MoneyEdit::fixup(QString &input) const
{
    input = textFromValue(parse(input).value_or(0.0));
}
