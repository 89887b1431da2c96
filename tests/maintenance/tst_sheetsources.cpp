/*
 * Checks that every kind of sheet source opened through SheetSource::open hands over rows as the
 * text a user sees, each with its row number in the sheet. The kinds are CSV in GB18030, UTF-8 or
 * UTF-16, .xlsx and .xls. rowsOf flattens a sheet into "row:cell|cell" strings so whole sheets
 * compare at once. It reads either directly through readRows or through readRowsAhead on a thread
 * of its own, and both paths must hand over the same rows. GeneratedSource and a local rowless
 * source drive readRowsAhead with rows, failures, early stops and progress chosen by the test.
 */
#include "maintenance/CellText.h"
#include "maintenance/CsvSheetSource.h"
#include "maintenance/RowsAhead.h"
#include "maintenance/SheetSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The directory comes from the VARNEL_IMPORT_FIXTURES macro the build defines; the name is taken
// as UTF-8, so fixture names may hold any character.
QString fixture(const char *name)
{
    return QStringLiteral(VARNEL_IMPORT_FIXTURES "/") + QString::fromUtf8(name);
}

// Chooses how rowsOf reads: through the source's own readRows, or through readRowsAhead, so one
// helper serves both and fixturesReadAsShown can compare them row for row.
enum class Reading { Direct, Ahead };

// Every row of a sheet, each as its cells joined by '|', prefixed with its sheet row.
QStringList rowsOf(SheetSource &source, int sheet = 0, QString *error = nullptr, Reading reading = Reading::Direct)
{
    QStringList rows;
    QString why;
    // Both paths take the sheet index, sink and reason pointer, so the call below is written once;
    // neither is given a progress callback here.
    const auto read = [&source, reading](int index, const SheetRowSink &sink, QString *reason) {
        return reading == Reading::Ahead ? readRowsAhead(source, index, sink, reason)
                                         : source.readRows(index, sink, reason);
    };
    const bool ok = read(
        sheet,
        [&rows](const SheetRow &row) {
            // Row 5 of gbk.csv becomes "5:000125|广州华信电子||广州市|": an empty cell is nothing between
            // two bars, and the number is the row's own in the sheet, not a count of rows handed
            // over.
            rows.append(QString::number(row.row) + u':' + row.spread().join(u'|'));
            // Returning true asks for the next row, so the whole sheet is read.
            return true;
        },
        &why);
    // With a pointer the reason is always written, even when empty, so a reused QString never
    // keeps an earlier read's message; without one a failure only warns and shows to the caller as
    // missing rows.
    if (error)
        *error = why;
    else if (!ok)
        qWarning() << why;
    return rows;
}

