// Whole lists printed and exported a page of rows at a time: the list's statement read in its own
// order on another connection, the layout beside the window into packed pages, and stopping any
// of it leaving nothing behind.
#include "ReportFixtures.h"
#include "core/AppContext.h"
#include "core/DataServices.h"
#include "reports/ListDataset.h"
#include "reports/PageStore.h"
#include "reports/Report.h"
#include "reports/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "reports/ShowTemplate.h"
#include "support/ClientGenerator.h"
#include "support/TestDatabase.h"
#include "widgets/GridExporter.h"
#include "widgets/ModelGridSource.h"
#include "widgets/SqlListModel.h"

#include <QDir>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// 40 clients whose names repeat (and are missing for some), so a page can end inside a run of
// equal sort values.
bool addClients(DataServices &data)
{
    // Five names are taken by i % 5; the third is a null QString. Over 40 rows each name appears 8
    // times: for example, i = 5 and i = 10 both take the first name.
    const QStringList names {QStringLiteral("乙公司"), QStringLiteral("甲公司"), QString(), QStringLiteral("丙商行"),
                             QStringLiteral("Apple")};
    for (int i = 1; i <= 40; ++i) {
        const QString name = names.at(i % names.size());
        // F_code is K followed by i % 7 padded to three digits, so i = 8 gives K001 and codes
        // repeat as well. A null name is written as SQL NULL, and any other name is quoted.
        const QString sql = QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) VALUES (%1, 'K%2', %3)")
                                .arg(i)
                                .arg(i % 7, 3, 10, QLatin1Char('0'))
                                .arg(name.isNull() ? QStringLiteral("NULL") : u'\'' + name + u'\'');
        // Stops at the first failed insert, so the caller's QVERIFY reports the setup failure.
        if (!data.RunSQL(sql))
            return false;
    }
    return true;
}

void listClients(SqlListModel &model, const QString &sort)
{
    model.setTable(QStringLiteral("t_client"));
    model.setGridColumns({GridColumn(QStringLiteral("F_cltID"), QStringLiteral("编号")),
                          GridColumn(QStringLiteral("F_name"), QStringLiteral("名称"))});
    // The bound 0 is below every F_cltID (1 to 40), so the statement returns all clients while
    // still carrying a parameter.
    model.setStatement(QStringLiteral("SELECT * FROM t_client WHERE F_cltID > ?"), {0});
    // An empty sort text is the "no sort" row of pagesFollowTheListOrder.
    model.setSortText(sort);
    model.refresh();
}

// The client numbers of the whole ordered statement, read at once.
QList<qint64> wholeList(const SqlListModel &model)
{
    // Uses the model's own connection, ordered statement and parameters, giving the order every
    // paged or streamed read must match.
    QSqlQuery query(model.database().connection());
    query.prepare(model.orderedStatement());
    for (const QVariant &value : model.parameters())
        query.addBindValue(value);
    QList<qint64> numbers;
    // A failed exec leaves the list empty, which the callers' size and order checks then catch.
    if (query.exec())
        while (query.next())
            numbers.append(query.value(QStringLiteral("F_cltID")).toLongLong());
    return numbers;
}

// Copies every page out of the store, along with its errors, into the shape render() returns, so
// the two can be compared.
ReportPages storedPages(const PageStore &store)
{
    ReportPages pages;
    for (int page = 0; page < store.pageCount(); ++page)
        pages.pages.append(store.page(page));
    pages.errors = store.errors();
    return pages;
}

// What differs between two primitives, or nothing.
QString difference(const Primitive &a, const Primitive &b)
{
    QStringList differ;
    if (a.kind != b.kind)
        differ << QStringLiteral("kind");
    if (a.rect != b.rect)
        differ << QStringLiteral("rect %1,%2 %3x%4 / %5,%6 %7x%8")
                      .arg(a.rect.left())
                      .arg(a.rect.top())
                      .arg(a.rect.width())
                      .arg(a.rect.height())
                      .arg(b.rect.left())
                      .arg(b.rect.top())
                      .arg(b.rect.width())
                      .arg(b.rect.height());
    // Null and empty texts are told apart, not only their contents.
    if (a.text != b.text || a.text.isNull() != b.text.isNull())
        differ << QStringLiteral("text %1 / %2").arg(a.text, b.text);
    // The style parts are compared together and reported as one word.
    if (!(a.font == b.font) || a.alignment != b.alignment || a.wordWrap != b.wordWrap || !(a.frame == b.frame)
        || a.fill != b.fill || a.displayFormat != b.displayFormat)
        differ << QStringLiteral("style");
    if (a.checked != b.checked || a.error != b.error || a.pageOnly != b.pageOnly)
        differ << QStringLiteral("flags");
    if (a.objectName != b.objectName)
        differ << QStringLiteral("object %1 / %2").arg(a.objectName, b.objectName);
    // Values must agree in type as well as content, so 1 as an int and 1.0 as a double are
    // reported as different.
    if (a.value != b.value || a.value.metaType() != b.value.metaType())
        differ << QStringLiteral("value %1 (%2) / %3 (%4)")
                      .arg(a.value.toString(), QString::fromLatin1(a.value.metaType().name()), b.value.toString(),
                           QString::fromLatin1(b.value.metaType().name()));
    // Empty when nothing differs; the caller tests this with isEmpty.
    return differ.join(QStringLiteral("; "));
}

