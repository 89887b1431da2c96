#include "maintenance/ImportPreview.h"
#include "maintenance/SheetSource.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int LargeRows = 200000;

// A client file of `rows` rows as Excel saves a CSV: 客户编号 C000001..., 客户名称 公司1..., 手机.
bool writeClients(const QString &file, int rows)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = QStringLiteral("客户编号,客户名称,手机\r\n").toUtf8();
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("C%1,公司%2,138%3\r\n")
                    .arg(i, 6, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(i, 8, 10, QLatin1Char('0'))
                    .toUtf8();
    return out.write(text) == text.size();
}

QList<ImportField> fields()
{
    return {{QStringLiteral("F_code"), QStringLiteral("客户编号"), QStringLiteral("客户编号")},
            {QStringLiteral("F_name"), QStringLiteral("客户名称"), QStringLiteral("客户名称")},
            {QStringLiteral("F_movephone"), QStringLiteral("手机"), QStringLiteral("手机")}};
}

// What the import would be handed: each row's sheet row and values.
QList<std::pair<int, QStringList>> fed(const ImportPreview &preview, QString *error = nullptr)
{
    QList<std::pair<int, QStringList>> rows;
    QString why;
    const bool ok = preview.feed()(
        [&rows](int row, const QStringList &values) {
            rows.append({row, values});
            return true;
        },
        {}, &why);
    if (error)
        *error = ok ? QString() : why;
    return ok ? rows : QList<std::pair<int, QStringList>> {};
}

} // namespace

class TestImportPreview : public QObject
{
    Q_OBJECT
private slots:
    void largeFileHoldsAWindowAndImportsTheEdits();
    void fileChangedSinceThePreviewIsRefused();
    void sortedRowsShowByTheColumnAndImportInSheetOrder();
    void stoppedPreviewCannotBeImported();
    void farRowsAreReadBesideTheGrid();
};

void TestImportPreview::largeFileHoldsAWindowAndImportsTheEdits()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("clients.csv"));
    QVERIFY(writeClients(file, LargeRows));
    QString error;
    std::unique_ptr<SheetSource> source = SheetSource::open(file, &error);
    QVERIFY2(source, qPrintable(error));

    ImportPreview preview;
    int firstShown = -1; // rows the grid had when it was first told of progress
    int peakHeld = 0;
    QVERIFY2(preview.build(
                 *source, 0, fields(),
                 [&](const ImportProgress &) {
                     if (firstShown < 0)
                         firstShown = preview.rowCount();
                     peakHeld = std::max(peakHeld, preview.rowsHeld());
                     return true;
                 },
                 &error),
             qPrintable(error));
    // The first rows are there before the file is read through; never more than a window held.
    QVERIFY(firstShown > 0 && firstShown < LargeRows);
    QCOMPARE(preview.rowCount(), LargeRows);
    QVERIFY(peakHeld <= ImportPreview::WindowRows);
    QCOMPARE(preview.index(0, 1).data().toString(), QStringLiteral("公司1"));

    // Row 150,000 read from the file when it is looked at, the window moving there: "…" at once,
    // then the row, read beside the grid.
    const int row = 149999;
    QCOMPARE(preview.index(row, 0).data().toString(), ImportPreview::pendingText());
    QTRY_COMPARE(preview.index(row, 0).data().toString(), QStringLiteral("C150000"));
    QCOMPARE(preview.index(row, 2).data().toString(), QStringLiteral("13800150000"));
    QVERIFY(preview.rowsHeld() <= ImportPreview::WindowRows);
    QVERIFY(preview.setData(preview.index(row, 1), QStringLiteral("成都天府软件有限公司")));
    // Back at the top: its cells read again, the edit kept beside them.
    QTRY_COMPARE(preview.index(2, 1).data().toString(), QStringLiteral("公司3"));
    QCOMPARE(preview.index(row, 1).data().toString(), QStringLiteral("成都天府软件有限公司"));
    QVERIFY(preview.rowsHeld() <= ImportPreview::WindowRows);

    // A column changed for a few rows, rows deleted here and there.
    preview.setValue({10, 11, 12}, 2, QStringLiteral("13900000000"));
    preview.removeRowsAt({0, 11, LargeRows - 1});
    QCOMPARE(preview.rowCount(), LargeRows - 3);
    QCOMPARE(preview.index(0, 0).data().toString(), QStringLiteral("C000002"));
    QCOMPARE(preview.rowOfSheetRow(row + 2), row - 2); // sheet row 150,001 is the 150,000th client

    // What 完成 hands the import: every row left, with the edits.
    const QList<std::pair<int, QStringList>> rows = fed(preview, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), LargeRows - 3);
    QCOMPARE(rows.constFirst().first, 3); // sheet rows: titles are row 1, the deleted client row 2
    QVERIFY(rows.constLast().first != LargeRows + 1);
    const auto at = [&rows](int sheetRow) {
        for (const auto &[number, values] : rows)
            if (number == sheetRow)
                return values;
        return QStringList {QStringLiteral("<missing>")};
    };
    QCOMPARE(at(row + 2), (QStringList {"C150000", "成都天府软件有限公司", "13800150000"}));
    QCOMPARE(at(12), (QStringList {"C000011", "公司11", "13900000000"}));
    QCOMPARE(at(13), QStringList {QStringLiteral("<missing>")});
    QCOMPARE(at(14), (QStringList {"C000013", "公司13", "13900000000"}));
    QCOMPARE(at(15), (QStringList {"C000014", "公司14", "13800000014"}));
    QVERIFY(preview.rowsHeld() <= ImportPreview::WindowRows);
}

