/*
 * Exercises XlsxReader directly on fixtures and on packages the tests assemble with libzip. It
 * checks sheet names, cell kinds, values and format codes through readBackSheet, and the exact
 * reason given for damaged packages, bad cell references, malformed XML and oversized content.
 * part, sheetXml, relationships and minimalWorkbook write the XML, writeZip and zipBytes pack it,
 * and sheetOutcome, summary and readWhole turn a read into one string a data row can state.
 * Hostile files and format codes go through runContained, which forks a child under CPU and
 * address-space limits and returns what it wrote to a pipe, or how it died, so a runaway read
 * fails one row instead of the suite.
 */
#include "maintenance/XlsxReader.h"
#include "support/XlsxReadBack.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <new>

#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// libzip comes with the varnel library; the tests build their own archives with it.
#include <zip.h>

namespace {

// Fixture files live in the directory the build names in VARNEL_XLSX_FIXTURES.
QString fixture(const QString &name)
{
    return QStringLiteral(VARNEL_XLSX_FIXTURES "/") + name;
}

// Writes a zip with one entry per map key holding the value's bytes; ZIP_TRUNCATE replaces any
// file already at path. A QVariantMap keeps its keys sorted, so entries are added in name order.
// Returns true only when every entry was added and the archive was closed.
bool writeZip(const QString &path, const QVariantMap &parts)
{
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    QList<QByteArray> keep; // libzip reads the buffers when the archive is closed
    // Growing keep moves the QByteArray objects but not the bytes they point to, so pointers
    // already handed to libzip stay valid.
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        keep.append(it.value().toByteArray());
        // The last argument 0 tells libzip not to free the buffer; keep owns it until zip_close.
        zip_source_t *source = zip_source_buffer(archive, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (!source || zip_file_add(archive, it.key().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // After a failed add the source is still the caller's to free; zip_discard drops the
            // archive without writing it.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The archive is written only here; a nonzero result means it was not.
    return zip_close(archive) == 0;
}

// The bytes of an archive built by writeZip in a temporary file, or an empty array if it could not
// be written or read back; the file is removed with dir, after readAll.
QByteArray zipBytes(const QVariantMap &parts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("parts.zip"));
    QFile file(path);
    if (!writeZip(path, parts) || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// moc misreads raw strings that span lines or hold an odd number of quotes: the XML parts are
// built from one-line pieces.
const QByteArray XmlHead = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
// The spreadsheetml default namespace, and the r prefix that <sheet r:id> needs.
const QByteArray MainNs = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
const QByteArray RelNs = R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

// One entry of a .rels part; its fields are pasted into the XML as given, unescaped.
struct Relationship
{
    const char *id;
    const char *type; // the last word of its type URI
    const char *target;
};

// Each type is appended to the officeDocument relationships base URI, so {"rId3", "styles",
// "look.xml"} gives Type=".../relationships/styles" and Target="look.xml".
QByteArray relationships(std::initializer_list<Relationship> list)
{
    QByteArray xml
        = XmlHead + R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (const Relationship &r : list) {
        xml += QByteArray("<Relationship Id=\"") + r.id
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + r.type + "\" Target=\""
            + r.target + "\"/>";
    }
    return xml + "</Relationships>";
}

// A part of the workbook: the XML declaration and `root` around `content`.
QByteArray part(const char *root, const QByteArray &content)
{
    // Both namespaces are declared on every root, so r:id attributes resolve; part("sst", x) gives
    // <sst xmlns=... xmlns:r=...>x</sst> after the declaration.
    return XmlHead + '<' + root + ' ' + MainNs + ' ' + RelNs + '>' + content + "</" + root + '>';
}

QByteArray sheetXml(const QByteArray &sheetData)
{
    return part("worksheet", "<sheetData>" + sheetData + "</sheetData>");
}

// A workbook of one sheet named 表1 whose sheet part is `sheet`.
QVariantMap minimalWorkbook(const QByteArray &sheet)
{
    // Only the workbook, its relationships and the sheet: no package relationships, content types,
    // styles or shared strings, which the reader must do without.
    return {
        {QStringLiteral("xl/workbook.xml"),
         part("workbook", R"(<sheets><sheet name="表1" sheetId="1" r:id="rId1"/></sheets>)")},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"}})},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
    };
}

// A hostile file is read in a child process that may take at most this much more address space
// than it starts with: a small multiple of what any of the fixtures really holds.
constexpr rlim_t MemoryHeadroom = rlim_t(256) << 20;
// Only against a hang, which would otherwise stop the whole suite; the files take milliseconds.
constexpr rlim_t CpuSeconds = 10;
// The exit code of a child whose work threw std::bad_alloc; it differs from 0, success, and 1, a
// failed write, so runContained can report running out of memory.
constexpr int ExitOutOfMemory = 3;

// Runs only in the forked child, before work, so the limits bind that process alone.
void limitChild()
{
    // A killed child leaves no core file.
    const rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // At the soft limit the kernel sends SIGXCPU, which ends the child and is reported as the CPU
    // limit; one CPU second later the hard limit kills it outright.
    const rlimit cpu {CpuSeconds, CpuSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
    // The address sanitizer reserves terabytes up front; under it only the CPU limit holds.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly)) {
        // The first field of statm is the process's total size in pages; with 50000 pages of 4096
        // bytes, about 195 MiB, the ceiling comes to about 451 MiB.
        const rlim_t pages = statm.readAll().split(' ').value(0).toULongLong();
        const rlim_t ceiling = pages * rlim_t(sysconf(_SC_PAGESIZE)) + MemoryHeadroom;
        const rlimit memory {ceiling, ceiling};
        // Past the ceiling allocations fail and new throws std::bad_alloc, which the child turns
        // into ExitOutOfMemory; if statm cannot be read, no memory limit is set.
        setrlimit(RLIMIT_AS, &memory);
    }
#endif
}

// What `work` returns when run in a child under the limits above, or how the child ended.
QString runContained(const std::function<QString()> &work)
{
    // channel[0] is the read end and channel[1] the write end; the child writes work's answer as
    // UTF-8 and the parent reads until end of file.
    int channel[2];
    if (pipe(channel) != 0)
        return QStringLiteral("pipe: ") + QString::fromLocal8Bit(strerror(errno));
    const pid_t child = fork();
    if (child < 0)
        return QStringLiteral("fork: ") + QString::fromLocal8Bit(strerror(errno));
    if (child == 0) {
        close(channel[0]);
        limitChild();
        QByteArray answer;
        // Only bad_alloc is caught; any other exception ends the child through std::terminate and
        // is reported as a signal.
        try {
            answer = work().toUtf8();
        } catch (const std::bad_alloc &) {
            _exit(ExitOutOfMemory);
        }
        // write may take fewer bytes than asked, so the loop goes on from where it got to; a
        // failed write ends the child with status 1.
        for (qsizetype written = 0; written < answer.size();) {
            const ssize_t n = write(channel[1], answer.constData() + written, size_t(answer.size() - written));
            if (n <= 0)
                _exit(1);
            written += n;
        }
        // _exit skips the atexit handlers and static destructors copied from the parent, so the
        // child runs none of the test framework's cleanup.
        _exit(0);
    }
    // With its own copy of the write end closed, the parent's read sees end of file once the
    // child's end closes; otherwise read would wait forever.
    close(channel[1]);
    QByteArray answer;
    char buffer[4096];
    for (;;) {
        // A read cut short by a signal (EINTR) is retried; end of file or any other error ends the
        // loop.
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n > 0)
            answer.append(buffer, n);
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(channel[0]);
    int status = 0;
    // waitpid is likewise retried when a signal interrupts it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // A child ended by a signal is reported by the signal's name, with " (CPU limit)" added for
    // SIGXCPU, as after an endless loop.
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        return QStringLiteral("killed by %1%2")
            .arg(QString::fromLocal8Bit(strsignal(signal)),
                 signal == SIGXCPU ? QStringLiteral(" (CPU limit)") : QString());
    }
    if (WEXITSTATUS(status) == ExitOutOfMemory)
        return QStringLiteral("out of memory");
    // Any other nonzero status, such as 1 from a failed write, is reported with its number.
    if (WEXITSTATUS(status) != 0)
        return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
    // The answer counts only when the child exited with status 0.
    return QString::fromUtf8(answer);
}

// Spreadsheet letters for a 0-based column, in base 26 with no zero digit: 0 is A, 25 Z, 26 AA.
// For 16383, c = 16384 gives D, then c = 630 gives F and c = 24 gives X: XFD.
QString columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

QString describeCell(const XlsxRow &row, const XlsxCell &cell)
{
    // Rows and columns are both 0-based, so row 0, column 1 holding 2 reads "B1=2".
    return columnName(cell.column) + QString::number(row.row + 1) + u'=' + cell.value.toString();
}

// The cells of a one-sheet workbook whose sheet part is `sheet`, or its error after the part's name.
QString sheetOutcome(const QByteArray &sheet)
{
    XlsxReader reader;
    QString error;
    if (!reader.openData(zipBytes(minimalWorkbook(sheet)), &error))
        return QStringLiteral("the workbook does not open: ") + error;
    const auto rows = reader.readSheet(0, &error);
    // Errors in the sheet begin with this prefix and the part's name; cutting it off leaves data
    // rows with only the part that differs.
    const QString refused = QStringLiteral("无法读取Excel文件：xl/worksheets/sheet1.xml ");
    if (!rows)
        return error.startsWith(refused) ? error.mid(refused.size()) : error;
    QStringList cells;
    for (const XlsxRow &row : *rows) {
        for (const XlsxCell &cell : row.cells)
            cells.append(describeCell(row, cell));
    }
    // Cells in reading order, separated by spaces, as in "A1=1 C1=2 D1=3".
    return cells.join(u' ');
}

// A sheet in short: its row count and its first and last cells.
QString summary(const QList<XlsxRow> &rows)
{
    // Such as "2000 rows: XFD1=1 … XFD2000=2000"; when there are rows, the first and last must
    // each hold a cell.
    QString text = QStringLiteral("%1 rows").arg(rows.size());
    if (!rows.isEmpty()) {
        text += QStringLiteral(": ") + describeCell(rows.front(), rows.front().cells.front()) + QStringLiteral(" … ")
            + describeCell(rows.back(), rows.back().cells.back());
    }
    return text;
}

// The summary of every sheet of a file, or the reader's error.
QString readWhole(const QString &file, int columnLimit)
{
    XlsxReader reader;
    QString error;
    if (!reader.open(file, &error))
        return error;
    QStringList sheets;
    for (int i = 0; i < reader.sheetNames().size(); ++i) {
        const auto rows = reader.readSheet(i, &error, columnLimit);
        if (!rows)
            return error;
        sheets.append(summary(*rows));
    }
    return sheets.join(QStringLiteral(" / "));
}

} // namespace

class TestXlsxReader : public QObject
{
    Q_OBJECT
private slots:
    void readsWorkbooks_data();
    void readsWorkbooks();
    void understandsExcelFiles();
    void rejectsDamagedFiles_data();
    void rejectsDamagedFiles();
    void referencesAreExact_data();
    void referencesAreExact();
    void readsXmlAsWritersSpellIt_data();
    void readsXmlAsWritersSpellIt();
    void hostileFilesStayContained_data();
    void hostileFilesStayContained();
    void dateFormats_data();
    void dateFormats();
    void tinyTagsAreBoundedAndCancellable();
    void longNumberFormatsAreRefused();
};

// Every check runs twice: once opening the file by path, once handing its bytes to openData.
void TestXlsxReader::readsWorkbooks_data()
{
    QTest::addColumn<bool>("fromMemory");
    QTest::newRow("file") << false;
    QTest::newRow("memory") << true;
}

void TestXlsxReader::readsWorkbooks()
{
    QFETCH(bool, fromMemory);
    // From memory, a file that cannot be read gives false and leaves error untouched.
    const auto openFixture = [fromMemory](XlsxReader &reader, const QString &name, QString *error) {
        if (!fromMemory)
            return reader.open(fixture(name), error);
        QFile file(fixture(name));
        return file.open(QIODevice::ReadOnly) && reader.openData(file.readAll(), error);
    };

    XlsxReader reader;
    QString error;
    QVERIFY2(openFixture(reader, QStringLiteral("clients.xlsx"), &error), qPrintable(error));
    QCOMPARE(reader.sheetNames(), (QStringList {QStringLiteral("客户"), QStringLiteral("流式")}));
    // readBackSheet writes each cell as kind:value, with a number's or date's format code after a
    // bar; this is the money format of the amount column.
    const QString money = QStringLiteral("|\"￥\"#,##0.00");
    // An empty string is a column with no cell, and {} a row with no cells between rows that have
    // them.
    const QList<QStringList> listing {
        {"text:客户名称", "text:签约日期", "text:金额", "text:重点"},
        {"text:北京 分公司", "date:2026-03-09|yyyy-mm-dd", "number:1234.5" + money, "bool:true"},
        {},
        {"text:丙公司", "", "number:-5" + money, "bool:false"},
    };
    QCOMPARE(readBackSheet(reader, 0), listing);
    const QList<QStringList> streamed {
        {"text:上海办事处", "text:第一行\r\n第二行", "text:上海办事处", "text:#DIV/0!", "number:2500|General"},
    };
    QCOMPARE(readBackSheet(reader, 1), streamed);

    // Reading a sheet again, or only its first columns, gives the same cells.
    QCOMPARE(readBackSheet(reader, 0), listing);
    // With a column limit of 2 only columns 0 and 1 are kept: three rows come back, the empty one
    // left out, and the third, row.row 3 (sheet row 4), keeps only 丙公司, since its column 1 is
    // empty and its amount lies beyond the limit.
    const auto firstTwo = reader.readSheet(0, &error, 2);
    QVERIFY2(firstTwo, qPrintable(error));
    QCOMPARE(firstTwo->size(), 3);
    QCOMPARE(firstTwo->at(2).row, 3);
    QCOMPARE(firstTwo->at(2).cells.size(), 1);
    QCOMPARE(firstTwo->at(2).value(0), QVariant(QStringLiteral("丙公司")));
    QVERIFY(!firstTwo->at(2).cell(2));

    // No package relationships, shared strings or styles.
    QVERIFY2(openFixture(reader, QStringLiteral("minimal.xlsx"), &error), qPrintable(error));
    QCOMPARE(readBackSheet(reader, 0), QList<QStringList> {{"number:7|General"}});
}

void TestXlsxReader::understandsExcelFiles()
{
    // What Excel itself writes and libxlsxwriter does not: sheets listed out of part order with an
    // absolute target, rich-text shared strings with phonetic guides, cells without references,
    // formula results, errors, escaped characters, styles with their own formats, 1904 dates.
    const QVariantMap parts {
        {QStringLiteral("_rels/.rels"), relationships({{"rId1", "officeDocument", "xl/book.xml"}})},
        {QStringLiteral("xl/book.xml"),
         part("workbook",
              R"(<workbookPr date1904="1"/><sheets>)"
              R"(<sheet name="汇总" sheetId="2" r:id="rId2"/><sheet name="明细" sheetId="1" r:id="rId1"/>)"
              "</sheets>")},
        {QStringLiteral("xl/_rels/book.xml.rels"),
         relationships({
             {"rId1", "worksheet", "worksheets/detail.xml"},
             {"rId2", "worksheet", "/xl/worksheets/summary.xml"},
             {"rId3", "styles", "look.xml"},
             {"rId4", "sharedStrings", "words.xml"},
         })},
        {QStringLiteral("xl/words.xml"),
         part("sst",
              R"(<si><t>客户</t></si>)"
              R"(<si><r><rPr><b/></rPr><t>北京</t></r><r><t xml:space="preserve"> 分公司</t></r>)"
              R"(<rPh sb="0" eb="2"><t>ベイジン</t></rPh></si>)"
              "<si><t>第一行_x000D_\n第二行</t></si>")},
        {QStringLiteral("xl/look.xml"),
         part("styleSheet",
              R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="0.00&quot;元&quot;"/></numFmts>)"
              R"(<cellStyleXfs count="1"><xf numFmtId="3"/></cellStyleXfs>)"
              R"(<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="164"><alignment horizontal="right"/></xf>)"
              R"(<xf numFmtId="14"/><xf numFmtId="31"/></cellXfs>)")},
        {QStringLiteral("xl/worksheets/summary.xml"),
         sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c></row>)"
                  R"(<row r="3" spans="1:6"><c r="B3" s="1"><v>12.5</v></c><c s="2"><v>0.5</v></c>)"
                  R"(<c t="b"><v>1</v></c><c t="str"><f>A1</f><v>客户</v></c><c t="e"><v>#N/A</v></c></row>)"
                  R"(<row r="4"><c r="A4" t="inlineStr"><is><t>内联</t></is></c><c r="B4" t="s"><v>2</v></c>)"
                  R"(<c r="C4" s="3"/><c r="D4" s="3"><v>1</v></c></row>)")},
        {QStringLiteral("xl/worksheets/detail.xml"), sheetXml("<row><c><v>7</v></c></row>")},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("excel.xlsx"));
    QVERIFY(writeZip(file, parts));

