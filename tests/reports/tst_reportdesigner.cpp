#include "ReportFixtures.h"
#include "core/AppContext.h"
#include "core/Clock.h"
#include "reports/DesignerCanvas.h"
#include "reports/DesignerModel.h"
#include "reports/Report.h"
#include "reports/ReportDesigner.h"
#include "reports/ReportPreview.h"
#include "reports/TemplateJson.h"
#include "support/ScriptedPrompter.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace ReportFixtures;

namespace {

QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ReportTemplate loaded(const QString &fileName)
{
    ReportTemplate report;
    QString error;
    if (!TemplateJson::load(fileName, report, &error))
        qWarning() << error;
    return report;
}

} // namespace

class TestReportDesigner : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addMoveUndoRedoSaveReload();
    void snapsToTheGrid_data();
    void snapsToTheGrid();
    void movesIntoAnotherBandAndStaysInside();
    void nudgesAndTypingUndoAsOneStep();
    void insertsFields();
    void bandsGoWhereTheyPrint();
    void saveKeepsThePreviousFileAsBak();
    void failedSaveLeavesTheOldFileWhole_data();
    void failedSaveLeavesTheOldFileWhole();

    void missingTemplateOpensAnEmptyPageThatSaveCreates();
    void foreignFileOpensEmptyWithAMessage();
    void unsavedCloseAsks();
    void keysAndPropertiesChangeTheSelectedObject();
    void dragsMoveAndResizeWithTheMouse();
    void newObjectsAreSeenAndTheToolBarStays();
    void buildsAListReportByMouse();
    void textIsPlacedWhereClickedNotInTheDataBand();

private:
    QString path(const QString &name) const { return QDir(m_dir->path()).filePath(name); }
    // Runs `step` on the modal dialog as soon as it is shown.
    void onModal(std::function<void(ReportDesigner &)> step);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<AppContext> m_context;
};

void TestReportDesigner::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2026, 12, 11), QTime(9, 0)));
    m_context = std::make_unique<AppContext>(m_dir->path(), *m_prompter, *m_clock);
}

void TestReportDesigner::cleanup()
{
    m_context.reset();
}

void TestReportDesigner::onModal(std::function<void(ReportDesigner &)> step)
{
    QTimer::singleShot(0, this, [step] {
        auto *designer = qobject_cast<ReportDesigner *>(QApplication::activeModalWidget());
        QVERIFY(designer);
        step(*designer);
        if (designer->isVisible()) // a failed step must not leave the test waiting on the dialog
            designer->done(QDialog::Rejected);
    });
}

void TestReportDesigner::addMoveUndoRedoSaveReload()
{
    ReportTemplate start = listReport();
    start.fileName = path(QStringLiteral("frGoodSet.fr3"));
    DesignerModel model(start);
    QVERIFY(!model.isModified());

    ReportObject object = text(QString(), 0, 0, 30, 6, QStringLiteral("制表人："));
    const ObjectRef ref = model.addObject(4, object); // the footer
    QVERIFY(model.isModified());
    QCOMPARE(model.object(ref)->name, QStringLiteral("Memo1"));
    const ReportTemplate added = model.report();

    const ObjectRef moved = model.moveObject(ref, ref.band, 120.4, 0.6);
    QCOMPARE(moved, ref);
    QCOMPARE(model.object(ref)->left, 120.0);
    QCOMPARE(model.object(ref)->top, 1.0);
    const ReportTemplate movedReport = model.report();

    model.undoStack()->undo();
    QCOMPARE(model.report(), added);
    model.undoStack()->redo();
    QCOMPARE(model.report(), movedReport);

    QString error;
    QVERIFY2(model.save(&error), qPrintable(error));
    QVERIFY(!model.isModified());
    QCOMPARE(loaded(start.fileName), model.report());

    // Undo back to the start and the template is changed again against what is saved.
    model.undoStack()->undo();
    model.undoStack()->undo();
    QCOMPARE(model.report(), start);
    QVERIFY(model.isModified());
}