void TestImportPreview::fileChangedSinceThePreviewIsRefused()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("clients.csv"));
    QVERIFY(writeClients(file, 20));
    QString error;
    std::unique_ptr<SheetSource> source = SheetSource::open(file, &error);
    ImportPreview preview;
    QVERIFY(preview.build(*source, 0, fields(), {}, &error));
    QCOMPARE(preview.rowCount(), 20);
    // Cut short after the preview was made: nothing is handed on as if the rows were there.
    QVERIFY(writeClients(file, 12));
    QVERIFY(fed(preview, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("源文件在建立预览后已被修改，请返回上一步重新建立预览！"));
}

void TestImportPreview::stoppedPreviewCannotBeImported()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("clients.csv"));
    QVERIFY(writeClients(file, 3000));
    QString error;
    std::unique_ptr<SheetSource> source = SheetSource::open(file, &error);
    ImportPreview preview;
    QVERIFY(!preview.build(
        *source, 0, fields(), [](const ImportProgress &) { return false; }, &error));
    QVERIFY(!preview.isComplete());
    QVERIFY(preview.rowCount() > 0 && preview.rowCount() < 3000);
    QVERIFY(fed(preview, &error).isEmpty());
    QCOMPARE(error, QStringLiteral("预览没有完整建立，请返回上一步重新建立后再导入！"));
}

// A window far down is read on a thread of its own: the grid is told when it is there, the
// latest look wins, an editor never starts from the placeholder, and the import reads the file
// itself, stopping a read under way.
void TestImportPreview::farRowsAreReadBesideTheGrid()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("clients.csv"));
    const int rows = 20000;
    QVERIFY(writeClients(file, rows));
    QString error;
    std::unique_ptr<SheetSource> source = SheetSource::open(file, &error);
    QVERIFY2(source, qPrintable(error));
    ImportPreview preview;
    QVERIFY2(preview.build(*source, 0, fields(), {}, &error), qPrintable(error));
    QSignalSpy edited(&preview, &ImportPreview::edited);
    QSignalSpy changed(&preview, &QAbstractItemModel::dataChanged);

    // Looked at the end, then at the middle before the end came: the middle's window is the one held.
    QCOMPARE(preview.index(rows - 1, 0).data().toString(), ImportPreview::pendingText());
    const int middle = rows / 2;
    QCOMPARE(preview.index(middle, 1).data().toString(), ImportPreview::pendingText());
    QTRY_COMPARE(preview.index(middle, 1).data().toString(), QStringLiteral("公司%1").arg(middle + 1));
    QVERIFY(!changed.isEmpty());
    QTest::qWait(50);
    QCOMPARE(preview.index(middle, 1).data().toString(), QStringLiteral("公司%1").arg(middle + 1));
    QVERIFY(preview.rowsHeld() <= ImportPreview::WindowRows);
    // Rows read into the window are no change of the user's.
    QCOMPARE(edited.count(), 0);

    // An editor gets the text itself, read there and then.
    QCOMPARE(preview.index(rows - 1, 1).data(Qt::EditRole).toString(), QStringLiteral("公司%1").arg(rows));

    // A read of the top under way when the import starts: the import has every row.
    QCOMPARE(preview.index(5, 0).data().toString(), ImportPreview::pendingText());
    const QList<std::pair<int, QStringList>> fedRows = fed(preview, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(fedRows.size(), rows);
    QCOMPARE(fedRows.constLast().second.value(1), QStringLiteral("公司%1").arg(rows));
    // The stopped read is not taken later: the top is read again when looked at.
    QTest::qWait(50);
    QTRY_COMPARE(preview.index(5, 0).data().toString(), QStringLiteral("C000006"));
}