// `rows` numbered rows, then the failure "文件第N行已损坏" if `failAfter` rows were given first.
class GeneratedSource : public SheetSource
{
public:
    // Rows run from 1 to `rows`; a failAfter of -1 never equals r - 1, so the source reads to its
    // end. With 5000 rows and failAfter 2600, rows 1 to 2600 reach the sink, then row 2601 fails
    // with a reason naming 2601 and readRows returns false.
    GeneratedSource(int rows, int failAfter)
        : m_rows(rows)
        , m_failAfter(failAfter)
    {
    }
    QStringList sheetNames() const override { return {QStringLiteral("生成")}; }
    // The sheet index and progress callback go unused: there is one sheet and no stretch without
    // rows.
    bool readRows(int, const SheetRowSink &sink, QString *error, const SheetProgress &) override
    {
        // One SheetRow is reused; each pass overwrites its number and cells before the sink sees
        // it.
        SheetRow row;
        for (int r = 1; r <= m_rows; ++r) {
            // Checked before the row is filled in, so the failing row itself never reaches the
            // sink.
            if (r - 1 == m_failAfter) {
                *error = QStringLiteral("文件第%1行已损坏").arg(r);
                return false;
            }
            row.row = r;
            // The second cell repeats the row number, which lets the taker in
            // readAheadHandsOverWhatReadingDoes check that each row arrived once and in order.
            row.cells = {QString::number(r), QStringLiteral("客户%1").arg(r)};
            // A sink that wants no more rows ends the read as a success, not a failure.
            if (!sink(row))
                return true;
        }
        return true;
    }

private:
    int m_rows;
    int m_failAfter;
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table that its
// namesake reads with QFETCH, once per table row.
class TestSheetSources : public QObject
{
    Q_OBJECT
private slots:
    void fixturesReadAsShown_data();
    void fixturesReadAsShown();
    void sheetNamesAreTheWorkbooks();
    void xlsSaysFormulasArriveEmpty();
    void numbersShowUnderTheirFormat_data();
    void numbersShowUnderTheirFormat();
    void csvDetectsItsEncoding();
    void csvChosenEncodingWrongIsSaid();
    void csvInUtf16IsReadByItsMark_data();
    void csvInUtf16IsReadByItsMark();
    void csvPiecesSplitAnywhere();
    void readingStopsWhenAsked();
    void readAheadHandsOverWhatReadingDoes_data();
    void readAheadHandsOverWhatReadingDoes();
    void unknownKindIsRefused();
    void cellsFarApartAreNotSpread();
    void readAheadStopsOnProgressWithoutRows();
};

// Each row gives a fixture, a sheet index and the rows rowsOf must return, in its "row:cell|cell"
// form.
void TestSheetSources::fixturesReadAsShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("GBK csv as Chinese Excel saves it")
        << fixture("gbk.csv") << 0
        << QStringList {"1:客户编号|客户名称|手机|地址|备注信息",
                        "2:000123|北京恒泰贸易有限公司|13800138000|北京市海淀区中关村大街1号,3层|老客户",
                        "3:000124|上海\"华信\"科技|13900139000|上海市|第一行\r\n第二行",
                        "5:000125|广州华信电子||广州市|"};
    // The byte-order mark does not reach the first cell, and 𠮷, outside the basic plane, arrives
    // whole.
    QTest::newRow("UTF-8 csv with its mark")
        << fixture("utf8-bom.csv") << 0
        << QStringList {"1:客户编号|客户名称|手机|地址", "2:000201|深圳𠮷祥科技有限公司|13700137000|深圳市",
                        "3:000202|杭州, 西湖贸易||杭州市"};
    // Dates come out as yyyy-mm-dd and numbers plainly, as 1234.5 and 0.25, without padding zeros
    // or an exponent.
    QTest::newRow("xlsx as LibreOffice writes it: General 164, dates by format")
        << fixture("libreoffice-dates.xlsx") << 0
        << QStringList {"1:客户编号|客户名称|手机|日期项一|数值项一",
                        "2:A001|北京恒泰贸易有限公司|13800138000|2025-01-01|1234.5",
                        "3:A002|上海华信科技有限公司|13900139000|2024-01-01|0.25"};
    QTest::newRow("xlsx with inline and shared strings")
        << fixture("inline-shared.xlsx") << 0
        << QStringList {"1:客户编号|客户名称|地址", "2:B001|天津滨海物流|天津市", "3:B002|重庆山城食品|重庆市"};
    // Identifiers keep their leading zeros and long tax numbers every character; row 4 has no
    // phone cell and ends after its third field rather than with an empty one.
    QTest::newRow("ID numbers and leading zeros keep every digit")
        << fixture("ids.xlsx") << 0
        << QStringList {"1:客户编号|客户名称|税号|手机", "2:000123|成都天府软件|91510100MA6C000001|13800138000",
                        "3:000456|西安古城文化|110105199001011234|13900139000",
                        "4:000007|南京钟山化工|11010519900101123X"};
    // Only the first sheet is empty; the second, which has content, is read in
    // sheetNamesAreTheWorkbooks.
    QTest::newRow("empty sheet") << fixture("empty.xlsx") << 0 << QStringList {};
    // Row 3 ends after its phone, since what follows arrives empty, its formula cell included.
    QTest::newRow("xls with Chinese date formats; a formula cell arrives empty")
        << fixture("chinese-dates.xls") << 0
        << QStringList {"1:客户编号|客户名称|手机|日期项一|日期项二|数值项一",
                        "2:000301|苏州园林设计有限公司|13800138000|2025-01-01|2024-12-31|12.5",
                        "3:000302|无锡太湖纺织|13900139000"};
}