    XlsxReader reader;
    QString error;
    QVERIFY2(reader.open(file, &error), qPrintable(error));
    // The order is that of <sheets>: 汇总 has sheetId 2 and rId2 yet comes first, and its target,
    // starting with /, is taken from the package root.
    QCOMPARE(reader.sheetNames(), (QStringList {QStringLiteral("汇总"), QStringLiteral("明细")}));
    // Shared string 1 joins its runs, keeps the preserved space and drops the rPh guide. The
    // unreferenced cells after B3 continue as C3 to F3; s indexes cellXfs, so cellStyleXfs plays
    // no part. C3's built-in format 14 shows as mm-dd-yy, and 0.5 falls on 1904-01-01 under the
    // 1904 system. _x000D_ becomes a CR, C4 has a style but no value, and D4, value 1, is the next
    // day under format 31.
    const QList<QStringList> expected {
        {"text:客户", "", "text:北京 分公司"},
        {},
        {"", "number:12.5|0.00\"元\"", "date:1904-01-01|mm-dd-yy", "bool:true", "text:客户", "text:#N/A"},
        {"text:内联", "text:第一行\r\n第二行", "", "date:1904-01-02|yyyy\"年\"m\"月\"d\"日\""},
    };
    QCOMPARE(readBackSheet(reader, 0), expected);
    // The fraction of a day is its time: 0.5 is noon.
    QCOMPARE(reader.dateTime(0.5).time(), QTime(12, 0));
    // The other sheet's lone cell, with neither row nor cell reference, is A1.
    QCOMPARE(readBackSheet(reader, 1), QList<QStringList> {{"number:7|General"}});
}

