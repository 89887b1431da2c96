#include "XlsxCells.h"

#include "XlsxPart.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace {

// A value from the file as it may appear in a message: short, whatever the file holds.
QString quoted(QStringView text)
{
    return text.size() > 24 ? text.left(24).toString() + QStringLiteral("…") : text.toString();
}

// Text in OOXML escapes characters XML cannot hold as _xHHHH_ (a literal "_x" as _x005F_x).
QString unescapeText(QString text)
{
    if (!text.contains(QStringLiteral("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString result;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// Plain decimal digits, at most `most` of them: their value, else -1.
int plainNumber(QByteArrayView text, qsizetype most)
{
    if (text.isEmpty() || text.size() > most)
        return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "1" to "1048576" exactly (no sign, space or leading zero): the row counted from 0, else -1.
int parseRow(QByteArrayView text)
{
    const int row = text.startsWith('0') ? -1 : plainNumber(text, 7);
    return row > 0 && row <= XlsxReader::MaxRows ? row - 1 : -1;
}

// "A1" to "XFD1048576" exactly: capital letters, then a row as parseRow() takes it.
bool parseReference(QByteArrayView reference, int *row, int *column)
{
    int col = 0;
    qsizetype i = 0;
    for (; i < reference.size() && i < 3 && reference.at(i) >= 'A' && reference.at(i) <= 'Z'; ++i)
        col = col * 26 + (reference.at(i) - 'A' + 1);
    const int r = parseRow(reference.sliced(i));
    if (i == 0 || col > XlsxReader::MaxColumns || r < 0)
        return false;
    *row = r;
    *column = col - 1;
    return true;
}

// What a cell's t attribute says it holds.
enum class CellType { Number, Shared, Inline, Formula, Error, Bool, Date };

CellType cellType(QByteArrayView t)
{
    static constexpr std::pair<const char *, CellType> Types[] = {
        {"s", CellType::Shared}, {"inlineStr", CellType::Inline}, {"str", CellType::Formula},
        {"e", CellType::Error},  {"b", CellType::Bool},           {"d", CellType::Date},
    };
    for (const auto &[name, type] : Types) {
        if (t == name)
            return type;
    }
    return CellType::Number;
}

// A style index in plain digits, 0 for anything else.
int styleIndex(QByteArrayView s)
{
    return std::max(plainNumber(s, 9), 0);
}

// A cell's value from its type and the text of its <v> or <is>.
QVariant cellValue(CellType type, const QString &value, bool hasValue, const QString &inlineText, bool hasInline,
                   const QStringList &sharedStrings)
{
    if (type == CellType::Inline)
        return hasInline ? inlineText : unescapeText(value);
    if (!hasValue) // a cell with only a style or an uncalculated formula
        return {};
    const QString trimmed = value.trimmed();
    switch (type) {
    case CellType::Shared: {
        bool ok = false;
        const int index = trimmed.toInt(&ok);
        return ok && index >= 0 && index < sharedStrings.size() ? QVariant(sharedStrings.at(index)) : QVariant();
    }
    case CellType::Formula:
    case CellType::Error:
        return unescapeText(value);
    case CellType::Bool:
        return trimmed == u"1" || trimmed.compare(u"true", Qt::CaseInsensitive) == 0;
    case CellType::Date: {
        const QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODate);
        return moment.isValid() ? QVariant(moment) : QVariant(value);
    }
    default:
        break;
    }
    if (trimmed.isEmpty())
        return {};
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    return ok ? QVariant(number) : QVariant(value);
}

// Places the cells of <sheetData> in rows. References are optional (a row or cell without one
// follows the one before), but where given they must be exact and ascend: that keeps every row
// and cell in one place without sorting or merging, and a file Excel itself would refuse is not
// half read here.
class SheetCollector
{
public:
    SheetCollector(XlsxPart &part, int columnLimit, const XlsxRowSink &sink)
        : m_part(part)
        , m_columnLimit(columnLimit)
        , m_sink(sink)
    {
    }

    // The sink asked for no more rows.
    bool stopped() const { return m_stopped; }

    // At <row>.
    void startRow()
    {
        m_current = XlsxRow();
        m_column = -1;
        if (!m_part.hasAttribute("r")) {
            m_rowFixed = false;
            m_current.row = m_lastRow + 1;
            if (m_current.row >= XlsxReader::MaxRows)
                m_part.fail(m_part.partName() + QStringLiteral(" 的行数超出范围"));
            return;
        }
        const QByteArrayView r = m_part.attributeUtf8("r");
        m_current.row = parseRow(r);
        m_rowFixed = true;
        if (m_current.row < 0)
            m_part.fail(m_part.partName() + QStringLiteral(" 的行号无效：") + quoted(QString::fromUtf8(r)));
        else if (m_current.row <= m_lastRow)
            misplacedRow();
    }

    // At <c>: its column, or -1 once the cell is refused.
    int startCell()
    {
        if (!m_part.hasAttribute("r")) {
            m_rowFixed = true;
            if (++m_column >= XlsxReader::MaxColumns) {
                m_part.fail(m_part.partName()
                            + QStringLiteral(" 的第%1行超出了最后一列（XFD）").arg(m_current.row + 1));
                return -1;
            }
            return m_column;
        }
        const QByteArrayView utf8 = m_part.attributeUtf8("r");
        int row = 0;
        int column = 0;
        const bool exact = parseReference(utf8, &row, &column);
        const auto reference = [utf8] {
            return QString::fromUtf8(utf8);
        };
        if (!exact) {
            m_part.fail(m_part.partName() + QStringLiteral(" 的单元格位置无效：") + quoted(reference()));
            return -1;
        }
        if (!m_rowFixed) { // a row without a number takes its first cell's
            m_rowFixed = true;
            m_current.row = row;
            if (row <= m_lastRow) {
                misplacedRow();
                return -1;
            }
        }
        if (row != m_current.row) {
            m_part.fail(m_part.partName()
                        + QStringLiteral(" 的单元格 %1 不在第%2行").arg(quoted(reference())).arg(m_current.row + 1));
            return -1;
        }
        if (column <= m_column) {
            m_part.fail(m_part.partName() + QStringLiteral(" 的单元格顺序错误：") + quoted(reference()));
            return -1;
        }
        m_column = column;
        return column;
    }

    void keep(int column, int style, const QVariant &value)
    {
        if (!value.isValid() || column >= m_columnLimit)
            return;
        m_current.cells.append(XlsxCell {column, style, value});
    }

    // At </row>.
    void endRow()
    {
        m_lastRow = m_current.row;
        if (!m_current.cells.isEmpty() && !m_part.interrupted() && !m_sink(std::move(m_current)))
            m_stopped = true;
    }

private:
    void misplacedRow()
    {
        m_part.fail(
            m_part.partName()
            + QStringLiteral(" 的行顺序错误：第%1行出现在第%2行之后").arg(m_current.row + 1).arg(m_lastRow + 1));
    }

    XlsxPart &m_part;
    int m_columnLimit;
    const XlsxRowSink &m_sink;
    bool m_stopped = false;
    XlsxRow m_current;
    int m_lastRow = -1;
    bool m_rowFixed = false;
    int m_column = -1;
};

// The <c> just started, up to its end.
void readCell(XlsxPart &part, SheetCollector &sheet, const QStringList &sharedStrings)
{
    const CellType type = cellType(part.attributeUtf8("t"));
    const int style = styleIndex(part.attributeUtf8("s"));
    const int column = sheet.startCell();
    QString value;
    bool hasValue = false;
    QString inlineText;
    bool hasInline = false;
    const int outside = part.depth() - 1;
    while (part.next() && part.depth() > outside) {
        if (part.isStartElement("v")) {
            value = part.elementText();
            hasValue = true;
        } else if (part.isStartElement("is")) {
            inlineText = readXlsxRichText(part);
            hasInline = true;
        } else if (part.isStartElement()) {
            part.skipElement();
        }
    }
    if (!part.interrupted())
        sheet.keep(column, style, cellValue(type, value, hasValue, inlineText, hasInline, sharedStrings));
}

// The <row> just started, up to its end.
void readRow(XlsxPart &part, SheetCollector &sheet, const QStringList &sharedStrings)
{
    sheet.startRow();
    const int outside = part.depth() - 1;
    while (part.next() && part.depth() > outside) {
        if (part.isStartElement("c"))
            readCell(part, sheet, sharedStrings);
        else if (part.isStartElement())
            part.skipElement();
    }
    sheet.endRow();
}

} // namespace

const XlsxCell *XlsxRow::cell(int column) const
{
    const auto it = std::lower_bound(cells.cbegin(), cells.cend(), column,
                                     [](const XlsxCell &c, int wanted) { return c.column < wanted; });
    return it != cells.cend() && it->column == column ? &*it : nullptr;
}

QVariant XlsxRow::value(int column) const
{
    const XlsxCell *found = cell(column);
    return found ? found->value : QVariant();
}

QString readXlsxRichText(XlsxPart &part)
{
    QString text;
    const int outside = part.depth() - 1;
    while (part.next() && part.depth() > outside) {
        if (part.isStartElement("t"))
            text += part.elementText();
        else if (part.isStartElement("rPh") || part.isStartElement("phoneticPr"))
            part.skipElement();
    }
    return unescapeText(text);
}

QList<XlsxRow> readXlsxSheetData(XlsxPart &part, const QStringList &sharedStrings, int columnLimit)
{
    QList<XlsxRow> rows;
    qint64 cells = 0;
    scanXlsxSheetData(part, sharedStrings, columnLimit, [&part, &rows, &cells](XlsxRow &&row) {
        cells += row.cells.size();
        if (cells > XlsxLimits::Cells) {
            part.fail(XlsxLimits::exceeded(QStringLiteral("单元格"), XlsxLimits::Cells));
            return false;
        }
        rows.append(std::move(row));
        return true;
    });
    return rows;
}

bool scanXlsxSheetData(XlsxPart &part, const QStringList &sharedStrings, int columnLimit, const XlsxRowSink &sink)
{
    SheetCollector sheet(part, columnLimit, sink);
    while (!sheet.stopped() && part.next()) {
        if (!part.isStartElement("sheetData"))
            continue;
        const int outsideData = part.depth() - 1;
        while (!sheet.stopped() && part.next() && part.depth() > outsideData) {
            if (part.isStartElement("row"))
                readRow(part, sheet, sharedStrings);
            else if (part.isStartElement())
                part.skipElement();
        }
    }
    return !sheet.stopped() && !part.stopped();
}