QStringList filesIn(const QString &folder)
{
    // Hidden files count too, so any leftover temporary or partial file in the folder is seen.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestStreamedReport : public QObject
{
    Q_OBJECT
private slots:
    void pagesFollowTheListOrder_data();
    void pagesFollowTheListOrder();
    void streamedPrintoutMatchesWholeList_data();
    void streamedPrintoutMatchesWholeList();
    void stoppedLayoutLeavesNothing();
    void cancelledPrintAndPdfLeaveNoFile();
    void exportReadsPageByPageAndCancelLeavesNoFile();
    void storeGivesBackPagesWhileTheyArePacked();
    void storedPagesAreThePagesLaidOut_data();
    void storedPagesAreThePagesLaidOut();
};

void TestStreamedReport::pagesFollowTheListOrder_data()
{
    QTest::addColumn<QString>("sort");
    // Sorts on a column with ties and NULLs, so a page boundary can fall inside a run of equal
    // values.
    QTest::newRow("name, ties and missing names") << QStringLiteral("F_name ASC");
    QTest::newRow("name descending") << QStringLiteral("F_name DESC");
    QTest::newRow("code then name") << QStringLiteral("F_code DESC,F_name ASC");
    QTest::newRow("no sort") << QString();
}

void TestStreamedReport::pagesFollowTheListOrder()
{
    QFETCH(QString, sort);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClients(db.data()));
    SqlListModel model(db.database());
    listClients(model, sort);
    // The single-query order is the reference, and all 40 clients must be in it.
    const QList<qint64> expected = wholeList(model);
    QCOMPARE(expected.size(), 40);

    // Three rows a page, each on from the last row of the one before, then by OFFSET.
    const ListPager pager = model.pager();
    // With keyset true, next reads each page on from the last row of the previous page; otherwise
    // at reads by offset.
    for (const bool keyset : {true, false}) {
        QList<qint64> read;
        std::optional<RowPage> page;
        // The F_cltID column is found among the pager's fields by a case-insensitive exact match.
        const int field = int(pager.fieldNames().indexOf(
            QRegularExpression(QStringLiteral("F_cltID"), QRegularExpression::CaseInsensitiveOption)));
        QString error;
        do {
            // On the first pass page is empty, so next gets no previous page; read.size() is the
            // number of rows read so far.
            page = keyset ? pager.next(db.database(), page ? &*page : nullptr, read.size(), 3, &error)
                          : pager.at(db.database(), read.size(), 3, &error);
            QVERIFY2(page, qPrintable(error));
            for (int row = 0; row < page->rowCount(); ++row)
                read.append(page->integer(row, field));
        } while (page->rowCount() == 3);
        QCOMPARE(read, expected);
    }
    QString error;
    // A failed count becomes -1 through value_or, so the comparison shows it.
    QCOMPARE(pager.count(db.database(), &error).value_or(-1), 40);
}

void TestStreamedReport::streamedPrintoutMatchesWholeList_data()
{
    QTest::addColumn<QString>("file");
    // A list template and a label template, both reading the frxMain dataset.
    QTest::newRow("当前客户统计列表") << QStringLiteral("frCltList.fr3");
    QTest::newRow("客户信封标签打印") << QStringLiteral("frCltBiaoqian.fr3");
}