void TestXlsxReader::rejectsDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("content"); // a null array: no file at all
    QTest::addColumn<bool>("opens"); // the damage shows only when the sheet is read

    const QVariantMap good = minimalWorkbook(sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"));
    const QByteArray goodBytes = zipBytes(good);
    // Without a good archive every damaged variant below would be empty, so this guards the table
    // itself.
    QVERIFY(!goodBytes.isEmpty());
    QVariantMap brokenWorkbook = good;
    // The workbook XML stops in the middle of a tag.
    brokenWorkbook[QStringLiteral("xl/workbook.xml")] = QByteArray("<workbook><sheets><sheet name=\"a\"");
    QVariantMap missingSheet = good;
    missingSheet.remove(QStringLiteral("xl/worksheets/sheet1.xml"));

    QTest::newRow("missing") << QByteArray() << false;
    // A non-null empty array: the file is written with no bytes, unlike "missing", where none is
    // written.
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("text") << QByteArray("客户名称,电话\n甲公司,010123\n") << false;
    QTest::newRow("truncated") << goodBytes.left(goodBytes.size() / 2) << false;
    QTest::newRow("zip without workbook") << zipBytes({{QStringLiteral("readme.txt"), QByteArray("x")}}) << false;
    QTest::newRow("broken workbook") << zipBytes(brokenWorkbook) << false;
    // The sheet names come from workbook.xml, so the file opens; the missing part shows when sheet
    // 0 is read.
    QTest::newRow("sheet part missing") << zipBytes(missingSheet) << true;
    // The <c> element is never closed.
    QTest::newRow("broken sheet") << zipBytes(minimalWorkbook(sheetXml(R"(<row r="1"><c r="A1"><v>1</v></row>)")))
                                  << true;
    // XFE is one column past XFD, the last.
    QTest::newRow("cell beyond the last column")
        << zipBytes(minimalWorkbook(sheetXml(R"(<row r="1"><c r="XFE1"><v>1</v></c></row>)"))) << true;
    // 1048577 is one row past 1048576, the last.
    QTest::newRow("row beyond the last row")
        << zipBytes(minimalWorkbook(sheetXml(R"(<row r="1048577"><c><v>1</v></c></row>)"))) << true;
}

