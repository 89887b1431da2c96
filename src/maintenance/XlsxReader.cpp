/*
 * Opens an .xlsx package from a file or from bytes in memory, finds the workbook through the
 * package relationships, then reads its sheet list, its own relationships, shared strings and
 * styles. All of these are charged to one allowance, m_allowance. Sheets are read later by
 * readSheet() or streamSheet(), which each copy what open() left, so every sheet starts from that
 * same remainder and reading one does not shrink the next. Any failure inside opening calls
 * close(), so the reader is either fully open or empty. numberFormatOfStyle(), isDateFormat() and
 * dateTime() then interpret a cell's style index and serial number.
 */
#include "XlsxReader.h"

#include "XlsxCells.h"
#include "XlsxPart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cmath>

namespace {

// Always returns false, so callers can write `return fail(...)`; `error` may be null, and the
// reason is prefixed with the same Chinese lead-in each time.
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = QStringLiteral("无法读取Excel文件：") + reason;
    return false;
}

// The relationship target relative to the folder of the part that names it.
QString resolveTarget(const QString &part, const QString &target)
{
    // A leading slash means the package root, and zip entry names have none. A relative target
    // joins the owner's folder: "worksheets/sheet1.xml" named by "xl/workbook.xml" gives
    // "xl/worksheets/sheet1.xml", and "../a.xml" gives "a.xml" after cleanPath.
    if (target.startsWith(u'/'))
        return target.mid(1);
    const QString folder = QFileInfo(part).path();
    // A part at the root has path ".", so its targets stay as written.
    return QDir::cleanPath(folder.isEmpty() || folder == u'.' ? target : folder + u'/' + target);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a root part "a.xml" gives
// "_rels/a.xml.rels".
QString relationshipsPart(const QString &part)
{
    const QFileInfo info(part);
    const QString folder = info.path() == u'.' ? QString() : info.path() + u'/';
    return folder + QStringLiteral("_rels/") + info.fileName() + QStringLiteral(".rels");
}

QString builtInFormat(int id)
{
    // The ids every locale shares, then those Excel defines for Simplified Chinese.
    static const QHash<int, QString> formats {
        {0, QStringLiteral("General")},
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?\?/?\?")},
        {14, QStringLiteral("mm-dd-yy")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("m/d/yy h:mm")},
        {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")},
        {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mmss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
        {27, QStringLiteral("yyyy\"年\"m\"月\"")},
        {28, QStringLiteral("m\"月\"d\"日\"")},
        {29, QStringLiteral("m\"月\"d\"日\"")},
        {30, QStringLiteral("m-d-yy")},
        {31, QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")},
        {32, QStringLiteral("h\"时\"mm\"分\"")},
        {33, QStringLiteral("h\"时\"mm\"分\"ss\"秒\"")},
        {34, QStringLiteral("上午/下午h\"时\"mm\"分\"")},
        {35, QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"")},
        {36, QStringLiteral("yyyy\"年\"m\"月\"")},
        {50, QStringLiteral("yyyy\"年\"m\"月\"")},
        {51, QStringLiteral("m\"月\"d\"日\"")},
        {52, QStringLiteral("yyyy\"年\"m\"月\"")},
        {53, QStringLiteral("m\"月\"d\"日\"")},
        {54, QStringLiteral("m\"月\"d\"日\"")},
        {55, QStringLiteral("上午/下午h\"时\"mm\"分\"")},
        {56, QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"")},
        {57, QStringLiteral("yyyy\"年\"m\"月\"")},
        {58, QStringLiteral("m\"月\"d\"日\"")},
    };
    // Any id missing from the table, custom ones included, falls back to the entry for 0.
    return formats.value(id, formats.value(0));
}

} // namespace

void XlsxReader::ArchiveCloser::operator()(zip *archive) const
{
    // Discarding closes the archive without writing anything back, which suits an archive opened
    // read-only.
    zip_discard(archive);
}

XlsxReader::XlsxReader() = default;
XlsxReader::~XlsxReader() = default;

void XlsxReader::close()
{
    // The archive may read from m_data, so it is released before the buffer is cleared.
    m_archive.reset();
    m_data.clear();
    // A zeroed allowance; openArchive() sets the real one.
    m_allowance = XlsxAllowance();
    m_sheetNames.clear();
    m_sheetParts.clear();
    m_sharedStrings.clear();
    m_styleFormats.clear();
    m_numFormats.clear();
    m_date1904 = false;
}

bool XlsxReader::open(const QString &file, QString *error)
{
    close();
    // Checked first so a missing file gets its own reason rather than a libzip code.
    if (!QFileInfo(file).isFile())
        return fail(error, QStringLiteral("文件不存在 ") + QDir::toNativeSeparators(file));
    int code = 0;
    zip *archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &code);
    // An inconsistent archive is reported with the same reason as something that is not a zip at
    // all.
    if (!archive)
        return fail(error, code == ZIP_ER_INCONS ? xlsxZipErrorText(ZIP_ER_NOZIP) : xlsxZipErrorText(code));
    return openArchive(archive, error);
}