// The same source is read twice, directly and then ahead, so each read must start again from the
// top of the sheet.
void TestSheetSources::fixturesReadAsShown()
{
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(QStringList, rows);
    QString error;
    // On failure open returns null and leaves its reason in error, which QVERIFY2 prints.
    std::unique_ptr<SheetSource> source = SheetSource::open(file, &error);
    QVERIFY2(source, qPrintable(error));
    QString readError;
    // Passing readError turns a failed read into a message that is checked, not only a warning.
    QCOMPARE(rowsOf(*source, sheet, &readError), rows);
    QVERIFY2(readError.isEmpty(), qPrintable(readError));
    // The import reads them on a thread of its own: the same rows.
    QCOMPARE(rowsOf(*source, sheet, &readError, Reading::Ahead), rows);
    // rowsOf overwrote readError with the second read's reason, so this checks that read alone.
    QVERIFY2(readError.isEmpty(), qPrintable(readError));
}

// Sheet names come from the workbook for .xlsx and .xls; a CSV has one sheet, named after the file
// without its extension.
void TestSheetSources::sheetNamesAreTheWorkbooks()
{
    QString error;
    auto xlsx = SheetSource::open(fixture("empty.xlsx"), &error);
    QVERIFY(xlsx);
    QCOMPARE(xlsx->sheetNames(), (QStringList {"空表", "Sheet2"}));
    // Sheet index 1 is the second sheet; with no error pointer, a failed read would show only as
    // missing rows.
    QCOMPARE(rowsOf(*xlsx, 1), (QStringList {"1:客户名称", "2:有内容"}));
    auto xls = SheetSource::open(fixture("chinese-dates.xls"), &error);
    QVERIFY(xls);
    QCOMPARE(xls->sheetNames(), (QStringList {"客户资料", "Sheet2"}));
    auto csv = SheetSource::open(fixture("gbk.csv"), &error);
    QVERIFY(csv);
    QCOMPARE(csv->sheetNames(), QStringList {"gbk"});
}

void TestSheetSources::xlsSaysFormulasArriveEmpty()
{
    QString error;
    auto xls = SheetSource::open(fixture("chinese-dates.xls"), &error);
    QVERIFY(xls);
    // The .xls source's notes must mention formulas (公式), since its formula cells arrive empty;
    // the .xlsx source has no notes.
    QVERIFY(xls->notes().join(QString()).contains(QStringLiteral("公式")));
    auto xlsx = SheetSource::open(fixture("ids.xlsx"), &error);
    QVERIFY(xlsx->notes().isEmpty());
}

// Each row is a number, a format code and the text CellText::ofNumber must give for it.
void TestSheetSources::numbersShowUnderTheirFormat_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    // An 11-digit mobile number under General shows every digit, not an exponent form.
    QTest::newRow("mobile under General") << 13800138000.0 << "General"
                                          << "13800138000";
    // As doubles, 0.1 + 0.2 is 0.30000000000000004, so General must round to fewer significant
    // digits than the double holds in order to show 0.3.
    QTest::newRow("fraction under General") << 0.1 + 0.2 << "General"
                                            << "0.3";
    QTest::newRow("leading zeros") << 123.0 << "000000"
                                   << "000123";
    QTest::newRow("two decimals") << 3.0 << "0.00"
                                  << "3.00";
    // Rounded to two decimals with a separator every three digits: 1234567.891 gives 1,234,567.89.
    QTest::newRow("thousands") << 1234567.891 << "#,##0.00"
                               << "1,234,567.89";
    QTest::newRow("negative") << -5.5 << "0.0"
                              << "-5.5";
    // The percent sign multiplies by 100: 0.125 under 0.0% gives 12.5%.
    QTest::newRow("percent") << 0.125 << "0.0%"
                             << "12.5%";
    QTest::newRow("text format") << 42.0 << "@"
                                 << "42";
    // The quoted unit is not shown: 12 under 0"元" gives just 12.
    QTest::newRow("quoted unit") << 12.0 << "0\"元\""
                                 << "12";
}

