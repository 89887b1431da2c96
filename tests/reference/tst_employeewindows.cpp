/*
 * Drives the employee windows with mouse clicks, keys and modal handlers against a test database,
 * then checks both the windows and the stored rows. Each dialog that opens modally is handled by
 * an onModal callback registered before the click that opens it. File choices and yes/no answers
 * come from queues on db.prompter(), which also records every message shown. The cases follow a
 * photo from a file through ImageViewer and EmployeeEditor into t_employee, and cover the viewer's
 * zoom and output formats, the editor's new-record loop, the list's search, categories, sorting
 * and moves, and printing, export and deletion.
 */
#include "access/OperatorLogin.h"
#include "clients/MainWindow.h"
#include "db/SqlExec.h"
#include "reference/EmployeeEditor.h"
#include "reference/EmployeeListWindow.h"
#include "reference/EmployeePhoto.h"
#include "reference/ImageViewer.h"
#include "reports/Report.h"
#include "reports/ReportPreview.h"
#include "support/ModalDialogs.h"
#include "support/TestDatabase.h"
#include "support/UserInput.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"
#include "widgets/ValueListPanel.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

template<typename T> T *child(QWidget *parent, const char *name)
{
    // Returns null when no descendant has that type and object name.
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// A photo-like picture with detail, so a lossy re-encoding would change its bytes.
QImage face()
{
    // Dark antialiased shapes on a light 102x100 field give the encoded file edges. drawArc takes
    // angles in sixteenths of a degree, here a 140° span starting at 200°.
    QImage image(102, 100, QImage::Format_RGB32);
    image.fill(QColor(240, 220, 200));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(60, 40, 30));
    painter.drawEllipse(QPointF(35, 40), 8, 6);
    painter.drawEllipse(QPointF(67, 40), 8, 6);
    painter.setPen(QPen(QColor(180, 40, 40), 3));
    painter.drawArc(QRect(30, 55, 42, 25), 200 * 16, 140 * 16);
    return image;
}

// Writes a picture file of the extension's format; GIF comes from the fixture (Qt writes no GIF).
QString writePhoto(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    // Qt cannot write GIF, so a GIF comes from the fixture file instead.
    if (name.endsWith(QStringLiteral(".gif")))
        return QFile::copy(QStringLiteral(VARNEL_PHOTO_FIXTURES "/badge.gif"), path) ? path : QString();
    // The format follows the path's suffix, and the quality of 80 affects only lossy formats such
    // as JPEG. On failure an empty path is returned, which callers test with isEmpty.
    return face().save(path, nullptr, 80) ? path : QString();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened, for instance when writePhoto failed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::pair<QString, QByteArray> storedPhoto(TestDatabase &db, const QString &name)
{
    QSqlQuery query(db.database().connection());
    // Reads the first employee with that name; returns a pair of empty values when there is none
    // or the query fails.
    if (!execBound(query, QStringLiteral("SELECT F_imagePath, F_empImage FROM t_employee WHERE F_name = ?"), {name})
        || !query.next())
        return {};
    return {query.value(0).toString(), query.value(1).toByteArray()};
}

bool addEmployee(TestDatabase &db, const QString &code, const QString &name, const QString &dept = {},
                 bool left = false, const QString &phone = {}, const QString &birthday = QStringLiteral("1900-08-14"))
{
    // Inserts directly, without EmployeeRecord, with the sex fixed. An empty phone is bound as a
    // null QVariant so it is stored as NULL rather than '', and left goes into F_flag, which
    // listSearchCategoriesAndLeft shows as "has left".
    return db.data().RunSQL(QStringLiteral("INSERT INTO t_employee (F_code, F_name, F_sex, F_dept, F_phone, "
                                           "F_birthday, F_flag) VALUES (?, ?, '男', ?, ?, ?, ?)"),
                            {code, name, dept, phone.isEmpty() ? QVariant() : QVariant(phone), birthday, left});
}

bool open(QWidget &window)
{
    // Shows and activates the window, then waits until it is active so that later key clicks land
    // in it.
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Clicks the viewer's command where the user sees it, on its tool bar.
void clickCommand(ImageViewer &viewer, const char *name)
{
    QAction *action = viewer.command(QString::fromLatin1(name));
    QVERIFY(action);
    // Clicks the tool-bar button rather than calling trigger(), so a disabled command fails with
    // its name instead of running anyway.
    QWidget *button = viewer.findChild<QToolBar *>()->widgetForAction(action);
    QVERIFY(button);
    QVERIFY2(button->isEnabled(), name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Opens the viewer from the editor's 载入图片, loads `path` through 载入 and takes it with 保存.
void loadPhotoThroughTheViewer(TestDatabase &db, QWidget *editor, const QString &path)
{
    // The queued path answers the file dialog that 载入 opens.
    db.prompter().files.enqueue(path);
    // Registered before the btnLoad click, which opens the viewer modally inside the editor.
    onModal(editor, [](QWidget *dialog) {
        auto *viewer = qobject_cast<ImageViewer *>(dialog);
        QVERIFY(viewer);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("图像显示"));
        clickCommand(*viewer, "acLoad");
        QVERIFY(!viewer->picture()->pixmap().isNull());
        // 保存 closes the viewer with its photo taken, which the caller then checks in the editor's
        // Image1.
        clickCommand(*viewer, "acSave");
    });
    QTest::mouseClick(child<QPushButton>(editor, "btnLoad"), Qt::LeftButton);
}

// Double-clicks the list's current row, as the user opens an employee.
void doubleClickCurrentRow(EmployeeListWindow &window)
{
    QTableView *view = window.grid()->view();
    // Aims at column 1 of the current row, the same column selectRow clicks.
    const QRect cell = view->visualRect(window.model()->index(view->currentIndex().row(), 1));
    // A double click is a click followed by the second press (QTest's alone sends no first click).
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

int rowOf(EmployeeListWindow &window, const QString &name)
{
    for (int row = 0; row < window.model()->rowCount(); ++row)
        if (window.model()->value(row, QStringLiteral("F_name")).toString() == name)
            return row;
    // Returns -1 when no row has that name.
    return -1;
}

void selectRow(EmployeeListWindow &window, int row)
{
    QTableView *view = window.grid()->view();
    const QRect cell = view->visualRect(window.model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList listedNames(EmployeeListWindow &window)
{
    QStringList names;
    for (int row = 0; row < window.model()->rowCount(); ++row)
        names.append(window.model()->value(row, QStringLiteral("F_name")).toString());
    return names;
}

void clickValue(ValueListPanel *panel, const QString &text)
{
    // Column 1 holds the value texts. A text that is not listed fails the case with its name
    // instead of clicking an empty spot.
    QTableWidget *list = panel->list();
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->item(row, 1) && list->item(row, 1)->text() == text) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 1)).center());
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no value ") + text));
}

} // namespace

class TestEmployeeWindows : public QObject
{
    Q_OBJECT
private slots:
    void photoRoundTrip_data();
    void photoRoundTrip();
    void clearedPhotoAndCancelledViewer();
    void navigatorShowsEachEmployeesOwnPhoto();
    void unreadablePictureKeepsThePrevious();
    void viewerZoomAndFullScreen();
    void outputMatchesTheExtension_data();
    void outputMatchesTheExtension();
    void newEmployeesThroughTheEditor();
    void listSearchCategoriesAndLeft();
    void deletePrintDesignAndExport();
    void openedFromTheMainWindow();
};

void TestEmployeeWindows::photoRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("jpg") << "张三.jpg";
    QTest::newRow("png") << "张三.png";
    QTest::newRow("bmp") << "张三.bmp";
    QTest::newRow("gif") << "张三.gif";
}