void TestXlsxReader::rejectsDamagedFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    QTemporaryDir dir;
    // A Chinese file name, so the path must survive its encoding.
    const QString file = dir.filePath(QStringLiteral("客户.xlsx"));
    // For the null array no file is created, so open meets a missing path.
    if (!content.isNull()) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    XlsxReader reader;
    QString error;
    QCOMPARE(reader.open(file, &error), opens);
    if (opens) {
        // A file that opens lists its one sheet but then cannot read it.
        QCOMPARE(reader.sheetNames(), QStringList {QStringLiteral("表1")});
        QVERIFY(!reader.readSheet(0, &error));
    } else {
        QVERIFY(reader.sheetNames().isEmpty());
    }
    QVERIFY2(error.startsWith(QStringLiteral("无法读取Excel文件：")) && error.size() > 10, qPrintable(error));
}

// Each row: the XML inside <sheetData> and what sheetOutcome must return.
void TestXlsxReader::referencesAreExact_data()
{
    QTest::addColumn<QByteArray>("rows"); // the content of <sheetData>
    QTest::addColumn<QString>("outcome"); // the cells read, or the end of the error

    // Refused: a reference must be capital letters A..XFD, then 1..1048576 in plain digits.
    QTest::newRow("lower case") << QByteArray(R"(<row r="1"><c r="a1"><v>1</v></c></row>)") << "的单元格位置无效：a1";
    QTest::newRow("absolute") << QByteArray(R"(<row r="1"><c r="$A$1"><v>1</v></c></row>)") << "的单元格位置无效：$A$1";
    QTest::newRow("leading zero") << QByteArray(R"(<row r="1"><c r="A01"><v>1</v></c></row>)")
                                  << "的单元格位置无效：A01";
    QTest::newRow("row zero") << QByteArray(R"(<row r="1"><c r="A0"><v>1</v></c></row>)") << "的单元格位置无效：A0";
    QTest::newRow("four letters") << QByteArray(R"(<row r="1"><c r="AAAA1"><v>1</v></c></row>)")
                                  << "的单元格位置无效：AAAA1";
    QTest::newRow("no row") << QByteArray(R"(<row r="1"><c r="B"><v>1</v></c></row>)") << "的单元格位置无效：B";
    QTest::newRow("trailing space") << QByteArray(R"(<row r="1"><c r="B1 "><v>1</v></c></row>)")
                                    << "的单元格位置无效：B1 ";
    // A reference of A and 5000 ones is quoted cut to its first 24 characters and an ellipsis.
    QTest::newRow("long reference shortened")
        << (R"(<row r="1"><c r="A)" + QByteArray(5000, '1') + R"("><v>1</v></c></row>)")
        << "的单元格位置无效：A" + QString(23, u'1') + u'…';
    QTest::newRow("row with sign") << QByteArray(R"(<row r="+1"><c><v>1</v></c></row>)") << "的行号无效：+1";
    QTest::newRow("row with decimals") << QByteArray(R"(<row r="1.0"><c><v>1</v></c></row>)") << "的行号无效：1.0";
    // 4294967297 is 2^32 + 1, which a parse into 32 bits would wrap round to row 1.
    QTest::newRow("row beyond int") << QByteArray(R"(<row r="4294967297"><c><v>1</v></c></row>)")
                                    << "的行号无效：4294967297";
    // Refused: rows and cells out of order, and a cell placed in another row.
    QTest::newRow("rows descending") << QByteArray(R"(<row r="2"><c><v>1</v></c></row><row r="1"/>)")
                                     << "的行顺序错误：第1行出现在第2行之后";
    // Equal numbers are refused too: rows must strictly increase.
    QTest::newRow("row twice") << QByteArray(R"(<row r="3"><c><v>1</v></c></row><row r="3"/>)")
                               << "的行顺序错误：第3行出现在第3行之后";
    QTest::newRow("cells descending") << QByteArray(R"(<row r="1"><c r="B1"><v>1</v></c><c r="A1"><v>2</v></c></row>)")
                                      << "的单元格顺序错误：A1";
    QTest::newRow("cell twice") << QByteArray(R"(<row r="1"><c r="A1"><v>1</v></c><c r="A1"><v>2</v></c></row>)")
                                << "的单元格顺序错误：A1";
    // A cell's reference must name the row it sits in.
    QTest::newRow("cell in another row") << QByteArray(R"(<row r="1"><c r="A2"><v>1</v></c></row>)")
                                         << "的单元格 A2 不在第1行";
    // A cell without a reference after XFD would be column 16384, past the last.
    QTest::newRow("unnumbered cell after XFD")
        << QByteArray(R"(<row r="1"><c r="XFD1"><v>1</v></c><c><v>2</v></c></row>)") << "的第1行超出了最后一列（XFD）";
    // A row without r after 1048576 would be 1048577.
    QTest::newRow("unnumbered row after the last")
        << QByteArray(R"(<row r="1048576"><c><v>1</v></c></row><row><c><v>2</v></c></row>)") << "的行数超出范围";
    // A row without r takes its number from its first cell, here 2, which follows row 5 and so is
    // out of order.
    QTest::newRow("unnumbered row whose cell goes back")
        << QByteArray(R"(<row r="5"><c><v>1</v></c></row><row><c r="B2"><v>2</v></c></row>)")
        << "的行顺序错误：第2行出现在第5行之后";

    // Read: the corners of the sheet, and rows or cells without references following the one before.
    QTest::newRow("corners") << QByteArray(R"(<row r="1"><c r="A1"><v>1</v></c><c r="XFD1"><v>2</v></c></row>)"
                                           R"(<row r="1048576"><c r="XFD1048576"><v>3</v></c></row>)")
                             << "A1=1 XFD1=2 XFD1048576=3";
    // The first row without r is 1 and its first cell A1; after C1 an unreferenced cell is D1; row
    // 4 is explicit, so the next unnumbered row is 5 and its cell A5.
    QTest::newRow("unnumbered rows and cells")
        << QByteArray(R"(<row><c><v>1</v></c><c r="C1"><v>2</v></c><c><v>3</v></c></row>)"
                      R"(<row r="4"><c><v>4</v></c></row><row><c><v>5</v></c></row>)")
        << "A1=1 C1=2 D1=3 A4=4 A5=5";
    QTest::newRow("unnumbered row takes its first cell's")
        << QByteArray(R"(<row><c r="C5"><v>1</v></c></row>)") << "C5=1";
    // Row 2, then two unnumbered rows, 3 and 4: an empty row still counts, so the cell is A4.
    QTest::newRow("empty rows keep their numbers")
        << QByteArray(R"(<row r="2"/><row/><row><c><v>1</v></c></row>)") << "A4=1";
    // Only <c> directly in <row> and <row> directly in <sheetData> are cells.
    QTest::newRow("elements elsewhere ignored")
        << QByteArray(R"(<row r="1"><x><c r="A1"><v>9</v></c></x><c r="B1"><v>1</v></c></row><x><row r="1"/></x>)")
        << "B1=1";
}

