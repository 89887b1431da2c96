#pragma once

#include <QString>

// An amount in Chinese capital numerals, as printed on sales documents: to the fen by the money
// rule (Money.h), so it says what "0.00" shows; every place is written (壹佰零拾零元整), thousands
// as 千. A negative amount gets 负 in front; amounts of 10^12 or more
// cannot be written and give "金额超出范围".
QString MoneyToChinese(double amount);