void TestReportDesigner::snapsToTheGrid_data()
{
    QTest::addColumn<double>("grid");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("expected");
    QTest::newRow("1 mm down") << 1.0 << 12.4 << 12.0;
    QTest::newRow("1 mm up") << 1.0 << 12.5 << 13.0;
    QTest::newRow("2.5 mm") << 2.5 << 13.6 << 12.5;
    QTest::newRow("2.5 mm up") << 2.5 << 13.9 << 15.0;
    QTest::newRow("5 mm") << 5.0 << 2.4 << 0.0;
}

void TestReportDesigner::snapsToTheGrid()
{
    QFETCH(double, grid);
    QFETCH(double, left);
    QFETCH(double, expected);
    DesignerModel model(listReport());
    model.setGrid(grid);
    const ObjectRef ref = model.addObject(0, text(QString(), left, 0, 20, 5, QStringLiteral("x")));
    QCOMPARE(model.object(ref)->left, expected);
    model.moveObject(ref, 0, left + 50, 0);
    QCOMPARE(model.object(ref)->left, model.snap(left + 50));
}

void TestReportDesigner::movesIntoAnotherBandAndStaysInside()
{
    DesignerModel model(listReport());
    const ObjectRef ref {3, 1}; // "Name" on the data rows
    const ObjectRef moved = model.moveObject(ref, 4, 500, 50); // far right and below the footer
    QCOMPARE(moved.band, 4);
    QCOMPARE(model.report().bands[3].objects.size(), 2);
    const ReportObject *object = model.object(moved);
    QCOMPARE(object->name, QStringLiteral("Name"));
    QCOMPARE(object->left + object->width, model.report().page.printableWidth());
    QCOMPARE(object->top + object->height, model.report().bands[4].height);
    model.undoStack()->undo();
    QCOMPARE(model.report(), listReport());

    // A resize never leaves the band's width.
    model.resizeObject(ref, QRectF(100, 0, 200, 6));
    QCOMPARE(model.object(ref)->width, 190.0);
    QCOMPARE(model.object(ref)->left, 0.0);
}

void TestReportDesigner::nudgesAndTypingUndoAsOneStep()
{
    DesignerModel model(listReport());
    const ObjectRef ref {3, 0};
    for (int i = 0; i < 4; ++i)
        model.nudgeObject(ref, 1, 0);
    QCOMPARE(model.object(ref)->left, 4.0);
    ReportObject object = *model.object(ref);
    for (const QString &typed : {QStringLiteral("[F"), QStringLiteral("[F_c"), QStringLiteral("[F_code]")}) {
        object.text = typed;
        model.setObject(ref, object);
    }
    object.font.bold = true; // another kind of change: its own step
    model.setObject(ref, object);
    QCOMPARE(model.undoStack()->count(), 3);
    model.undoStack()->undo();
    QCOMPARE(model.object(ref)->text, QStringLiteral("[F_code]"));
    QVERIFY(!model.object(ref)->font.bold);
    model.undoStack()->undo();
    QCOMPARE(model.object(ref)->text, QStringLiteral("[F_code]")); // the fixture's own text
    QCOMPARE(model.object(ref)->left, 4.0);
    model.undoStack()->undo();
    QCOMPARE(model.report(), listReport());

    // A name already used elsewhere is refused; the object keeps its own.
    object = *model.object(ref);
    object.name = QStringLiteral("Total");
    model.setObject(ref, object);
    QCOMPARE(model.object(ref)->name, QStringLiteral("Code"));
}

void TestReportDesigner::insertsFields()
{
    DesignerModel model(listReport());
    ObjectRef ref = model.insertField(QStringLiteral("frxDM"), QStringLiteral("F_price"));
    QCOMPARE(ref.band, 3);
    QCOMPARE(model.object(ref)->text, QStringLiteral("[F_price]"));
    QCOMPARE(model.object(ref)->left, 0.0); // the row is full: a new line
    ref = model.insertField(QStringLiteral("frxDM"), QStringLiteral("F_name"), 1, QPointF(20.2, 1));
    QCOMPARE(model.object(ref)->text, QStringLiteral("[frxDM.\"F_name\"]"));
    QCOMPARE(model.object(ref)->left, 20.0);

    // A template without a data band gets one, in the same undo step.
    DesignerModel empty;
    ref = empty.insertField(QStringLiteral("frxDD"), QStringLiteral("F_code"));
    QCOMPARE(empty.report().bands.size(), 1);
    QCOMPARE(empty.report().bands[0].type, BandType::MasterData);
    QCOMPARE(empty.report().bands[0].dataset, QStringLiteral("frxDD"));
    QCOMPARE(empty.object(ref)->text, QStringLiteral("[F_code]"));
    empty.undoStack()->undo();
    QVERIFY(empty.report().isEmpty());
}