void TestSheetSources::numbersShowUnderTheirFormat()
{
    QFETCH(double, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(CellText::ofNumber(value, format, false, {}), shown);
}

// The encoding is settled at open, before any row is read: the CSV as Chinese Excel saves it comes
// out GB18030, the marked one UTF-8.
void TestSheetSources::csvDetectsItsEncoding()
{
    QString error;
    auto gbk = SheetSource::open(fixture("gbk.csv"), &error);
    QCOMPARE(gbk->encoding(), SheetSource::Encoding::Gb18030);
    auto utf8 = SheetSource::open(fixture("utf8-bom.csv"), &error);
    QCOMPARE(utf8->encoding(), SheetSource::Encoding::Utf8);
    // A UTF-8 character cut at the end of the piece looked at is no sign of another encoding.
    QCOMPARE(CsvSheetSource::detect(QByteArray("客户").left(5)), SheetSource::Encoding::Utf8);
}

// Choosing UTF-8 for a GB18030 file still opens it; the mismatch surfaces only when rows are read,
// and the reason names GB18030.
void TestSheetSources::csvChosenEncodingWrongIsSaid()
{
    QString error;
    auto source = SheetSource::open(fixture("gbk.csv"), &error, SheetSource::Encoding::Utf8);
    QVERIFY(source);
    QString readError;
    rowsOf(*source, 0, &readError);
    QVERIFY2(readError.contains(QStringLiteral("GB18030")), qPrintable(readError));
}

// The mark decides, not the choice: whether the encoding is detected or UTF-8 or GB18030 is
// chosen, the source reports UTF-16 in the marked byte order.
void TestSheetSources::csvInUtf16IsReadByItsMark_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<SheetSource::Encoding>("chosen");
    QTest::newRow("little end, detected") << false << SheetSource::Encoding::Automatic;
    QTest::newRow("big end, detected") << true << SheetSource::Encoding::Automatic;
    QTest::newRow("little end, UTF-8 chosen") << false << SheetSource::Encoding::Utf8;
    QTest::newRow("big end, GB18030 chosen") << true << SheetSource::Encoding::Gb18030;
}

// Excel's "Unicode text" is UTF-16 with its byte-order mark and tabs between the cells.
void TestSheetSources::csvInUtf16IsReadByItsMark()
{
    QFETCH(bool, bigEndian);
    QFETCH(SheetSource::Encoding, chosen);
    // The directory and the file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unicode.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A character outside the basic plane, so a pair of units, and a row longer than one piece, so
    // pairs and units cross the pieces read.
    const QString text = QStringLiteral("名称\t备注\r\n北京𠀀公司\t\"多行\n备注\"\r\n") + QStringLiteral("长")
        + QStringLiteral("𠀀").repeated(300000) + QStringLiteral("\tA\r\n");
    // FE FF marks big-endian UTF-16, FF FE little-endian.
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    // A QString iterates by UTF-16 units, so 𠀀 yields its two surrogate units, each written as two
    // bytes in the chosen order.
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? high : low);
        bytes.append(bigEndian ? low : high);
    }
    file.write(bytes);
    file.close();
    QString error;
    auto source = SheetSource::open(path, &error, chosen);
    QVERIFY2(source, qPrintable(error));
    // Utf16Be or Utf16Le follows the mark, whatever `chosen` was.
    QCOMPARE(source->encoding(), bigEndian ? SheetSource::Encoding::Utf16Be : SheetSource::Encoding::Utf16Le);
    const QStringList rows = rowsOf(*source, 0, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Three records, though the second holds a bare line feed inside its quotes.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), QStringLiteral("1:名称|备注"));
    // Tabs split the cells; the quotes around 多行\n备注 are removed and its line feed kept.
    QCOMPARE(rows.at(1), QStringLiteral("2:北京𠀀公司|多行\n备注"));
    // The third row is 600001 UTF-16 units long, 300000 of them surrogate pairs, and arrives
    // unbroken.
    QCOMPARE(rows.at(2), QStringLiteral("3:长") + QStringLiteral("𠀀").repeated(300000) + QStringLiteral("|A"));
}

