#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QVariant>

// The syntax of report expressions. A text object holds literal text with expressions in
// brackets: "第[Page]页 共[TotalPages]页". An expression is one of
//   F_name, PageMaxRow        a field of the band's rows, or a variable;
//   frxDD."F_name"           a field of the named dataset (also written <frxDD."F_name">);
//   12, 1.5, '文字', "文字"     literals; true, false, null;
//   + - * / %  = == != <> < <= > >=  and && or || not !  ( )  c ? a : b
//   SUM(expr[, Band]), COUNT([Band]), AVG, MIN, MAX   over the rows of a data band;
//   MoneyMinToBig(x), FormatFloat(fmt, x), FormatDateTime(fmt, d), IIF(c, a, b), Trim(s),
//   Copy(s, from, count), Length(s), Round(x[, decimals])     (any letter case).
// Nothing else parses. An expression is a tree of these forms and no more: it has no loops, calls
// nothing but the functions above and cannot build a value much larger than its inputs, so the
// evaluation of a template's expression always ends, and soon.
namespace ExpressionSyntax {

// A piece of a text: literal, or an expression's source.
struct Segment
{
    QString text;
    bool expression = false;
};

// Splits a text at its brackets; "[[" is a literal "[". False with a reason for an unclosed one.
bool splitText(const QString &text, QList<Segment> &segments, QString *error);

enum class Op {
    Add,
    Subtract,
    Multiply,
    Divide,
    Modulo,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    And,
    Or,
    Not,
    Negate,
    Plus
};

enum class Function { MoneyMinToBig, FormatFloat, FormatDateTime, IIF, Trim, Copy, Length, Round };

struct Node
{
    enum Kind { Literal, Name, Aggregate, Unary, Binary, Conditional, Call };
    Kind kind = Literal;
    QVariant value; // Literal
    QString alias; // Name: empty for a bare name
    QString name; // Name; Aggregate: SUM COUNT AVG MIN MAX
    QString band; // Aggregate: the data band it runs over; empty: the default one
    Op op = Op::Add; // Unary, Binary
    Function function = Function::IIF; // Call
    QList<int> children; // operands, arguments; an aggregate's summed expression (none for COUNT)
};

// The nodes of one expression; the root is the last.
struct Tree
{
    QList<Node> nodes;
    int root() const { return int(nodes.size()) - 1; }
};

// Longest expression and deepest nesting accepted.
constexpr int MaxLength = 2000;
constexpr int MaxDepth = 40;

// False with a reason in Chinese when the source is not one of the forms above.
bool parse(const QString &source, Tree &tree, QString *error);

class Messages
{
    Q_DECLARE_TR_FUNCTIONS(ExpressionSyntax)
};

} // namespace ExpressionSyntax
