/*
 * Opens every editor and list window of the application against a fresh test database and checks
 * that each fits a 1366 × 768 screen, and that the sales entry dialog shows its line columns
 * whole. windows() builds a list of named factories, and the data function turns each one into a
 * test row that carries only its position. The test calls windows() again and builds the window at
 * that position, so the list must come out in the same order every time. main calls
 * useLaptopScreen before the QApplication exists, and the test then requires the primary screen's
 * available area to be exactly that size.
 */
#include "access/OperatorLogin.h"
#include "access/OperatorsWindow.h"
#include "clients/ClientEditor.h"
#include "clients/ClientSearchDialog.h"
#include "clients/ClientStatisticsWindow.h"
#include "clients/MainWindow.h"
#include "maintenance/DataBackWindow.h"
#include "maintenance/DataClearWindow.h"
#include "records/CallerEditor.h"
#include "records/CallerListWindow.h"
#include "records/ClientPicker.h"
#include "records/ClientRecordEditor.h"
#include "records/ManagerRecordEditor.h"
#include "records/RecordForms.h"
#include "records/RecordManagerWindow.h"
#include "records/ReminderOverview.h"
#include "records/StatisticsListWindow.h"
#include "reference/CodeListWindow.h"
#include "reference/CompanyInfoWindow.h"
#include "reference/CustomSettingsWindow.h"
#include "reference/EmployeeListWindow.h"
#include "reference/GoodsCatalogueWindow.h"
#include "reference/GoodsPicker.h"
#include "sales/SalesDocumentWindow.h"
#include "sales/SalesEntryDialog.h"
#include "sales/SalesLinesGrid.h"
#include "sales/SalesQueryWindow.h"
#include "support/LaptopScreen.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/NumberCells.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

using MakeWindow = std::function<std::unique_ptr<QWidget>(AppContext &)>;

