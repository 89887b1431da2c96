/*
 * Parses expression text by recursive descent into a flat node list, and splits a report text into
 * literal pieces and bracketed expressions. Each rule appends its node after its children's nodes
 * and returns the new node's index, so children always sit below their parent and the whole
 * expression ends as the tree's last node. Precedence runs from the lowest, ?:, through or, and,
 * comparisons, + -, * / mod and unary operators, down to primaries. The first error message set
 * wins. parse clears the tree again on failure, and a depth counter shared by conditional and
 * unary bounds the recursion.
 */
#include "ExpressionSyntax.h"

#include <QRegularExpression>

namespace ExpressionSyntax {

namespace {

using Tr = Messages;

// The end (one past the closing quote) of the string literal starting at `from`; -1 if unclosed.
qsizetype stringEnd(const QString &text, qsizetype from)
{
    // The quote is whichever of ' or " starts the literal. A backslash skips the next character,
    // so \" does not close it.
    const QChar quote = text.at(from);
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        if (text.at(i) == u'\\')
            ++i;
        else if (text.at(i) == quote)
            return i + 1;
    }
    return -1;
}

// The index of the bracket closing the one at `open`, skipping strings and nested brackets.
qsizetype matchingClose(const QString &text, qsizetype open, QChar opening, QChar closing)
{
    // Depth becomes 1 at the opening bracket itself, and the bracket that brings it back to 0 is
    // the match.
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype end = stringEnd(text, i);
            if (end < 0)
                return -1;
            // Resumes just past the string's closing quote, so a bracket inside quotes never
            // counts; the loop's ++i supplies the last step.
            i = end - 1;
        } else if (c == opening) {
            ++depth;
        } else if (c == closing && --depth == 0) {
            return i;
        }
    }
    return -1;
}

struct FunctionInfo
{
    const char *name;
    Function function;
    int minArguments;
    int maxArguments;
};

// Names match case-insensitively in primary. call() checks the argument count against the minimum
// and maximum given here.
const FunctionInfo Functions[] = {
    {"MoneyMinToBig", Function::MoneyMinToBig, 1, 1},
    {"FormatFloat", Function::FormatFloat, 2, 2},
    {"FormatDateTime", Function::FormatDateTime, 2, 2},
    {"IIF", Function::IIF, 3, 3},
    {"Trim", Function::Trim, 1, 1},
    {"Copy", Function::Copy, 2, 3},
    {"Length", Function::Length, 1, 1},
    {"Round", Function::Round, 1, 2},
};

// The caller passes the word already upper-cased.
bool isAggregate(const QString &upper)
{
    return upper == QLatin1String("SUM") || upper == QLatin1String("COUNT") || upper == QLatin1String("AVG")
        || upper == QLatin1String("MIN") || upper == QLatin1String("MAX");
}

// QChar::isLetter accepts any Unicode letter, so Chinese names are identifiers too.
bool isIdentifierStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentifierPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Recursive descent over the source; every rule appends its node and returns its index, or -1
// after setting the error.
class Parser
{
public:
    Parser(const QString &source, Tree &tree, QString *error)
        : m_source(source)
        , m_tree(tree)
        , m_error(error)
    {
    }

    bool run()
    {
        const int root = conditional();
        if (root < 0)
            return false;
        skipSpaces();
        // Leftover text fails, quoting up to 10 characters of it. "1 2" fails on "2".
        if (m_pos < m_source.size())
            return fail(Tr::tr("表达式有语法错误：多余的“%1”").arg(m_source.mid(m_pos, 10)));
        // The root must be the last node.
        if (root != m_tree.root()) {
            // The copy keeps its children's indices, so the relocated root still points at the
            // right nodes.
            Node copy = m_tree.nodes.at(root);
            m_tree.nodes.append(copy);
        }
        return true;
    }

private:
    bool fail(const QString &message)
    {
        // Keeps only the first message, so failures reported while the recursion unwinds do not
        // replace the real cause.
        if (m_error->isEmpty())
            *m_error = message;
        return false;
    }
    int failed(const QString &message)
    {
        fail(message);
        return -1;
    }