void TestEmployeeWindows::photoRoundTrip()
{
    QFETCH(QString, file);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir dir;
    // The file's own bytes, not a re-encoding of them, are what t_employee must end up holding.
    const QString path = writePhoto(dir, file);
    QVERIFY(!path.isEmpty());
    const QByteArray bytes = fileBytes(path);
    QVERIFY(!QImage::fromData(bytes).isNull());

    EmployeeListWindow window(db.context());
    QVERIFY(open(window));
    // New employee: name typed, photo loaded through the viewer, 确定.
    onModal(&window, [&](QWidget *editor) {
        QCOMPARE(editor->windowTitle(), QStringLiteral("员工档案编辑 - 新增"));
        // A new record shows the next code, 001 on an empty table, before anything is typed.
        QCOMPARE(child<QLineEdit>(editor, "edtCode")->text(), QStringLiteral("001"));
        auto *name = child<QLineEdit>(editor, "edtName");
        // QTRY waits because the editor gives the name box focus after it is shown.
        QTRY_VERIFY(name->hasFocus());
        typeText(name, QStringLiteral("张三"));
        loadPhotoThroughTheViewer(db, editor, path);
        QVERIFY(!child<QLabel>(editor, "Image1")->pixmap().isNull());
        // Button1 is 确定: it saves the record and closes the editor.
        QTest::mouseClick(child<QPushButton>(editor, "Button1"), Qt::LeftButton);
    });
    QTest::keyClick(window.grid()->view(), Qt::Key_A, Qt::ControlModifier);
    QVERIFY2(db.prompter().messages.isEmpty(), qPrintable(db.prompter().messageTexts().join(u'\n')));
    // For every format in the table, the stored path is the bare file name and the bytes are the
    // file's bytes.
    QCOMPARE(storedPhoto(db, QStringLiteral("张三")), std::make_pair(file, bytes));
    QCOMPARE(listedNames(window), QStringList {QStringLiteral("张三")});

    // Reopened: the photo is shown; a change elsewhere typed through the editor keeps its bytes.
    bool shown = false;
    onModal(&window, [&](QWidget *dialog) {
        auto *editor = qobject_cast<EmployeeEditor *>(dialog);
        QVERIFY(editor);
        QCOMPARE(editor->windowTitle(), QStringLiteral("员工档案编辑 - 修改"));
        // The handler only records what it sees, since a failed QVERIFY inside a lambda would only
        // leave the lambda; shown is checked after the double click.
        shown = !editor->picture()->pixmap().isNull();
        QCOMPARE(editor->photo().bytes, bytes);
        // Showing a stored photo does not count as a change to the record.
        QVERIFY(!editor->isModified());
        auto *name = child<QLineEdit>(editor, "edtName");
        QTRY_VERIFY(name->hasFocus());
        // Enter walks from the name through the lists to the phone.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(child<QLineEdit>(editor, "edtPhone")));
        typeText(QApplication::focusWidget(), QStringLiteral("13800001111"));
        // The Return after the phone commits it before 确定 is clicked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::mouseClick(child<QPushButton>(editor, "Button1"), Qt::LeftButton);
    });
    doubleClickCurrentRow(window);
    QVERIFY(shown);
    QVERIFY2(db.prompter().messages.isEmpty(), qPrintable(db.prompter().messageTexts().join(u'\n')));
    QCOMPARE(*db.data().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM t_employee WHERE F_phone = '13800001111'")),
             1);
    // Saving the phone left the photo's name and bytes untouched.
    QCOMPARE(storedPhoto(db, QStringLiteral("张三")), std::make_pair(file, bytes));

    // And once more after that save: still there.
    shown = false;
    onModal(&window, [&](QWidget *dialog) {
        auto *editor = qobject_cast<EmployeeEditor *>(dialog);
        // Button2 closes without saving; the photo must still match after the earlier save.
        shown = !editor->picture()->pixmap().isNull() && editor->photo().bytes == bytes;
        QTest::mouseClick(child<QPushButton>(editor, "Button2"), Qt::LeftButton);
    });
    doubleClickCurrentRow(window);
    QVERIFY(shown);
}