void TestXlsxReader::referencesAreExact()
{
    QFETCH(QByteArray, rows);
    QFETCH(QString, outcome);
    QCOMPARE(sheetOutcome(sheetXml(rows)), outcome);
}

// The XML of a sheet as writers spell it, read alike; XML that breaks the rules refused.
void TestXlsxReader::readsXmlAsWritersSpellIt_data()
{
    QTest::addColumn<QByteArray>("sheet"); // the whole sheet part
    QTest::addColumn<QString>("outcome"); // the cells read, or the error after the part's name

    // Puts t as the text of an inline string in A1.
    const auto inlineText = [](const QByteArray &t) {
        return sheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + t + "</t></is></c></row>");
    };
    // The five predefined entities and both hex and decimal character references are replaced.
    QTest::newRow("references") << inlineText("a&amp;b &lt;&#x4E2D;&#22269;&gt; &quot;&apos;")
                                << QString::fromUtf8("A1=a&b <中国> \"'");
    // CDATA is taken literally, and the comment adds nothing.
    QTest::newRow("CDATA and a comment") << inlineText("<![CDATA[x<y&z]]><!-- 备注 -->!") << "A1=x<y&z!";
    // A literal CRLF and a lone CR each become LF, as XML requires, while CR and LF written as
    // references stay as written.
    QTest::newRow("line ends") << inlineText("a&#13;&#10;b\r\nc\rd") << "A1=a\r\nb\nc\nd";
    // The namespace marks the elements, whatever their prefix.
    QTest::newRow("prefixed elements") << QByteArray(
        XmlHead
        + R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
          R"(<x:sheetData><x:row r="1"><x:c r="A1"><x:v>5</x:v></x:c></x:row></x:sheetData>)"
          "</x:worksheet>") << "A1=5";
    // Single quotes, spaces around = and a tab after the element name are all read alike.
    QTest::newRow("quotes and white space")
        << sheetXml("<row r = '1' >\n  <c\tr='A1'  t='str' ><v>q</v></c>\n</row>\n") << "A1=q";
    // A UTF-8 byte-order mark before the declaration.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                   + sheetXml(R"(<row r="1"><c r="B1"><v>2</v></c></row>)"))
                                     << "B1=2";

    // Errors give the line within the part; nbsp is not one of XML's predefined entities.
    QTest::newRow("unknown entity") << inlineText("&nbsp;") << "格式错误（第1行）：无效的实体引用";
    // Character 0 is not allowed in XML, even by reference.
    QTest::newRow("reference to no character") << inlineText("&#0;") << "格式错误（第1行）：无效的实体引用";
    QTest::newRow("undeclared prefix") << sheetXml("\n\n<y:row/>") << "格式错误（第3行）：命名空间前缀未声明";
    QTest::newRow("end tag of another element")
        << sheetXml(R"(<row r="1"><c r="A1"><v>1</c></v></row>)") << "格式错误（第1行）：结束标记与开始标记不符";
    // Cutting off the last 20 bytes removes the closing tags.
    QTest::newRow("ends early") << sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)").chopped(20)
                                << "格式错误（第1行）：文件意外结束";
    // Anything after the root element closes is a second root.
    QTest::newRow("second root") << QByteArray(sheetXml("") + "<worksheet/>") << "格式错误（第1行）：有多个根元素";
    QTest::newRow("attribute twice") << sheetXml(R"(<row r="1" r="2"/>)") << "格式错误（第1行）：属性重复";
}