    void skipSpaces()
    {
        while (m_pos < m_source.size() && m_source.at(m_pos).isSpace())
            ++m_pos;
    }
    bool atEnd()
    {
        skipSpaces();
        return m_pos >= m_source.size();
    }
    // Consumes `token` when it comes next; a word only when it stands alone.
    bool accept(QLatin1StringView token)
    {
        skipSpaces();
        // The match is case-insensitive, so "AND", "Or" and "MOD" are all accepted.
        if (!QStringView(m_source).mid(m_pos).startsWith(token, Qt::CaseInsensitive))
            return false;
        const qsizetype end = m_pos + token.size();
        // A word token must not run on into an identifier: "or" does not match the start of
        // "order".
        if (isIdentifierStart(QChar(token.back())) && end < m_source.size() && isIdentifierPart(m_source.at(end)))
            return false;
        m_pos = end;
        return true;
    }
    bool expect(QLatin1StringView token)
    {
        if (accept(token))
            return true;
        return fail(atEnd() ? Tr::tr("表达式有语法错误：缺少“%1”").arg(token)
                            : Tr::tr("表达式有语法错误：应为“%1”，却是“%2”").arg(token, m_source.mid(m_pos, 10)));
    }

    int add(Node node)
    {
        m_tree.nodes.append(std::move(node));
        // root() is the last node, which is the one just appended.
        return m_tree.root();
    }
    int binary(Op op, int left, int right)
    {
        Node node;
        node.kind = Node::Binary;
        node.op = op;
        node.children = {left, right};
        return add(std::move(node));
    }

    // Guards every rule that can nest, so a crafted expression cannot exhaust the stack.
    struct Depth
    {
        // Counts the nesting on entry, remembers the level reached, and gives it back on leaving.
        explicit Depth(int &depth)
            : m_depth(++depth)
            , m_counter(depth)
        {
        }
        ~Depth() { --m_counter; }
        int m_depth;
        int &m_counter;
    };

    int conditional()
    {
        const Depth depth(m_depth);
        // Parentheses, function arguments and unary chains each recurse through conditional or
        // unary, so this check and the one in unary bound all nesting.
        if (depth.m_depth > MaxDepth)
            return failed(Tr::tr("表达式嵌套过深"));
        const int condition = orExpression();
        // Without a following "?", the or-expression is the result.
        if (condition < 0 || !accept(QLatin1StringView("?")))
            return condition;
        // Both branches are full conditionals, so a ? b : c ? d : e groups as a ? b : (c ? d : e).
        const int yes = conditional();
        if (yes < 0 || !expect(QLatin1StringView(":")))
            return -1;
        const int no = conditional();
        if (no < 0)
            return -1;
        Node node;
        node.kind = Node::Conditional;
        node.children = {condition, yes, no};
        return add(std::move(node));
    }

    int orExpression()
    {
        int left = andExpression();
        // Left-associative: a or b or c becomes Or(Or(a, b), c).
        while (left >= 0 && (accept(QLatin1StringView("||")) || accept(QLatin1StringView("or")))) {
            const int right = andExpression();
            left = right < 0 ? -1 : binary(Op::Or, left, right);
        }
        return left;
    }

    int andExpression()
    {
        int left = comparison();
        while (left >= 0 && (accept(QLatin1StringView("&&")) || accept(QLatin1StringView("and")))) {
            const int right = comparison();
            left = right < 0 ? -1 : binary(Op::And, left, right);
        }
        return left;
    }