void TestEmployeeWindows::clearedPhotoAndCancelledViewer()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir dir;
    const QString first = writePhoto(dir, QStringLiteral("first.png"));
    // first is a PNG written by Qt, and second is a copy of the GIF fixture.
    const QString second = writePhoto(dir, QStringLiteral("second.gif"));
    EmployeeRecord record(db.database());
    Employee e;
    e.name = QStringLiteral("李四");
    e.imagePath = QStringLiteral("first.png");
    e.image = fileBytes(first);
    // Saved through EmployeeRecord so that the editor opens on an employee who already has a
    // photo.
    QVERIFY(record.save(EditMode::New, 0, e).outcome.ok);

    EmployeeListWindow window(db.context());
    QVERIFY(open(window));
    QString viewerFile;
    onModal(&window, [&](QWidget *dialog) {
        auto *editor = qobject_cast<EmployeeEditor *>(dialog);
        QVERIFY(editor);
        // The viewer opens on the current photo; a picture loaded there and cancelled changes nothing.
        db.prompter().files.enqueue(second);
        // Registered on the editor before the double click on the picture, which opens the viewer.
        onModal(editor, [&](QWidget *shown) {
            auto *viewer = qobject_cast<ImageViewer *>(shown);
            QVERIFY(viewer);
            // When the viewer opens, status panel 0 shows the file name of the editor's current
            // photo.
            viewerFile = viewer->statusPanel(0)->text();
            clickCommand(*viewer, "acLoad");
            QCOMPARE(viewer->statusPanel(0)->text(), QStringLiteral("second.gif"));
            clickCommand(*viewer, "acCancel");
        });
        QTest::mouseClick(editor->picture(), Qt::LeftButton);
        // A click, then the double click, as doubleClickCurrentRow does.
        QTest::mouseDClick(editor->picture(), Qt::LeftButton);
        QCOMPARE(editor->photo().fileName, QStringLiteral("first.png"));
        // After 取消, the editor still holds first.png and is unmodified.
        QVERIFY(!editor->isModified());
        // 清空显示 is a change: Esc asks before dropping it.
        QTest::mouseClick(child<QPushButton>(editor, "btnClear"), Qt::LeftButton);
        QVERIFY(editor->picture()->pixmap().isNull());
        QVERIFY(editor->isModified());
        // No answer is queued, so the editor stays open after the question and the edit survives.
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(editor->isVisible());
        QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("当前记录已修改，要放弃修改吗？")});
        // 确定 then stores the cleared photo.
        QTest::mouseClick(child<QPushButton>(editor, "Button1"), Qt::LeftButton);
    });
    window.button(QStringLiteral("sbEdit"))->click();
    QCOMPARE(viewerFile, QStringLiteral("first.png"));
    const auto stored = storedPhoto(db, QStringLiteral("李四"));
    // The cleared photo is stored as an empty path and empty bytes.
    QVERIFY(stored.first.isEmpty());
    QVERIFY(stored.second.isEmpty());
}