// Every editor and list window, by a name for the report.
QList<std::pair<QString, MakeWindow>> windows()
{
    // The order of appends is the order of the test rows, and each row refers to its factory only
    // by index.
    QList<std::pair<QString, MakeWindow>> list;
    list.append({QStringLiteral("main window"), [](AppContext &c) {
                     auto window = std::make_unique<MainWindow>(c);
                     // The main window is signed in before it is handed back, so it is measured in
                     // its signed-in state.
                     window->applySignIn();
                     return std::unique_ptr<QWidget>(std::move(window));
                 }});
    list.append({QStringLiteral("client editor"), [](AppContext &c) {
                     return std::make_unique<ClientEditor>(c);
                 }});
    list.append({QStringLiteral("client search"), [](AppContext &c) {
                     return std::make_unique<ClientSearchDialog>(c);
                 }});
    // Adds one row per record form, named by the form's objectName, each opening a
    // ClientRecordEditor on that form.
    for (const RecordForm &form : RecordForms::all())
        list.append({form.objectName, [&form](AppContext &c) {
                         return std::make_unique<ClientRecordEditor>(c, form);
                     }});
    // Each manager kind adds two rows: its manager window and, under the editor's own name, its
    // record editor.
    for (const RecordManagerKind &kind : RecordManagerKinds::all()) {
        list.append({kind.objectName, [&kind](AppContext &c) {
                         return std::make_unique<RecordManagerWindow>(c, kind.kind);
                     }});
        list.append({kind.editorObjectName, [&kind](AppContext &c) {
                         return std::make_unique<ManagerRecordEditor>(c, kind);
                     }});
    }
    // Adds one row per statistics list kind.
    for (const StatisticsListKind &kind : StatisticsListKinds::all())
        list.append({kind.objectName, [&kind](AppContext &c) {
                         return std::make_unique<StatisticsListWindow>(c, kind.kind);
                     }});
    list.append({QStringLiteral("client picker"), [](AppContext &c) {
                     // The picker is opened for the sales-document target.
                     return std::make_unique<ClientPicker>(c, PickTarget::SalesDocument);
                 }});
    list.append({QStringLiteral("sales document"), [](AppContext &c) {
                     return std::make_unique<SalesDocumentWindow>(c);
                 }});
    list.append({QStringLiteral("sales entry"), [](AppContext &c) {
                     return std::make_unique<SalesEntryDialog>(c);
                 }});
    list.append({QStringLiteral("sales query"), [](AppContext &c) {
                     return std::make_unique<SalesQueryWindow>(c);
                 }});
    list.append({QStringLiteral("goods catalogue"), [](AppContext &c) {
                     return std::make_unique<GoodsCatalogueWindow>(c);
                 }});
    list.append({QStringLiteral("goods picker"), [](AppContext &c) {
                     return std::make_unique<GoodsPicker>(c);
                 }});
    list.append({QStringLiteral("code lists"), [](AppContext &c) {
                     return std::make_unique<CodeListWindow>(c);
                 }});
    list.append({QStringLiteral("operators"), [](AppContext &c) {
                     return std::make_unique<OperatorsWindow>(c);
                 }});
    list.append({QStringLiteral("backup"), [](AppContext &c) {
                     return std::make_unique<DataBackWindow>(c);
                 }});
    list.append({QStringLiteral("data clearing"), [](AppContext &c) {
                     return std::make_unique<DataClearWindow>(c);
                 }});
    list.append({QStringLiteral("reminders"), [](AppContext &c) {
                     return std::make_unique<ReminderOverview>(c);
                 }});
    list.append({QStringLiteral("caller list"), [](AppContext &c) {
                     return std::make_unique<CallerListWindow>(c);
                 }});
    list.append({QStringLiteral("caller editor"), [](AppContext &c) {
                     // The caller editor is opened in Change mode.
                     return std::make_unique<CallerEditor>(c, CallerEditor::Opening::Change);
                 }});
    list.append({QStringLiteral("client statistics"), [](AppContext &c) {
                     return std::make_unique<ClientStatisticsWindow>(c);
                 }});
    list.append({QStringLiteral("employees"), [](AppContext &c) {
                     return std::make_unique<EmployeeListWindow>(c);
                 }});
    list.append({QStringLiteral("custom settings"), [](AppContext &c) {
                     return std::make_unique<CustomSettingsWindow>(c);
                 }});
    list.append({QStringLiteral("company information"), [](AppContext &c) {
                     return std::make_unique<CompanyInfoWindow>(c);
                 }});
    return list;
}

// Room for the title bar the window manager adds.
constexpr int TitleBar = 32;

} // namespace

// Qt Test case: a data-driven size check over every window in windows(), plus a column check on
// the sales entry dialog.
class TestWindowsFit : public QObject
{
    Q_OBJECT
private slots:
    void fitsALaptopScreen_data();
    void fitsALaptopScreen();
    void salesEntryShowsEveryColumn();
};

// The data table holds only an int index per row, named for the report; the factories themselves
// are rebuilt in the test.
void TestWindowsFit::fitsALaptopScreen_data()
{
    QTest::addColumn<int>("index");
    const auto all = windows();
    for (qsizetype i = 0; i < all.size(); ++i)
        QTest::newRow(qPrintable(all.at(i).first)) << int(i);
}

// Shown as it opens, each window fits the 1366 × 768 screen with its title bar, and its layout
// lets it be no larger.
void TestWindowsFit::fitsALaptopScreen()
{
    QFETCH(int, index);
    // Each row gets its own database, so no window sees what another row's window wrote.
    TestDatabase db;
    VARNEL_REQUIRE(db);
    // Operator 000 is loaded into the context before the window is made, because every factory
    // builds its window from that context.
    QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // If the screen is any other size, the row stops here rather than measuring against the wrong
    // bounds.
    QCOMPARE(available.size(), QSize(1366, 768));
    const std::unique_ptr<QWidget> window = windows().at(index).second(db.context());
    window->show();
    // The frame geometry is read only after the window is exposed, once it has been laid out and
    // placed on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QSize size = window->frameGeometry().size();
    // The title bar allowance is added to the height only: a frame 736 high passes (736 + 32 =
    // 768), and one 737 high fails.
    QVERIFY2(size.width() <= available.width() && size.height() + TitleBar <= available.height(),
             qPrintable(QStringLiteral("%1×%2").arg(size.width()).arg(size.height())));
    // The larger of the two in each dimension is the smallest size the window allows; for example,
    // a hint of 800×500 with a minimum of 900×400 gives 900×500.
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    QVERIFY2(least.width() <= available.width() && least.height() + TitleBar <= available.height(),
             qPrintable(QStringLiteral("at least %1×%2").arg(least.width()).arg(least.height())));
    window->close();
}