void TestSheetSources::csvPiecesSplitAnywhere()
{
    // Longer than one piece read from the file, so quotes, line ends and characters cross pieces.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A UTF-8 mark, then the header row ending in CRLF.
    file.write("\xEF\xBB\xBF名称,备注\r\n");
    const int rows = 40000;
    for (int i = 0; i < rows; ++i)
        file.write(QStringLiteral("客户%1,\"多行\r\n备注，\"\"引号\"\"\"\r\n").arg(i).toUtf8());
    file.close();
    QString error;
    auto source = SheetSource::open(path, &error);
    QVERIFY(source);
    int seen = 0;
    bool allSame = true;
    QVERIFY(source->readRows(
        0,
        [&](const SheetRow &row) {
            // seen++ > 0 passes over the header; data row i arrives with seen already at i + 2, so
            // seen - 2 gives i: the first data row, seen 2, must be 客户0.
            if (seen++ > 0)
                allSame = allSame
                    && row.cells
                        == QStringList {QStringLiteral("客户%1").arg(seen - 2),
                                        QStringLiteral("多行\r\n备注，\"引号\"")};
            return true;
        },
        &error));
    // The header plus all 40000 data rows: no record lost or split where the pieces meet.
    QCOMPARE(seen, rows + 1);
    QVERIFY(allSame);
}

void TestSheetSources::readingStopsWhenAsked()
{
    // For each kind the sink refuses after the first row; readRows must still return true and hand
    // over no second row.
    for (const char *name : {"gbk.csv", "ids.xlsx", "chinese-dates.xls"}) {
        QString error;
        auto source = SheetSource::open(fixture(name), &error);
        int seen = 0;
        QVERIFY(source->readRows(
            0,
            [&seen](const SheetRow &) {
                ++seen;
                return false;
            },
            &error));
        QCOMPARE(seen, 1);
    }
}

// Each row: how many rows GeneratedSource makes, where it fails, at which row the taker stops, and
// what readRowsAhead must hand over and return.
void TestSheetSources::readAheadHandsOverWhatReadingDoes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("failAfter"); // -1: the file reads to its end
    QTest::addColumn<int>("stopAt"); // -1: the taker takes every row
    QTest::addColumn<int>("taken");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("error");

    // Many batches and a part of one, in order, whatever the two threads' pace.
    QTest::newRow("whole file") << 5000 << -1 << -1 << 5000 << true << QString();
    // With no rows the read ends true at once, with no row and no reason.
    QTest::newRow("empty file") << 0 << -1 << -1 << 0 << true << QString();
    // The reader is far ahead and waits for room: it must end, not hang, and no row follows.
    QTest::newRow("taker stops early") << 50000 << -1 << 10 << 10 << true << QString();
    // A stop asked on the final row must still end true with 300 rows.
    QTest::newRow("taker stops on the last row") << 300 << -1 << 300 << 300 << true << QString();
    // Every row read before the damage is handed over, then the reason.
    QTest::newRow("file fails half way") << 5000 << 2600 << -1 << 2600 << false << QStringLiteral("文件第2601行已损坏");
    // However far the reading thread has got towards row 2601, a taker that stops at row 5 hears
    // of no damage: true and no reason.
    QTest::newRow("taker stops before the damage") << 5000 << 2600 << 5 << 5 << true << QString();
}

void TestSheetSources::readAheadHandsOverWhatReadingDoes()
{
    QFETCH(int, rows);
    QFETCH(int, failAfter);
    QFETCH(int, stopAt);
    QFETCH(int, taken);
    QFETCH(bool, result);
    QFETCH(QString, error);
    GeneratedSource source(rows, failAfter);
    int seen = 0;
    bool inOrder = true;
    QString why;
    // The taker below runs on the calling thread while GeneratedSource is read on another.
    const bool read = readRowsAhead(
        source, 0,
        [&](const SheetRow &row) {
            ++seen;
            // Each row must carry the next number and a matching second cell, so one row lost,
            // repeated or out of order leaves inOrder false for good.
            inOrder = inOrder && row.row == seen && row.cells.value(1) == QStringLiteral("客户%1").arg(seen);
            // False exactly when seen reaches stopAt; at -1 it never does, since seen starts at 1.
            return seen != stopAt;
        },
        &why);
    QCOMPARE(read, result);
    QCOMPARE(seen, taken);
    QVERIFY(inOrder);
    // On success why stays empty; on failure it must be GeneratedSource's reason word for word.
    QCOMPARE(why, error);
}