void TestEmployeeWindows::navigatorShowsEachEmployeesOwnPhoto()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir dir;
    const QByteArray bytes = fileBytes(writePhoto(dir, QStringLiteral("a.bmp")));
    EmployeeRecord record(db.database());
    Employee withPhoto;
    withPhoto.name = QStringLiteral("甲");
    withPhoto.imagePath = QStringLiteral("a.bmp");
    withPhoto.image = bytes;
    Employee without;
    without.name = QStringLiteral("乙");
    QVERIFY(record.save(EditMode::New, 0, withPhoto).outcome.ok);
    QVERIFY(record.save(EditMode::New, 0, without).outcome.ok);

    EmployeeListWindow window(db.context());
    QVERIFY(open(window));
    // Row 0 is 甲, the first employee saved.
    selectRow(window, 0);
    QStringList seen;
    onModal(&window, [&](QWidget *dialog) {
        auto *editor = qobject_cast<EmployeeEditor *>(dialog);
        QVERIFY(editor);
        const auto note = [&] {
            // Records the shown name and either the photo's file name or 无 when no picture is
            // shown.
            seen.append(child<QLineEdit>(editor, "edtName")->text() + u' '
                        + (editor->picture()->pixmap().isNull() ? QStringLiteral("无") : editor->photo().fileName));
        };
        note();
        // navNext moves the open editor to the next employee without closing it.
        QTest::mouseClick(child<QToolButton>(editor, "navNext"), Qt::LeftButton);
        note();
        // Saved there: the second employee stays without a photo, the first keeps his.
        QTest::mouseClick(child<QPushButton>(editor, "Button1"), Qt::LeftButton);
    });
    // Ctrl+E on the grid opens the editor on the current row.
    QTest::keyClick(window.grid()->view(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(seen, (QStringList {"甲 a.bmp", "乙 无"}));
    QCOMPARE(storedPhoto(db, QStringLiteral("甲")), std::make_pair(QStringLiteral("a.bmp"), bytes));
    QVERIFY(storedPhoto(db, QStringLiteral("乙")).second.isEmpty());
}

void TestEmployeeWindows::unreadablePictureKeepsThePrevious()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir dir;
    const QString good = writePhoto(dir, QStringLiteral("good.jpg"));
    const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A .jpg name over text, so only the content makes the file unreadable.
    file.write("not a picture at all");
    file.close();

    ImageViewer viewer(db.context());
    QVERIFY(open(viewer));
    // loadFile reports success; the good photo is the one that must survive.
    QVERIFY(viewer.loadFile(good));
    db.prompter().files.enqueue(bad);
    clickCommand(viewer, "acLoad");
    // The message names the full path of the unreadable file.
    QCOMPARE(db.prompter().messageTexts(),
             QStringList {QStringLiteral("读取文件：") + bad
                          + QStringLiteral("时发生错误！\n该文件不是标准格式的文件，或者该文件已经被损坏！")});
    QCOMPARE(viewer.photo().fileName, QStringLiteral("good.jpg"));
    QCOMPARE(viewer.photo().bytes, fileBytes(good));
    QVERIFY(!viewer.picture()->pixmap().isNull());
    // A missing file is said as well, and changes nothing.
    db.prompter().clear();
    // gone.png is never written, so the chosen file does not exist.
    db.prompter().files.enqueue(dir.filePath(QStringLiteral("gone.png")));
    clickCommand(viewer, "acLoad");
    // Exactly one message appears, and the good photo stays.
    QCOMPARE(db.prompter().messages.size(), 1);
    QCOMPARE(viewer.photo().fileName, QStringLiteral("good.jpg"));
}