    int comparison()
    {
        int left = additive();
        while (left >= 0) {
            Op op;
            // Longer tokens are tried first ("===" before "==", "<=" and "<>" before "<"), and "="
            // comes last, so no operator is read as a shorter one. Comparisons chain left to
            // right: 1 < 2 < 3 is (1 < 2) < 3.
            if (accept(QLatin1StringView("===")) || accept(QLatin1StringView("==")))
                op = Op::Equal;
            else if (accept(QLatin1StringView("!==")) || accept(QLatin1StringView("!="))
                     || accept(QLatin1StringView("<>")))
                op = Op::NotEqual;
            else if (accept(QLatin1StringView("<=")))
                op = Op::LessEqual;
            else if (accept(QLatin1StringView(">=")))
                op = Op::GreaterEqual;
            else if (accept(QLatin1StringView("<")))
                op = Op::Less;
            else if (accept(QLatin1StringView(">")))
                op = Op::Greater;
            else if (accept(QLatin1StringView("=")))
                op = Op::Equal;
            else
                return left;
            const int right = additive();
            left = right < 0 ? -1 : binary(op, left, right);
        }
        return left;
    }

    int additive()
    {
        int left = multiplicative();
        while (left >= 0) {
            Op op;
            if (accept(QLatin1StringView("+")))
                op = Op::Add;
            else if (accept(QLatin1StringView("-")))
                op = Op::Subtract;
            else
                return left;
            const int right = multiplicative();
            left = right < 0 ? -1 : binary(op, left, right);
        }
        return left;
    }

    int multiplicative()
    {
        int left = unary();
        while (left >= 0) {
            skipSpaces();
            // "**" is no operator here; refused rather than read as two.
            if (QStringView(m_source).mid(m_pos).startsWith(u"**"))
                return failed(Tr::tr("表达式有语法错误：不能使用“**”"));
            Op op;
            if (accept(QLatin1StringView("*")))
                op = Op::Multiply;
            else if (accept(QLatin1StringView("/")))
                op = Op::Divide;
            else if (accept(QLatin1StringView("%")) || accept(QLatin1StringView("mod")))
                op = Op::Modulo;
            else
                return left;
            const int right = unary();
            left = right < 0 ? -1 : binary(op, left, right);
        }
        return left;
    }

    int unary()
    {
        const Depth depth(m_depth);
        if (depth.m_depth > MaxDepth)
            return failed(Tr::tr("表达式嵌套过深"));
        Op op;
        if (accept(QLatin1StringView("!")) || accept(QLatin1StringView("not")))
            op = Op::Not;
        else if (accept(QLatin1StringView("-")))
            op = Op::Negate;
        else if (accept(QLatin1StringView("+")))
            op = Op::Plus;
        else
            return primary();
        // Prefixes nest right to left: --1 becomes Negate(Negate(1)).
        const int operand = unary();
        if (operand < 0)
            return -1;
        Node node;
        node.kind = Node::Unary;
        node.op = op;
        node.children = {operand};
        return add(std::move(node));
    }

    int literal(QVariant value)
    {
        Node node;
        node.kind = Node::Literal;
        node.value = std::move(value);
        return add(std::move(node));
    }

    int name(const QString &alias, const QString &field)
    {
        Node node;
        node.kind = Node::Name;
        node.alias = alias;
        node.name = field;
        return add(std::move(node));
    }

    // A quoted string at the position; false with the error when it is not closed.
    bool quoted(QString *text)
    {
        const qsizetype end = stringEnd(m_source, m_pos);
        if (end < 0)
            return fail(Tr::tr("字符串缺少结束引号"));
        text->clear();
        for (qsizetype i = m_pos + 1; i < end - 1; ++i) {
            if (m_source.at(i) == u'\\' && i + 1 < end - 1)
                ++i;
            text->append(m_source.at(i));
        }
        m_pos = end;
        return true;
    }