void TestXlsxReader::readsXmlAsWritersSpellIt()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, outcome);
    QCOMPARE(sheetOutcome(sheet), outcome);
}

// Each fixture is read whole by readWhole in a contained child; outcome is its summary or the
// reader's error.
void TestXlsxReader::hostileFilesStayContained_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("columnLimit");
    QTest::addColumn<QString>("outcome");

    const QString refused = QStringLiteral("无法读取Excel文件：");
    const QString sheet = refused + QStringLiteral("xl/worksheets/sheet1.xml ");
    // Shared strings are read at open, so their nesting is refused before any sheet, with that
    // part named.
    QTest::newRow("nested shared string") << "deep-shared-string.xlsx" << XlsxReader::MaxColumns
                                          << refused + "xl/sharedStrings.xml 格式错误：元素嵌套超过 256 层";
    QTest::newRow("nested inline string")
        << "deep-inline-string.xlsx" << XlsxReader::MaxColumns << sheet + "格式错误：元素嵌套超过 256 层";
    QTest::newRow("far cells") << "far-cells.xlsx" << XlsxReader::MaxColumns << "2000 rows: XFD1=1 … XFD2000=2000";
    // Every cell of far-cells.xlsx sits at XFD, so with 50 columns no row keeps a cell and none is
    // returned.
    QTest::newRow("far cells, first columns only") << "far-cells.xlsx" << 50 << "0 rows";
    QTest::newRow("bomb") << "bomb-shared-strings.xlsx" << XlsxReader::MaxColumns
                          << refused + "文件过大（解压后超过 256 MB）";
    // The stored size is not trusted: inflating past it is refused as damage.
    QTest::newRow("bomb with understated size")
        << "bomb-understated-sheet.xlsx" << XlsxReader::MaxColumns << sheet + "已损坏：解压后的大小与记录不符";
    QTest::newRow("bomb of white space") << "bomb-whitespace-sheet.xlsx" << XlsxReader::MaxColumns
                                         << sheet + "格式错误：一段文字或一个标记超过 16 MB";
    QTest::newRow("shared strings") << "many-shared-strings.xlsx" << XlsxReader::MaxColumns
                                    << refused + "文件过大（共享字符串超过 2000000 个）";
    QTest::newRow("styles") << "many-styles.xlsx" << XlsxReader::MaxColumns
                            << refused + "文件过大（样式超过 100000 个）";
    // -2147483648 is the smallest 32-bit int.
    QTest::newRow("negative row") << "negative-row.xlsx" << XlsxReader::MaxColumns << sheet + "的行号无效：-2147483648";
    QTest::newRow("A+1") << "plus-reference.xlsx" << XlsxReader::MaxColumns << sheet + "的单元格位置无效：A+1";
    QTest::newRow("attributes") << "many-attributes.xlsx" << XlsxReader::MaxColumns
                                << sheet + "格式错误：一个元素的属性超过 64 个";
    QTest::newRow("namespaces") << "deep-namespaces.xlsx" << XlsxReader::MaxColumns
                                << sheet + "格式错误：命名空间声明超过 64 个";
    // A document type definition is refused outright, in the workbook part, so no entity can
    // expand.
    QTest::newRow("entities") << "entity-expansion.xlsx" << XlsxReader::MaxColumns
                              << refused + "xl/workbook.xml 格式错误：含有文档类型定义（DTD）";
}