void TestStreamedReport::streamedPrintoutMatchesWholeList()
{
    QFETCH(QString, file);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClients(db.data()));
    SqlListModel model(db.database());
    listClients(model, QStringLiteral("F_name ASC"));

    // The old way: every row copied first, laid out at once.
    QSqlQuery query(db.database().connection());
    query.prepare(model.orderedStatement());
    // Binds the same 0 the model's statement carries.
    query.addBindValue(0);
    QVERIFY(query.exec());
    Report whole;
    whole.load(templatePath(db.context(), file), nullptr);
    whole.setDataset(QStringLiteral("frxMain"), std::make_shared<MemoryDataset>(MemoryDataset::fromQuery(query)));
    // Seven rows a page on both sides, so the page breaks line up.
    whole.setVariable(QStringLiteral("PageMaxRow"), 7);
    const ReportPages expected = whole.render();
    QVERIFY(expected.pageCount() > 1);

    // Streamed: four rows read at a time, pages handed on as they are finished.
    Report streamed;
    streamed.load(templatePath(db.context(), file), nullptr);
    streamed.setDataset(QStringLiteral("frxMain"),
                        std::make_shared<ListDataset>(db.database().settings(), model.pager(), 4));
    streamed.setVariable(QStringLiteral("PageMaxRow"), 7);
    QVERIFY(streamed.readsAlongside());
    PageStore store;
    const std::atomic<bool> stop = false;
    // layoutJob returns a callable taking the store and a stop flag. Called directly, it runs on
    // this thread and fills the store to the end.
    streamed.layoutJob()(store, stop);
    QVERIFY(store.isFinished());
    const ReportPages pages = storedPages(store);
    QCOMPARE(pages.pageCount(), expected.pageCount());
    for (int page = 0; page < pages.pageCount(); ++page)
        QCOMPARE(pages.texts(page), expected.texts(page));
    QCOMPARE(pages.errors, expected.errors);
    QStringList all;
    for (int page = 0; page < pages.pageCount(); ++page)
        all += pages.texts(page);
    QVERIFY(all.count(QStringLiteral("Apple")) >= 8); // every client of the list, not a page of it
}

void TestStreamedReport::stoppedLayoutLeavesNothing()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Long enough that its layout is still going when the window shows.
    QString error;
    // 100000 clients make the layout outlast the showing of the window.
    QVERIFY2(generatePlainClients(db.database(), 100000, &error), qPrintable(error));
    SqlListModel model(db.database());
    listClients(model, QStringLiteral("F_name ASC"));
    // A snapshot of the open connections. Whatever connection the streamed read opens must be gone
    // again whenever the layout ends.
    const QStringList connections = QSqlDatabase::connectionNames();

    Report report;
    prepareTemplate(report, db.context(), QStringLiteral("frCltList.fr3"), {});
    report.setDataset(QStringLiteral("frxMain"), listDataset(model));
    {
        // Stopped before it began: nothing laid out, and the reading closed on its thread.
        PageStore store;
        // With the stop flag already set, the job ends almost at once.
        const std::atomic<bool> stop = true;
        report.layoutJob()(store, stop);
        QVERIFY(store.isFinished());
        // At most one page may exist, and the last error says the layout stopped.
        QVERIFY(store.pageCount() <= 1);
        QVERIFY(!store.errors().isEmpty());
        QVERIFY(store.errors().constLast().message.startsWith(QStringLiteral("排版已停止")));
        // The reading connection is already removed by the time the job returns.
        QCOMPARE(QSqlDatabase::connectionNames(), connections);
    }

    // 停止排版: the pages made so far stay, and say that they are not all.
    {
        ReportPreview preview(report, db.context());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // The preview runs the same layout in the background, so pages keep arriving while the
        // window shows.
        QVERIFY(preview.isLayingOut());
        QVERIFY(preview.report().pageCount() > 0);
        const int shown = preview.report().pageCount();
        QTRY_VERIFY(preview.report().pageCount() > shown); // the count grows behind the window
        // A page shown before the last is made does not know the total yet: never "共 0 页".
        QVERIFY(preview.isLayingOut());
        ReportPages first;
        // Page 0 is taken from the report while the layout is still running; the total still shows
        // … rather than 0.
        first.pages.append(preview.report().page(0));
        QVERIFY2(first.texts(0).contains(QStringLiteral("第 1 页 / 共 … 页")), qPrintable(first.texts(0).join(u'|')));
        auto *stop = preview.findChild<QPushButton *>(QStringLiteral("btnStopLayout"));
        QVERIFY(stop && stop->isVisible());
        // Stopping keeps the pages made so far and ends the layout; the error list then ends with
        // the stop notice.
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_VERIFY(!preview.isLayingOut());
        QVERIFY(!stop->isVisible());
        auto *errors = preview.findChild<QListWidget *>(QStringLiteral("lstErrors"));
        QVERIFY(errors->isVisible());
        QVERIFY(errors->item(errors->count() - 1)->text().startsWith(QStringLiteral("排版已停止")));
        // Escape closes the dialog, and leaving the block destroys the preview.
        QTest::keyClick(&preview, Qt::Key_Escape);
    }
    // The reading connection may close a few event loop turns later, hence QTRY.
    QTRY_COMPARE(QSqlDatabase::connectionNames(), connections);

    // Closed while it lays the list out: the layout ends with the window, its pages with it.
    auto *preview = new ReportPreview(report, db.context());
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QVERIFY(preview->isLayingOut());
    // Escape during layout ends the layout within the same call, as the checks that follow without
    // waiting show.
    QTest::keyClick(preview, Qt::Key_Escape);
    QVERIFY(!preview->isVisible());
    QVERIFY(!preview->isLayingOut());
    delete preview;
    QTRY_COMPARE(QSqlDatabase::connectionNames(), connections);
    // Neither stopping nor closing raises a message.
    QVERIFY(db.prompter().messages.isEmpty());
}

