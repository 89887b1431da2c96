/*
 * Turns a sheet from XlsxReader into text rows for comparison in tests. describe gives each cell a
 * type tag, and readBackSheet lays rows out by their row numbers with blank padding.
 */
#include "XlsxReadBack.h"

#include "maintenance/XlsxReader.h"

#include <QDebug>
#include <QLocale>

#include <algorithm>

namespace {

QString describe(const XlsxReader &reader, const XlsxCell *cell)
{
    if (!cell)
        return {};
    const QVariant &value = cell->value;
    // A double is a number or a date depending on its style's number format, so that format is
    // included in the text.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return QStringLiteral("text:") + value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("bool:true") : QStringLiteral("bool:false");
    case QMetaType::Double: {
        const QString format = reader.numberFormatOfStyle(cell->style);
        if (XlsxReader::isDateFormat(format))
            return QStringLiteral("date:") + reader.dateTime(value.toDouble()).date().toString(Qt::ISODate) + u'|'
                + format;
        return QStringLiteral("number:") + QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest) + u'|'
            + format;
    }
    default:
        return QStringLiteral("other:") + value.toString();
    }
}

} // namespace

QList<QStringList> readBackSheet(const XlsxReader &reader, int sheet, int width)
{
    QString error;
    const auto rows = reader.readSheet(sheet, &error);
    if (!rows) {
        qWarning() << error;
        return {};
    }
    QList<QStringList> described;
    for (const XlsxRow &row : *rows) {
        // Blank rows fill any gap, so each row ends up at index row.row.
        while (described.size() < row.row)
            described.append(QStringList(width, QString()));
        QStringList cells;
        // Widens the row to `width` or to its last cell's column, whichever is larger.
        const int last = std::max(width, row.cells.back().column + 1);
        for (int c = 0; c < last; ++c)
            cells.append(describe(reader, row.cell(c)));
        described.append(cells);
    }
    return described;
}