void TestEmployeeWindows::viewerZoomAndFullScreen()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    ImageViewer viewer(db.context());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    face().save(&buffer, "PNG");
    // The photo is given as a name and bytes before the viewer is shown.
    viewer.setPhoto({QStringLiteral("face.png"), bytes});
    QVERIFY(open(viewer));
    // Status panel 1 shows the picture's size and panel 2 the zoom.
    QCOMPARE(viewer.statusPanel(1)->text(), QStringLiteral("102 x 100"));
    QCOMPARE(viewer.statusPanel(2)->text(), QStringLiteral("100%"));
    // Each step from ActualSize up to MaxZoom is one click; at the top, 1000% makes the 102x100
    // picture 1020x1000.
    for (int level = ImageViewer::ActualSize; level < ImageViewer::MaxZoom; ++level)
        clickCommand(viewer, "acZoomIn");
    QCOMPARE(viewer.statusPanel(2)->text(), QStringLiteral("1000%"));
    QCOMPARE(viewer.picture()->size(), QSize(1020, 1000));
    QVERIFY(!viewer.command(QStringLiteral("acZoomIn"))->isEnabled());
    // Space shows the actual size again.
    QTest::keyClick(viewer.scrollArea(), Qt::Key_Space);
    QCOMPARE(viewer.zoomLevel(), ImageViewer::ActualSize);
    // Going down to MinZoom reaches 5%, where zoom out turns off and zoom in is back on.
    for (int level = ImageViewer::ActualSize; level > ImageViewer::MinZoom; --level)
        clickCommand(viewer, "acZoomOut");
    QCOMPARE(viewer.statusPanel(2)->text(), QStringLiteral("5%"));
    QVERIFY(!viewer.command(QStringLiteral("acZoomOut"))->isEnabled());
    QVERIFY(viewer.command(QStringLiteral("acZoomIn"))->isEnabled());
    // The small picture is centred in the scroll box.
    const QPoint at = viewer.picture()->geometry().center();
    const QPoint middle = viewer.scrollArea()->viewport()->rect().center();
    // The centres are compared within one pixel, since integer centres can differ by rounding.
    QVERIFY(qAbs(at.x() - middle.x()) <= 1 && qAbs(at.y() - middle.y()) <= 1);
    // Slash also returns to the actual size.
    QTest::keyClick(viewer.scrollArea(), Qt::Key_Slash);
    QCOMPARE(viewer.zoomLevel(), ImageViewer::ActualSize);

    // Full screen hides the bars; Esc brings the window back, a second Esc cancels.
    clickCommand(viewer, "acFullScreen");
    QVERIFY(viewer.isFullScreenMode());
    QVERIFY(viewer.findChild<QMenuBar *>()->isHidden());
    QVERIFY(viewer.findChild<QToolBar *>()->isHidden());
    QVERIFY(viewer.findChild<QStatusBar *>()->isHidden());
    // The first Esc only leaves full screen; the window and its bars stay.
    QTest::keyClick(viewer.scrollArea(), Qt::Key_Escape);
    QVERIFY(!viewer.isFullScreenMode());
    QVERIFY(viewer.isVisible());
    QVERIFY(!viewer.findChild<QToolBar *>()->isHidden());
    // The second Esc rejects the viewer, as 取消 would.
    QTest::keyClick(viewer.scrollArea(), Qt::Key_Escape);
    QVERIFY(!viewer.isVisible());
    QCOMPARE(viewer.result(), int(QDialog::Rejected));
}

void TestEmployeeWindows::outputMatchesTheExtension_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written"); // empty: refused
    QTest::addColumn<QByteArray>("format");
    // sameBytes: the source bytes are copied as they are; otherwise the picture is re-encoded into
    // the chosen format.
    QTest::addColumn<bool>("sameBytes");
    QTest::newRow("png as jpg") << "a.png"
                                << "out.jpg"
                                << "out.jpg" << QByteArray("jpeg") << false;
    QTest::newRow("png as jpeg") << "a.png"
                                 << "out.JPEG"
                                 << "out.JPEG" << QByteArray("jpeg") << false;
    QTest::newRow("png as bmp") << "a.png"
                                << "out.bmp"
                                << "out.bmp" << QByteArray("bmp") << false;
    QTest::newRow("png as png") << "a.png"
                                << "out.png"
                                << "out.png" << QByteArray("png") << true;
    // With no extension, the source's suffix is added and its bytes are copied.
    QTest::newRow("no extension") << "a.jpg"
                                  << "out"
                                  << "out.jpg" << QByteArray("jpeg") << true;
    QTest::newRow("gif as gif") << "a.gif"
                                << "out.gif"
                                << "out.gif" << QByteArray("gif") << true;
    QTest::newRow("gif as png") << "a.gif"
                                << "out.png"
                                << "out.png" << QByteArray("png") << false;
    // GIF output is accepted only when the source is already GIF, since Qt writes no GIF.
    QTest::newRow("png as gif") << "a.png"
                                << "out.gif"
                                << "" << QByteArray() << false;
    // An extension with no picture format is refused as well.
    QTest::newRow("unknown") << "a.png"
                             << "out.txt"
                             << "" << QByteArray() << false;
}

void TestEmployeeWindows::outputMatchesTheExtension()
{
    QFETCH(QString, source);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, format);
    QFETCH(bool, sameBytes);
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QTemporaryDir dir;
    const QString path = writePhoto(dir, source);
    QVERIFY(!path.isEmpty());
    ImageViewer viewer(db.context());
    QVERIFY(open(viewer));
    QVERIFY(viewer.loadFile(path));
    // A directory of its own, so that entryList sees only what the output wrote.
    QDir out(dir.filePath(QStringLiteral("out")));
    QVERIFY(out.mkpath(QStringLiteral(".")));
    // The queued path answers the save dialog that 输出 opens.
    db.prompter().files.enqueue(out.filePath(chosen));
    clickCommand(viewer, "acOutput");
    if (written.isEmpty()) {
        QCOMPARE(db.prompter().messages.size(), 1);
        QCOMPARE(db.prompter().messages.first().kind, MessageKind::Error);
        QVERIFY(out.isEmpty());
        return;
    }
    QVERIFY2(db.prompter().messages.isEmpty(), qPrintable(db.prompter().messageTexts().join(u'\n')));
    QCOMPARE(out.entryList(QDir::Files), QStringList {written});
    const QByteArray bytes = fileBytes(out.filePath(written));
    // The format is read from the written bytes, not from the name.
    QCOMPARE(EmployeePhotos::formatOf(bytes), format);
    QCOMPARE(bytes == fileBytes(path), sameBytes);
    // Converted or copied, the picture keeps its size.
    QCOMPARE(QImage::fromData(bytes).size(), QImage::fromData(fileBytes(path)).size());
}

