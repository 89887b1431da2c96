#include "db/SqlExec.h"
#include "maintenance/ExcelImportWizard.h"
#include "maintenance/SheetSource.h"
#include "support/MainWindowFixture.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(VARNEL_IMPORT_FIXTURES "/") + QString::fromUtf8(name);
}

void click(QWidget *widget)
{
    QVERIFY(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Chinese arrives from the input method as committed text, not as key presses.
void typeChinese(QWidget *widget, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

// Opens a combo box's list and clicks the item with `text`.
void pick(QComboBox *combo, const QString &text)
{
    QVERIFY(combo);
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    // The list ignores a release that comes too soon after it opened (press, drag, release).
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const int row = combo->findText(text);
    QVERIFY2(row >= 0, qPrintable(text));
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QTRY_COMPARE(combo->currentText(), text);
    QTRY_VERIFY(!view->isVisible());
}

QStringList clients(Database &db)
{
    QSqlQuery query(db.connection());
    QStringList rows;
    execBound(query, QStringLiteral("SELECT F_code, F_name, F_shuihao, F_QQ FROM t_client ORDER BY F_cltID"));
    while (query.next())
        rows.append(QStringList {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                                 query.value(3).toString()}
                        .join(u'|'));
    return rows;
}

// Writes `text` as the CSV `file`, chooses it through the file dialog and goes on to the preview,
// as a user does with 下一步.
void openOnPreview(ExcelImportWizard &wizard, TestDatabase &db, const QString &file, const QString &text)
{
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(text.toUtf8());
    csv.close();
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    db.prompter().files.enqueue(file);
    click(wizard.findChild<QPushButton *>(QStringLiteral("btnOpenFile")));
    for (int step = 0; step < 3; ++step)
        click(wizard.findChild<QPushButton *>(QStringLiteral("Button4")));
}

} // namespace

class TestImportWizard : public QObject
{
    Q_OBJECT
private slots:
    void userGoesThroughTheWizard();
    void missingFileStaysOnFirstPage();
    void sheetWithoutRowsIsNoSuccess();
    void datesPairWithDateFieldsAndTitlesSort();
    void refusedRowsAreMarkedAndTheGoodOnesImported();
    void mainWindowCommandImportsIntoTheList();
    void userGoesToTheEndOfALargePreview();
    void cancelAnswersWhileNoRowComes();
};

void TestImportWizard::userGoesThroughTheWizard()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    db.context().session().CurOperName = QStringLiteral("张三");
    // A client the file's first row is, until the user adds its legal form.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) VALUES (1, 'OLD', ?)"),
                             {QStringLiteral("成都天府软件")}));
    ExcelImportWizard wizard(db.context());
    wizard.show();
    wizard.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    auto *next = wizard.findChild<QPushButton *>(QStringLiteral("Button4"));
    auto *back = wizard.findChild<QPushButton *>(QStringLiteral("Button3"));
    QVERIFY(!back->isEnabled());

    // 数据准备: the file through the file dialog.
    db.prompter().files.enqueue(fixture("ids.xlsx"));
    click(wizard.findChild<QPushButton *>(QStringLiteral("btnOpenFile")));
    QVERIFY(
        wizard.findChild<QLineEdit *>(QStringLiteral("edtXlsFileName"))->text().endsWith(QStringLiteral("ids.xlsx")));
    click(next);
    QCOMPARE(wizard.step(), 1);

    // 源文件: the sheet by clicking it.
    auto *sheets = wizard.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    QCOMPARE(sheets->count(), 1);
    pick(sheets, QStringLiteral("证件"));
    auto *sheetGrid = wizard.findChild<QTableWidget *>(QStringLiteral("DBGridEh1"));
    QCOMPARE(sheetGrid->rowCount(), 3);
    QCOMPARE(sheetGrid->item(1, 0)->text(), QStringLiteral("000456"));
    click(next);

    // 对应字段: QQ号码 paired with the sheet's 手机 from the pick list; kept when going back and forth.
    auto *qq = wizard.findChild<QComboBox *>(QStringLiteral("cbbField_F_QQ"));
    pick(qq, QStringLiteral("手机"));
    click(back);
    click(next);
    QCOMPARE(wizard.findChild<QComboBox *>(QStringLiteral("cbbField_F_QQ"))->currentText(), QStringLiteral("手机"));
    click(next);
    QCOMPARE(wizard.step(), 3);
    QCOMPARE(next->text(), QStringLiteral("完成"));

    auto *preview = wizard.findChild<QTableView *>(QStringLiteral("DBGridEh3"));
    QAbstractItemModel *rows = preview->model();
    const auto text = [rows](int row, int column) {
        return rows->index(row, column).data().toString();
    };
    QCOMPARE(rows->rowCount(), 3);
    QVERIFY(wizard.findChild<QLabel *>(QStringLiteral("lblDryRun"))
                ->text()
                .contains(QStringLiteral("将新增2个客户；与已有客户相同1行")));
    int taxColumn = -1;
    for (int c = 0; c < rows->columnCount(); ++c)
        if (rows->headerData(c, Qt::Horizontal).toString() == QStringLiteral("税号"))
            taxColumn = c;
    QVERIFY(taxColumn >= 0);

    // A cell edited by typing.
    const QRect cell = preview->visualRect(preview->model()->index(0, 1));
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(preview->viewport(), Qt::LeftButton, {}, cell.center());
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    typeChinese(editor, QStringLiteral("成都天府软件有限公司"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(text(0, 1), QStringLiteral("成都天府软件有限公司"));

    // The tax number of rows 1 and 2 changed at once.
    preview->setFocus();
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, {},
                      preview->visualRect(preview->model()->index(0, taxColumn)).center());
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      preview->visualRect(preview->model()->index(1, taxColumn)).center());
    onModal(this, [](QWidget *dialog) {
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The column and the rows it changes are named.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("批量修改当前列 - 税号"));
        QVERIFY(dialog->findChild<QLabel *>()->text().contains(QStringLiteral("“税号”的值（2行）")));
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("edtCurValue")), QStringLiteral("TAX1"));
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    wizard.findChild<QAction *>(QStringLiteral("actBatchChange"))->trigger();
    QCOMPARE(text(1, taxColumn), QStringLiteral("TAX1"));

    // The last row deleted through its row header.
    QTest::mouseClick(preview->verticalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(5, preview->verticalHeader()->sectionViewportPosition(2) + 5));
    db.prompter().answers.enqueue(Prompter::Yes);
    wizard.findChild<QAction *>(QStringLiteral("actDeleteRows"))->trigger();
    QCOMPARE(rows->rowCount(), 2);

    // The first row is now a new client whose name differs from the stored one only in its legal
    // form: imported and named. The second carries the first's credit code: the same company.
    click(next);
    QVERIFY2(db.prompter().saw(QStringLiteral("导入非常成功，请检查资料表核对！\n"
                                              "名称相近、可能重复的客户1个（已作为新客户导入，请核对）：\n"
                                              "第2行“成都天府软件有限公司”与已有客户“成都天府软件”可能重复")),
             qPrintable(db.prompter().messageTexts().join(u'\n')));
    QCOMPARE(clients(db.database()),
             (QStringList {"OLD|成都天府软件||", "000123|成都天府软件有限公司|TAX1|13800138000"}));
}

