#include "ExpressionEngine.h"

#include "ExpressionWatchdog.h"
#include "ReportFunctions.h"

#include <QDate>
#include <QDateTime>

namespace {

// Report functions written in the script itself; the ones that need the program's rules call
// into ReportFunctions.
const char *Prelude = R"JS(
var __fn = {
  MoneyMinToBig: function (x) { return __native.MoneyMinToBig(Number(x)); },
  FormatFloat: function (f, x) { return __native.FormatFloat(String(f), Number(x)); },
  FormatDateTime: function (f, x) { return __native.FormatDateTime(String(f), x); },
  IIF: function (c, a, b) { return c ? a : b; },
  Trim: function (s) { return String(s == null ? '' : s).trim(); },
  Copy: function (s, i, n) { return String(s == null ? '' : s).substr(i - 1, n); },
  Length: function (s) { return String(s == null ? '' : s).length; },
  Round: function (x, d) { var f = Math.pow(10, d || 0); return Math.round(Number(x) * f) / f; }
};
)JS";

} // namespace

ExpressionEngine::ExpressionEngine(ExpressionContext &context)
    : m_context(context)
    , m_engine(std::make_unique<QJSEngine>())
{
    m_functions = new ReportFunctions(m_engine.get());
    m_engine->globalObject().setProperty(QStringLiteral("__native"), m_engine->newQObject(m_functions));
    m_engine->evaluate(QString::fromUtf8(Prelude));
    m_watchdog = std::make_unique<ExpressionWatchdog>(*m_engine);
}

ExpressionEngine::~ExpressionEngine()
{
    // The watchdog's thread may touch the engine until it is joined.
    m_watchdog.reset();
}

void ExpressionEngine::setTimeLimit(int milliseconds)
{
    m_watchdog->setLimit(std::chrono::milliseconds(milliseconds));
}

int ExpressionEngine::compile(const QString &source, QString *error)
{
    ExpressionSyntax::Translation translation;
    if (!ExpressionSyntax::translate(source, translation, error))
        return -1;
    Compiled compiled;
    compiled.single = translation.single;
    for (const ExpressionSyntax::Translation::Name &name : translation.names) {
        const std::optional<ExpressionContext::Ref> ref = m_context.resolve(name.alias, name.name);
        if (!ref) {
            *error = name.alias.isEmpty() ? tr("未知的字段或变量：%1").arg(name.name)
                                          : tr("未知的字段：%1.\"%2\"").arg(name.alias, name.name);
            return -1;
        }
        compiled.parameters.append({false, -1, *ref});
    }
    for (const ExpressionSyntax::Translation::Aggregate &aggregate : translation.aggregates) {
        Aggregate entry {aggregate.function, -1, aggregate.band};
        if (!m_context.beginAggregate(aggregate.band, error))
            return -1;
        if (!aggregate.inner.isEmpty())
            entry.inner = compile(aggregate.inner, error);
        m_context.endAggregate();
        // Appended even when it failed: the context numbers aggregates the same way.
        m_aggregates.append(entry);
        if (!aggregate.inner.isEmpty() && entry.inner < 0)
            return -1;
        compiled.parameters.append({true, int(m_aggregates.size()) - 1, {}});
    }
    if (!compiled.single) {
        QStringList names;
        for (qsizetype i = 0; i < compiled.parameters.size(); ++i)
            names.append(QStringLiteral("__a%1").arg(i));
        const QString script = QStringLiteral("(function (%1) { return (%2\n); })")
                                   .arg(names.join(QLatin1String(", ")), translation.javaScript);
        compiled.function = m_engine->evaluate(script);
        if (compiled.function.isError() || !compiled.function.isCallable()) {
            *error = tr("表达式有语法错误：%1").arg(compiled.function.toString());
            return -1;
        }
    }
    m_compiled.append(compiled);
    return int(m_compiled.size()) - 1;
}

QVariant ExpressionEngine::parameterValue(const Parameter &parameter)
{
    return parameter.aggregate ? m_context.aggregateValue(parameter.aggregateId) : m_context.value(parameter.ref);
}

QVariant ExpressionEngine::evaluate(int expression, QString *error)
{
    if (expression < 0 || expression >= m_compiled.size()) {
        *error = tr("表达式未编译");
        return {};
    }
    const Compiled &compiled = m_compiled.at(expression);
    if (compiled.single)
        return parameterValue(compiled.parameters.constFirst());
    QJSValueList arguments;
    arguments.reserve(compiled.parameters.size());
    for (const Parameter &parameter : compiled.parameters)
        arguments.append(toJs(parameterValue(parameter)));
    m_watchdog->start();
    const QJSValue result = compiled.function.call(arguments);
    if (m_watchdog->finish()) {
        *error = tr("表达式运行时间过长，已停止");
        return {};
    }
    if (result.isError()) {
        *error = result.toString();
        return {};
    }
    return fromJs(result);
}

QJSValue ExpressionEngine::toJs(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QJSValue(QJSValue::NullValue);
    if (ReportFunctions::isNumber(value))
        return QJSValue(value.toDouble());
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return QJSValue(value.toBool());
    case QMetaType::QDate:
        // Dates go in as their text, which compares and prints as the program writes dates.
        return QJSValue(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime:
        return QJSValue(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    default:
        return QJSValue(value.toString());
    }
}

QVariant ExpressionEngine::fromJs(const QJSValue &value) const
{
    if (value.isNull() || value.isUndefined())
        return {};
    if (value.isBool())
        return value.toBool();
    if (value.isNumber())
        return value.toNumber();
    if (value.isDate())
        return value.toDateTime();
    return value.toString();
}