void TestReportDesigner::bandsGoWhereTheyPrint()
{
    DesignerModel model(listReport());
    const int group = model.addBand(BandType::GroupHeader);
    QCOMPARE(group, 3); // after the header, before the data rows
    QCOMPARE(model.report().bands[group].name, QStringLiteral("GroupHeader1"));
    const int title = model.addBand(BandType::ReportFooter);
    QCOMPARE(title, model.report().bands.size() - 1);

    Band band = model.report().bands[group];
    band.condition = QStringLiteral("F_kind");
    band.height = 0.2; // never thinner than the grid
    band.name = QStringLiteral("MasterData1"); // taken: kept as it was
    model.setBand(group, band);
    QCOMPARE(model.report().bands[group].condition, QStringLiteral("F_kind"));
    QCOMPARE(model.report().bands[group].height, 1.0);
    QCOMPARE(model.report().bands[group].name, QStringLiteral("GroupHeader1"));

    PageSetup page;
    page.landscape = true;
    model.setPage(page);
    QVERIFY(model.report().page.landscape);
    page.leftMargin = 300; // nothing left to print on: refused
    model.setPage(page);
    QCOMPARE(model.report().page.leftMargin, 10.0);
}

void TestReportDesigner::saveKeepsThePreviousFileAsBak()
{
    const QString file = path(QStringLiteral("Qr/frGoodSet.fr3"));
    ReportTemplate first = listReport();
    QString error;
    QVERIFY2(DesignerModel::saveTemplate(first, file, &error), qPrintable(error)); // the folder is made
    QVERIFY(!QFile::exists(DesignerModel::backupName(file)));
    const QByteArray firstBytes = readAll(file);

    ReportTemplate second = first;
    second.bands.removeLast();
    QVERIFY(DesignerModel::saveTemplate(second, file, &error));
    QCOMPARE(readAll(DesignerModel::backupName(file)), firstBytes);
    ReportTemplate third = second;
    third.page.landscape = true;
    QVERIFY(DesignerModel::saveTemplate(third, file, &error));
    QCOMPARE(readAll(DesignerModel::backupName(file)), TemplateJson::toJson(second));
    QCOMPARE(readAll(file), TemplateJson::toJson(third));
    QCOMPARE(QDir(path(QStringLiteral("Qr"))).entryList(QDir::Files).size(), 2); // no temporary file left
}

void TestReportDesigner::failedSaveLeavesTheOldFileWhole_data()
{
    QTest::addColumn<QString>("blocker");
    // The backup cannot be written: a folder of that name, not empty.
    QTest::newRow("backup blocked") << QStringLiteral("frGoodSet.fr3.bak/keep");
    // The template's folder is a file.
    QTest::newRow("folder is a file") << QStringLiteral("sub");
}

void TestReportDesigner::failedSaveLeavesTheOldFileWhole()
{
    QFETCH(QString, blocker);
    const bool inSub = blocker == QLatin1String("sub");
    QDir().mkpath(path(QFileInfo(blocker).path()));
    QFile blocking(path(blocker));
    QVERIFY(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    const QString file = inSub ? path(QStringLiteral("sub/frGoodSet.fr3")) : path(QStringLiteral("frGoodSet.fr3"));
    QByteArray old;
    if (!inSub) {
        QString error;
        QVERIFY2(DesignerModel::saveTemplate(listReport(), file, &error), qPrintable(error));
        old = readAll(file);
    }

    ReportTemplate changed = listReport();
    changed.fileName = file;
    changed.bands.removeFirst();
    ReportDesigner designer(*m_context, changed, {});
    designer.model().removeBand(0); // unsaved changes
    QVERIFY(!designer.save());
    QCOMPARE(m_prompter->messages.size(), 1);
    QCOMPARE(m_prompter->messages[0].kind, MessageKind::Error);
    QVERIFY(m_prompter->messages[0].text.startsWith(QStringLiteral("无法保存报表模板 frGoodSet.fr3")));
    QVERIFY(designer.model().isModified());
    QCOMPARE(readAll(file), old);
    if (!inSub)
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("frGoodSet*")}, QDir::Files | QDir::Dirs).size(), 2);
}