    int primary()
    {
        if (atEnd())
            return failed(Tr::tr("表达式有语法错误：表达式不完整"));
        const QChar c = m_source.at(m_pos);
        // A parenthesis makes no node of its own; the inner expression's index is returned.
        if (c == u'(') {
            ++m_pos;
            const int inner = conditional();
            if (inner < 0 || !expect(QLatin1StringView(")")))
                return -1;
            return inner;
        }
        if (c == u'"' || c == u'\'') {
            QString text;
            return quoted(&text) ? literal(text) : -1;
        }
        if (c == u'<') {
            // The form <alias."field">, with optional spaces inside: <ds . "F1"> gives alias ds
            // and field F1.
            static const QRegularExpression angleField(
                QStringLiteral("\\G<\\s*([^\\s.<>\"]+)\\s*\\.\\s*\"([^\"]*)\"\\s*>"));
            const QRegularExpressionMatch match = angleField.match(m_source, m_pos);
            if (!match.hasMatch())
                return failed(Tr::tr("表达式有语法错误：“<”之后应为 数据集.\"字段\">"));
            m_pos += match.capturedLength();
            return name(match.captured(1), match.captured(2));
        }
        // A number may start with a dot followed by a digit, as in ".5".
        if (c.isDigit() || (c == u'.' && m_pos + 1 < m_source.size() && m_source.at(m_pos + 1).isDigit()))
            return number();
        if (!isIdentifierStart(c))
            return failed(Tr::tr("表达式有语法错误：此处不能是“%1”").arg(c));

        const qsizetype start = m_pos;
        while (m_pos < m_source.size() && isIdentifierPart(m_source.at(m_pos)))
            ++m_pos;
        const QString word = m_source.mid(start, m_pos - start);
        const QString lower = word.toLower();
        skipSpaces();
        const QChar next = m_pos < m_source.size() ? m_source.at(m_pos) : QChar();
        // A word followed by "." must be an alias followed by a quoted field name.
        if (next == u'.') {
            // alias."F_name"; any other member is refused.
            ++m_pos;
            skipSpaces();
            if (m_pos >= m_source.size() || m_source.at(m_pos) != u'"')
                return failed(Tr::tr("表达式中不能使用“%1.”，字段应写作 数据集.\"字段\"").arg(word));
            QString field;
            return quoted(&field) ? name(word, field) : -1;
        }
        // Aggregate names are checked before the function table, and both match
        // case-insensitively.
        if (next == u'(') {
            ++m_pos;
            const QString upper = word.toUpper();
            if (isAggregate(upper))
                return aggregate(upper);
            for (const FunctionInfo &info : Functions)
                if (word.compare(QLatin1StringView(info.name), Qt::CaseInsensitive) == 0)
                    return call(info);
            return failed(Tr::tr("未知的函数：%1").arg(word));
        }
        if (next == u'[')
            return failed(Tr::tr("表达式中不能使用“[”"));
        // true, false and null are keywords in any case. Any other bare word becomes a field or
        // variable with an empty alias.
        if (lower == QLatin1String("true") || lower == QLatin1String("false"))
            return literal(lower == QLatin1String("true"));
        if (lower == QLatin1String("null"))
            return literal(QVariant());
        return name(QString(), word);
    }