// A title clicked: the rows by that column, also those beyond the window held; edits, deletions
// and the import still meet the rows they were made on, and the import keeps the file's order.
void TestImportPreview::sortedRowsShowByTheColumnAndImportInSheetOrder()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("clients.csv"));
    const int count = 3 * ImportPreview::WindowRows;
    QVERIFY(writeClients(file, count));
    QString error;
    std::unique_ptr<SheetSource> source = SheetSource::open(file, &error);
    QVERIFY2(source, qPrintable(error));
    ImportPreview preview;
    QVERIFY2(preview.build(*source, 0, fields(), {}, &error), qPrintable(error));
    const int far = count - 10; // a row outside the window read at first
    QVERIFY(preview.setData(preview.index(far, 1), QStringLiteral("阿里巴巴")));

    // Down by name: 公司 by number, the largest first; the edited name (pinyin a…) last.
    QVERIFY2(preview.sortBy(1, Qt::DescendingOrder, {}, &error), qPrintable(error));
    QCOMPARE(preview.rowCount(), count);
    QTRY_COMPARE(preview.index(0, 1).data().toString(), QStringLiteral("公司%1").arg(count));
    QCOMPARE(preview.headerData(0, Qt::Vertical).toInt(), count + 1); // its sheet row, as messages say
    QTRY_COMPARE(preview.index(1, 0).data().toString(), QStringLiteral("C%1").arg(count - 1, 6, 10, QLatin1Char('0')));
    QTRY_COMPARE(preview.index(count - 1, 1).data().toString(), QStringLiteral("阿里巴巴"));
    QTRY_COMPARE(preview.index(count - 2, 1).data().toString(), QStringLiteral("公司1"));
    QCOMPARE(preview.rowOfSheetRow(2), count - 2);

    // Up: the edited row first. An edit and a deletion on the sorted rows.
    QVERIFY2(preview.sortBy(1, Qt::AscendingOrder, {}, &error), qPrintable(error));
    QTRY_COMPARE(preview.index(0, 1).data().toString(), QStringLiteral("阿里巴巴"));
    QTRY_COMPARE(preview.index(1, 1).data().toString(), QStringLiteral("公司1"));
    QTRY_COMPARE(preview.index(2, 1).data().toString(), QStringLiteral("公司2"));
    QVERIFY(preview.setData(preview.index(1, 2), QStringLiteral("13911112222")));
    preview.removeRowsAt({2});
    QCOMPARE(preview.rowOfSheetRow(3), -1);
    QCOMPARE(preview.rowOfSheetRow(2), 1);

    const QList<std::pair<int, QStringList>> rows = fed(preview, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), count - 1);
    QCOMPARE(rows.at(0).first, 2);
    QCOMPARE(rows.at(0).second, (QStringList {"C000001", "公司1", "13911112222"}));
    QCOMPARE(rows.at(1).first, 4); // 公司2 deleted
    QCOMPARE(rows.at(far - 1).second.at(1), QStringLiteral("阿里巴巴"));

    // Back in the sheet's order.
    QVERIFY(preview.sortBy(-1, Qt::AscendingOrder, {}, &error));
    QTRY_COMPARE(preview.index(0, 1).data().toString(), QStringLiteral("公司1"));
    QTRY_COMPARE(preview.index(1, 1).data().toString(), QStringLiteral("公司3"));
    QCOMPARE(preview.rowOfSheetRow(4), 1);
}

QTEST_GUILESS_MAIN(TestImportPreview)
#include "tst_importpreview.moc"
