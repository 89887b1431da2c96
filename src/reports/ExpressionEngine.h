#pragma once

#include "ExpressionSyntax.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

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
    // Asked now and then while an expression is evaluated: true ends the evaluation with an error,
    // so a render past its time or cancelled stops inside an expression too.
    virtual bool interrupted() { return false; }
};

// Compiles report expressions once into trees of the forms ExpressionSyntax accepts, and evaluates
// them with the values the context gives. Failures come back as messages; nothing here shows a
// dialog. An evaluation visits each node of its tree at most once (IIF and ?: only one branch), so
// it ends; a text it builds or reads from a field or variable is limited to MaxTextLength, so no
// step of it takes long, and the context may interrupt it between steps.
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

    // The id of the compiled expression, or -1 with the reason.
    int compile(const QString &source, QString *error);
    QVariant evaluate(int expression, QString *error);

    const QList<Aggregate> &aggregates() const { return m_aggregates; }

    // Longest text an evaluation may build or read.
    static constexpr qsizetype MaxTextLength = 1 << 20;
    // Nodes evaluated between two questions to the context whether to go on.
    static constexpr int InterruptCheckInterval = 16;

private:
    struct Parameter
    {
        bool aggregate = false;
        int aggregateId = -1;
        ExpressionContext::Ref ref;
    };
    // One parsed expression and what its names and aggregates stand for, node by node.
    struct Program
    {
        ExpressionSyntax::Tree tree;
        QList<Parameter> bindings;
    };
    struct Compiled
    {
        std::shared_ptr<Program> program;
        int root = -1;
    };

    bool bind(const std::shared_ptr<Program> &program, int node, QString *error);
    QVariant run(const Program &program, int node, QString *error);
    QVariant call(const Program &program, const ExpressionSyntax::Node &node, QString *error);

    ExpressionContext &m_context;
    QList<Compiled> m_compiled;
    QList<Aggregate> m_aggregates;
    unsigned m_steps = 0;
};