void TestReportDesigner::missingTemplateOpensAnEmptyPageThatSaveCreates()
{
    const QString file = path(QStringLiteral("Qr/frCltXianqing.fr3"));
    ReportRenderer::Datasets datasets {{QStringLiteral("frxDM"), goods(3)}};
    m_prompter->answers.enqueue(Prompter::Yes); // save on closing
    onModal([&](ReportDesigner &designer) {
        QCOMPARE(designer.objectName(), QStringLiteral("frmReportDesigner"));
        QCOMPARE(designer.windowTitle(), QStringLiteral("报表设计 - frCltXianqing.fr3"));
        QVERIFY(designer.model().report().isEmpty());
        QCOMPARE(designer.model().report().page, PageSetup());
        QVERIFY(designer.isModal());
        const ObjectRef ref = designer.addObject(ObjectKind::Text);
        QCOMPARE(designer.model().report().bands.size(), 1); // a report title made for it
        QCOMPARE(designer.model().object(ref)->font.pointSize, 10.0);
        designer.insertField(QStringLiteral("frxDM"), QStringLiteral("F_name"));
        // What the tool bar adds prints without errors.
        for (ObjectKind kind : {ObjectKind::Line, ObjectKind::Rectangle, ObjectKind::CheckBox}) {
            const ObjectRef added = designer.addObject(kind);
            Report report;
            report.setTemplate(designer.model().report());
            report.setDataset(QStringLiteral("frxDM"), goods(3));
            QVERIFY(report.render().errors.isEmpty());
            designer.model().undoStack()->undo();
            QVERIFY(!designer.model().object(added));
        }
        designer.reject();
    });
    QVERIFY(DesignTemplate(*m_context, file, datasets));
    QVERIFY(m_prompter->saw(QStringLiteral("报表已修改，是否保存？")));
    const ReportTemplate saved = loaded(file);
    QCOMPARE(saved.bands.size(), 1);
    QCOMPARE(saved.bands[0].objects.size(), 2);
    QCOMPARE(saved.bands[0].objects[1].text, QStringLiteral("[frxDM.\"F_name\"]"));
}

void TestReportDesigner::foreignFileOpensEmptyWithAMessage()
{
    const QString file = path(QStringLiteral("frGoodSet.fr3"));
    QFile foreign(file);
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("<?xml version=\"1.0\"?><report/>");
    foreign.close();
    onModal([](ReportDesigner &designer) {
        QVERIFY(designer.model().report().isEmpty());
        QCOMPARE(designer.model().fileName(), designer.model().report().fileName);
        QVERIFY(designer.model().fileName().endsWith(QStringLiteral("frGoodSet.fr3")));
        designer.reject(); // nothing changed: no question
    });
    QVERIFY(!DesignTemplate(*m_context, file, {}));
    QCOMPARE(m_prompter->messages.size(), 1);
    QCOMPARE(m_prompter->messages[0].kind, MessageKind::Warning);
    QVERIFY(m_prompter->messages[0].text.contains(QStringLiteral("frGoodSet.fr3")));
    QCOMPARE(readAll(file), QByteArray("<?xml version=\"1.0\"?><report/>"));
}