// A refused row is marked in the preview, numbered as its message numbers it and reached from its
// message; 完成 writes nothing, 只导入正确的行 writes the others and the refused row's workbook.
void TestImportWizard::refusedRowsAreMarkedAndTheGoodOnesImported()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    ExcelImportWizard wizard(db.context());
    // 备用 is paired with no field: the error workbook keeps it all the same.
    openOnPreview(
        wizard, db, folder.filePath(QStringLiteral("客户.csv")),
        QStringLiteral("客户编号,客户名称,备用\r\nA1,杭州西湖茶业,x1\r\nA2,,x2\r\nA3,%1,x3\r\nA4,苏州园林设计,x4\r\n")
            .arg(QString(101, u'名')));
    QCOMPARE(wizard.step(), 3);
    auto *next = wizard.findChild<QPushButton *>(QStringLiteral("Button4"));

    // The dry run's refusals: the rows drawn in red and numbered by their sheet row.
    auto *preview = wizard.findChild<QTableView *>(QStringLiteral("DBGridEh3"));
    QAbstractItemModel *rows = preview->model();
    QCOMPARE(rows->rowCount(), 4);
    QCOMPARE(rows->headerData(3, Qt::Vertical).toInt(), 5);
    QVERIFY(rows->index(1, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(rows->index(2, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(!rows->index(0, 0).data(Qt::BackgroundRole).isValid());
    QVERIFY(rows->index(2, 1).data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("第4行 客户名称")));
    auto *list = wizard.findChild<QListWidget *>(QStringLiteral("lstRefusals"));
    QVERIFY(list->isVisible());
    QCOMPARE(list->count(), 2); // one reason for the long name, not also that it is empty
    QVERIFY(list->item(1)->text().startsWith(QStringLiteral("第4行 客户名称")));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(preview->currentIndex().row(), 2);

    // A row deleted: the others keep their numbers, as their messages give them.
    QTest::mouseClick(preview->verticalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(5, preview->verticalHeader()->sectionViewportPosition(0) + 5));
    db.prompter().answers.enqueue(Prompter::Yes);
    wizard.findChild<QAction *>(QStringLiteral("actDeleteRows"))->trigger();
    QCOMPARE(rows->rowCount(), 3);
    QCOMPARE(rows->headerData(0, Qt::Vertical).toInt(), 3);
    db.prompter().clear();

    // 完成 refuses the whole file, shortly.
    click(next);
    QCOMPARE(db.prompter().messages.size(), 1);
    QVERIFY2(
        db.prompter().messageTexts().constFirst().startsWith(QStringLiteral("没有写入任何资料：有2行数据不能导入。")),
        qPrintable(db.prompter().messageTexts().join(u'|')));
    QCOMPARE(clients(db.database()).size(), 0);

    // 只导入正确的行: the workbook asked for first, then both written.
    const QString errors = folder.filePath(QStringLiteral("错误行.xlsx"));
    db.prompter().files.enqueue(errors);
    click(wizard.findChild<QPushButton *>(QStringLiteral("btnImportGood")));
    QCOMPARE(clients(db.database()), (QStringList {"A4|苏州园林设计||"}));
    const QString told = db.prompter().messageTexts().constLast();
    QVERIFY2(told.contains(QStringLiteral("新增1个客户")) && told.contains(QDir::toNativeSeparators(errors)),
             qPrintable(told));
    QString error;
    std::unique_ptr<SheetSource> workbook = SheetSource::open(errors, &error);
    QVERIFY2(workbook, qPrintable(error));
    QStringList cells;
    QVERIFY(workbook->readRows(
        0,
        [&cells](const SheetRow &row) {
            for (int c = 0; c < 4; ++c)
                cells.append(row.cell(c));
            return true;
        },
        &error));
    QVERIFY2(cells.contains(QStringLiteral("A2")) && cells.contains(QStringLiteral("A3")),
             qPrintable(cells.join(u'|')));
    QVERIFY(!cells.contains(QStringLiteral("A4")));
    QVERIFY2(cells.contains(QStringLiteral("备用")) && cells.contains(QStringLiteral("x3")),
             qPrintable(cells.join(u'|')));
}

// A sheet of titles only imports nothing, and says so rather than "导入非常成功".
void TestImportWizard::sheetWithoutRowsIsNoSuccess()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    ExcelImportWizard wizard(db.context());
    openOnPreview(wizard, db, folder.filePath(QStringLiteral("空.csv")), QStringLiteral("客户编号,客户名称\r\n"));
    click(wizard.findChild<QPushButton *>(QStringLiteral("Button4"))); // 完成
    QVERIFY2(db.prompter().saw(QStringLiteral("文件中没有可导入的资料，没有写入任何资料。")),
             qPrintable(db.prompter().messageTexts().join(u'|')));
    QVERIFY(!db.prompter().saw(QStringLiteral("导入非常成功，请检查资料表核对！")));
}

// Columns of dates and numbers pair with the custom fields, under the names the business gave
// them, and with 编辑日期; a title clicked sorts the preview, and the clients are still written in
// the file's order.
void TestImportWizard::datesPairWithDateFieldsAndTitlesSort()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // 日期项一 is named 生日 in 自定义设置: the ninth row of KeyValue.
    QSqlQuery ids(db.database().connection());
    QVERIFY(execBound(ids, QStringLiteral("SELECT F_ID FROM KeyValue ORDER BY F_ID")));
    QVariantList keyRows;
    while (ids.next())
        keyRows.append(ids.value(0));
    QVERIFY(keyRows.size() >= 11);
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE KeyValue SET F_Value = ? WHERE F_ID = ?"),
                             {QStringLiteral("生日"), keyRows.at(8)}));

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("客户.csv"));
    QFile csv(file);
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write(QStringLiteral("客户编号,客户名称,生日,签约日期,编辑日期,数值项一\r\n"
                             "B1,张家港钢铁,1980-05-06,2024/3/1,2023年7月8日,12.5\r\n"
                             "B2,阿克苏果业,,20240302,,3\r\n"
                             "B3,北京卓越软件,1990-01-02,,2022-01-01,\r\n")
                  .toUtf8());
    csv.close();
    ExcelImportWizard wizard(db.context());
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    db.prompter().files.enqueue(file);
    click(wizard.findChild<QPushButton *>(QStringLiteral("btnOpenFile")));
    auto *next = wizard.findChild<QPushButton *>(QStringLiteral("Button4"));
    click(next);
    click(next);
    QCOMPARE(wizard.step(), 2);

    // The custom date field under its name, paired with the column of that name; 编辑日期 and
    // 数值项一 by theirs. 日期项二 is paired by hand.
    auto *mapping = wizard.findChild<QTableWidget *>(QStringLiteral("DBGrid2"));
    const auto rowOf = [mapping](const QString &column) {
        for (int r = 0; r < mapping->rowCount(); ++r)
            if (mapping->cellWidget(r, 1)->objectName() == QStringLiteral("cbbField_") + column)
                return r;
        return -1;
    };
    QVERIFY(rowOf(QStringLiteral("F_RQ1")) >= 0);
    QCOMPARE(mapping->item(rowOf(QStringLiteral("F_RQ1")), 0)->text(), QStringLiteral("生日"));
    QCOMPARE(wizard.findChild<QComboBox *>(QStringLiteral("cbbField_F_RQ1"))->currentText(), QStringLiteral("生日"));
    QCOMPARE(wizard.findChild<QComboBox *>(QStringLiteral("cbbField_F_editdate"))->currentText(),
             QStringLiteral("编辑日期"));
    QCOMPARE(wizard.findChild<QComboBox *>(QStringLiteral("cbbField_F_SZ1"))->currentText(),
             QStringLiteral("数值项一"));
    QCOMPARE(mapping->item(rowOf(QStringLiteral("F_RQ2")), 0)->text(), QStringLiteral("日期项二"));
    mapping->scrollToItem(mapping->item(rowOf(QStringLiteral("F_RQ2")), 0)); // as the user scrolls to it
    pick(wizard.findChild<QComboBox *>(QStringLiteral("cbbField_F_RQ2")), QStringLiteral("签约日期"));
    click(next);
    QCOMPARE(wizard.step(), 3);

    // 客户名称's title clicked: up by pinyin, then down; each row keeps its sheet row's number.
    auto *preview = wizard.findChild<QTableView *>(QStringLiteral("DBGridEh3"));
    QAbstractItemModel *rows = preview->model();
    QHeaderView *titles = preview->horizontalHeader();
    int nameColumn = -1;
    for (int c = 0; c < rows->columnCount(); ++c)
        if (rows->headerData(c, Qt::Horizontal).toString() == QStringLiteral("客户名称"))
            nameColumn = c;
    QVERIFY(nameColumn >= 0);
    preview->scrollTo(rows->index(0, nameColumn));
    const auto clickTitle = [titles, nameColumn] {
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(nameColumn) + 10, titles->height() / 2));
    };
    const auto names = [rows, nameColumn] {
        QStringList shown;
        for (int r = 0; r < rows->rowCount(); ++r)
            shown.append(rows->index(r, nameColumn).data().toString());
        return shown;
    };
    clickTitle();
    QCOMPARE(names(), (QStringList {"阿克苏果业", "北京卓越软件", "张家港钢铁"}));
    QCOMPARE(rows->headerData(0, Qt::Vertical).toInt(), 3);
    QCOMPARE(titles->sortIndicatorOrder(), Qt::AscendingOrder);
    clickTitle();
    QCOMPARE(names(), (QStringList {"张家港钢铁", "北京卓越软件", "阿克苏果业"}));
    QCOMPARE(rows->headerData(0, Qt::Vertical).toInt(), 2);

    click(next); // 完成
    QVERIFY2(db.prompter().saw(QStringLiteral("导入非常成功，请检查资料表核对！")),
             qPrintable(db.prompter().messageTexts().join(u'|')));
    QSqlQuery query(db.database().connection());
    QVERIFY(execBound(query,
                      QStringLiteral("SELECT F_code, F_RQ1, F_RQ2, F_editdate, F_SZ1 FROM t_client "
                                     "ORDER BY F_cltID")));
    QStringList stored;
    while (query.next()) {
        QStringList values {query.value(0).toString()};
        for (int c = 1; c <= 3; ++c)
            values.append(query.value(c).toDate().toString(QStringLiteral("yyyy-MM-dd")));
        values.append(QString::number(query.value(4).toDouble()));
        stored.append(values.join(u'|'));
    }
    const QString today = db.context().clock().today().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(stored,
             (QStringList {"B1|1980-05-06|2024-03-01|2023-07-08|12.5",
                           QStringLiteral("B2|1900-08-14|2024-03-02|%1|3").arg(today),
                           "B3|1990-01-02|1900-08-14|2022-01-01|0"}));
}

