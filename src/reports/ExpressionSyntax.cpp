#include "ExpressionSyntax.h"

#include <QRegularExpression>
#include <QStringList>

namespace ExpressionSyntax {

namespace {

using Tr = Messages;

const QStringList &reportFunctions()
{
    static const QStringList names {QStringLiteral("MoneyMinToBig"),  QStringLiteral("FormatFloat"),
                                    QStringLiteral("FormatDateTime"), QStringLiteral("IIF"),
                                    QStringLiteral("Trim"),           QStringLiteral("Copy"),
                                    QStringLiteral("Length"),         QStringLiteral("Round")};
    return names;
}

// Names of the language an expression may use as they are.
bool isAllowedWord(const QString &word)
{
    static const QStringList words {
        QStringLiteral("true"),       QStringLiteral("false"),      QStringLiteral("null"),
        QStringLiteral("undefined"),  QStringLiteral("typeof"),     QStringLiteral("in"),
        QStringLiteral("instanceof"), QStringLiteral("NaN"),        QStringLiteral("Infinity"),
        QStringLiteral("Math"),       QStringLiteral("String"),     QStringLiteral("Number"),
        QStringLiteral("parseInt"),   QStringLiteral("parseFloat"), QStringLiteral("isNaN")};
    return words.contains(word);
}

// Words that would let an expression define code, loop, or reach outside its values.
bool isRefusedWord(const QString &word)
{
    static const QStringList words {
        QStringLiteral("function"),  QStringLiteral("while"),       QStringLiteral("for"),
        QStringLiteral("do"),        QStringLiteral("class"),       QStringLiteral("eval"),
        QStringLiteral("Function"),  QStringLiteral("import"),      QStringLiteral("new"),
        QStringLiteral("this"),      QStringLiteral("var"),         QStringLiteral("let"),
        QStringLiteral("const"),     QStringLiteral("return"),      QStringLiteral("throw"),
        QStringLiteral("try"),       QStringLiteral("catch"),       QStringLiteral("with"),
        QStringLiteral("delete"),    QStringLiteral("yield"),       QStringLiteral("async"),
        QStringLiteral("await"),     QStringLiteral("constructor"), QStringLiteral("prototype"),
        QStringLiteral("__proto__"), QStringLiteral("globalThis"),  QStringLiteral("repeat"),
        QStringLiteral("fill"),      QStringLiteral("padStart"),    QStringLiteral("padEnd"),
        QStringLiteral("Array")};
    return words.contains(word) || word.startsWith(QLatin1String("__"));
}

const QStringList &aggregateFunctions()
{
    static const QStringList names {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                    QStringLiteral("MIN"), QStringLiteral("MAX")};
    return names;
}

bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'$';
}

bool isIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// The end (one past the closing quote) of the string literal starting at `from`; -1 if unclosed.
qsizetype stringEnd(const QString &text, qsizetype from)
{
    const QChar quote = text.at(from);
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        if (text.at(i) == u'\\')
            ++i;
        else if (text.at(i) == quote)
            return i + 1;
    }
    return -1;
}

qsizetype skipSpaces(const QString &text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

// The index of the bracket closing the one at `open`, skipping strings and nested brackets.
qsizetype matchingClose(const QString &text, qsizetype open, QChar opening, QChar closing)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype end = stringEnd(text, i);
            if (end < 0)
                return -1;
            i = end - 1;
        } else if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// Splits an argument list at its top-level commas.
QStringList splitArguments(const QString &text)
{
    QStringList result;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype end = stringEnd(text, i);
            if (end < 0)
                break;
            i = end - 1;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u']') {
            --depth;
        } else if (c == u',' && depth == 0) {
            result.append(text.mid(start, i - start).trimmed());
            start = i + 1;
        }
    }
    const QString last = text.mid(start).trimmed();
    if (!last.isEmpty() || !result.isEmpty())
        result.append(last);
    return result;
}

QString unquoted(const QString &text)
{
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace

bool splitText(const QString &text, QList<Segment> &segments, QString *error)
{
    segments.clear();
    QString literal;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'[') {
            literal += c;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == u'[') {
            literal += u'[';
            ++i;
            continue;
        }
        const qsizetype close = matchingClose(text, i, u'[', u']');
        if (close < 0) {
            *error = Tr::tr("表达式缺少“]”：%1").arg(text.mid(i));
            return false;
        }
        if (!literal.isEmpty())
            segments.append({literal, false});
        literal.clear();
        segments.append({text.mid(i + 1, close - i - 1).trimmed(), true});
        i = close;
    }
    if (!literal.isEmpty())
        segments.append({literal, false});
    return true;
}

QString canonicalFunction(const QString &name)
{
    for (const QString &function : reportFunctions())
        if (function.compare(name, Qt::CaseInsensitive) == 0)
            return function;
    return {};
}