void TestReportDesigner::unsavedCloseAsks()
{
    ReportTemplate report = listReport();
    report.fileName = path(QStringLiteral("frGoodSet.fr3"));
    {
        // No: closes without writing.
        ReportDesigner designer(*m_context, report, {});
        designer.show();
        designer.addObject(ObjectKind::Rectangle);
        m_prompter->answers.enqueue(Prompter::No);
        designer.reject();
        QVERIFY(m_prompter->saw(QStringLiteral("报表已修改，是否保存？")));
        QVERIFY(!designer.isVisible());
        QVERIFY(!QFile::exists(report.fileName));
    }
    m_prompter->clear();
    {
        // Yes, but the save fails: the designer stays open with the changes.
        ReportTemplate blocked = report;
        QFile block(path(QStringLiteral("file")));
        QVERIFY(block.open(QIODevice::WriteOnly));
        block.close();
        blocked.fileName = path(QStringLiteral("file/frGoodSet.fr3"));
        ReportDesigner designer(*m_context, blocked, {});
        designer.show();
        designer.addObject(ObjectKind::Line);
        m_prompter->answers.enqueue(Prompter::Yes);
        designer.reject();
        QVERIFY(designer.isVisible());
        QVERIFY(designer.model().isModified());
        QCOMPARE(m_prompter->messages.size(), 2);
        QCOMPARE(m_prompter->messages[1].kind, MessageKind::Error);
        designer.hide();
    }
}

void TestReportDesigner::keysAndPropertiesChangeTheSelectedObject()
{
    ReportDesigner designer(*m_context, listReport(), {{QStringLiteral("frxDM"), goods(1)->fieldNames()}});
    designer.show();
    DesignerCanvas *canvas = designer.canvas();
    const ObjectRef ref {3, 0};
    canvas->selectObject(ref);
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier); // five steps, but the band is 6 mm
    QCOMPARE(designer.model().object(ref)->left, 1.0);
    QCOMPARE(designer.model().object(ref)->top, 0.0);

    auto *width = designer.findChild<QDoubleSpinBox *>(QStringLiteral("spnWidth"));
    QVERIFY(width);
    QCOMPARE(width->value(), 40.0);
    width->setValue(35);
    QCOMPARE(designer.model().object(ref)->width, 35.0);
    designer.model().undoStack()->undo();
    QCOMPARE(width->value(), 40.0); // the panel shows the undone value

    QTest::keyClick(canvas, Qt::Key_Delete);
    QCOMPARE(designer.model().report().bands[3].objects.size(), 2);
    QVERIFY(!canvas->selectedObject().isValid());
    m_prompter->answers.enqueue(Prompter::No);
    designer.reject();
}