bool XlsxReader::openData(const QByteArray &data, QString *error)
{
    close();
    // The buffer source does not own these bytes (last flag 0), so m_data must hold them for as
    // long as the archive is open.
    m_data = data;
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_source_t *source = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &zipError);
    zip *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &zipError) : nullptr;
    if (!archive) {
        // When opening from the source fails, the source is still ours to free.
        zip_source_free(source);
        const int code = zip_error_code_zip(&zipError);
        zip_error_fini(&zipError);
        m_data.clear();
        return fail(error, code == ZIP_ER_INCONS ? xlsxZipErrorText(ZIP_ER_NOZIP) : xlsxZipErrorText(code));
    }
    zip_error_fini(&zipError);
    return openArchive(archive, error);
}

bool XlsxReader::openArchive(zip *archive, QString *error)
{
    // From here m_archive owns the archive, so close() on any later failure discards it.
    m_archive.reset(archive);
    // The element limit is read at each open, which is why setElementLimit() only takes effect at
    // the next open.
    m_allowance = {XlsxLimits::InflatedBytes, m_elementLimit, m_elementLimit};

    QString why;
    QHash<QString, QString> targets;
    QHash<QString, QString> types;
    // Used when there are no package relationships or none of type officeDocument.
    QString workbook = QStringLiteral("xl/workbook.xml");
    if (hasPart(QStringLiteral("_rels/.rels"))) {
        if (!readRelationships(QStringLiteral("_rels/.rels"), &targets, &types, &why)) {
            close();
            return fail(error, why);
        }
        // If several relationships match, the one met last in QHash order, which is unspecified,
        // wins.
        for (auto it = types.cbegin(); it != types.cend(); ++it) {
            if (it.value().endsWith(QStringLiteral("/officeDocument")))
                workbook = targets.value(it.key());
        }
    }
    // A zip without the workbook part is reported as not being a workbook at all.
    if (!hasPart(workbook)) {
        close();
        return fail(error, xlsxZipErrorText(ZIP_ER_NOZIP));
    }
    if (!readWorkbook(workbook, &why)) {
        close();
        return fail(error, why);
    }
    return true;
}

QStringList XlsxReader::sheetNames() const
{
    return m_sheetNames;
}

