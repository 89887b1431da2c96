/*
 * Turns client key values into the forms an import compares them in. folded() applies NFKC
 * compatibility normalisation and drops all whitespace; normalised() then shapes that result for
 * each key; nearName() builds on the Name form and strips bracketed parts and one legal-form
 * ending. column() and caption() map each key to its t_client column and its display text, with
 * None giving an empty column and 不比对.
 */
#include "ClientMatching.h"

#include <algorithm>

namespace {

QString folded(const QString &value)
{
    // NFKC maps full-width letters, digits and brackets to their ASCII forms, so "ＡＢＣ（北京）" becomes
    // "ABC(北京)" before the spaces are removed.
    QString text = value.normalized(QString::NormalizationForm_KC);
    text.removeIf([](QChar c) { return c.isSpace(); });
    return text;
}

} // namespace

namespace ClientMatching {

QString column(MatchKey key)
{
    switch (key) {
    case MatchKey::Name:
        return QStringLiteral("F_name");
    case MatchKey::Mobile:
        return QStringLiteral("F_movephone");
    case MatchKey::Code:
        return QStringLiteral("F_code");
    case MatchKey::TaxNumber:
        return QStringLiteral("F_shuihao");
    case MatchKey::None:
        break;
    }
    return {};
}

QString caption(MatchKey key)
{
    switch (key) {
    case MatchKey::Name:
        return QStringLiteral("客户名称");
    case MatchKey::Mobile:
        return QStringLiteral("手机");
    case MatchKey::Code:
        return QStringLiteral("客户编号");
    case MatchKey::TaxNumber:
        return QStringLiteral("税号");
    case MatchKey::None:
        break;
    }
    return QStringLiteral("不比对");
}

QString normalised(MatchKey key, const QString &value)
{
    QString text = folded(value);
    switch (key) {
    case MatchKey::Name:
        return text.toLower();
    case MatchKey::Mobile: {
        QString digits;
        for (const QChar c : std::as_const(text))
            if (c.isDigit())
                digits += c;
        // A 13-digit number that begins with 86 is taken as an 11-digit number with its country
        // code. "+86 138 0013 8000" gives the digits 8613800138000, which become 13800138000. An
        // 11-digit number that starts with 86 is kept whole.
        if (digits.size() == 13 && digits.startsWith(QStringLiteral("86")))
            digits.remove(0, 2);
        return digits;
    }
    case MatchKey::TaxNumber:
        return text.toUpper();
    case MatchKey::Code:
    case MatchKey::None:
        break;
    }
    return text;
}

QString nearName(const QString &name)
{
    // Full-width brackets are folded to ASCII ones already; 【】 and 〔〕 have no ASCII form.
    static const QString opening = QStringLiteral("([【〔");
    static const QString closing = QStringLiteral(")]】〕");
    const QString whole = normalised(MatchKey::Name, name);
    QString text;
    text.reserve(whole.size());
    // depth counts the open brackets, so nested brackets are dropped whole. A stray closing
    // bracket never takes depth below zero, so text after it is still kept.
    int depth = 0;
    for (const QChar c : whole) {
        if (opening.contains(c))
            ++depth;
        else if (closing.contains(c))
            depth = std::max(0, depth - 1);
        else if (depth == 0)
            text += c;
    }
    // The longest ending comes first because 有限公司 is also the end of 股份有限公司. This way
    // "北京卓越（集团）股份有限公司" becomes "北京卓越". Only one ending is removed, and never one that is the whole
    // name.
    for (const QString &ending :
         {QStringLiteral("股份有限公司"), QStringLiteral("有限责任公司"), QStringLiteral("有限公司")}) {
        if (text.endsWith(ending) && text.size() > ending.size()) {
            text.chop(ending.size());
            break;
        }
    }
    return text;
}

} // namespace ClientMatching
