#include "ReportTable.h"

#include <algorithm>

namespace ReportTable {

namespace {

constexpr double Tolerance = 1.0; // millimetres

struct Placed
{
    QRectF rect;
    QString text;
};

QList<double> columnEdges(const ReportPages &pages)
{
    QList<double> lefts;
    for (const ReportPage &page : pages.pages)
        for (const Primitive &primitive : page.primitives)
            if (primitive.kind == Primitive::Text && !primitive.text.isEmpty())
                lefts.append(primitive.rect.left());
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

QList<Line> lines(const ReportPages &pages)
{
    const QList<double> edges = columnEdges(pages);
    QList<Line> result;
    for (const ReportPage &page : pages.pages) {
        QList<Placed> texts;
        for (const Primitive &primitive : page.primitives)
            if (primitive.kind == Primitive::Text && !primitive.text.isEmpty())
                texts.append({primitive.rect, primitive.text});
        std::stable_sort(texts.begin(), texts.end(), [](const Placed &a, const Placed &b) {
            return a.rect.top() < b.rect.top() - Tolerance
                || (std::abs(a.rect.top() - b.rect.top()) <= Tolerance && a.rect.left() < b.rect.left());
        });
        double lineTop = -1e9;
        for (const Placed &text : std::as_const(texts)) {
            if (text.rect.top() > lineTop + Tolerance) {
                result.append(Line());
                lineTop = text.rect.top();
            }
            QString value = text.text;
            value.replace(u'\n', u' ');
            result.last().append({columnOf(edges, text.rect.left()), value, text.rect.left()});
        }
    }
    for (Line &line : result)
        std::stable_sort(line.begin(), line.end(), [](const Cell &a, const Cell &b) { return a.left < b.left; });
    return result;
}

QList<QStringList> rows(const ReportPages &pages)
{
    QList<QStringList> result;
    for (const Line &line : lines(pages)) {
        QStringList row;
        for (const Cell &cell : line) {
            while (row.size() <= cell.column)
                row.append(QString());
            row[cell.column] = row.at(cell.column).isEmpty() ? cell.text : row.at(cell.column) + u' ' + cell.text;
        }
        result.append(row);
    }
    return result;
}

} // namespace ReportTable