void TestImportWizard::missingFileStaysOnFirstPage()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    ExcelImportWizard wizard(db.context());
    wizard.show();
    QTest::keyClicks(wizard.findChild<QLineEdit *>(QStringLiteral("edtXlsFileName")),
                     QStringLiteral("/nowhere/a.xlsx"));
    click(wizard.findChild<QPushButton *>(QStringLiteral("Button4")));
    QCOMPARE(wizard.step(), 0);
    QVERIFY(db.prompter().messageTexts().join(QString()).startsWith(QStringLiteral("请选择要导入的excel源文件！")));
}

// "导入客户资料" from the main window's 数据 menu: the wizard, and the list shows the clients after it.
void TestImportWizard::mainWindowCommandImportsIntoTheList()
{
    MainWindowFixture f;
    QVERIFY(f.open());
    QCOMPARE(f.model()->rowCount(), 0);
    QAction *command = f.window->action(QStringLiteral("Action501"));
    QVERIFY(command && command->isEnabled() && command->isVisible());
    onModal(f.window.get(), [&f](QWidget *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("frmExcelImport"));
        auto *next = dialog->findChild<QPushButton *>(QStringLiteral("Button4"));
        f.db.prompter().files.enqueue(fixture("ids.xlsx"));
        click(dialog->findChild<QPushButton *>(QStringLiteral("btnOpenFile")));
        for (int step = 0; step < 4; ++step)
            click(next); // 源文件, 对应字段, 结果预览, 完成
        QVERIFY2(f.db.prompter().saw(QStringLiteral("导入非常成功，请检查资料表核对！")),
                 qPrintable(f.db.prompter().messageTexts().join(u'\n')));
        if (dialog->isVisible())
            click(dialog->findChild<QPushButton *>(QStringLiteral("Button5")));
    });
    command->trigger();
    QTRY_COMPARE(f.model()->rowCount(), 3);
}