void TestStreamedReport::cancelledPrintAndPdfLeaveNoFile()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addClients(db.data()));
    SqlListModel model(db.database());
    listClients(model, QStringLiteral("F_name ASC"));
    Report report;
    // The label template is prepared without inputs and fed the client list.
    prepareTemplate(report, db.context(), QStringLiteral("frCltBiaoqian.fr3"), {});
    report.setDataset(QStringLiteral("frxMain"), listDataset(model));
    PageStore store;
    const std::atomic<bool> stop = false;
    // A synchronous full layout, so every page is in the store before the outputs run.
    report.layoutJob()(store, stop);
    QVERIFY(store.pageCount() > 1);
    // The outputs fetch pages one at a time through this callback instead of taking a list.
    const auto pageAt = [&store](int page) {
        return store.page(page);
    };

    QTemporaryDir dir;
    // The progress callback cancels by returning false. It returns true only while done is 0, so
    // output is cancelled as soon as one page is reported done.
    const auto cancelAfterFirst = [](int done, int) {
        return done < 1;
    };
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    QString error;
    // A cancelled print returns false and sets error to 已取消.
    QVERIFY(!ReportOutput::print(store.pageCount(), pageAt, printer, &error, 0, 0, cancelAfterFirst));
    QCOMPARE(error, QStringLiteral("已取消"));
    // The PDF writer honours the same cancel.
    QVERIFY(!ReportOutput::writePdf(store.pageCount(), pageAt, dir.filePath(QStringLiteral("list.pdf")),
                                    QStringLiteral("标签"), cancelAfterFirst, &error));
    // Neither the printer's file nor list.pdf remains after cancelling, not even partly written.
    QCOMPARE(filesIn(dir.path()), QStringList());

    // Not cancelled, every page is written.
    int reported = 0;
    // This callback never cancels and keeps the last done value, which must reach the page count.
    QVERIFY(ReportOutput::writePdf(
        store.pageCount(), pageAt, dir.filePath(QStringLiteral("list.pdf")), QStringLiteral("标签"),
        [&reported](int done, int) {
            reported = done;
            return true;
        },
        &error));
    QCOMPARE(reported, store.pageCount());
    // Only the finished PDF is in the folder.
    QCOMPARE(filesIn(dir.path()), QStringList {QStringLiteral("list.pdf")});
}

void TestStreamedReport::exportReadsPageByPageAndCancelLeavesNoFile()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // More rows than one page of the export, names repeating.
    QString error;
    // 2 × PageRows + 500 rows make the source read three pages of rows.
    QVERIFY2(generatePlainClients(db.database(), 2 * ModelGridSource::PageRows + 500, &error), qPrintable(error));
    SqlListModel model(db.database());
    // With names repeating, a descending sort puts ties across page boundaries.
    listClients(model, QStringLiteral("F_name DESC"));
    const QList<qint64> expected = wholeList(model);
    // Grid columns 0 and 1, so values.at(0) is the client number.
    ModelGridSource source(model, {0, 1});
    QList<qint64> read;
    // Returning true from the callback keeps the rows coming; forEachRow itself must return true
    // when it reaches the end.
    QVERIFY(source.forEachRow([&read](const QVariantList &values) {
        read.append(values.at(0).toLongLong());
        return true;
    }));
    // Paged reading gives the same order as the single query.
    QCOMPARE(read, expected);

    QTemporaryDir dir;
    GridExporter exporter;
    // Cancels once done reaches PageRows + 250, part way through the second page of rows, and no
    // partial xlsx may remain.
    QVERIFY(!exporter.write(
        source, QStringLiteral("客户档案资料"), dir.filePath(QStringLiteral("list.xlsx")),
        [](qint64 done, qint64) { return done < ModelGridSource::PageRows + 250; }, &error));
    QCOMPARE(error, QStringLiteral("已取消"));
    QCOMPARE(filesIn(dir.path()), QStringList());
}

