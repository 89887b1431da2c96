/*
 * Tests the message prompter and application setup by queueing an action that finds the modal
 * window once it opens. The action acts on the window and lets the blocking ShowMess or
 * chooseOpenFile call return, so that call's result can be compared. whenBoxShown re-queues itself
 * through zero-delay timers until a QMessageBox is the active modal widget, so each test registers
 * its action before making the blocking call. Other cases check form placement over an anchor
 * widget, the translations and icon that setUpApplication installs, and the locale variables
 * useChineseDatesInQtDialogs leaves behind.
 */
#include "widgets/ApplicationSetup.h"
#include "widgets/FormPlacement.h"
#include "widgets/MessageBox.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Acts on the message box once it is up.
void whenBoxShown(const std::function<void(QMessageBox *)> &act)
{
    // A zero-delay timer fires only when an event loop runs, which here is the modal loop inside
    // the prompter, so the action sees the box while it is shown. act is captured by copy because
    // the caller's reference is gone by then.
    QTimer::singleShot(0, [act] {
        // While the box is still being built no QMessageBox is modal yet, so the lambda re-arms
        // itself for the next loop pass; polling has no limit, so a box that never opens stalls
        // the test rather than failing it.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            whenBoxShown(act);
            return;
        }
        act(box);
    });
}

// Matches the displayed caption exactly, mnemonic marker included; returns null when no button has
// that text or the match is not a QPushButton.
QPushButton *button(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton *>(b);
    return nullptr;
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void questionAnswers_data();
    void questionAnswers();
    void enterTakesTheDefaultAnswer_data();
    void enterTakesTheDefaultAnswer();
    void otherKindsReturnZero();
    void placementCentresOverTheAnchor();
    void qtDialogsInChineseWithExactCaptions();
    void programIconOnEveryWindow();
    void qtDialogDatesInChinese();
    void fileDialogSizesInChinese();
};

// how is either a button caption to click or one of the markers Esc and close; expected is what
// ShowMess returns, 1 for the yes button and 2 for the no button or any dismissal.
void TestMessageBox::questionAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::newRow("yes") << "是(&Y)" << 1;
    QTest::newRow("no") << "否(&N)" << 2;
    QTest::newRow("escape") << "Esc" << 2;
    QTest::newRow("close box") << "close" << 2;
}

void TestMessageBox::questionAnswers()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    MessageBoxPrompter prompter;
    QString caption;
    QString text;
    // The references stay valid because ShowMess does not return until the queued action has
    // closed the box.
    whenBoxShown([&](QMessageBox *box) {
        caption = box->windowTitle();
        text = box->text();
        if (how == QStringLiteral("Esc"))
            QTest::keyClick(box, Qt::Key_Escape);
        else if (how == QStringLiteral("close"))
            box->close();
        else
            QTest::mouseClick(button(box, how), Qt::LeftButton);
    });
    // The question kind maps every way of leaving without yes, including Escape and the close box,
    // to the same answer 2.
    QCOMPARE(prompter.ShowMess(QStringLiteral("真的要删除吗？"), MessageKind::Question), expected);
    QCOMPARE(caption, QStringLiteral("询问"));
    QCOMPARE(text, QStringLiteral("真的要删除吗？"));
}

// Enter presses whichever button is the box's default, so the returned answer reveals it: 1 for
// Question, 2 for Confirm.
void TestMessageBox::enterTakesTheDefaultAnswer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("expected");
    QTest::newRow("question") << int(MessageKind::Question) << 1;
    // A question that deletes, overwrites or drops: Enter must never destroy.
    QTest::newRow("confirm") << int(MessageKind::Confirm) << 2;
}

void TestMessageBox::enterTakesTheDefaultAnswer()
{
    QFETCH(int, kind);
    QFETCH(int, expected);
    MessageBoxPrompter prompter;
    QString caption;
    whenBoxShown([&](QMessageBox *box) {
        caption = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Return);
    });
    QCOMPARE(prompter.ShowMess(QStringLiteral("真的要删除吗？"), MessageKind(kind)), expected);
    // Both kinds show the same caption, so only the default button tells them apart.
    QCOMPARE(caption, QStringLiteral("询问"));
}

