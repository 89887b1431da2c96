/*
 * Writes an amount in Chinese capital numerals. The amount is checked for range and turned into
 * whole fen, and then each digit, from the lowest place up, gets its capital and its place unit.
 */
#include "ChineseMoney.h"

#include "Money.h"

#include <QStringList>

#include <cmath>

QString MoneyToChinese(double amount)
{
    static const QString capitals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QStringList units {
        QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"), QStringLiteral("拾"), QStringLiteral("佰"),
        QStringLiteral("千"), QStringLiteral("万"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("千"),
        QStringLiteral("亿"), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("千"),
    };
    const QString outOfRange = QStringLiteral("金额超出范围");
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e12)
        return outOfRange;

    // The fen the figure "0.00" shows, by the one money rule.
    const auto fen = Money::toFen(amount);
    if (!fen)
        return outOfRange;
    const qint64 cents = std::abs(*fen);
    // This allows at most fourteen digits, one per entry of units, so units.at(k) never runs past
    // its end.
    if (cents >= qint64(100000000000000))
        return outOfRange;
    // Padded to three digits so the 元 place is always written: 5 fen gives "005", which becomes
    // 零元零角伍分.
    const QString digits = QString::number(cents).rightJustified(3, u'0');

    QString result;
    for (qsizetype k = 0; k < digits.size(); ++k) {
        const int digit = digits.at(digits.size() - 1 - k).digitValue();
        result.prepend(capitals.at(digit) + units.at(k));
    }
    // Each place takes two characters, so chop(4) drops the 角 and 分 places. For 100.00 the fen are
    // 10000, giving 壹佰零拾零元零角零分 and then 壹佰零拾零元整; zero gives 零元整.
    if (digits.endsWith(QStringLiteral("00"))) {
        result.chop(4);
        result += QStringLiteral("整");
    }
    // An amount that rounds to zero fen gets no 负.
    if (amount < 0 && cents > 0)
        result.prepend(QStringLiteral("负"));
    return result;
}