QTEST_MAIN(TestStreamedReport)
#include "tst_streamedreport.moc"

void TestStreamedReport::storeGivesBackPagesWhileTheyArePacked()
{
    // Pages whose primitives share styles with the pages before and differ in text, value and
    // place; one with a style of its own.
    const auto makePage = [](int n) {
        // A 210 by 297 page with no primitives yet.
        ReportPage page {210, 297, {}};
        for (int i = 0; i < 30; ++i) {
            Primitive primitive;
            // Three object names repeat, the 30 primitives step down 5 units from top 10, and the
            // text varies by page and row.
            primitive.objectName = QStringLiteral("Memo%1").arg(i % 3);
            primitive.text = QStringLiteral("第%1页 行%2 客户").arg(n).arg(i);
            primitive.rect = QRectF(10, 10 + i * 5, 50, 5);
            // Only primitive 4 of page 7 is bold: the one style no other page shares.
            primitive.font.bold = n == 7 && i == 4;
            // Every fifth primitive (i = 0, 5, …, 25, six per page) gets the value 1000.5 + n, so
            // values differ from page to page.
            if (i % 5 == 0)
                primitive.value = 1000.5 + n;
            page.primitives.append(primitive);
        }
        return page;
    };
    // Six times PageStore::MaxPending pages, so far more pages arrive than that constant.
    const int count = int(PageStore::MaxPending) * 6;
    PageStore store;
    // A second thread plays the layout: it appends every page and then marks the store finished.
    std::thread layout([&] {
        for (int n = 0; n < count; ++n)
            store.append(makePage(n));
        store.setFinished(true);
    });
    // Read as they come, packed or still waiting to be packed.
    int seen = 0;
    bool resolved = false;
    // The test thread reads at the same time, taking whatever pageCount shows, and spins until all
    // count pages have been seen.
    while (seen < count) {
        const int available = store.pageCount();
        for (; seen < available; ++seen) {
            const ReportPage page = store.page(seen);
            QCOMPARE(page.primitives.size(), 30);
            // The last primitive's text tells the pages apart.
            QCOMPARE(page.primitives.at(29).text, makePage(seen).primitives.at(29).text);
        }
        // A page x of y resolved once its page was handed on, as the renderer does.
        if (seen >= 2 && !resolved) {
            // Changes primitive 3 on page 1 after that page was handed out, possibly while the
            // other thread is still appending; this is done once.
            store.setText(1, 3, QStringLiteral("第 2 页 / 共 48 页"), false);
            resolved = true;
        }
    }
    layout.join();
    QVERIFY(store.isFinished());
    QCOMPARE(store.pageCount(), count);
    for (int n = 0; n < count; ++n) {
        ReportPage expected = makePage(n);
        // Page 1 carries the changed text; every other page is as it was made.
        if (n == 1)
            expected.primitives[3].text = QStringLiteral("第 2 页 / 共 48 页");
        const ReportPage page = store.page(n);
        QCOMPARE(page.primitives.size(), expected.primitives.size());
        for (int i = 0; i < page.primitives.size(); ++i) {
            const Primitive &got = page.primitives.at(i);
            const Primitive &want = expected.primitives.at(i);
            QCOMPARE(got.text, want.text);
            QCOMPARE(got.rect, want.rect);
            QCOMPARE(got.objectName, want.objectName);
            QCOMPARE(got.font.bold, want.font.bold);
            QCOMPARE(got.value, want.value);
        }
    }
    // The store reports a nonzero size for what it holds.
    QVERIFY(store.byteSize() > 0);
}