bool translate(const QString &source, Translation &result, QString *error)
{
    result = Translation();
    if (source.trimmed().isEmpty()) {
        *error = Tr::tr("表达式为空");
        return false;
    }
    static const QRegularExpression angleField(QStringLiteral("\\G<\\s*([^\\s.<>\"]+)\\s*\\.\\s*\"([^\"]*)\"\\s*>"));

    // Bare and aliased names share a parameter when written twice; aggregates are numbered after.
    const auto nameParameter = [&](const QString &alias, const QString &name) {
        for (qsizetype i = 0; i < result.names.size(); ++i)
            if (result.names.at(i).alias.compare(alias, Qt::CaseInsensitive) == 0
                && result.names.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("__a%1").arg(i);
        result.names.append({alias, name});
        return QStringLiteral("__a%1").arg(result.names.size() - 1);
    };
    QList<qsizetype> aggregatePlaces; // where each aggregate's placeholder stands in the script
    QString js;
    int parameterUses = 0;
    QChar previous; // the last character that was not a blank
    for (qsizetype i = 0; i < source.size();) {
        const QChar c = source.at(i);
        if (c.isSpace()) {
            js += c;
            ++i;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            const qsizetype end = stringEnd(source, i);
            if (end < 0) {
                *error = Tr::tr("字符串缺少结束引号");
                return false;
            }
            js += source.mid(i, end - i);
            i = end;
            previous = c;
            continue;
        }
        if (c == u'<') {
            const QRegularExpressionMatch match = angleField.match(source, i);
            if (match.hasMatch()) {
                js += nameParameter(match.captured(1), match.captured(2));
                ++parameterUses;
                i += match.capturedLength();
                previous = u'>';
                continue;
            }
        }
        if (c == u'=' && i + 1 < source.size() && source.at(i + 1) == u'>') {
            *error = Tr::tr("表达式中不能定义函数");
            return false;
        }
        if (c == u';' || c == u'{' || c == u'}') {
            *error = Tr::tr("表达式中不能使用“%1”").arg(c);
            return false;
        }
        if (c.isDigit()) {
            const qsizetype start = i;
            while (i < source.size() && (isIdentifierPart(source.at(i)) || source.at(i) == u'.'))
                ++i;
            js += source.mid(start, i - start);
            previous = u'0';
            continue;
        }
        if (!isIdentifierStart(c)) {
            js += c;
            previous = c;
            ++i;
            continue;
        }

        const qsizetype start = i;
        while (i < source.size() && isIdentifierPart(source.at(i)))
            ++i;
        const QString word = source.mid(start, i - start);
        if (isRefusedWord(word)) {
            *error = Tr::tr("表达式中不能使用“%1”").arg(word);
            return false;
        }
        if (previous == u'.' && !previous.isNull()) { // a member: x.length
            js += word;
            previous = u'a';
            continue;
        }
        const qsizetype next = skipSpaces(source, i);
        // alias."F_name"
        if (next < source.size() && source.at(next) == u'.') {
            const qsizetype quote = skipSpaces(source, next + 1);
            if (quote < source.size() && source.at(quote) == u'"') {
                const qsizetype end = stringEnd(source, quote);
                if (end < 0) {
                    *error = Tr::tr("字符串缺少结束引号");
                    return false;
                }
                js += nameParameter(word, source.mid(quote + 1, end - quote - 2));
                ++parameterUses;
                i = end;
                previous = u'a';
                continue;
            }
        }
        if (next < source.size() && source.at(next) == u'(') {
            const QString upper = word.toUpper();
            if (aggregateFunctions().contains(upper)) {
                const qsizetype close = matchingClose(source, next, u'(', u')');
                if (close < 0) {
                    *error = Tr::tr("“%1”缺少“)”").arg(word);
                    return false;
                }
                const QStringList arguments = splitArguments(source.mid(next + 1, close - next - 1));
                Translation::Aggregate aggregate;
                aggregate.function = upper;
                if (upper == QLatin1String("COUNT")) {
                    aggregate.band = unquoted(arguments.value(0));
                } else {
                    aggregate.inner = arguments.value(0);
                    aggregate.band = unquoted(arguments.value(1));
                    if (aggregate.inner.isEmpty()) {
                        *error = Tr::tr("“%1”缺少要统计的表达式").arg(word);
                        return false;
                    }
                }
                if (arguments.size() > (upper == QLatin1String("COUNT") ? 1 : 2)) {
                    *error = Tr::tr("“%1”的参数过多").arg(word);
                    return false;
                }
                aggregatePlaces.append(js.size());
                result.aggregates.append(aggregate);
                ++parameterUses;
                i = close + 1;
                previous = u')';
                continue;
            }
            const QString function = canonicalFunction(word);
            if (!function.isEmpty()) {
                js += QStringLiteral("__fn.") + function;
            } else if (isAllowedWord(word)) {
                js += word;
            } else {
                *error = Tr::tr("未知的函数：%1").arg(word);
                return false;
            }
            previous = u'a';
            continue;
        }
        if (isAllowedWord(word))
            js += word;
        else {
            js += nameParameter(QString(), word);
            ++parameterUses;
        }
        previous = u'a';
    }

    // Aggregates take the parameters after the names; their placeholders go in from the back so
    // the places stay right.
    for (qsizetype k = aggregatePlaces.size() - 1; k >= 0; --k)
        js.insert(aggregatePlaces.at(k), QStringLiteral("__a%1").arg(result.names.size() + k));
    result.javaScript = js.trimmed();
    result.single = parameterUses == 1 && result.javaScript == QLatin1String("__a0");
    return true;
}

} // namespace ExpressionSyntax
