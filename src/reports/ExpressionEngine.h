#pragma once

#include "ExpressionSyntax.h"

#include <QCoreApplication>
#include <QJSEngine>
#include <QJSValue>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class ExpressionWatchdog;
class ReportFunctions;

// What names in expressions stand for: the renderer resolves them once, when an expression is
// compiled, and hands their values each time it is evaluated.
class ExpressionContext
{
public:
    struct Ref
    {
        int kind = 0;
        int a = -1;
        int b = -1;
    };
    virtual ~ExpressionContext() = default;
    // A field (alias empty: of the rows in scope) or a variable; nothing when unknown.
    virtual std::optional<Ref> resolve(const QString &alias, const QString &name) = 0;
    virtual QVariant value(const Ref &ref) = 0;
    virtual QVariant aggregateValue(int aggregate) = 0;
    // Around the compiling of an aggregate's inner expression, whose names are those of the data
    // band it runs over (empty: the default band). False with a reason for an unknown band.
    virtual bool beginAggregate(const QString &band, QString *error) = 0;
    virtual void endAggregate() = 0;
};

// Compiles report expressions to JavaScript functions once, and evaluates them with the values
// the context gives. Failures come back as messages; nothing here shows a dialog, and an
// evaluation that runs too long is stopped.
class ExpressionEngine
{
    Q_DECLARE_TR_FUNCTIONS(ExpressionEngine)
public:
    struct Aggregate
    {
        QString function; // SUM COUNT AVG MIN MAX
        int inner = -1; // expression summed; -1 for COUNT
        QString band; // as written; empty for the default data band
    };

    explicit ExpressionEngine(ExpressionContext &context);
    ~ExpressionEngine();

    // The id of the compiled expression, or -1 with the reason.
    int compile(const QString &source, QString *error);
    QVariant evaluate(int expression, QString *error);

    const QList<Aggregate> &aggregates() const { return m_aggregates; }

    // Longest time one evaluation may take before it is stopped.
    void setTimeLimit(int milliseconds);

private:
    struct Parameter
    {
        bool aggregate = false;
        int aggregateId = -1;
        ExpressionContext::Ref ref;
    };
    struct Compiled
    {
        QJSValue function; // undefined when single
        QList<Parameter> parameters;
        bool single = false;
    };

    QVariant fromJs(const QJSValue &value) const;
    QJSValue toJs(const QVariant &value);
    QVariant parameterValue(const Parameter &parameter);

    ExpressionContext &m_context;
    std::unique_ptr<QJSEngine> m_engine;
    ReportFunctions *m_functions = nullptr; // owned by the engine
    std::unique_ptr<ExpressionWatchdog> m_watchdog;
    QList<Compiled> m_compiled;
    QList<Aggregate> m_aggregates;
};