// Whatever the child reports is compared, so a crash, a CPU overrun or running out of memory fails
// this row by name instead of ending the suite.
void TestXlsxReader::hostileFilesStayContained()
{
    QFETCH(QString, file);
    QFETCH(int, columnLimit);
    QFETCH(QString, outcome);
    const QString path = fixture(file);
    // Checked first, so a missing fixture is not mistaken for a refusal.
    QVERIFY2(QFile::exists(path), qPrintable(path));
    QCOMPARE(runContained([&] { return readWhole(path, columnLimit); }), outcome);
}

// Letters that mark a date do not count inside quotes, after a backslash, in [] blocks such as
// colours and locales, or after _ and *; [h] counts. An opener with no closer is read as if
// absent, so the d after it, or in Red, counts.
void TestXlsxReader::dateFormats_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("isDate");
    QTest::newRow("general") << "General" << false;
    QTest::newRow("number") << "#,##0.00" << false;
    QTest::newRow("date") << "yyyy-mm-dd" << true;
    QTest::newRow("chinese date") << "yyyy\"年\"m\"月\"d\"日\"" << true;
    QTest::newRow("chinese time") << "上午/下午h\"时\"mm\"分\"" << true;
    QTest::newRow("elapsed hours") << "[h]:mm:ss" << true;
    QTest::newRow("letters only quoted") << "0.00\"天d\"" << false;
    QTest::newRow("letters only escaped") << "0\\d" << false;
    QTest::newRow("colour and locale blocks") << "[Red][$-804]0.00" << false;
    QTest::newRow("padding and fill") << "_d* 0" << false;
    QTest::newRow("unclosed quote") << "0\"d" << true;
    QTest::newRow("unclosed bracket") << "[Red0" << true;
    // From a hostile file: every bracket without its end, a quote per character.
    QTest::newRow("megabytes of brackets") << QString(16 << 20, u'[') << false;
    // 16 << 20 is 16 Mi characters with no closer; a scan that searched for a closer from each one
    // would need some 10^14 steps, far past the CPU limit, and with no letter the code is no date.
    QTest::newRow("megabytes of quotes") << QString(16 << 20, u'"') << false;
}

