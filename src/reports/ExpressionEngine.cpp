/*
 * Compiles report expressions into a shared Program (the parsed tree plus one binding per node)
 * and evaluates them by walking that tree recursively. compile parses the text, then bind resolves
 * each name through the context and registers each aggregate's inner expression as its own
 * compiled entry over the same Program, rooted at the aggregate's child node. evaluate looks up an
 * entry and hands its root to run, which dispatches on node kind and sends function calls to call.
 * Values are loosely typed: the helpers below turn any QVariant into text, a number or a truth as
 * each operator needs. An error is a QString that, once set, makes every later step return an
 * empty value.
 */
#include "ExpressionEngine.h"

#include "ReportFunctions.h"

#include "core/ChineseMoney.h"
#include "core/Money.h"
#include "core/NumberFormat.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <limits>

using ExpressionSyntax::Function;
using ExpressionSyntax::Node;
using ExpressionSyntax::Op;

namespace {

// An invalid QVariant and a null one both count as null.
bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Texts and dates compare and join as text; everything else counts as a number.
bool isText(const QVariant &value)
{
    return !isNull(value) && !ReportFunctions::isNumber(value) && value.metaType().id() != QMetaType::Bool;
}

QString textOf(const QVariant &value)
{
    // Booleans spell out as "true"/"false", so joining true with the text "x" gives "truex".
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return ReportFunctions::displayText(value, QString());
}

// Null gives 0, a boolean 1 or 0, and a number itself. Any other value is trimmed and read as a
// number: " 12 " gives 12, an empty text 0, and "abc" NaN, which compare() then treats as not
// comparable.
double numberOf(const QVariant &value)
{
    if (isNull(value))
        return 0;
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (ReportFunctions::isNumber(value))
        return value.toDouble();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? number : std::numeric_limits<double>::quiet_NaN();
}

// Null, 0 and NaN are false. A value that is not null, boolean or number is true whenever its text
// is non-empty.
bool truthOf(const QVariant &value)
{
    if (isNull(value))
        return false;
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    if (ReportFunctions::isNumber(value)) {
        const double number = value.toDouble();
        return number != 0 && !std::isnan(number);
    }
    return !value.toString().isEmpty();
}

// -1, 0, 1, or nothing when the two do not compare (a number that is not one).
std::optional<int> compare(const QVariant &left, const QVariant &right)
{
    // Two texts compare by QString::compare, which is case-sensitive. Any other pair compares as
    // numbers, so "10" against 9 gives 1, while "abc" against 1 gives nothing.
    if (isText(left) && isText(right)) {
        const int order = textOf(left).compare(textOf(right));
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    const double a = numberOf(left);
    const double b = numberOf(right);
    if (std::isnan(a) || std::isnan(b))
        return std::nullopt;
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool equal(const QVariant &left, const QVariant &right)
{
    // A null equals only another null, so null = 0 is false even though numberOf(null) is 0.
    if (isNull(left) || isNull(right))
        return isNull(left) && isNull(right);
    const std::optional<int> order = compare(left, right);
    return order && *order == 0;
}

} // namespace

ExpressionEngine::ExpressionEngine(ExpressionContext &context)
    : m_context(context)
{
}

int ExpressionEngine::compile(const QString &source, QString *error)
{
    auto program = std::make_shared<Program>();
    if (!ExpressionSyntax::parse(source, program->tree, error))
        return -1;
    // One binding slot per node, so bind and run can index bindings by node index.
    program->bindings.resize(program->tree.nodes.size());
    if (!bind(program, program->tree.root(), error))
        return -1;
    // The root's entry goes in after any aggregate entries bind appended, so its id is the last
    // index.
    m_compiled.append({program, program->tree.root()});
    return int(m_compiled.size()) - 1;
}

// Resolves the names below `node` in the order they are written; an aggregate's own expression
// becomes an expression of its own, compiled in the aggregate's band.
bool ExpressionEngine::bind(const std::shared_ptr<Program> &program, int node, QString *error)
{
    const Node &current = program->tree.nodes.at(node);
    if (current.kind == Node::Name) {
        const std::optional<ExpressionContext::Ref> ref = m_context.resolve(current.alias, current.name);
        if (!ref) {
            *error = current.alias.isEmpty() ? tr("未知的字段或变量：%1").arg(current.name)
                                             : tr("未知的字段：%1.\"%2\"").arg(current.alias, current.name);
            return false;
        }
        // A plain name keeps the context's Ref; value() receives it on every evaluation.
        program->bindings[node] = {false, -1, *ref};
        return true;
    }
    if (current.kind == Node::Aggregate) {
        Aggregate entry {current.name, -1, current.band};
        // beginAggregate switches name resolution to the aggregate's band. endAggregate runs
        // whether or not the inner binding succeeded, so the two calls stay paired.
        if (!m_context.beginAggregate(current.band, error))
            return false;
        bool ok = true;
        if (!current.children.isEmpty()) {
            ok = bind(program, current.children.constFirst(), error);
            if (ok) {
                // The inner entry shares this Program; its root is the child node. COUNT has no
                // child, so its inner stays -1.
                m_compiled.append({program, int(current.children.constFirst())});
                entry.inner = int(m_compiled.size()) - 1;
            }
        }
        m_context.endAggregate();
        // Appended even when it failed: the context numbers aggregates the same way.
        m_aggregates.append(entry);
        if (!ok)
            return false;
        // aggregateValue later receives this index into m_aggregates.
        program->bindings[node] = {true, int(m_aggregates.size()) - 1, {}};
        return true;
    }
    // Any other kind binds its children left to right and stops at the first failure.
    for (const int child : current.children)
        if (!bind(program, child, error))
            return false;
    return true;
}

QVariant ExpressionEngine::evaluate(int expression, QString *error)
{
    if (expression < 0 || expression >= m_compiled.size() || !m_compiled.at(expression).program) {
        *error = tr("表达式未编译");
        return {};
    }
    const Compiled &compiled = m_compiled.at(expression);
    // A fresh message, so text already in the caller's error cannot make run stop at its first
    // check.
    QString message;
    QVariant result = run(*compiled.program, compiled.root, &message);
    if (!message.isEmpty()) {
        *error = message;
        return {};
    }
    return result;
}

QVariant ExpressionEngine::run(const Program &program, int index, QString *error)
{
    // Once an error is set, each pending step returns empty without doing work, so the failure
    // unwinds quickly.
    if (!error->isEmpty())
        return {};
    // m_steps carries over between evaluations. With an interval of 16, the context is asked on
    // every sixteenth node visited.
    if (++m_steps % InterruptCheckInterval == 0 && m_context.interrupted()) {
        *error = tr("已中止");
        return {};
    }
    const Node &node = program.tree.nodes.at(index);
    switch (node.kind) {
    case Node::Literal:
        return node.value;
    case Node::Name:
    case Node::Aggregate: {
        const Parameter &parameter = program.bindings.at(index);
        QVariant value
            = parameter.aggregate ? m_context.aggregateValue(parameter.aggregateId) : m_context.value(parameter.ref);
        // Every step after this one then works on a text of bounded length.
        const int type = value.metaType().id();
        // Only strings and byte arrays are measured, and only by reading their size without
        // converting them.
        const qsizetype length = type == QMetaType::QString ? static_cast<const QString *>(value.constData())->size()
            : type == QMetaType::QByteArray                 ? static_cast<const QByteArray *>(value.constData())->size()
                                                            : 0;
        if (length > MaxTextLength) {
            *error = tr("“%1”的值过长（%2 个字符，最多 %3 个）").arg(node.name).arg(length).arg(MaxTextLength);
            return {};
        }
        return value;
    }
    case Node::Conditional:
        // Only the chosen branch is evaluated.
        return run(program, node.children.at(truthOf(run(program, node.children.at(0), error)) ? 1 : 2), error);
    case Node::Call:
        return call(program, node, error);
    case Node::Unary: {
        const QVariant operand = run(program, node.children.at(0), error);
        if (node.op == Op::Not)
            return !truthOf(operand);
        // Unary plus still converts, so +"12" gives the number 12.
        return node.op == Op::Negate ? -numberOf(operand) : numberOf(operand);
    }
    case Node::Binary:
        break;
    }

    // And, or: the right side only when it decides.
    if (node.op == Op::And || node.op == Op::Or) {
        const QVariant left = run(program, node.children.at(0), error);
        // The result is the deciding operand itself, not a boolean. "x" or 0 gives "x", and 0 and
        // "x" gives 0.
        if (truthOf(left) == (node.op == Op::Or))
            return left;
        return run(program, node.children.at(1), error);
    }
    const QVariant left = run(program, node.children.at(0), error);
    const QVariant right = run(program, node.children.at(1), error);
    switch (node.op) {
    case Op::Add:
        // A text on either side makes + join as text: 1 + "a" gives the text of 1 followed by "a".
        // Otherwise it adds numbers, and null + 1 gives 1.
        if (isText(left) || isText(right)) {
            const QString a = textOf(left);
            const QString b = textOf(right);
            if (a.size() + b.size() > MaxTextLength) {
                *error = tr("表达式的结果过长");
                return {};
            }
            return QVariant(QString(a + b));
        }
        return numberOf(left) + numberOf(right);
    case Op::Subtract:
        return numberOf(left) - numberOf(right);
    case Op::Multiply:
        return numberOf(left) * numberOf(right);
    case Op::Divide:
        // Division by zero follows IEEE doubles (an infinity or NaN) and sets no error.
        return numberOf(left) / numberOf(right);
    case Op::Modulo:
        return std::fmod(numberOf(left), numberOf(right));
    case Op::Equal:
        return equal(left, right);
    case Op::NotEqual:
        return !equal(left, right);
    case Op::Less:
    case Op::LessEqual:
    case Op::Greater:
    case Op::GreaterEqual: {
        const std::optional<int> order = compare(left, right);
        // Ordering a null against a non-null is false. Two nulls compare as 0 and 0, so null <=
        // null is true.
        if (!order || isNull(left) != isNull(right))
            return false;
        if (node.op == Op::Less)
            return *order < 0;
        if (node.op == Op::LessEqual)
            return *order <= 0;
        return node.op == Op::Greater ? *order > 0 : *order >= 0;
    }
    default:
        return {};
    }
}

QVariant ExpressionEngine::call(const Program &program, const Node &node, QString *error)
{
    // Arguments are run only when asked for, which lets IIF evaluate a single branch. A missing
    // argument gives an invalid QVariant.
    const auto argument = [&](int i) {
        return i < node.children.size() ? run(program, node.children.at(i), error) : QVariant();
    };
    switch (node.function) {
    case Function::IIF:
        return argument(truthOf(argument(0)) ? 1 : 2);
    case Function::MoneyMinToBig:
        return MoneyToChinese(numberOf(argument(0)));
    case Function::FormatFloat: {
        const QString format = textOf(argument(0));
        return NumberFormat::formatNumber(numberOf(argument(1)), format);
    }
    case Function::FormatDateTime: {
        const QString format = textOf(argument(0));
        return ReportFunctions().FormatDateTime(format, argument(1));
    }
    case Function::Trim:
        return textOf(argument(0)).trimmed();
    case Function::Copy: {
        const QString text = textOf(argument(0));
        const double from = numberOf(argument(1));
        // Copy counts from 1. Copy("abcdef", 2, 3): start = clamp(2-1, 0, 6) = 1, mid(1, 3) =
        // "bcd". A start of 0 or below clamps to 0, and without a count the rest of the text is
        // taken.
        const double count = node.children.size() > 2 ? numberOf(argument(2)) : double(text.size());
        if (std::isnan(from) || std::isnan(count) || count <= 0)
            return QString();
        const qsizetype start = qsizetype(std::clamp(std::floor(from) - 1, 0.0, double(text.size())));
        return text.mid(start, qsizetype(std::min(std::floor(count), double(text.size()))));
    }
    case Function::Length:
        return qlonglong(textOf(argument(0)).size());
    case Function::Round: {
        const double value = numberOf(argument(0));
        // Without a second argument this rounds to whole units. A NaN place count returns the
        // value unrounded.
        const double decimals = node.children.size() > 1 ? numberOf(argument(1)) : 0;
        if (std::isnan(decimals))
            return value;
        // Places a figure shows are rounded as every figure is (Money.h).
        if (decimals >= 0 && decimals <= Money::MaxPlaces)
            return Money::rounded(value, int(std::round(decimals)));
        // Place counts outside Money's range round by a power of ten. Round(1234, -2): factor
        // 0.01, round(12.34) = 12, 12 / 0.01 = 1200.
        const double factor = std::pow(10.0, std::clamp(std::round(decimals), -15.0, 15.0));
        return std::round(value * factor) / factor;
    }
    }
    return {};
}