void TestEmployeeWindows::newEmployeesThroughTheEditor()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // A 'dept' code, so that the editor's department list offers 销售部.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('dept', '销售部')")));
    EmployeeListWindow window(db.context());
    QVERIFY(open(window));
    // An empty list has nothing to change or delete.
    QTest::keyClick(window.grid()->view(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("此表为空，没有记录需要修改！")});
    db.prompter().clear();
    // Delete on an empty list shows nothing at all, unlike 修改.
    QTest::keyClick(window.grid()->view(), Qt::Key_Delete);
    QVERIFY(db.prompter().messages.isEmpty());

    QStringList codes;
    bool stayedOpen = false;
    onModal(&window, [&](QWidget *editor) {
        QVERIFY(child<QCheckBox>(editor, "CheckBox1")->isVisible());
        // CheckBox1 is ticked before any save; after both saves the editor is still open, and it
        // showed 001 and then 002 for the two names.
        QTest::mouseClick(child<QCheckBox>(editor, "CheckBox1"), Qt::LeftButton, {}, QPoint(5, 5));
        // No name: refused, nothing saved.
        QTest::mouseClick(child<QPushButton>(editor, "Button1"), Qt::LeftButton);
        QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("员工姓名不能为空！")});
        for (const QString &name : {QStringLiteral("王五"), QStringLiteral("赵六")}) {
            codes.append(child<QLineEdit>(editor, "edtCode")->text());
            auto *nameBox = child<QLineEdit>(editor, "edtName");
            QTRY_VERIFY(nameBox->hasFocus());
            typeText(nameBox, name);
            QTest::keyClick(nameBox, Qt::Key_Return);
            // Return in the name box moves focus to the sex list.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(child<QComboBox>(editor, "cbbSex")));
            QVERIFY(chooseWithMouse(child<QComboBox>(editor, "cbbSex"), QStringLiteral("女")));
            QVERIFY(chooseWithMouse(child<QComboBox>(editor, "cbbDept"), QStringLiteral("销售部")));
            auto *birthday = child<CheckedDateEdit>(editor, "dtpBirthday");
            if (name == QStringLiteral("王五"))
                QTest::mouseClick(birthday->checkBox(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(child<QPushButton>(editor, "Button1"), Qt::LeftButton);
        }
        stayedOpen = editor->isVisible();
        QTest::mouseClick(child<QPushButton>(editor, "Button2"), Qt::LeftButton);
    });
    // sbAdd opens the editor in new mode, the same as Ctrl+A.
    window.button(QStringLiteral("sbAdd"))->click();
    QVERIFY(stayedOpen);
    QCOMPARE(codes, (QStringList {"001", "002"}));
    QCOMPARE(listedNames(window), (QStringList {"王五", "赵六"}));
    QCOMPARE(window.model()->value(0, QStringLiteral("F_sex")).toString(), QStringLiteral("女"));
    QCOMPARE(window.model()->value(0, QStringLiteral("F_dept")).toString(), QStringLiteral("销售部"));
    // The ticked birthday is the clock's day; the unticked one is stored as 1900-08-14 and shown blank.
    QCOMPARE(window.model()->value(0, QStringLiteral("F_birthday")).toString(), QStringLiteral("2026-12-11"));
    QCOMPARE(window.model()->value(1, QStringLiteral("F_birthday")).toString(), QString());
    QCOMPARE(*db.data().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM t_employee WHERE F_birthday = '1900-08-14'")),
             1);
    // Status panel 2 counts the listed rows.
    QCOMPARE(window.statusPanel(2)->text(), QStringLiteral("记录数：2"));
    QCOMPARE(window.model()->value(window.grid()->view()->currentIndex().row(), QStringLiteral("F_code")).toString(),
             QStringLiteral("002"));
}