// The entry of a sales document from the client shows every column of its lines whole, amounts of
// ten thousand and more included, without scrolling sideways.
void TestWindowsFit::salesEntryShowsEveryColumn()
{
    TestDatabase db;
    VARNEL_REQUIRE(db);
    QVERIFY(OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")));
    // Client 1 is the owner of the document inserted next.
    QVERIFY(db.data().RunSQL(
        QStringLiteral("INSERT INTO t_client (F_cltID, F_code, F_name) VALUES (1, 'HX', '华信科技')")));
    // The date is bound as a parameter. The total has five digits before the point, so it tests
    // amounts of ten thousand and more.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSrec (F_cltID, F_code, F_FHemp, F_date, F_totalPrice) "
                                            "VALUES (1, 'XS20261201001', '李四', ?, 11717.5)"),
                             {QDate(2026, 12, 1)}));
    // A single line whose price times quantity (2343.5 × 5) equals the document's total of
    // 11717.5.
    QVERIFY(db.data().RunSQL(QStringLiteral("INSERT INTO t_XSdetail (F_code, F_GDcode, F_GDname, F_type, F_spec, "
                                            "F_unit, F_price, F_amount, F_rate, F_totalPrice, F_memo1) VALUES "
                                            "('XS20261201001', '000001', '精密轴承6205型', '五金', 'M8×40', '套', "
                                            "2343.5, 5, 1, 11717.5, '加急')")));
    // F_ID is the generated key and is distinct from F_cltID. value_or(0) gives 0 when no row is
    // found.
    const qint64 clientId = db.data().GetIntValue(QStringLiteral("SELECT F_ID FROM t_client")).value_or(0);
    const qint64 documentId = db.data().GetIntValue(QStringLiteral("SELECT F_ID FROM t_XSrec")).value_or(0);
    SalesEntryDialog entry(db.context());
    // The document is opened for change by its F_ID key, under the client's generated id.
    QVERIFY(entry.prepare(EditMode::Change, clientId, {{QStringLiteral("F_ID"), documentId}}));
    entry.show();
    QVERIFY(QTest::qWaitForWindowExposed(&entry));
    QTableView *view = entry.lines()->grid()->view();
    // The lines may still be loading after the dialog shows, so the row count is polled until it
    // reaches one.
    QTRY_COMPARE(view->model()->rowCount(), 1);
    for (const char *field : {"F_GDname", "F_amount", "F_price", "F_totalPrice", "F_memo1", "F_rate"}) {
        const int column = entry.lines()->columnOf(QString::fromLatin1(field));
        QVERIFY2(!view->isColumnHidden(column), field);
        // A column is whole when its left edge is at or after the viewport's start and its right
        // edge is at or before the viewport's width.
        const int right = view->columnViewportPosition(column) + view->columnWidth(column);
        QVERIFY2(view->columnViewportPosition(column) >= 0 && right <= view->viewport()->width(), field);
        // A number is shown whole, never as "####".
        const QString text = view->model()->index(0, column).data().toString();
        // Only numeric columns face the width check; the goods name and memo are text and are
        // skipped.
        if (QByteArray(field) != "F_GDname" && QByteArray(field) != "F_memo1")
            QVERIFY2(view->columnWidth(column)
                         >= NumberCells::neededWidth(view->fontMetrics(), view->style(), view, text),
                     field);
    }
}

int main(int argc, char *argv[])
{
    // Called before QApplication is constructed, so the application starts with the laptop-sized
    // screen.
    useLaptopScreen();
    QApplication app(argc, argv);
    TestWindowsFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsfit.moc"