// Ctrl+End in the preview of a file longer than its window: the last rows show "…" and then
// their cells, the window answering meanwhile, and the test run's result is not taken for stale.
void TestImportWizard::userGoesToTheEndOfALargePreview()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("clients.csv"));
    const int rows = 5000;
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QByteArray text = QStringLiteral("客户编号,客户名称\r\n").toUtf8();
        for (int i = 1; i <= rows; ++i)
            text += QStringLiteral("K%1,大表客户%2\r\n").arg(i, 5, 10, QLatin1Char('0')).arg(i).toUtf8();
        QVERIFY(out.write(text) == text.size());
    }
    ExcelImportWizard wizard(db.context());
    wizard.show();
    wizard.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    auto *next = wizard.findChild<QPushButton *>(QStringLiteral("Button4"));
    db.prompter().files.enqueue(file);
    click(wizard.findChild<QPushButton *>(QStringLiteral("btnOpenFile")));
    click(next);
    click(next);
    click(next);
    QCOMPARE(wizard.step(), 3);
    auto *dryRun = wizard.findChild<QLabel *>(QStringLiteral("lblDryRun"));
    QTRY_VERIFY(dryRun->text().contains(QStringLiteral("将新增5000个客户")));
    const QString tested = dryRun->text();

    auto *preview = wizard.findChild<QTableView *>(QStringLiteral("DBGridEh3"));
    QAbstractItemModel *model = preview->model();
    QCOMPARE(model->rowCount(), rows);
    QTest::mouseClick(preview->viewport(), Qt::LeftButton, {}, preview->visualRect(model->index(0, 0)).center());
    QTest::keyClick(preview, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(preview->currentIndex().row(), rows - 1);
    QTRY_COMPARE(model->index(rows - 1, 0).data().toString(), QStringLiteral("K05000"));
    QCOMPARE(model->index(rows - 1, 1).data().toString(), QStringLiteral("大表客户5000"));
    QCOMPARE(dryRun->text(), tested);

    // Back to the top and away at once: the read under way ends with the window.
    QTest::keyClick(preview, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(preview->currentIndex().row(), 0);
    QTest::keyClick(&wizard, Qt::Key_Escape);
    QTRY_VERIFY(!wizard.isVisible());
}

// tag-bomb.xlsx: 客户名称, 甲公司, then 80 MB of empty cells before 乙公司. The 源文件 page and the
// preview read through the stretch with the window live: 取消 stops them there, and the preview's
// bar moves meanwhile by the file read.
void TestImportWizard::cancelAnswersWhileNoRowComes()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    ExcelImportWizard wizard(db.context());
    wizard.show();
    wizard.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    auto *next = wizard.findChild<QPushButton *>(QStringLiteral("Button4"));
    auto *cancel = wizard.findChild<QPushButton *>(QStringLiteral("Button5"));
    const auto clickSoon = [cancel] {
        QTimer::singleShot(0, cancel, [cancel] { QTest::mouseClick(cancel, Qt::LeftButton); });
    };

    // 源文件: 取消 once 甲公司 is shown, in the stretch; the wizard stays.
    auto *sheetGrid = wizard.findChild<QTableWidget *>(QStringLiteral("DBGridEh1"));
    const QMetaObject::Connection shown
        = connect(sheetGrid->model(), &QAbstractItemModel::rowsInserted, cancel, [clickSoon] { clickSoon(); });
    db.prompter().files.enqueue(QStringLiteral(VARNEL_XLSX_FIXTURES "/tag-bomb.xlsx"));
    click(wizard.findChild<QPushButton *>(QStringLiteral("btnOpenFile")));
    click(next);
    disconnect(shown);
    QCOMPARE(wizard.step(), 1);
    QVERIFY(wizard.isVisible());
    QCOMPARE(sheetGrid->rowCount(), 1);
    QCOMPARE(sheetGrid->item(0, 0)->text(), QStringLiteral("甲公司"));

    click(next);
    pick(wizard.findChild<QComboBox *>(QStringLiteral("cbbField_F_name")), QStringLiteral("客户名称"));

    // 结果预览: 取消 once the bar has moved past 甲公司, in the stretch.
    auto *bar = wizard.findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    bool moved = false;
    const QMetaObject::Connection moving = connect(bar, &QProgressBar::valueChanged, cancel, [&](int value) {
        if (!moved && bar->isVisible() && bar->maximum() == 1000 && value > 0
            && bar->format() == QStringLiteral("已读入1行")) {
            moved = true;
            clickSoon();
        }
    });
    click(next);
    disconnect(moving);
    QCOMPARE(wizard.step(), 3);
    QVERIFY(moved);
    QVERIFY(!bar->isVisible());
    auto *preview = wizard.findChild<QTableView *>(QStringLiteral("DBGridEh3"));
    QCOMPARE(preview->model()->rowCount(), 1);
    QCOMPARE(wizard.findChild<QLabel *>(QStringLiteral("lblDryRun"))->text(),
             QStringLiteral("预览没有完整建立，请返回上一步重新建立后再导入！"));
    QVERIFY(db.prompter().messageTexts().isEmpty());

    // Not busy now: 取消 closes the wizard.
    click(cancel);
    QVERIFY(!wizard.isVisible());
}

QTEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"
