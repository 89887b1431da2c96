/*
 * Checks MoneyToChinese, which spells an amount in Chinese capital numerals down to the fen, and
 * checks that it rounds a stored double the same way as NumberFormat::formatNumber and Money::Sum.
 * The first table covers zeros, sign, rounding and the bound of 10^12; the second uses values that
 * sit on a half fen, where binary doubles fall just above or below the tie. A wrong rounding in
 * any one of the three would make a printed figure disagree with its words or with a column total.
 */
#include "core/ChineseMoney.h"
#include "core/Money.h"
#include "core/NumberFormat.h"

#include <QTest>

class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    void capitals_data();
    void capitals();
    void figureWordsAndSumAgree_data();
    void figureWordsAndSumAgree();
};

void TestMoney::capitals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");
    // Every place from the highest down to the fen is written, zeros included, unless jiao and fen
    // are both zero, in which case the text ends after the yuan as the whole-hundred row shows.
    QTest::newRow("digits and tenths") << 1234.5 << QStringLiteral("壹千贰佰叁拾肆元伍角零分");
    QTest::newRow("whole hundred") << 100.0 << QStringLiteral("壹佰零拾零元整");
    // Zero keeps only the yuan place.
    QTest::newRow("zero") << 0.0 << QStringLiteral("零元整");
    QTest::newRow("cents only") << 0.05 << QStringLiteral("零元零角伍分");
    QTest::newRow("ten") << 10.0 << QStringLiteral("壹拾零元整");
    QTest::newRow("one tenth") << 0.1 << QStringLiteral("零元壹角零分");
    // 0.285 rounds half up to 0.29, so the fen is nine.
    QTest::newRow("rounded half up") << 0.285 << QStringLiteral("零元贰角玖分");
    QTest::newRow("ten thousands") << 10000.01 << QStringLiteral("壹万零千零佰零拾零元零角壹分");
    QTest::newRow("largest") << 999999999999.99
                             << QStringLiteral("玖千玖佰玖拾玖亿玖千玖佰玖拾玖万玖千玖佰玖拾玖元玖角玖分");
    QTest::newRow("negative") << -12.3 << QStringLiteral("负壹拾贰元叁角零分");
    // -0.001 rounds to zero fen and drops its sign.
    QTest::newRow("negative rounds to zero") << -0.001 << QStringLiteral("零元整");
    // An amount whose rounded magnitude reaches 10^12 yields an error text instead of words;
    // 999999999999.996 rounds up to exactly that.
    QTest::newRow("10^12 refused") << 1e12 << QStringLiteral("金额超出范围");
    QTest::newRow("rounds up to 10^12") << 999999999999.996 << QStringLiteral("金额超出范围");
    QTest::newRow("negative 10^12 refused") << -1e12 << QStringLiteral("金额超出范围");
}

void TestMoney::capitals()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(MoneyToChinese(amount), expected);
}

// Stored doubles at the half fen, whose binary value lies below or above it: the figure, the words
// and a sum of the figure agree, rounded half away from zero from the decimal the value shows.
void TestMoney::figureWordsAndSumAgree_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("words");
    QTest::newRow("816.665") << 816.665 << QStringLiteral("￥816.67") << QStringLiteral("捌佰壹拾陆元陆角柒分");
    QTest::newRow("55196.105") << 55196.105 << QStringLiteral("￥55,196.11")
                               << QStringLiteral("伍万伍千壹佰玖拾陆元壹角壹分");
    QTest::newRow("1.005") << 1.005 << QStringLiteral("￥1.01") << QStringLiteral("壹元零角壹分");
    QTest::newRow("2.675") << 2.675 << QStringLiteral("￥2.68") << QStringLiteral("贰元陆角捌分");
    QTest::newRow("0.125") << 0.125 << QStringLiteral("￥0.13") << QStringLiteral("零元壹角叁分");
    QTest::newRow("-0.005") << -0.005 << QStringLiteral("-￥0.01") << QStringLiteral("负零元零角壹分");
    QTest::newRow("below the tie") << 0.1049 << QStringLiteral("￥0.10") << QStringLiteral("零元壹角零分");
}

void TestMoney::figureWordsAndSumAgree()
{
    QFETCH(double, stored);
    QFETCH(QString, figure);
    QFETCH(QString, words);
    // The format asks for a currency sign, thousands separators and two decimals, and a negative
    // sign goes before the currency sign.
    QCOMPARE(NumberFormat::formatNumber(stored, QStringLiteral("￥,0.00")), figure);
    QCOMPARE(MoneyToChinese(stored), words);
    // A thousand of them add up to a thousand times the figure, to the fen.
    Money::Sum sum(2);
    for (int i = 0; i < 1000; ++i)
        QVERIFY(sum.add(stored));
    // units() counts whole fen, so a thousand adds of 1.005 must give 101 × 1000 = 101000 with no
    // drift from summing doubles.
    QCOMPARE(sum.units(), std::optional<qint64>(*Money::toFen(stored) * 1000));
}

QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