void TestXlsxReader::dateFormats()
{
    QFETCH(QString, code);
    QFETCH(bool, isDate);
    const QString expected = isDate ? QStringLiteral("date") : QStringLiteral("not a date");
    // Run in a child as well, so a runaway scan of the long codes ends at the CPU limit as a
    // failed row.
    QCOMPARE(runContained([&] {
                 return XlsxReader::isDateFormat(code) ? QStringLiteral("date") : QStringLiteral("not a date");
             }),
             expected);
}

// tag-bomb.xlsx: rows 1 and 2, then 80 MB of empty cells (21 million tags), then row 1283. Tags
// cost the reader far more than bytes do, so their number is bounded per file; a stretch without
// rows is still told of by bytes read, and stops when asked.
void TestXlsxReader::tinyTagsAreBoundedAndCancellable()
{
    const QString file = fixture(QStringLiteral("tag-bomb.xlsx"));
    // A fresh reader per call, with the element limit set before open; each row is kept as its
    // sheet row number and first value, and the result is "read" or the error.
    const auto stream = [&file](qint64 elementLimit, const XlsxProgress &progress, QStringList *rows) {
        XlsxReader reader;
        reader.setElementLimit(elementLimit);
        QString error;
        if (!reader.open(file, &error))
            return error;
        const bool read = reader.streamSheet(
            0,
            [rows](XlsxRow &&row) {
                rows->append(QString::number(row.row + 1) + u'=' + row.value(0).toString());
                return true;
            },
            &error, XlsxReader::MaxColumns, progress);
        return read ? QStringLiteral("read") : error;
    };

    // Within the limit the file is read through; past it, refused with the limit named.
    QStringList rows;
    // At the default limit the 21 million empty tags pass, and row 1283 follows rows 1 and 2.
    QCOMPARE(stream(XlsxLimits::Elements, {}, &rows), QStringLiteral("read"));
    QCOMPARE(rows, (QStringList {"1=客户名称", "2=甲公司", "1283=乙公司"}));
    rows.clear();
    // At a million elements the file is refused with the limit named, yet rows 1 and 2 were
    // already handed over: streamSheet gives rows as it reads them.
    QCOMPARE(stream(1000000, {}, &rows), QStringLiteral("无法读取Excel文件：文件过大（XML 元素超过 1000000 个）"));
    QCOMPARE(rows, (QStringList {"1=客户名称", "2=甲公司"}));

    // Stopped in the stretch: progress came by bytes while no row did, and no row follows.
    rows.clear();
    QList<qint64> told;
    qint64 size = 0;
    QCOMPARE(stream(
                 XlsxLimits::Elements,
                 [&](qint64 read, qint64 total) {
                     told.append(read);
                     size = total;
                     // Asks to stop once 8 MiB have been read.
                     return read < (qint64(8) << 20);
                 },
                 &rows),
             QStringLiteral("read"));
    QCOMPARE(rows, (QStringList {"1=客户名称", "2=甲公司"}));
    // Progress came at least twice and never went backwards, and the stop took hold between 8 MiB
    // and half the file, long before row 1283; a stop by progress still counts as "read".
    QVERIFY(told.size() >= 2);
    QVERIFY(std::is_sorted(told.cbegin(), told.cend()));
    QVERIFY2(told.constLast() >= (qint64(8) << 20) && told.constLast() < size / 2,
             qPrintable(QStringLiteral("%1 of %2").arg(told.constLast()).arg(size)));
}

// Every number is shown under its format code, so a code is held to what Excel allows.
void TestXlsxReader::longNumberFormatsAreRefused()
{
    // Builds a one-cell workbook whose cell uses style 1, number format 164, a code of `length`
    // zeros, and opens it from memory.
    const auto outcome = [](int length) {
        QVariantMap parts = minimalWorkbook(sheetXml(R"(<row r="1"><c r="A1" s="1"><v>7</v></c></row>)"));
        parts[QStringLiteral("xl/workbook.xml")]
            = part("workbook", R"(<sheets><sheet name="表1" sheetId="1" r:id="rId1"/></sheets>)");
        // Adds the styles relationship, rId2, so styles.xml is found.
        parts[QStringLiteral("xl/_rels/workbook.xml.rels")]
            = relationships({{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
        parts[QStringLiteral("xl/styles.xml")]
            = part("styleSheet",
                   R"(<numFmts count="1"><numFmt numFmtId="164" formatCode=")" + QByteArray(length, '0')
                       + R"("/></numFmts><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="164"/></cellXfs>)");
        XlsxReader reader;
        QString error;
        if (!reader.openData(zipBytes(parts), &error))
            return error;
        // numberFormatOfStyle(1) follows cellXfs entry 1 to format 164; "read" means the whole
        // code came back.
        return reader.numberFormatOfStyle(1).size() == length ? QStringLiteral("read") : QStringLiteral("wrong code");
    };
    // 255 characters is the longest code accepted.
    QCOMPARE(outcome(255), QStringLiteral("read"));
    QCOMPARE(outcome(256), QStringLiteral("无法读取Excel文件：xl/styles.xml 的数字格式超过 255 个字符"));
    // 8 Mi zeros are refused with the same message as 256.
    QCOMPARE(outcome(8 << 20), QStringLiteral("无法读取Excel文件：xl/styles.xml 的数字格式超过 255 个字符"));
}

QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsxreader.moc"
