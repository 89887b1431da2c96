/*
 * Reads rendered pages back as a grid of text cells with typed values. lines() first gathers the
 * left edges of counted texts across all pages into shared column edges. It then sorts each page's
 * texts top to bottom and left to right, and starts a new line whenever a text's top lies more
 * than the tolerance below the current line's top. table() pads each line to one cell per column
 * and merges texts that land in the same column, and rows() reduces that to strings. typed() turns
 * one cell's value and display format into a number, a date or plain text.
 */
#include "ReportTable.h"

#include "ReportFunctions.h"

#include "widgets/GridColumn.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace ReportTable {

namespace {

// Tops or left edges that differ by no more than this count as aligned: lefts 20.0 and 20.8 share
// one column edge.
constexpr double Tolerance = 1.0; // millimetres

// Only non-empty texts count, and in Data scope texts marked pageOnly are dropped as well.
bool counts(const Primitive &primitive, Scope scope)
{
    return primitive.kind == Primitive::Text && !primitive.text.isEmpty()
        && !(scope == Scope::Data && primitive.pageOnly);
}

QList<double> columnEdges(const ReportPages &pages, Scope scope)
{
    QList<double> lefts;
    for (const ReportPage &page : pages.pages)
        for (const Primitive &primitive : page.primitives)
            if (counts(primitive, scope))
                lefts.append(primitive.rect.left());
    // Sorting lets edges collapse in one pass, each compared with the last edge kept: lefts 10,
    // 10.5, 11.2, 30 give edges 10, 11.2 and 30, since 11.2 is 1.2 past 10.
    std::sort(lefts.begin(), lefts.end());
    QList<double> edges;
    for (const double left : std::as_const(lefts))
        if (edges.isEmpty() || left - edges.last() > Tolerance)
            edges.append(left);
    return edges;
}

int columnOf(const QList<double> &edges, double left)
{
    int column = 0;
    for (int i = 0; i < edges.size(); ++i)
        if (edges.at(i) <= left + Tolerance)
            column = i;
    return column;
}

} // namespace

QList<Line> lines(const ReportPages &pages, Scope scope)
{
    // Edges come from all pages at once, so a column keeps the same index on every page.
    const QList<double> edges = columnEdges(pages, scope);
    QList<Line> result;
    for (const ReportPage &page : pages.pages) {
        QList<const Primitive *> texts;
        for (const Primitive &primitive : page.primitives)
            if (counts(primitive, scope))
                texts.append(&primitive);
        // Texts whose tops are within Tolerance are ordered by their left edges; other texts are
        // ordered by top.
        std::stable_sort(texts.begin(), texts.end(), [](const Primitive *a, const Primitive *b) {
            return a->rect.top() < b->rect.top() - Tolerance
                || (std::abs(a->rect.top() - b->rect.top()) <= Tolerance && a->rect.left() < b->rect.left());
        });
        // Starts far above any real top, so the first text always opens a line.
        double lineTop = -1e9;
        for (const Primitive *text : std::as_const(texts)) {
            // A line's top is its first text's top: with tops 50, 50.6 and 51.3, the second joins
            // the line but the third starts a new one.
            if (text->rect.top() > lineTop + Tolerance) {
                result.append(Line());
                lineTop = text->rect.top();
            }
            QString shown = text->text;
            // Newlines become spaces so each cell stays on one line in exports.
            shown.replace(u'\n', u' ');
            result.last().append(
                {columnOf(edges, text->rect.left()), shown, text->rect.left(), text->value, text->displayFormat});
        }
    }
    // Texts joined into a line by tolerance may arrive out of left order, so each line is sorted
    // by left again.
    for (Line &line : result)
        std::stable_sort(line.begin(), line.end(), [](const Cell &a, const Cell &b) { return a.left < b.left; });
    return result;
}