// Information, Warning and Error boxes each show one button and ShowMess returns 0; each pass also
// checks the icon its kind maps to.
void TestMessageBox::otherKindsReturnZero()
{
    MessageBoxPrompter prompter;
    const QList<std::pair<MessageKind, QMessageBox::Icon>> kinds {{MessageKind::Information, QMessageBox::Information},
                                                                  {MessageKind::Warning, QMessageBox::Warning},
                                                                  {MessageKind::Error, QMessageBox::Critical}};
    for (const auto &[kind, icon] : kinds) {
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        QStringList buttons;
        // The queued action is one-shot, so a fresh one is registered for every ShowMess call in
        // the loop.
        whenBoxShown([&](QMessageBox *box) {
            shown = box->icon();
            for (QAbstractButton *b : box->buttons())
                buttons.append(b->text());
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(prompter.ShowMess(QStringLiteral("提示文字"), kind), 0);
        QCOMPARE(shown, icon);
        QCOMPARE(buttons, QStringList {"确定"});
    }
}

// The 200 by 100 form's centre is its position plus half its size, (100, 50); with the anchor at
// 100,100 sized 800 by 600 that centre must land within 30 pixels (Manhattan) of about 500,400,
// slack that absorbs window frame decorations.
void TestMessageBox::placementCentresOverTheAnchor()
{
    QWidget anchor;
    anchor.setGeometry(100, 100, 800, 600);
    anchor.show();
    // Waiting for exposure gives the anchor its real frame geometry before the form is placed
    // against it.
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    QDialog form(&anchor);
    form.resize(200, 100);
    DispFormPos(&form, FormPosition::Editor, &anchor);
    const QPoint centre = form.pos() + QPoint(100, 50);
    QVERIFY2((centre - anchor.frameGeometry().center()).manhattanLength() < 30,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
}

void TestMessageBox::qtDialogsInChineseWithExactCaptions()
{
    // The failure message names the Qt translation catalogue that must be installed for the
    // Chinese captions below.
    QVERIFY2(setUpApplication(*qApp), "qtbase_zh_CN.qm is not installed");
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
    // The kinds the file dialog lists, also those Qt's catalogue lacks.
    QAbstractFileIconProvider icons;
    QCOMPARE(icons.type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));
    QFileSystemModel files;
    files.setRootPath(QDir::tempPath());
    // Column 3 of the file model must show the translation from the QFileSystemModel context and
    // differ from the English source, so a missing entry fails instead of matching English on both
    // sides.
    QCOMPARE(files.headerData(3, Qt::Horizontal).toString(),
             QCoreApplication::translate("QFileSystemModel", "Date Modified"));
    QVERIFY(files.headerData(3, Qt::Horizontal).toString() != QStringLiteral("Date Modified"));
    // No display name of our own: the window system would add it to every caption.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
}

// Every window, the dialogs too, carries the program's icon, drawn at the sizes of a title bar,
// a task bar and a menu entry rather than scaled from one picture.
void TestMessageBox::programIconOnEveryWindow()
{
    setUpApplication(*qApp);
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("cn.varnel.crm"));
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    // Each size must be its own entry in the icon, not one picture that Qt scales.
    for (int size : {16, 32, 48, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    QDialog dialog;
    // An equal cache key means the dialog carries the application icon itself, since it sets none
    // of its own.
    QCOMPARE(dialog.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    QVERIFY(!QApplication::windowIcon().pixmap(16, 16).toImage().isNull());
}

void TestMessageBox::qtDialogDatesInChinese()
{
    // Qt reads the system locale once, before the test runs: what is checked is the environment
    // the program sets up for it, with the other categories left as the user had them.
    const QByteArray all = qgetenv("LC_ALL"), lang = qgetenv("LANG"), time = qgetenv("LC_TIME");
    // Forcing LC_ALL to English makes the call below override a locale that would otherwise govern
    // every category.
    qputenv("LC_ALL", "en_US.UTF-8");
    useChineseDatesInQtDialogs();
    // The results are read before the environment is restored, and restoring happens before any
    // check so a failing assertion leaves no altered locale variables; a saved empty value is
    // restored as unset.
    const QByteArray newAll = qgetenv("LC_ALL"), newLang = qgetenv("LANG"), newTime = qgetenv("LC_TIME");
    for (const auto &[name, value] : {std::pair {"LC_ALL", all}, {"LANG", lang}, {"LC_TIME", time}}) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // LC_ALL is cleared, LANG carries the value LC_ALL had, and only LC_TIME switches to Chinese.
    QVERIFY(newAll.isEmpty());
    QCOMPARE(newLang, QByteArray("en_US.UTF-8"));
    QCOMPARE(newTime, QByteArray("zh_CN.UTF-8"));
}

// The open dialog's detail view writes sizes as a Chinese desktop does, never "bytes" or "KiB".
void TestMessageBox::fileDialogSizesInChinese()
{
    // The temporary folder and its files are removed when it goes out of scope.
    QTemporaryDir folder;
    const QList<std::pair<QString, qint64>> files {{QStringLiteral("小.txt"), 100},
                                                   {QStringLiteral("中.txt"), 3000},
                                                   {QStringLiteral("大.bin"), 3 * 1024 * 1024 / 2}};
    for (const auto &[name, size] : files) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // resize extends the empty file to the wanted length; only the size matters to the dialog.
        QVERIFY(file.resize(size));
    }
    QStringList shown;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // These child names belong to Qt's own widget-based file dialog, so the lookups assume
        // chooseOpenFile shows that dialog rather than a native one; detail mode makes the size
        // column visible.
        QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("detailModeButton")), Qt::LeftButton);
        auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(view && view->isVisible());
        QAbstractItemModel *model = view->model();
        // QTRY_COMPARE keeps the event loop running until the file model has filled its rows,
        // which it does asynchronously.
        QTRY_COMPARE(model->rowCount(view->rootIndex()), 3);
        // Sizes are collected in the order of the files list, not the view's sort order, so shown
        // lines up with the expected list.
        for (const auto &[name, size] : files) {
            for (int row = 0; row < 3; ++row) {
                if (model->index(row, 0, view->rootIndex()).data().toString() == name)
                    shown.append(model->index(row, 1, view->rootIndex()).data().toString());
            }
        }
        // Escape cancels the dialog, so chooseOpenFile returns an empty string.
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    MessageBoxPrompter prompter;
    QCOMPARE(prompter.chooseOpenFile(QStringLiteral("打开"), folder.path(), QStringLiteral("所有文件 (*)")), QString());
    QCOMPARE(shown, (QStringList {"100 字节", "3 KB", "1.5 MB"}));
}

// QTEST_MAIN creates the application object and runs every private slot; the moc include is needed
// because the QObject class is declared in this source file.
QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
