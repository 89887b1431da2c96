#pragma once

#include <QDoubleSpinBox>

#include <optional>

// A money box: holds four decimals, shows "￥1,234.50" with two to four decimals
// ("￥,0.00##;-￥,0.00##") or the display format it is given, takes typed digits with or without the
// yuan sign and thousands separators, and reports every change. A value the user does not retype
// keeps all its decimals, whatever the display format shows.
class MoneyEdit : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit MoneyEdit(QWidget *parent = nullptr);

    static QString moneyFormat() { return QStringLiteral("￥,0.00##;-￥,0.00##"); }
    // How the value is shown (NumberFormat); money by default, a quantity or the operator's price
    // format where a window asks for it. An empty format keeps the money format.
    QString displayFormat() const { return m_format; }
    void setDisplayFormat(const QString &format);

    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

    // The typed text as a number: blanks are 0; nothing for anything else.
    static std::optional<double> parse(const QString &text);

private:
    QString m_format = moneyFormat();
};