void TestEmployeeWindows::listSearchCategoriesAndLeft()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(db.data().RunSQL(
        QStringLiteral("INSERT INTO t_code (F_type, F_name) VALUES ('dept', '销售部'), ('dept', '财务部')")));
    QVERIFY(addEmployee(db, QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("销售部"), false,
                        QStringLiteral("010-1234")));
    QVERIFY(addEmployee(db, QStringLiteral("002"), QStringLiteral("李四"), QStringLiteral("财务部"), false, {},
                        QStringLiteral("1985-01-02")));
    // O'Neil has left and has an apostrophe in the name; neither he nor 李四 has a phone.
    QVERIFY(addEmployee(db, QStringLiteral("003"), QStringLiteral("O'Neil"), QStringLiteral("销售部"), true, {},
                        QStringLiteral("1970-05-06")));
    EmployeeListWindow window(db.context());
    QVERIFY(open(window));
    // Employees who have left stay hidden until the tick is set.
    QCOMPARE(listedNames(window), (QStringList {"张三", "李四"}));
    QCOMPARE(window.statusPanel(2)->text(), QStringLiteral("记录数：2"));

    // Those who left come with the tick, drawn red.
    QTest::mouseClick(window.includeLeftBox(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(listedNames(window), (QStringList {"张三", "李四", "O'Neil"}));
    QCOMPARE(window.model()->index(2, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(window.model()->index(0, 1).data(Qt::ForegroundRole).value<QColor>() != QColor(Qt::red));

    // A search by name, the text with an apostrophe matched literally.
    QVERIFY(chooseWithMouse(window.searchType(), QStringLiteral("姓    名")));
    // The lowercase "o'n" finds O'Neil, so the name match ignores case.
    typeText(window.searchBox(), QStringLiteral("o'n"));
    QTest::mouseClick(window.findChild<QToolButton *>(QStringLiteral("sbFind")), Qt::LeftButton);
    QCOMPARE(listedNames(window), QStringList {"O'Neil"});
    // Another search type empties the text; with nothing typed, an empty phone is not listed.
    QVERIFY(chooseWithMouse(window.searchType(), QStringLiteral("电    话")));
    QVERIFY(window.searchBox()->text().isEmpty());
    // Return in the search box runs the search, the same as sbFind.
    QTest::keyClick(window.searchBox(), Qt::Key_Return);
    QCOMPARE(listedNames(window), QStringList {"张三"});
    QVERIFY(chooseWithMouse(window.searchType(), QStringLiteral("编    号")));
    QTest::keyClick(window.searchBox(), Qt::Key_Return);
    // An empty code search lists all three, the one who left included, since the tick is still
    // set.
    QCOMPARE(listedNames(window).size(), 3);

    // The category list: departments, then a click on one.
    ValueListPanel *categories = window.categories();
    // The panel starts on another kind, with 男 in row 1.
    QCOMPARE(categories->list()->item(1, 1)->text(), QStringLiteral("男"));
    QVERIFY(chooseWithMouse(categories->kindBox(), QStringLiteral("部  门")));
    QCOMPARE(categories->list()->horizontalHeaderItem(1)->text(), QStringLiteral("部    门"));
    clickValue(categories, QStringLiteral("销售部"));
    // Clicking 销售部 filters by department, and O'Neil is included because the tick is still set.
    QCOMPARE(listedNames(window), (QStringList {"张三", "O'Neil"}));
    clickValue(categories, QStringLiteral("全部"));
    QCOMPARE(listedNames(window).size(), 3);

    // The move buttons follow the row.
    selectRow(window, 0);
    QVERIFY(!window.button(QStringLiteral("tbFirst"))->isEnabled());
    QVERIFY(window.button(QStringLiteral("tbLast"))->isEnabled());
    QTest::mouseClick(window.button(QStringLiteral("tbLast")), Qt::LeftButton);
    // tbLast goes to row 2, where tbNext turns off; tbPrior then goes back one row.
    QCOMPARE(window.grid()->view()->currentIndex().row(), 2);
    QVERIFY(!window.button(QStringLiteral("tbNext"))->isEnabled());
    QTest::mouseClick(window.button(QStringLiteral("tbPrior")), Qt::LeftButton);
    QCOMPARE(window.grid()->view()->currentIndex().row(), 1);

    // A title click sorts by its column, the next one the other way; the remark's title does not sort.
    QHeaderView *header = window.grid()->view()->horizontalHeader();
    // Finds the column through gridColumns by field name, scrolls it into view and clicks the
    // centre of its header section in viewport coordinates.
    const auto clickTitle = [&](const QString &field) {
        const QList<GridColumn> columns = window.model()->gridColumns();
        int column = -1;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns.at(i).fieldName == field)
                column = int(i);
        QVERIFY(column >= 0);
        window.grid()->view()->scrollTo(window.model()->index(0, column));
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
    };
    clickTitle(QStringLiteral("F_birthday"));
    // Ascending: 张三 has addEmployee's default birthday, the earliest, then O'Neil, then 李四.
    QCOMPARE(listedNames(window), (QStringList {"张三", "O'Neil", "李四"}));
    clickTitle(QStringLiteral("F_birthday"));
    QCOMPARE(listedNames(window), (QStringList {"李四", "O'Neil", "张三"}));
    clickTitle(QStringLiteral("F_memo1"));
    // The order is unchanged and no message appeared, so the remark's title is ignored.
    QCOMPARE(listedNames(window), (QStringList {"李四", "O'Neil", "张三"}));
    QVERIFY(db.prompter().messages.isEmpty());
}

void TestEmployeeWindows::deletePrintDesignAndExport()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(addEmployee(db, QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("销售部")));
    QVERIFY(addEmployee(db, QStringLiteral("002"), QStringLiteral("李四"), QStringLiteral("财务部")));
    // Only 001 gets F_ZZmm, so the printout's political column must show it for 张三 and nothing for
    // 李四.
    QVERIFY(db.data().RunSQL(QStringLiteral("UPDATE t_employee SET F_ZZmm = '群众' WHERE F_code = '001'")));
    EmployeeListWindow window(db.context());
    QVERIFY(open(window));

    // 打印 previews the list through frEmpListMan.fr3.
    QString file;
    QStringList names;
    QStringList politics;
    onModal(&window, [&](QWidget *dialog) {
        auto *preview = qobject_cast<ReportPreview *>(dialog);
        QVERIFY(preview);
        file = preview->report().fileName();
        names = preview->report().pages().textsOf(QStringLiteral("Cell2"));
        politics = preview->report().pages().textsOf(QStringLiteral("Cell11"));
        // The handler records the template's file name and the texts of Cell2 and Cell11, then
        // rejects the preview.
        preview->reject();
    });
    QTest::mouseClick(window.button(QStringLiteral("tbPrint")), Qt::LeftButton);
    QVERIFY2(file.endsWith(QStringLiteral("/Qr/frEmpListMan.fr3")), qPrintable(file));
    QVERIFY2(db.prompter().messages.isEmpty(), qPrintable(db.prompter().messageTexts().join(u'\n')));
    QCOMPARE(names, (QStringList {"张三", "李四"}));
    // Every column the printout names comes with the list (政治面貌 too, though no editor shows it).
    QCOMPARE(politics, (QStringList {"群众", QString()}));
    // 设置 opens the same template in the designer.
    QString designer;
    onModal(&window, [&designer](QWidget *dialog) {
        designer = dialog->objectName() + u' ' + dialog->windowTitle();
        dialog->close();
    });
    QTest::mouseClick(window.button(QStringLiteral("tbSet")), Qt::LeftButton);
    QVERIFY2(designer.startsWith(QStringLiteral("frmReportDesigner")), qPrintable(designer));
    QVERIFY2(designer.contains(QStringLiteral("frEmpListMan.fr3")), qPrintable(designer));
    // Activates the list again after the designer closed, so that the next clicks reach it.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // 导出 writes the workbook and opens it.
    QTest::mouseClick(window.button(QStringLiteral("tbExpert")), Qt::LeftButton);
    // The export asked for one .xlsx file to be opened, whose name starts with 员工档案资料.
    QCOMPARE(db.desktop().files.size(), 1);
    QVERIFY(db.desktop().files.first().endsWith(QStringLiteral(".xlsx")));
    QVERIFY(QFileInfo(db.desktop().files.first()).fileName().startsWith(QStringLiteral("员工档案资料")));

    // 删除 asks with the name; 否 keeps, 是 deletes.
    selectRow(window, rowOf(window, QStringLiteral("李四")));
    db.prompter().clear();
    // No answer is queued, so after the named question both rows stay.
    QTest::keyClick(window.grid()->view(), Qt::Key_Delete);
    QCOMPARE(db.prompter().messageTexts(), QStringList {QStringLiteral("真的要删除员工 \"李四\" 的资料吗？")});
    QCOMPARE(listedNames(window).size(), 2);
    db.prompter().answers.enqueue(Prompter::Yes);
    // With Yes queued, sbDel deletes 李四 both from the list and from t_employee.
    QTest::mouseClick(window.button(QStringLiteral("sbDel")), Qt::LeftButton);
    QCOMPARE(listedNames(window), QStringList {"张三"});
    QCOMPARE(*db.data().GetIntValue(QStringLiteral("SELECT COUNT(*) FROM t_employee")), 1);
    // Esc on the grid closes the list window.
    QTest::keyClick(window.grid()->view(), Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestEmployeeWindows::openedFromTheMainWindow()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Loads the operator state that applySignIn turns into enabled commands.
    QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    MainWindow main(db.context());
    // After sign-in, the employees command must be both enabled and visible.
    main.applySignIn();
    QAction *employees = main.commands().employees;
    QVERIFY(employees->isEnabled() && employees->isVisible());
    QString opened;
    onModal(&main, [&opened](QWidget *window) {
        opened = window->objectName() + u' ' + window->windowTitle();
        window->close();
    });
    // The handler records the opened window's object name and title, then closes it.
    employees->trigger();
    QCOMPARE(opened, QStringLiteral("frmEmpListMan 员工资料管理"));
}

QTEST_MAIN(TestEmployeeWindows)
#include "tst_employeewindows.moc"
