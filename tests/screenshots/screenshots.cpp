// Renders the program's windows to PNG files on a throwaway home, under the offscreen platform with
// a screen of 1366 × 768; each window's size is printed, and those too large for it are named.
#include "access/LimitEditor.h"
#include "access/LoginDialog.h"
#include "access/OperatorLogin.h"
#include "access/OperatorsWindow.h"
#include "access/PasswordDialog.h"
#include "access/SalesmanChooser.h"
#include "app/SplashWindow.h"
#include "clients/AboutDialog.h"
#include "clients/ClientEditor.h"
#include "clients/ClientListPanel.h"
#include "clients/ClientSearchDialog.h"
#include "clients/ClientStatisticsWindow.h"
#include "clients/MainWindow.h"
#include "clients/RelatedRecordsPanel.h"
#include "clients/ReportManagerDialog.h"
#include "core/AppContext.h"
#include "core/Backup.h"
#include "db/RecordValues.h"
#include "maintenance/DataBackWindow.h"
#include "maintenance/DataClearWindow.h"
#include "maintenance/EmailExportWindow.h"
#include "maintenance/ExcelImportWizard.h"
#include "records/CallerEditor.h"
#include "records/CallerListWindow.h"
#include "records/ClientPicker.h"
#include "records/ClientRecordEditor.h"
#include "records/ManagerRecordEditor.h"
#include "records/RecordForms.h"
#include "records/RecordManagerWindow.h"
#include "records/ReminderOverview.h"
#include "records/StatisticsListWindow.h"
#include "reference/CategoryTreeWindow.h"
#include "reference/CodeListWindow.h"
#include "reference/CompanyInfoWindow.h"
#include "reference/CustomSettingsWindow.h"
#include "reference/EmployeeEditor.h"
#include "reference/EmployeeListWindow.h"
#include "reference/GoodsCatalogueWindow.h"
#include "reference/GoodsEditor.h"
#include "reference/GoodsPicker.h"
#include "reference/ImageViewer.h"
#include "reports/DesignerCanvas.h"
#include "reports/Report.h"
#include "reports/ReportCatalogue.h"
#include "reports/ReportDesigner.h"
#include "reports/ReportFixtures.h"
#include "reports/ReportPreview.h"
#include "reports/ShowTemplate.h"
#include "sales/SalesDocument.h"
#include "sales/SalesDocumentPrint.h"
#include "sales/SalesDocumentWindow.h"
#include "sales/SalesEntryDialog.h"
#include "sales/SalesQueryWindow.h"
#include "support/ClientGenerator.h"
#include "support/LaptopScreen.h"
#include "support/ReportSamples.h"
#include "support/ScriptedPrompter.h"
#include "widgets/ApplicationSetup.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/GridCursor.h"
#include "widgets/PrintPreview.h"
#include "widgets/SqlListModel.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Shows the widget, waits until it is exposed and then 50 ms more so pending layout and painting
// settle, and grabs it to name.png in the folder. The returned flag reflects only whether the
// image was written; the fit check just adds a note to the printed line.
bool save(QWidget &widget, const QString &folder, const QString &name)
{
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget))
        return false;
    QTest::qWait(50);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool ok = widget.grab().save(file);
    // Windows larger than the laptop screen (less a title bar) are named, to be looked at.
    const QSize size = widget.frameGeometry().size();
    const QRect available = widget.screen()->availableGeometry();
    // 32 pixels are reserved for a title bar, so a frame fits only if it is at least 32 pixels
    // shorter than the screen's available height.
    const bool fits = size.width() <= available.width() && size.height() + 32 <= available.height();
    std::printf("%s %s %dx%d%s\n", ok ? "wrote" : "FAILED", qPrintable(file), size.width(), size.height(),
                fits ? "" : " DOES NOT FIT THE SCREEN");
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    // The smallest screen the program is used on.
    useLaptopScreen();
    QApplication app(argc, argv);
    // A missing translation only warns; the run continues with English Qt dialogs.
    if (!setUpApplication(app))
        std::fprintf(stderr, "Qt's Chinese translation is not installed: Qt's dialogs show English\n");
    // The first argument, if given, names the output folder, which is created with its parents;
    // otherwise a screenshots folder under the working directory is used.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(folder);

    // The program home lives in a temporary directory that is removed when main returns.
    QTemporaryDir home;
    ScriptedPrompter prompter;
    // A fixed clock keeps every date shown and every default date range the same from run to run.
    FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
    // Every window below shares this context with its database, prompter and clock.
    AppContext context(home.path(), prompter, clock);
    QString error;
    if (!context.connect(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // Each step ANDs its result into ok, so a failure doesn't stop the run but turns the exit code
    // to 1.
    bool ok = true;
    SplashWindow splash;
    ok &= save(splash, folder, QStringLiteral("splash"));
    splash.close();

    LoginDialog login(context, false);
    ok &= save(login, folder, QStringLiteral("login"));
    login.hide();

    // An operator state is loaded first, so applySignIn has a signed-in operator to apply.
    OperatorLogin::LoadOperatorState(context, QStringLiteral("000"), QStringLiteral("系统管理员"));
    // Grabbed before any clients are generated, so the main window appears without data.
    MainWindow empty(context);
    empty.applySignIn();
    ok &= save(empty, folder, QStringLiteral("main-window-empty"));
    empty.hide();

    // A workspace with clients and their records.
    if (!generateClients(context.database(), 500, 20261211, &error)
        || !generateClientRecords(context.database(), 4000, 20, 7, &error)) {
        // Generation failures end the run at once with exit code 1, unlike the later steps, which
        // only clear ok.
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    MainWindow window(context);
    window.applySignIn();
    window.show();
    ok &= QTest::qWaitForWindowExposed(&window);
    // Row 2 becomes the current client before the totals are refreshed; the client editor and
    // record editors below all work on this current client.
    window.clients()->grid()->view()->setCurrentIndex(window.clients()->model()->index(2, 1));
    window.clients()->refreshTotals();
    ok &= save(window, folder, QStringLiteral("main-window"));
    // Enlarged, the grids take the room (a larger screen than the laptop's: named as not fitting).
    window.resize(1400, 950);
    QTest::qWait(50);
    ok &= save(window, folder, QStringLiteral("main-window-1400x950"));
    window.hide();

    // The reference windows over a small catalogue.
    const QStringList goods {"螺丝 M8|五金|个|0.35",         "六角螺母 M8|五金|个|0.2", "平垫片 8mm|五金|个|0.05",
                             "铜芯电线 2.5平方|电子|米|3.8", "五孔插座|电子|个|12.5",   "不锈钢板 1.2mm|金属|张|268"};
    // Each entry is name|type|unit|price. Codes are the one-based index padded to six digits, and
    // the two further prices are 1.2 and 1.1 times the base, so 0.35 gives 0.42 and 0.385.
    for (qsizetype i = 0; i < goods.size(); ++i) {
        const QStringList f = goods.at(i).split(u'|');
        ok &= context.data().RunSQL(QStringLiteral("INSERT INTO t_goods (F_code, F_name, F_type, F_spec, F_unit, "
                                                   "F_price, F_price1, F_price2, F_memo1) VALUES (?, ?, ?, '', ?, ?, "
                                                   "?, ?, '')"),
                                    {QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')), f.at(0), f.at(1),
                                     f.at(2), f.at(3).toDouble(), f.at(3).toDouble() * 1.2, f.at(3).toDouble() * 1.1});
    }
    CodeListWindow codeLists(context);
    ok &= save(codeLists, folder, QStringLiteral("code-lists"));
    codeLists.hide();
    CategoryTreeWindow industries(context);
    industries.Prepare(CategoryTreeWindow::Picking);
    // The C++ literal yields a path that starts with two backslashes and separates its levels with
    // one.
    industries.selectPath(QStringLiteral("\\\\制造业\\食品制造业"));
    ok &= save(industries, folder, QStringLiteral("industry-tree"));
    industries.hide();
    GoodsCatalogueWindow catalogue(context);
    ok &= save(catalogue, folder, QStringLiteral("goods-catalogue"));
    catalogue.hide();
    // The editor opens in change mode on the values of the catalogue model's row 3, which is why
    // the catalogue is shown and loaded first.
    GoodsEditor editor(context, EditMode::Change, catalogue.model()->rowValues(3));
    ok &= save(editor, folder, QStringLiteral("goods-editor"));
    editor.hide();
    // The employees, one with a photo and one who has left.
    {
        // A simple face is drawn and encoded as PNG bytes in memory; these become the first
        // employee's stored photo.
        QImage face(102, 100, QImage::Format_RGB32);
        face.fill(QColor(225, 235, 245));
        QPainter painter(&face);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(245, 215, 185));
        painter.drawEllipse(QPointF(51, 45), 26, 30);
        painter.setBrush(QColor(70, 90, 140));
        painter.drawRect(20, 82, 62, 18);
        painter.end();
        QByteArray photo;
        QBuffer buffer(&photo);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
        EmployeeRecord staff(context.database());
        const QStringList people {"王建国|男|销售部|销售经理|本科|13800138001",
                                  "李晓梅|女|财务部|会计|大专|13900139002", "张伟|男|销售部|业务员|本科|13700137003",
                                  "陈静|女|行政部|文员|高中|13600136004"};
        // Each entry is name|sex|dept|duty|education|phone. Birthdays fall in year 1980+3i and
        // month 3+i, and only the fourth person gets flag set.
        for (qsizetype i = 0; i < people.size(); ++i) {
            const QStringList f = people.at(i).split(u'|');
            Employee e;
            e.name = f.at(0);
            e.sex = f.at(1);
            e.dept = f.at(2);
            e.duty = f.at(3);
            e.xueLI = f.at(4);
            e.phone = f.at(5);
            e.birthday = QDate(1980 + int(i) * 3, 3 + int(i), 12);
            e.flag = i == 3;
            if (i == 0) {
                e.imagePath = QStringLiteral("wangjianguo.png");
                e.image = photo;
            }
            // save returns a result whose outcome.ok is folded into ok.
            ok &= staff.save(EditMode::New, 0, e).outcome.ok;
        }
        EmployeeListWindow employees(context);
        // Ticking the box before the query makes the flagged employee appear in the list too.
        employees.includeLeftBox()->setChecked(true);
        employees.show();
        ok &= QTest::qWaitForWindowExposed(&employees);
        // The query runs after exposure, so the grab holds the listed rows.
        employees.runQuery();
        ok &= save(employees, folder, QStringLiteral("employees"));
        employees.hide();
        EmployeeEditor employee(context, EditMode::Change, employees.model()->rowValues(0));
        ok &= save(employee, folder, QStringLiteral("employee-editor"));
        employee.hide();
        ImageViewer viewer(context);
        // The viewer shows whatever photo the editor loaded for the first listed employee.
        viewer.setPhoto(employee.photo());
        // The zoom is two steps past actual size.
        viewer.setZoomLevel(ImageViewer::ActualSize + 2);
        ok &= save(viewer, folder, QStringLiteral("image-viewer"));
        viewer.hide();
    }
    // Operators, roles and the password.
    OperatorsWindow operators(context);
    ok &= save(operators, folder, QStringLiteral("operators"));
    operators.hide();
    // A new operator; the role editor below opens role 001 in change mode and is grabbed on its
    // first two tab pages.
    LimitEditor operatorEditor(context, LimitEditor::Kind::Operator, EditMode::New);
    ok &= save(operatorEditor, folder, QStringLiteral("operator-editor"));
    operatorEditor.hide();
    LimitEditor roleEditor(context, LimitEditor::Kind::Role, EditMode::Change, QStringLiteral("001"));
    ok &= save(roleEditor, folder, QStringLiteral("role-editor-0-role"));
    roleEditor.findChild<QTabWidget *>(QStringLiteral("pcLimit"))->setCurrentIndex(1);
    ok &= save(roleEditor, folder, QStringLiteral("role-editor-1-permissions"));
    roleEditor.hide();
    // The chooser opens with an empty initial selection.
    SalesmanChooser salesmen(context, {});
    ok &= save(salesmen, folder, QStringLiteral("salesman-chooser"));
    salesmen.hide();
    // The password dialog stays shown until after the about box has been saved.
    PasswordDialog password(context);
    ok &= save(password, folder, QStringLiteral("password"));

    // Company information, custom settings (both pages) and the about box.
    CompanyInfoWindow company(context);
    ok &= save(company, folder, QStringLiteral("company-info"));
    CustomSettingsWindow settings(context);
    auto *settingPages = settings.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    // One file per settings tab, numbered from 0.
    for (int page = 0; page < settingPages->count(); ++page) {
        settingPages->setCurrentIndex(page);
        ok &= save(settings, folder, QStringLiteral("custom-settings-%1").arg(page));
    }
    AboutDialog about(context);
    ok &= save(about, folder, QStringLiteral("about"));
    password.hide();

    GoodsPicker picker(context);
    // The callback accepts every row picked.
    picker.startAdding(GoodsPickMode::SalesDocument, [](const QVariantMap &) { return true; });
    ok &= save(picker, folder, QStringLiteral("goods-picker"));
    picker.hide();

    // The reminders due and the client statistics by type.
    ReminderOverview reminders(context);
    ok &= save(reminders, folder, QStringLiteral("reminders"));
    reminders.hide();
    ClientStatisticsWindow statistics(context);
    // Every edit date: the generated clients were edited over years, hardly any this month.
    for (const char *name : {"dtpfromDate", "dtptoDate"})
        statistics.findChild<CheckedDateEdit *>(QString::fromLatin1(name))->setChecked(false);
    statistics.runQuery();
    // Waits up to 5 seconds for the counting to finish; a timeout clears ok, but both pages are
    // still saved.
    ok &= QTest::qWaitFor([&statistics] { return !statistics.isCounting(); }, 5000);
    ok &= save(statistics, folder, QStringLiteral("client-statistics-0-chart"));
    statistics.pages()->setCurrentIndex(1);
    ok &= save(statistics, folder, QStringLiteral("client-statistics-1-list"));
    statistics.hide();

    // The advanced search with a ticked date row.
    ClientSearchDialog search(context);
    search.findChild<QCheckBox *>(QStringLiteral("chkDate0"))->setChecked(true);
    ok &= save(search, folder, QStringLiteral("client-search"));
    search.hide();

    // The client editor on a client with contacts and products, one picture a page.
    ClientEditor client(context);
    // Opens the client made current on row 2 of the main window's list.
    client.prepare(EditMode::Change, window.clients()->currentClient());
    client.show();
    ok &= QTest::qWaitForWindowExposed(&client);
    // The names follow the tab order of client.pages(), one file for each tab.
    const QStringList pages {"memo", "main-contact", "contacts", "products", "custom"};
    for (int page = 0; page < pages.size(); ++page) {
        client.pages()->setCurrentIndex(page);
        ok &= save(client, folder, QStringLiteral("client-editor-%1-%2").arg(page).arg(pages.at(page)));
    }
    client.hide();

    // The record editors of the pages below the list, each on the current client's first record
    // of its kind (a new one where it has none).
    const qint64 clientId = recordValue(window.clients()->currentClient(), QStringLiteral("F_ID")).toLongLong();
    // For each record form, the related panel switches to that kind and its current record opens
    // in change mode; an empty map means the client has no record of that kind, and a new one is
    // prepared instead.
    for (const RecordForm &form : RecordForms::all()) {
        window.related()->chooseKind(form.kind);
        const QVariantMap record = window.related()->currentRecord();
        ClientRecordEditor recordEditor(context, form);
        recordEditor.prepare(record.isEmpty() ? EditMode::New : EditMode::Change, clientId, record);
        ok &= save(recordEditor, folder, QStringLiteral("record-editor-%1-%2").arg(form.kind).arg(form.objectName));
        recordEditor.hide();
    }

    // The record managers over every date, each with its editor on its first row.
    for (const RecordManagerKind &kind : RecordManagerKinds::all()) {
        RecordManagerWindow manager(context, kind.kind);
        manager.show();
        ok &= QTest::qWaitForWindowExposed(&manager);
        // Unticking the from-date lists every date; row 0 is then made current, so the editor
        // below opens on it through the manager's cursor.
        manager.fromDate()->setChecked(false);
        manager.grid()->view()->setCurrentIndex(manager.model()->index(0, 1));
        ok &= save(manager, folder, QStringLiteral("record-manager-%1").arg(kind.layoutName));
        // The editor shares the manager's grid cursor and takes the manager as its parent.
        ManagerRecordEditor managerEditor(context, kind, manager.cursor(), &manager);
        managerEditor.prepare(EditMode::Change, manager.cursor()->current());
        ok &= save(managerEditor, folder, QStringLiteral("record-manager-editor-%1").arg(kind.editorObjectName));
        managerEditor.hide();
        manager.hide();
    }

    // The statistics lists after 查询 over every date.
    for (const StatisticsListKind &kind : StatisticsListKinds::all()) {
        StatisticsListWindow list(context, kind.kind);
        list.show();
        ok &= QTest::qWaitForWindowExposed(&list);
        // Both date bounds are unticked before the query, so every date is counted.
        list.findChild<CheckedDateEdit *>(QStringLiteral("dtpFromDate"))->setChecked(false);
        list.findChild<CheckedDateEdit *>(QStringLiteral("dtpToDate"))->setChecked(false);
        list.runQuery();
        ok &= save(list, folder, QStringLiteral("statistics-%1").arg(kind.layoutName));
        list.hide();
    }

    // The caller records and one of them in the editor, with the box that makes a client of it.
    {
        // The five values of each list fill F_CLTname, F_LDmem, F_LDtype, F_CLtype and F_mem in
        // that order. Every row gets F_cltID 0, an empty client code, today's date for both dates
        // and the session's operator.
        for (const QStringList &c : {QStringList {"刘女士", "询问新品价格", "咨询", "电话回复", "下周寄样品"},
                                     QStringList {"陈先生", "设备异响", "投诉", "上门", "已派维修"},
                                     QStringList {"周经理", "想了解代理政策", "咨询", "面谈", ""}})
            ok &= context.data().RunSQL(
                QStringLiteral("INSERT INTO LdCltRec (F_cltID, F_date, F_CLTcode, F_CLTname, F_LDmem, F_LDtype, "
                               "F_LDdate, F_CLtype, F_mem, F_operName) VALUES (0, ?, '', ?, ?, ?, ?, ?, ?, ?)"),
                {context.clock().today(), c.at(0), c.at(1), c.at(2), context.clock().today(), c.at(3), c.at(4),
                 context.session().CurOperName});
        CallerListWindow callers(context);
        ok &= save(callers, folder, QStringLiteral("callers"));
        callers.hide();
        CallerEditor caller(context, CallerEditor::Opening::Change, callers.model()->rowValues(0));
        ok &= save(caller, folder, QStringLiteral("caller-editor"));
        caller.hide();
    }

    // A goods list in the report preview, and the same with a broken expression.
    ReportTemplate list = ReportFixtures::listReport(QStringLiteral("PageMaxRow"));
    for (int band : {2, 3})
        for (ReportObject &object : list.bands[band].objects)
            object.frame.sides = Frame::All;
    list.bands[0].objects[0].font.pointSize = 16;
    list.bands[0].objects[0].font.bold = true;
    list.bands[0].objects[0].alignment = Qt::AlignCenter;
    Report report;
    report.setTemplate(list);
    report.setDataset(QStringLiteral("frxDM"), ReportFixtures::goods(25));
    report.setVariable(QStringLiteral("PageMaxRow"), 20);
    report.setMemoText(QStringLiteral("MemoDate"), QStringLiteral("统计日期：自 启用系统 至 记帐最后一天"));
    ReportPreview preview(report, context);
    ok &= save(preview, folder, QStringLiteral("report-preview"));
    preview.hide();
    // Band 3's object 2 is turned into an incomplete expression to grab the preview with its
    // errors; list is changed in place and its text is restored before the designer below.
    list.bands[3].objects[2].text = QStringLiteral("[F_money * ]");
    Report broken;
    broken.setTemplate(list);
    broken.setDataset(QStringLiteral("frxDM"), ReportFixtures::goods(25));
    ReportPreview brokenPreview(broken, context);
    ok &= save(brokenPreview, folder, QStringLiteral("report-preview-errors"));
    brokenPreview.hide();

    // Each shipped template over sample rows, as its window would preview it.
    for (const ReportEntry &entry : ReportCatalogue::all()) {
        Report shipped;
        prepareTemplate(shipped, context, entry.fileName, ReportSamples::inputs(entry));
        ReportPreview shippedPreview(shipped, context);
        // The file name up to its first dot names the picture, so frOutXiaoShouDeptCX.fr3 gives
        // template-frOutXiaoShouDeptCX.
        ok &= save(shippedPreview, folder, QStringLiteral("template-%1").arg(entry.fileName.section(u'.', 0, 0)));
        shippedPreview.hide();
    }
    // The report manager gets the main window's client panel, with the main window as parent.
    ReportManagerDialog manager(context, *window.clients(), &window);
    ok &= save(manager, folder, QStringLiteral("report-manager"));
    manager.hide();

    // A grid's printout in the same preview.
    QList<GridColumn> gridColumns {{QStringLiteral("F_code"), QStringLiteral("编号"), 60},
                                   {QStringLiteral("F_name"), QStringLiteral("名称"), 200},
                                   {QStringLiteral("F_memo"), QStringLiteral("备注"), 120}};
    QList<QVariantList> gridRows;
    // 60 rows coded 001 to 060; every third row has a long memo to show wrapped cells.
    for (int i = 1; i <= 60; ++i)
        gridRows.append({QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("行业类别%1").arg(i),
                         i % 3 == 0 ? QStringLiteral("较长的备注文字会在单元格里折行显示") : QString()});
    MemoryGridSource gridSource(gridColumns, gridRows);
    const std::unique_ptr<GridPreview> gridPreview
        = makeGridPreview(nullptr, gridSource, QStringLiteral("行业类别设置"), 0, QStringLiteral("date"), {}, context);
    gridPreview->resize(900, 700);
    ok &= save(*gridPreview, folder, QStringLiteral("grid-preview"));
    gridPreview->hide();

    // The designer on the same goods list, a data row's amount selected.
    list.bands[3].objects[2].text = QStringLiteral("[F_money]");
    // The template is given a file name inside the temporary home's Qr folder.
    list.fileName = QDir(home.path()).filePath(QStringLiteral("Qr/frGoodSet.fr3"));
    // The field names for frxDM come from a one-row goods dataset.
    ReportDesigner designer(context, list, {{QStringLiteral("frxDM"), ReportFixtures::goods(1)->fieldNames()}});
    // Selects band 3's object 2, the amount cell, and then the whole band for the second picture.
    designer.canvas()->selectObject({3, 2});
    ok &= save(designer, folder, QStringLiteral("report-designer"));
    designer.canvas()->selectBand(3);
    ok &= save(designer, folder, QStringLiteral("report-designer-band"));
    designer.hide();

    // A sales document of the first client: the window, the entry from the client, its printed form.
    {
        // The first client by F_ID is read with a plain query; its F_ID identifies the client to
        // the entry dialog, while startNew gets its F_cltID.
        SalesDocument sale(context.database(), context.session(), SalesDocument::Form::EntryDialog);
        QSqlQuery first(context.database().connection());
        first.exec(QStringLiteral("SELECT F_ID, F_cltID FROM t_client ORDER BY F_ID"));
        first.next();
        const qint64 saleClientId = first.value(0).toLongLong();
        sale.startNew(clock.today(), first.value(1).toLongLong());
        // finish releases the query before the document is saved.
        first.finish();
        sale.header().shipper = QStringLiteral("张三");
        sale.header().receiver = QStringLiteral("李经理");
        sale.header().address = QStringLiteral("上海市浦东新区张江路88号");
        // Six lines coded 000001 to 000006, with amounts 2 to 7 and prices from 128.5 upward in
        // steps of 10. Only the third line has rate 0.9, and updateLineAmount recomputes each
        // line's amount once its fields are set.
        for (int i = 0; i < 6; ++i) {
            RowBuffer &lines = sale.lines();
            const int row = lines.appendRow(SalesDocument::newLineValues());
            lines.setValue(row, QStringLiteral("F_GDcode"), QStringLiteral("00000%1").arg(i + 1));
            lines.setValue(row, QStringLiteral("F_GDname"), QStringLiteral("精密轴承%1型").arg(i + 1));
            lines.setValue(row, QStringLiteral("F_unit"), QStringLiteral("套"));
            lines.setValue(row, QStringLiteral("F_amount"), double(i + 2));
            lines.setValue(row, QStringLiteral("F_price"), 128.5 + 10 * i);
            lines.setValue(row, QStringLiteral("F_rate"), i == 2 ? 0.9 : 1.0);
            sale.updateLineAmount(row);
        }
        // Saving gives the header the id that the entry dialog and the reload below use.
        ok &= sale.save(clock.today()).ok;
        SalesDocumentWindow sales(context);
        ok &= save(sales, folder, QStringLiteral("sales-document-window"));
        sales.hide();
        SalesEntryDialog entry(context);
        // Change mode on the saved document, located by its F_ID, for the client read above.
        entry.prepare(EditMode::Change, saleClientId, {{QStringLiteral("F_ID"), sale.header().id}});
        ok &= save(entry, folder, QStringLiteral("sales-entry"));
        entry.hide();
        sale.load(sale.header().id); // with its client, as the window shows it
        Report printed;
        prepareTemplate(printed, context, SalesDocumentPrint::templateFile(SalesDocumentPrint::Form::Standard),
                        SalesDocumentPrint::inputs(context, sale.header(), sale.lines()));
        ReportPreview salesPreview(printed, context);
        ok &= save(salesPreview, folder, QStringLiteral("sales-document-preview"));
        salesPreview.hide();

        SalesQueryWindow query(context);
        query.runQuery();
        ok &= save(query, folder, QStringLiteral("sales-query"));
        query.hide();
        ClientPicker clients(context, PickTarget::SalesDocument);
        ok &= save(clients, folder, QStringLiteral("client-picker"));
        clients.hide();
    }

    // The maintenance windows, with a verified backup listed.
    {
        // The backup folder is stored in SysInfo and created, and a copy is written there under
        // today's file name, so the backup window has one file to list.
        const QString backups = home.filePath(QStringLiteral("backup"));
        context.data().RunSQL(QStringLiteral("UPDATE SysInfo SET F_BakPath = ?"), {backups});
        QDir().mkpath(backups);
        Backup::writeCopy(context.database(), Backup::backupFileName(backups, clock.today()), &error);
        DataBackWindow backup(context);
        ok &= save(backup, folder, QStringLiteral("backup-window"));
        backup.hide();
        DataClearWindow clearing(context);
        ok &= save(clearing, folder, QStringLiteral("data-clearing"));
        clearing.hide();
        EmailExportWindow emails(context, EmailExport::allClients());
        ok &= save(emails, folder, QStringLiteral("email-export"));
        emails.hide();
    }

    // The import wizard's four pages on the sample workbook shipped beside the program.
    {
        ExcelImportWizard wizard(context);
        // The path is given with native separators, in the same form as a typed path.
        wizard.findChild<QLineEdit *>(QStringLiteral("edtXlsFileName"))
            ->setText(QDir::toNativeSeparators(ExcelImportWizard::sampleFile(context)));
        // Button4 is the button that moves the wizard on.
        auto *next = wizard.findChild<QPushButton *>(QStringLiteral("Button4"));
        const QStringList wizardPages {QStringLiteral("import-prepare"), QStringLiteral("import-source"),
                                       QStringLiteral("import-mapping"), QStringLiteral("import-preview")};
        for (int step = 0; step < wizardPages.size(); ++step) {
            if (step > 0)
                next->click();
            // A step that didn't advance means the wizard stopped; the prompter's messages are
            // printed with the page name, and no later page is attempted.
            if (wizard.step() != step) {
                std::fprintf(stderr, "the import wizard stopped before %s: %s\n", qPrintable(wizardPages.at(step)),
                             qPrintable(prompter.messageTexts().join(u'|')));
                ok = false;
                break;
            }
            ok &= save(wizard, folder, wizardPages.at(step));
        }
        wizard.hide();
    }

    // Qt's own file dialog, as the start-up recovery shows it.
    QFileDialog files(nullptr, QStringLiteral("连接网络数据库"), home.path(),
                      QStringLiteral("SQLite数据库 (*.db);;所有文件 (*)"));
    // Qt's own widget-based dialog is used instead of the platform's native one, so it can be
    // grabbed like the other windows.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.resize(640, 420);
    ok &= save(files, folder, QStringLiteral("file-dialog"));
    files.hide();
    // Zero only if every step above succeeded.
    return ok ? 0 : 1;
}