QList<Line> table(const ReportPages &pages, Scope scope)
{
    QList<Line> result;
    for (const Line &line : lines(pages, scope)) {
        Line row;
        for (const Cell &cell : line) {
            // Pads with empty cells numbered by position, so that row[c] is column c; a first cell
            // in column 3 makes four cells.
            while (row.size() <= cell.column)
                row.append({int(row.size()), QString(), 0, {}, {}});
            Cell &target = row[cell.column];
            // The first text fills the cell with its value and format. A later text is appended
            // after a space, and clearing the value makes typed() treat the cell as text.
            if (target.text.isEmpty()) {
                target = cell;
            } else {
                target.text += u' ' + cell.text;
                target.value = QVariant(); // two texts in one cell: only text
            }
        }
        result.append(row);
    }
    return result;
}

QList<QStringList> rows(const ReportPages &pages, Scope scope)
{
    QList<QStringList> result;
    for (const Line &line : table(pages, scope)) {
        QStringList row;
        for (const Cell &cell : line)
            row.append(cell.text);
        result.append(row);
    }
    return result;
}

namespace {

// A format counts as a date format when it contains any of these date or time patterns.
bool isDateFormat(const QString &format)
{
    static const QRegularExpression letters(QStringLiteral("yy|MM|dd|HH|mm"));
    return letters.match(format).hasMatch();
}

// The number as shown without grouping or currency: "￥2,200,642.98" -> "2200642.98".
QString plainNumber(const QString &shown, double number)
{
    // Keeps only digits, dots and minus signs from the shown text.
    QString plain;
    for (const QChar c : shown)
        if (c.isDigit() || c == u'.' || c == u'-')
            plain += c;
    bool ok = false;
    const double back = plain.toDouble(&ok);
    // The stripped text is kept only if it reads back close to the value (within half its size, at
    // least 0.5). A shown "12%" for 0.12 strips to "12", which is too far off, so the value is
    // written as "0.12".
    if (ok && std::abs(back - number) < 0.5 * std::max(1.0, std::abs(number)))
        return plain;
    return QLocale::c().toString(number, 'g', 15);
}

} // namespace

Typed typed(const Cell &cell)
{
    Typed result;
    result.plain = cell.text;
    const QVariant &value = cell.value;
    // The cell starts as its shown text; invalid, null and boolean values stay text.
    if (!value.isValid() || value.isNull() || value.metaType().id() == QMetaType::Bool)
        return result;
    const int type = value.metaType().id();
    const auto asDate = [&](const QDateTime &moment, bool withTime) {
        // Invalid moments, and values that GridFormat::isEmptyDate reports, leave the cell as
        // text.
        if (!moment.isValid() || GridFormat::isEmptyDate(value))
            return;
        result.kind = withTime ? Typed::DateTime : Typed::Date;
        result.dateTime = moment;
        result.plain = moment.toString(withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    };
    if (type == QMetaType::QDate) {
        asDate(value.toDate().startOfDay(), false);
        return result;
    }
    if (type == QMetaType::QDateTime) {
        const QDateTime moment = value.toDateTime();
        // A date-time keeps its time only when it is not midnight and the format shows hours.
        asDate(moment, moment.time() != QTime(0, 0) && cell.format.contains(QLatin1String("HH")));
        return result;
    }
    double number = 0;
    bool isNumber = false;
    // Values are tried in order: real numbers, then text under a non-date format parsed as a
    // number, then text under a date format parsed as a date.
    if (ReportFunctions::isNumber(value)) {
        number = value.toDouble();
        isNumber = true;
    } else if (!cell.format.isEmpty() && !isDateFormat(cell.format)) {
        // A PostgreSQL numeric, or SQLite text, under a number format.
        number = value.toString().trimmed().toDouble(&isNumber);
    } else if (isDateFormat(cell.format)) {
        const QString text = value.toString().trimmed();
        // Tries a full timestamp from the first 19 characters, then a date from the first 10. The
        // time is kept only if the timestamp parsed and the format shows hours.
        QDateTime moment = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const bool withTime = moment.isValid() && cell.format.contains(QLatin1String("HH"));
        if (!moment.isValid())
            moment = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")).startOfDay();
        asDate(moment, withTime);
        return result;
    }
    // Text that failed to parse and infinite or NaN numbers stay text.
    if (isNumber && std::isfinite(number)) {
        result.kind = Typed::Number;
        result.number = number;
        result.plain = plainNumber(cell.text, number);
    }
    return result;
}

} // namespace ReportTable