void TestSheetSources::unknownKindIsRefused()
{
    // Three refusals, each with a reason: an empty file of an unknown kind, a missing file, and an
    // .xls that is no workbook.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("a.doc")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString error;
    QVERIFY(!SheetSource::open(file.fileName(), &error));
    // The reason for an unknown kind must mention .xlsx.
    QVERIFY(error.contains(QStringLiteral(".xlsx")));
    QVERIFY(!SheetSource::open(dir.filePath(QStringLiteral("missing.xlsx")), &error));
    // A missing .xlsx is refused with a reason containing 不存在.
    QVERIFY(error.contains(QStringLiteral("不存在")));
    // A file that is no workbook under a workbook's name.
    QFile fake(dir.filePath(QStringLiteral("fake.xls")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("not a workbook");
    fake.close();
    QVERIFY(!SheetSource::open(fake.fileName(), &error));
    // The refusal starts as the workbook readers' own errors do.
    QVERIFY(error.startsWith(QStringLiteral("无法读取Excel文件")));
}

// A row of an .xlsx costs its reader per cell, not per column: one cell at XFD is one cell, placed.
void TestSheetSources::cellsFarApartAreNotSpread()
{
    QString error;
    // The fixture lives with the .xlsx reader's fixtures, reached from the import fixtures by
    // ../xlsx.
    auto source = SheetSource::open(QStringLiteral(VARNEL_IMPORT_FIXTURES "/../xlsx/far-cells.xlsx"), &error);
    QVERIFY2(source, qPrintable(error));
    int rows = 0;
    bool placed = true;
    QVERIFY2(source->readRows(
                 0,
                 [&](const SheetRow &row) {
                     ++rows;
                     // Column 16383 is XFD counted from 0; columns lists only it, cells holds one
                     // value, the row's number, and cell(0) gives empty text for a column with no
                     // cell.
                     placed = placed && row.columns == QList<int> {16383} && row.cells.size() == 1
                         && row.cell(16383) == QString::number(row.row) && row.cell(0).isEmpty();
                     return true;
                 },
                 &error),
             qPrintable(error));
    QCOMPARE(rows, 2000);
    QVERIFY(placed);
    // Titles are spread out to the last column: 16384 entries, the last being row 1's value "1".
    const QStringList titles = source->titles(0, &error);
    QCOMPARE(titles.size(), 16384);
    QCOMPARE(titles.constLast(), QStringLiteral("1"));
}

// A stretch of a file without rows: the reading thread tells how far it is, the taker stops it there.
void TestSheetSources::readAheadStopsOnProgressWithoutRows()
{
    // Rowless hands over no row: it reports progress for 2^40 steps and returns early only when a
    // progress call says stop.
    class Rowless : public SheetSource
    {
    public:
        QStringList sheetNames() const override { return {QStringLiteral("空")}; }
        bool readRows(int, const SheetRowSink &sink, QString *, const SheetProgress &progress) override
        {
            // 2^40 is about 1.1 × 10^12 steps, so without the stop the test would not end in any
            // usable time.
            for (qint64 done = 0; done < (qint64(1) << 40); ++done) {
                if (!progress(done, qint64(1) << 40))
                    return true;
            }
            return sink(SheetRow {1, {QStringLiteral("过了")}, {}}); // never reached
        }
    } source;
    int rows = 0;
    QList<qint64> told;
    QString error;
    // The last argument is the taker's progress callback: on the third report told.size() is 3 and
    // 3 < 3 is false, so reading stops there.
    QVERIFY(readRowsAhead(
        source, 0,
        [&rows](const SheetRow &) {
            ++rows;
            return true;
        },
        &error,
        [&told](qint64 done, qint64) {
            told.append(done);
            return told.size() < 3;
        }));
    QCOMPARE(rows, 0);
    // Exactly three reports: none arrives after the stop was asked for.
    QCOMPARE(told.size(), 3);
    // A stop asked through progress is a success: true, no rows and no reason.
    QVERIFY(error.isEmpty());
}
// Runs the slots under a QCoreApplication; the .moc include builds the meta-object code Q_OBJECT
// needs for a class declared in this file.
QTEST_GUILESS_MAIN(TestSheetSources)
#include "tst_sheetsources.moc"