    int number()
    {
        // \G anchors the match at m_pos. "1.", "1.5e3" and ".5" are accepted, while "12abc" and
        // "1e" fail because a letter follows the matched digits.
        static const QRegularExpression pattern(QStringLiteral("\\G(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
        const QRegularExpressionMatch match = pattern.match(m_source, m_pos);
        m_pos += match.capturedLength();
        if (m_pos < m_source.size() && isIdentifierPart(m_source.at(m_pos)))
            return failed(Tr::tr("表达式有语法错误：数字“%1”有误").arg(match.captured(0) + m_source.at(m_pos)));
        return literal(match.captured(0).toDouble());
    }

    // The arguments up to the closing parenthesis (the opening one is consumed).
    bool arguments(QList<int> *result)
    {
        // An immediate ")" gives an empty argument list. Otherwise arguments are read, separated
        // by commas, until the closing parenthesis.
        if (accept(QLatin1StringView(")")))
            return true;
        for (;;) {
            const int argument = conditional();
            if (argument < 0)
                return false;
            result->append(argument);
            if (accept(QLatin1StringView(")")))
                return true;
            if (!expect(QLatin1StringView(",")))
                return false;
        }
    }

    int call(const FunctionInfo &info)
    {
        Node node;
        node.kind = Node::Call;
        node.function = info.function;
        if (!arguments(&node.children))
            return -1;
        // The count is checked only after every argument has parsed, so a syntax error inside an
        // argument is reported first.
        if (node.children.size() < info.minArguments || node.children.size() > info.maxArguments)
            return failed(Tr::tr("函数 %1 的参数个数不对").arg(QLatin1StringView(info.name)));
        return add(std::move(node));
    }

    // The band argument of an aggregate: a band's name, bare or quoted.
    bool bandName(QString *band)
    {
        skipSpaces();
        // A bare band name takes identifier characters, which include digits, so it may start with
        // one.
        if (m_pos < m_source.size() && (m_source.at(m_pos) == u'"' || m_source.at(m_pos) == u'\''))
            return quoted(band);
        const qsizetype start = m_pos;
        while (m_pos < m_source.size() && isIdentifierPart(m_source.at(m_pos)))
            ++m_pos;
        *band = m_source.mid(start, m_pos - start);
        return !band->isEmpty() || fail(Tr::tr("表达式有语法错误：应为数据栏的名称"));
    }

    int aggregate(const QString &function)
    {
        Node node;
        node.kind = Node::Aggregate;
        node.name = function;
        // COUNT takes no expression: COUNT() or COUNT(band).
        if (function == QLatin1String("COUNT")) {
            if (!accept(QLatin1StringView(")"))) {
                if (!bandName(&node.band) || !expect(QLatin1StringView(")")))
                    return -1;
            }
            return add(std::move(node));
        }
        // The other aggregates need an expression plus an optional band: SUM(x, Detail) gives node
        // SUM with child x and band "Detail".
        if (accept(QLatin1StringView(")")))
            return failed(Tr::tr("“%1”缺少要统计的表达式").arg(function));
        const int inner = conditional();
        if (inner < 0)
            return -1;
        node.children = {inner};
        if (accept(QLatin1StringView(","))) {
            if (!bandName(&node.band))
                return -1;
        }
        if (!accept(QLatin1StringView(")")))
            return failed(accept(QLatin1StringView(",")) ? Tr::tr("“%1”的参数过多").arg(function)
                                                         : Tr::tr("“%1”缺少“)”").arg(function));
        return add(std::move(node));
    }

    const QString &m_source;
    Tree &m_tree;
    QString *m_error;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

} // namespace

// Example: "Total [[x] = [a+1]" gives the literal "Total [x] = " and then the expression "a+1".
// Only "[[" escapes a bracket, and a lone "]" is kept as text.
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
        // Nested brackets and quoted strings inside an expression are skipped, so a "]" inside
        // them does not end it.
        const qsizetype close = matchingClose(text, i, u'[', u']');
        if (close < 0) {
            *error = Tr::tr("表达式缺少“]”：%1").arg(text.mid(i));
            return false;
        }
        if (!literal.isEmpty())
            segments.append({literal, false});
        literal.clear();
        // Each expression's text is stored trimmed, without its brackets.
        segments.append({text.mid(i + 1, close - i - 1).trimmed(), true});
        i = close;
    }
    if (!literal.isEmpty())
        segments.append({literal, false});
    return true;
}

bool parse(const QString &source, Tree &tree, QString *error)
{
    tree = Tree();
    // Cleared here because fail() records a message only while the error is still empty.
    error->clear();
    if (source.trimmed().isEmpty()) {
        *error = Tr::tr("表达式为空");
        return false;
    }
    // The length limit is checked before any parsing work is done.
    if (source.size() > MaxLength) {
        *error = Tr::tr("表达式过长（超过 %1 个字符）").arg(MaxLength);
        return false;
    }
    Parser parser(source, tree, error);
    if (parser.run())
        return true;
    // On failure the tree is reset, so a caller never receives a partly built tree.
    tree = Tree();
    return false;
}

} // namespace ExpressionSyntax