void TestStreamedReport::storedPagesAreThePagesLaidOut_data()
{
    using namespace ReportFixtures;
    // QtTest needs ReportTemplate known to the meta-type system to use it as a data column.
    QTest::addColumn<ReportTemplate>("report");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("heights"); // of the name cells

    // Groups with their sums and counts, row numbers, a header on every page, page x of y.
    ReportTemplate groups = listReport();
    // Inserted at index 3, before the data band, which moves to index 4.
    Band groupHeader = band(BandType::GroupHeader, QStringLiteral("GroupHeader1"), 6,
                            {text(QStringLiteral("GroupName"), 0, 0, 50, 6, QStringLiteral("[F_group]"))});
    // Groups are formed on F_group.
    groupHeader.condition = QStringLiteral("F_group");
    groups.bands.insert(3, groupHeader);
    // bands[4] is now the data band; the Row cell prints the row number Line.
    groups.bands[4].objects.append(text(QStringLiteral("Row"), 0, 0, 10, 6, QStringLiteral("[Line]")));
    // The footer goes right after the data band and prints the group's SUM of F_money and its
    // COUNT of rows.
    groups.bands.insert(5,
                        band(BandType::GroupFooter, QStringLiteral("GroupFooter1"), 6,
                             {text(QStringLiteral("Subtotal"), 0, 0, 90, 6, QStringLiteral("[SUM(F_money)]")),
                              text(QStringLiteral("Count"), 90, 0, 50, 6, QStringLiteral("[COUNT()]"))}));
    // 95 rows; nothing grows, so all Name cells share one height.
    QTest::newRow("groups and totals") << groups << 95 << 1;

    // Rows that stretch with their names, framed cells following them down: cells of one object
    // in as many heights as there are names.
    ReportTemplate stretching = listReport();
    // A reference into the band list, taken after the list is built; only objects inside it change
    // afterwards.
    Band &rows = stretching.bands[3];
    rows.canGrow = true;
    rows.objects[1].canGrow = true;
    // Every row whose Line is a multiple of 3 adds a long text that wraps, so Name cells come in
    // two heights, plain and grown.
    rows.objects[1].text
        = QStringLiteral("[F_name][IIF(Line % 3 = 0, "
                         "'：一段很长的说明文字，足以在这一格里折成好几行才能写完，所以这一行比前后两行都高', '')]");
    // The framed cells on either side of the name must follow the grown height.
    rows.objects[0].frame.sides = Frame::All;
    rows.objects[2].frame.sides = Frame::All;
    // 120 rows, with two distinct Name heights.
    QTest::newRow("stretching rows") << stretching << 120 << 2;
}

// A long list's pages are packed as they are laid out and unpacked as they are shown: what comes
// back is every primitive as laid out, in place, text, value and style.
void TestStreamedReport::storedPagesAreThePagesLaidOut()
{
    QFETCH(ReportTemplate, report);
    QFETCH(int, rows);
    QFETCH(int, heights);
    Report laidOut;
    laidOut.setTemplate(report);
    laidOut.setDataset(QStringLiteral("frxDM"), ReportFixtures::goods(rows));
    // Rendered at once as the reference.
    const ReportPages expected = laidOut.render();
    QVERIFY(expected.pageCount() > 2);
    // The count of distinct Name heights shows the case is exercised: 1 for groups, 2 for
    // stretching rows.
    QSet<double> nameHeights;
    for (const ReportPage &page : expected.pages)
        for (const Primitive &primitive : page.primitives)
            if (primitive.objectName == QLatin1String("Name"))
                nameHeights.insert(primitive.rect.height());
    QCOMPARE(nameHeights.size(), heights);

    PageStore store;
    const std::atomic<bool> stop = false;
    // The same report laid out again into a store, which packs the pages; reading them back must
    // give the same primitives.
    laidOut.layoutJob()(store, stop);
    QVERIFY(store.isFinished());
    QCOMPARE(store.pageCount(), expected.pageCount());
    QCOMPARE(store.errors(), expected.errors);
    for (int page = 0; page < store.pageCount(); ++page) {
        const ReportPage got = store.page(page);
        const ReportPage &want = expected.pages.at(page);
        QCOMPARE(got.width, want.width);
        QCOMPARE(got.height, want.height);
        QCOMPARE(got.primitives.size(), want.primitives.size());
        for (int i = 0; i < got.primitives.size(); ++i) {
            // Each primitive goes through difference, so a failure names the page, the index, the
            // object and what differs.
            const QString differ = difference(got.primitives.at(i), want.primitives.at(i));
            QVERIFY2(differ.isEmpty(),
                     qPrintable(QStringLiteral("page %1, primitive %2 (%3): %4")
                                    .arg(page)
                                    .arg(i)
                                    .arg(want.primitives.at(i).objectName, differ)));
        }
    }
}