namespace {

// A press, a move with the button held and a release, in the canvas's viewport.
void drag(DesignerCanvas *canvas, QPointF fromMm, QPointF toMm, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *viewport = canvas->viewport();
    const QPoint from = canvas->mapFromScene(fromMm);
    const QPoint to = canvas->mapFromScene(toMm);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    QCoreApplication::processEvents(); // the model changes after the release, outside the item's handler
}

void click(DesignerCanvas *canvas, QPointF atMm, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    drag(canvas, atMm, atMm, modifiers);
}

// Opens the tool button's menu with the mouse and clicks the item of that caption.
void chooseFromMenu(QToolButton *button, const QString &caption)
{
    QTimer::singleShot(50, [caption] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction *action : menu->actions()) {
            if (action->text() == caption) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        }
        menu->close();
        QFAIL("no such menu item");
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

} // namespace

void TestReportDesigner::dragsMoveAndResizeWithTheMouse()
{
    ReportDesigner designer(*m_context, listReport(), {});
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    DesignerCanvas *canvas = designer.canvas();
    const ObjectRef ref {3, 0}; // "Code": 40 x 6 mm at the left of the data rows
    const double top = canvas->bandTop(3);

    drag(canvas, QPointF(10, top + 3), QPointF(22.3, top + 3));
    QCOMPARE(canvas->selectedObject(), ref);
    QCOMPARE(designer.model().object(ref)->left, 12.0);

    // Onto the footer: the object leaves the data rows.
    drag(canvas, QPointF(20, top + 3), QPointF(20, canvas->bandTop(4) + 3));
    QCOMPARE(designer.model().report().bands[3].objects.size(), 2);
    QCOMPARE(designer.model().report().bands[4].objects.last().name, QStringLiteral("Code"));
    QCOMPARE(canvas->selectedObject(), (ObjectRef {4, 1}));
    designer.model().undoStack()->undo();
    QCOMPARE(designer.model().object(ref)->name, QStringLiteral("Code"));

    // The handle at the lower right corner resizes.
    canvas->selectObject(ref);
    drag(canvas, QPointF(12 + 40, top + 6) - QPointF(0.2, 0.2), QPointF(12 + 60, top + 6));
    QCOMPARE(designer.model().object(ref)->width, 60.0);
    QCOMPARE(designer.model().object(ref)->height, 6.0); // the band's height
    QCOMPARE(designer.model().object(ref)->left, 12.0);

    // A click on a band's title selects the band.
    drag(canvas, QPointF(150, canvas->bandTop(4) - 2), QPointF(150, canvas->bandTop(4) - 2));
    QVERIFY(!canvas->selectedObject().isValid());
    QCOMPARE(canvas->selectedBand(), 4);

    // Its lower edge, dragged, sets its height on the grid; objects stay inside.
    const double bottom = canvas->bandTop(4) + 7;
    drag(canvas, QPointF(150, bottom + 0.7), QPointF(150, bottom + 5.6));
    QCOMPARE(designer.model().report().bands[4].height, 12.0);
    drag(canvas, QPointF(150, canvas->bandTop(4) + 12.7), QPointF(150, canvas->bandTop(4) + 2.4));
    QCOMPARE(designer.model().report().bands[4].height, 2.0);
    QCOMPARE(designer.model().report().bands[4].objects[0].height, 7.0); // taller than the band: it keeps its size
    m_prompter->answers.enqueue(Prompter::No);
    designer.reject();
}

// A clerk adds objects without typing sizes: each lands where it is seen, at its size, never on top
// of another; the band grows to hold it; the tool bar's buttons stay where they were.
void TestReportDesigner::newObjectsAreSeenAndTheToolBarStays()
{
    ReportDesigner designer(*m_context, ReportTemplate(), {{QStringLiteral("frxDM"), goods(1)->fieldNames()}});
    designer.resize(1000, 700);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    auto *toolBar = designer.findChild<QToolBar *>(QStringLiteral("tlbDesigner"));
    QAction *close = designer.findChild<QAction *>(QStringLiteral("actClose"));
    QAction *undo = designer.findChild<QAction *>(QStringLiteral("actUndo"));
    const int closeX = toolBar->widgetForAction(close)->x();

    const ObjectRef title = designer.addObject(ObjectKind::Text);
    const Band &band = designer.model().report().bands.at(title.band);
    QVERIFY(band.height >= 6);
    QCOMPARE(designer.model().object(title)->height, 6.0);
    // The second beside the first, not on top of it.
    const ObjectRef second = designer.addObject(ObjectKind::Text);
    QCOMPARE(second.band, title.band);
    QVERIFY(designer.model().object(second)->left
            >= designer.model().object(title)->left + designer.model().object(title)->width);
    // A row that is full continues below, and the band grows for it.
    for (int i = 0; i < 6; ++i)
        designer.addObject(ObjectKind::Text);
    const ReportObject &last = designer.model().report().bands.at(title.band).objects.last();
    QVERIFY(last.top >= 6);
    QVERIFY(designer.model().report().bands.at(title.band).height >= last.top + last.height);
    const QList<ReportObject> &objects = designer.model().report().bands.at(title.band).objects;
    for (int a = 0; a < objects.size(); ++a)
        for (int b = a + 1; b < objects.size(); ++b)
            QVERIFY(!QRectF(objects[a].left, objects[a].top, objects[a].width, objects[a].height)
                         .intersects(QRectF(objects[b].left, objects[b].top, objects[b].width, objects[b].height)));

    // With nothing selected, a double-clicked field goes to a data band of its own, at a visible height.
    designer.canvas()->selectBand(-1);
    QTreeWidget *fields = designer.findChild<QTreeWidget *>(QStringLiteral("treFields"));
    QTreeWidgetItem *field = fields->topLevelItem(0)->child(0);
    const QRect cell = fields->visualItemRect(field);
    // A double click is a click followed by the second press (QTest's alone sends no first click).
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, cell.center());
    const Band &data = designer.model().report().bands.last();
    QCOMPARE(data.type, BandType::MasterData);
    QVERIFY(data.height >= 6);