bool XlsxReader::hasPart(const QString &name) const
{
    // The lookup ignores case; with no archive the answer is false.
    return m_archive && zip_name_locate(m_archive.get(), name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

bool XlsxReader::readRelationships(const QString &name, QHash<QString, QString> *targets,
                                   QHash<QString, QString> *types, QString *why)
{
    XlsxPart part;
    if (!part.open(m_archive.get(), name, &m_allowance, why))
        return false;
    // Targets are relative to the part described: "xl/_rels/workbook.xml.rels" describes "xl/workbook.xml".
    QString owner = name;
    // For the package's own "_rels/.rels" this leaves ".rels", and the chop below leaves an empty
    // owner, so targets resolve from the root.
    owner.remove(QStringLiteral("_rels/"));
    owner.chop(5); // ".rels"
    while (part.next()) {
        // Only Relationship start tags count; external targets are not parts of the package and
        // are skipped.
        if (!part.isStartElement("Relationship") || part.attribute("TargetMode") == u"External")
            continue;
        // QHash::insert replaces an existing Id, so duplicate Ids do not grow the count toward the
        // limit.
        if (targets->size() >= XlsxLimits::Relationships) {
            part.fail(XlsxLimits::exceeded(QStringLiteral("部件关系"), XlsxLimits::Relationships));
            break;
        }
        const QString id = part.attribute("Id");
        targets->insert(id, resolveTarget(owner, part.attribute("Target")));
        types->insert(id, part.attribute("Type"));
    }
    *why = part.failure();
    // True only when the part reports no failure; no progress is set here, so nothing can stop it
    // early without one.
    return why->isEmpty();
}

bool XlsxReader::readWorkbook(const QString &name, QString *why)
{
    QHash<QString, QString> targets;
    QHash<QString, QString> types;
    const QString rels = relationshipsPart(name);
    // A workbook without relationships still opens, but every sheet part is then empty, and
    // readSheet() and streamSheet() refuse such sheets.
    if (hasPart(rels) && !readRelationships(rels, &targets, &types, why))
        return false;

    XlsxPart part;
    if (!part.open(m_archive.get(), name, &m_allowance, why))
        return false;
    while (part.next()) {
        if (part.isStartElement("workbookPr")) {
            const QString value = part.attribute("date1904");
            // Accepts "1" or "true" in any case; anything else, absence included, keeps the 1900
            // system.
            m_date1904 = value == u"1" || value.compare(u"true", Qt::CaseInsensitive) == 0;
        } else if (part.isStartElement("sheet")) {
            if (m_sheetNames.size() >= XlsxLimits::Sheets) {
                part.fail(XlsxLimits::exceeded(QStringLiteral("工作表"), XlsxLimits::Sheets));
                break;
            }
            // r:id, in whichever namespace the file's flavour of the format puts it.
            const QString id = part.prefixedAttribute("id");
            // Names and parts are appended together so index i means the same sheet in both; an
            // unknown r:id stores an empty part.
            m_sheetNames.append(part.attribute("name"));
            m_sheetParts.append(targets.value(id));
        }
    }
    *why = part.failure();
    if (!why->isEmpty())
        return false;

    // Defaults used when the workbook's relationships name no such parts.
    QString sharedStrings = QStringLiteral("xl/sharedStrings.xml");
    QString styles = QStringLiteral("xl/styles.xml");
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        if (it.value().endsWith(QStringLiteral("/sharedStrings")))
            sharedStrings = targets.value(it.key());
        else if (it.value().endsWith(QStringLiteral("/styles")))
            styles = targets.value(it.key());
    }
    // Both parts are optional: a missing one leaves its lists empty, so shared-string lookups find
    // nothing and every style maps to General.
    if (hasPart(sharedStrings) && !readSharedStrings(sharedStrings, why))
        return false;
    if (hasPart(styles) && !readStyles(styles, why))
        return false;
    return true;
}

bool XlsxReader::readSharedStrings(const QString &name, QString *why)
{
    XlsxPart part;
    if (!part.open(m_archive.get(), name, &m_allowance, why))
        return false;
    while (part.next()) {
        if (!part.isStartElement("si"))
            continue;
        if (m_sharedStrings.size() >= XlsxLimits::SharedStrings) {
            part.fail(XlsxLimits::exceeded(QStringLiteral("共享字符串"), XlsxLimits::SharedStrings));
            break;
        }
        m_sharedStrings.append(readXlsxRichText(part));
    }
    *why = part.failure();
    return why->isEmpty();
}

bool XlsxReader::readStyles(const QString &name, QString *why)
{
    XlsxPart part;
    if (!part.open(m_archive.get(), name, &m_allowance, why))
        return false;
    // Used to tell the xf children of cellXfs, whose order matches a cell's style index, from the
    // xf elements elsewhere in the part.
    int cellXfs = -1; // the depth of <cellXfs> while inside it
    while (part.next()) {
        // Once reading is shallower than cellXfs, that element has been left.
        if (part.depth() < cellXfs)
            cellXfs = -1;
        if (!part.isStartElement())
            continue;
        const bool format = part.isStartElement("numFmt");
        // Only direct children count: with cellXfs at depth 2, its xf elements are at depth 3,
        // while xf under cellStyleXfs never match.
        const bool cellStyle = part.isStartElement("xf") && cellXfs == part.depth() - 1;
        // Set after cellStyle is worked out, so the cellXfs tag itself is never taken for a style.
        if (part.isStartElement("cellXfs"))
            cellXfs = part.depth();
        if (!format && !cellStyle)
            continue;
        // Custom formats and cell styles share one limit.
        if (m_styleFormats.size() + m_numFormats.size() >= XlsxLimits::Styles) {
            part.fail(XlsxLimits::exceeded(QStringLiteral("样式"), XlsxLimits::Styles));
            break;
        }
        if (format) {
            // Every number shown is formatted under its code: a code of megabytes would cost that per cell.
            const QString code = part.attribute("formatCode");
            if (code.size() > XlsxLimits::NumberFormatLength) {
                part.fail(name + QStringLiteral(" 的数字格式超过 %1 个字符").arg(XlsxLimits::NumberFormatLength));
                break;
            }
            // A missing or non-numeric id becomes 0, and a later format with the same id replaces
            // an earlier one.
            m_numFormats.insert(part.attribute("numFmtId").toInt(), code);
        } else {
            // A style without numFmtId maps to 0, which is General.
            m_styleFormats.append(part.attribute("numFmtId").toInt());
        }
    }
    *why = part.failure();
    return why->isEmpty();
}

std::optional<QList<XlsxRow>> XlsxReader::readSheet(int index, QString *error, int columnLimit) const
{
    if (!m_archive) {
        fail(error, QStringLiteral("文件未打开"));
        return std::nullopt;
    }
    if (index < 0 || index >= m_sheetParts.size() || m_sheetParts.at(index).isEmpty()) {
        fail(error, QStringLiteral("没有第%1个工作表").arg(index + 1));
        return std::nullopt;
    }
    XlsxPart part;
    QString why;
    // A copy, so this const read leaves m_allowance untouched and the next sheet gets the same
    // remainder.
    XlsxAllowance allowance = m_allowance;
    if (!part.open(m_archive.get(), m_sheetParts.at(index), &allowance, &why)) {
        fail(error, why);
        return std::nullopt;
    }

    // Rows read before a failure are dropped: a failed part yields no result at all.
    const QList<XlsxRow> rows = readXlsxSheetData(part, m_sharedStrings, columnLimit);
    if (part.failed()) {
        fail(error, part.failure());
        return std::nullopt;
    }
    return rows;
}

bool XlsxReader::streamSheet(int index, const XlsxRowSink &sink, QString *error, int columnLimit,
                             const XlsxProgress &progress) const
{
    if (!m_archive)
        return fail(error, QStringLiteral("文件未打开"));
    if (index < 0 || index >= m_sheetParts.size() || m_sheetParts.at(index).isEmpty())
        return fail(error, QStringLiteral("没有第%1个工作表").arg(index + 1));
    XlsxPart part;
    QString why;
    XlsxAllowance allowance = m_allowance;
    // Only the byte budget is raised for streaming; elements stay at what open() left.
    allowance.bytes = XlsxLimits::StreamedBytes;
    if (!part.open(m_archive.get(), m_sheetParts.at(index), &allowance, &why))
        return fail(error, why);
    // A progress callback that returns false stops the part without failing it, so the call still
    // returns true, as it does when the sink stops.
    part.setProgress(progress);
    scanXlsxSheetData(part, m_sharedStrings, columnLimit, sink);
    if (part.failed())
        return fail(error, part.failure());
    return true;
}

QString XlsxReader::numberFormatOfStyle(int style) const
{
    // An unknown or negative style index is treated as General.
    if (style < 0 || style >= m_styleFormats.size())
        return builtInFormat(0);
    const int id = m_styleFormats.at(style);
    const auto custom = m_numFormats.constFind(id);
    // The workbook's own formats take precedence, even over a built-in id such as 14.
    return custom != m_numFormats.cend() ? custom.value() : builtInFormat(id);
}

bool XlsxReader::isDateFormat(const QString &code)
{
    // Quoted and escaped literals, fills, paddings and [Red]/[$-804] blocks say nothing; [h] [mm]
    // [ss] are times. One pass: a code comes from the file and may be megabytes of brackets.
    QString rest;
    rest.reserve(code.size());
    // Once a quote has no closing partner, no later quote can have one either, so the search is
    // not repeated; this keeps the scan linear.
    bool quoteCloses = true; // false once a quote was found without a closing one: none follows
    bool bracketCloses = true;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // A quoted literal is skipped whole: `yyyy"年"m` leaves "yyyym".
        if (c == u'"' && quoteCloses) {
            const qsizetype end = code.indexOf(u'"', i + 1);
            if (end >= 0) {
                i = end;
                continue;
            }
            quoteCloses = false;
        } else if ((c == u'\\' || c == u'_' || c == u'*') && i + 1 < code.size() && code.at(i + 1) != u'\n') {
            ++i;
            continue;
        } else if (c == u'[' && bracketCloses) {
            const qsizetype end = code.indexOf(u']', i + 1);
            const QStringView inside = QStringView(code).sliced(i + 1, std::max<qsizetype>(end - i - 1, 0));
            const bool elapsed = !inside.isEmpty() && std::all_of(inside.begin(), inside.end(), [](QChar letter) {
                const char16_t lower = letter.toLower().unicode();
                return lower == u'h' || lower == u'm' || lower == u's';
            });
            // Blocks such as [Red] or [$-804] are dropped, while [h], [mm] and [ss] fall through
            // into `rest` so their letters are counted below.
            if (end >= 0 && !elapsed) {
                i = end;
                continue;
            }
            // False only when no closing bracket exists, so later brackets skip the search.
            bracketCloses = end >= 0;
        }
        rest += c;
    }
    if (rest.compare(u"General", Qt::CaseInsensitive) == 0)
        return false;
    // Any remaining y, m, d, h or s makes it a date: "[Red]0.00" leaves "0.00" and is not one,
    // while "[h]:mm" is.
    const bool dateLetter = std::any_of(rest.cbegin(), rest.cend(), [](QChar letter) {
        const char16_t lower = letter.toLower().unicode();
        return lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's';
    });
    return dateLetter || rest.contains(QStringLiteral("上午/下午"));
}

QDateTime XlsxReader::dateTime(double serial) const
{
    // Non-finite, negative or too-large serials give a null QDateTime.
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return {};
    double days = std::floor(serial);
    // The fraction of a day rounded to milliseconds can reach a whole day: serial 1.9999999999
    // rounds to 86400000 ms and becomes day 2 at 0 ms.
    qint64 milliseconds = qRound64((serial - days) * 86400000.0);
    if (milliseconds >= 86400000) {
        days += 1;
        milliseconds -= 86400000;
    }
    QDate date;
    // In the 1904 system serial 0 is 1 January 1904.
    if (m_date1904)
        date = QDate(1904, 1, 1).addDays(qint64(days));
    else if (days < 61) // Excel counts a 29 February 1900 that never was
        date = QDate(1899, 12, 31).addDays(qint64(days) - (days == 60 ? 1 : 0));
    else
        date = QDate(1899, 12, 30).addDays(qint64(days));
    // Milliseconds stay below a day at this point, so the int conversion cannot overflow.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(milliseconds)));
}
