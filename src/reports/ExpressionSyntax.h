#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

// The syntax of report expressions. A text object holds literal text with expressions in
// brackets: "第[Page]页 共[TotalPages]页". An expression is JavaScript in which
//   F_name, PageMaxRow        a field of the band's rows, or a variable;
//   frxDD."F_name"           a field of the named dataset (also written <frxDD."F_name">);
//   SUM(expr[, Band]), COUNT([Band]), AVG, MIN, MAX   over the rows of a data band;
//   MoneyMinToBig(x), FormatFloat(fmt, x) ...         the report functions (any letter case).
// Statements, function definitions and loops are refused, so an expression cannot hang the
// program.
namespace ExpressionSyntax {

// A piece of a text: literal, or an expression's source.
struct Segment
{
    QString text;
    bool expression = false;
};

// Splits a text at its brackets; "[[" is a literal "[". False with a reason for an unclosed one.
bool splitText(const QString &text, QList<Segment> &segments, QString *error);

struct Translation
{
    struct Name
    {
        QString alias; // empty: a bare name (field of the band's rows, or variable)
        QString name;
    };
    struct Aggregate
    {
        QString function; // SUM COUNT AVG MIN MAX, upper case
        QString inner; // the expression summed; empty for COUNT()
        QString band; // the data band it runs over; empty: the default one
    };
    // JavaScript whose parameters __a0, __a1 ... stand for names first, then aggregates.
    QString javaScript;
    QList<Name> names;
    QList<Aggregate> aggregates;
    // The whole expression is its one parameter (a field alone): no script needs to run.
    bool single = false;
};

bool translate(const QString &source, Translation &result, QString *error);

// The report functions by the name an expression may use, in their canonical spelling; empty
// when there is no such function. Names match without regard to case.
QString canonicalFunction(const QString &name);

class Messages
{
    Q_DECLARE_TR_FUNCTIONS(ExpressionSyntax)
};

} // namespace ExpressionSyntax