    QCOMPARE(undo->text(), QStringLiteral("撤销"));
    QVERIFY(undo->toolTip().startsWith(QStringLiteral("撤销 ")));
    QCOMPARE(toolBar->widgetForAction(close)->x(), closeX);
}

// With the data band selected (a field was just put there), a new text is placed where the user
// clicks, in the band clicked, not on every row; band titles show no names the designer made.
void TestReportDesigner::textIsPlacedWhereClickedNotInTheDataBand()
{
    ReportDesigner designer(*m_context, ReportTemplate(), {{QStringLiteral("frxDM"), {"F_code", "F_name"}}});
    designer.resize(1200, 800);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    DesignerCanvas *canvas = designer.canvas();
    const DesignerModel &model = designer.model();
    auto *toolBar = designer.findChild<QToolBar *>(QStringLiteral("tlbDesigner"));
    auto *fields = designer.findChild<QTreeWidget *>(QStringLiteral("treFields"));
    QTreeWidgetItem *field = fields->topLevelItem(0)->child(1);
    QCOMPARE(field->toolTip(0), QStringLiteral("F_name"));
    const QPoint cell = fields->visualItemRect(field).center();
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(model.report().bands.size(), 1);
    QCOMPARE(model.report().bands[0].objects.size(), 1);
    chooseFromMenu(designer.findChild<QToolButton *>(QStringLiteral("btnAddBand")), QStringLiteral("报表头"));
    QCOMPARE(model.report().bands[0].type, BandType::ReportHeader);
    canvas->selectBand(1); // the data band, as after its field
    QCOMPARE(model.report().bands[1].type, BandType::MasterData);

    QTest::mouseClick(toolBar->widgetForAction(designer.findChild<QAction *>(QStringLiteral("actAddText"))),
                      Qt::LeftButton);
    QVERIFY(canvas->isPlacing());
    QCOMPARE(model.report().bands[1].objects.size(), 1);
    click(canvas, QPointF(10, canvas->bandTop(0) + 1));
    QCOMPARE(model.report().bands[0].objects.size(), 1);
    QCOMPARE(model.report().bands[1].objects.size(), 1);
}

// A clerk's list report from an empty page, by mouse only: fields double-clicked into the rows,
// a header band from the menu, column titles put where clicked and typed, lined up and moved
// together, the money copied and pasted into a footer as its sum; saved and previewed.
void TestReportDesigner::buildsAListReportByMouse()
{
    ReportTemplate empty;
    empty.fileName = path(QStringLiteral("frGoodSet.fr3"));
    ReportDesigner designer(*m_context, empty, {{QStringLiteral("frxDM"), {"F_code", "F_name", "F_money"}}});
    designer.resize(1200, 800);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    DesignerCanvas *canvas = designer.canvas();
    const DesignerModel &model = designer.model();
    auto *toolBar = designer.findChild<QToolBar *>(QStringLiteral("tlbDesigner"));
    auto *bands = designer.findChild<QToolButton *>(QStringLiteral("btnAddBand"));
    auto *text = designer.findChild<QPlainTextEdit *>(QStringLiteral("edtObjectText"));
    const auto type = [&](const QString &value) {
        QTest::mouseClick(text->viewport(), Qt::LeftButton);
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        // Chinese comes as an input method commits it.
        QInputMethodEvent typed;
        typed.setCommitString(value);
        QApplication::sendEvent(text, &typed);
    };

    // The three fields, double-clicked: side by side in a data band of their own.
    auto *fields = designer.findChild<QTreeWidget *>(QStringLiteral("treFields"));
    for (int i = 0; i < 3; ++i) {
        QTreeWidgetItem *field = fields->topLevelItem(0)->child(i);
        const QPoint cell = fields->visualItemRect(field).center();
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, cell);
        QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, cell);
    }
    QCOMPARE(model.report().bands.size(), 1);
    QCOMPARE(model.report().bands[0].dataset, QStringLiteral("frxDM"));
    QList<double> lefts;
    for (const ReportObject &object : model.report().bands[0].objects)
        lefts.append(object.left);
    QCOMPARE(lefts, (QList<double> {0, 30, 60}));

    // Column titles where the user clicks, on a header band added from the menu.
    chooseFromMenu(bands, QStringLiteral("数据头"));
    QCOMPARE(model.report().bands[0].type, BandType::Header);
    const QStringList titles {"编号", "名称", "金额"};
    for (int i = 0; i < 3; ++i) {
        click(canvas, QPointF(-3, 1)); // beside the page: nothing selected
        QTest::mouseClick(toolBar->widgetForAction(designer.findChild<QAction *>(QStringLiteral("actAddText"))),
                          Qt::LeftButton);
        QVERIFY(canvas->isPlacing());
        click(canvas, QPointF(30 * i + 0.2, canvas->bandTop(0) + 1 + i % 2)); // a little uneven
        QCOMPARE(canvas->selectedObject(), (ObjectRef {0, i}));
        type(titles[i]);
    }
    QCOMPARE(model.report().bands[0].objects[1].left, 30.0);
    QCOMPARE(model.report().bands[0].objects[1].top, 2.0);

    // A rubber band around the titles selects them; lined up at the top, then dragged together.
    drag(canvas, QPointF(120, canvas->bandTop(0) + 0.3), QPointF(1, canvas->bandTop(0) + 9));
    QCOMPARE(canvas->selectedObjects(), (QList<ObjectRef> {{0, 0}, {0, 1}, {0, 2}}));
    chooseFromMenu(designer.findChild<QToolButton *>(QStringLiteral("btnAlign")), QStringLiteral("顶端对齐"));
    for (const ReportObject &title : model.report().bands[0].objects)
        QCOMPARE(title.top, 1.0);
    drag(canvas, QPointF(35, canvas->bandTop(0) + 3), QPointF(35, canvas->bandTop(0) + 5));
    for (const ReportObject &title : model.report().bands[0].objects)
        QCOMPARE(title.top, 3.0);
    QCOMPARE(model.report().bands[0].objects[2].left, 60.0);

    // Ctrl+click picks objects one by one: the money's title and its field take one width.
    click(canvas, QPointF(65, canvas->bandTop(1) + 3));
    click(canvas, QPointF(65, canvas->bandTop(0) + 5), Qt::ControlModifier);
    QCOMPARE(canvas->selectedObjects(), (QList<ObjectRef> {{1, 2}, {0, 2}}));
    chooseFromMenu(designer.findChild<QToolButton *>(QStringLiteral("btnAlign")), QStringLiteral("同宽"));
    QCOMPARE(model.report().bands[0].objects[2].width, model.report().bands[1].objects[2].width);

    // The money field copied into a footer, under its column, as the column's sum.
    click(canvas, QPointF(65, canvas->bandTop(1) + 3));
    QCOMPARE(canvas->selectedObjects(), (QList<ObjectRef> {{1, 2}}));
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_C, Qt::ControlModifier);
    chooseFromMenu(bands, QStringLiteral("数据尾"));
    QCOMPARE(model.report().bands[2].type, BandType::Footer);
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(model.report().bands[2].objects.size(), 1);
    QCOMPARE(model.report().bands[2].objects[0].left, 60.0);
    type(QStringLiteral("合计：[SUM(F_money)]"));

    QTest::mouseClick(toolBar->widgetForAction(designer.findChild<QAction *>(QStringLiteral("actSave"))),
                      Qt::LeftButton);
    QVERIFY(!model.isModified());

    // The saved file previews as a list with its titles once, a row per record and the sum.
    Report report;
    QString error;
    QVERIFY2(report.load(empty.fileName, &error), qPrintable(error));
    report.setDataset(QStringLiteral("frxDM"), goods(3));
    ReportPreview preview(report, *m_context);
    const ReportPages &pages = report.pages();
    QVERIFY(pages.errors.isEmpty());
    QCOMPARE(pages.texts(0),
             (QStringList {"编号", "名称", "金额", "G00001", "商品1", "10", "G00002", "商品2", "11.5", "G00003",
                           "商品3", "13", "合计：34.5"}));
}

QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
