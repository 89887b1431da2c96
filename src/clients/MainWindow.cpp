/*
 * Builds the program's main window. Every ActionCatalogue command becomes a governed action,
 * joined by ungoverned ones, and these feed the menus, the tool bar, and the context menus of a
 * workspace that has the client list above the related records. The constructor's order matters:
 * actions exist before menus use them, the tool bar sets quickCallButton before connectFeatures
 * passes it on, and the workspace panels exist before the feature commands refer to them.
 * Visibility follows m_visibility, which each sign-in replaces. The first showEvent loads the data
 * once.
 */
#include "MainWindow.h"

#include "ClientListPanel.h"
#include "RelatedKinds.h"
#include "RelatedRecordsPanel.h"
#include "ReminderCommands.h"
#include "WorkspaceCommands.h"

#include "access/AccessCommands.h"
#include "access/ActionCatalogue.h"
#include "access/LoginDialog.h"
#include "core/AppContext.h"
#include "core/AppInfo.h"
#include "core/Backup.h"
#include "core/CategoryTree.h"
#include "core/ConfigKeys.h"
#include "core/DataServices.h"
#include "core/Prompter.h"
#include "core/ServerRoles.h"
#include "db/Database.h"
#include "maintenance/MaintenanceCommands.h"
#include "records/RecordsCommands.h"
#include "reference/ReferenceCommands.h"
#include "sales/SalesCommands.h"
#include "widgets/DataGrid.h"
#include "widgets/GridLayouts.h"
#include "widgets/SqlListModel.h"
#include "widgets/StraySeparators.h"
#include "widgets/WindowCommands.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

MainWindow::MainWindow(AppContext &context, QWidget *parent)
    : QMainWindow(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(AppInfo::AppName + AppInfo::AppVersion);
    // In the middle of the screen, and no larger than it.
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1100, 720);
    QRect frame(QPoint(0, 0), QSize(1100, 720).boundedTo(available.size()));
    frame.moveCenter(available.center());
    setGeometry(frame);

    createActions();
    createMenus();
    createToolBar();
    createStatusBar();
    createWorkspace();
    connectFeatures();

    // The clock panel is set at once and then updated every second.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &MainWindow::updateClock);
    m_clock->start();
    updateClock();

    // Nothing is visible until an operator has signed in.
    applyLimits();
}

// Finds a child action by objectName; null when there is none.
QAction *MainWindow::action(const QString &name) const
{
    return findChild<QAction *>(name);
}

QAction *MainWindow::addCommand(const QString &name, const QString &caption)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    addAction(action); // keeps its shortcut alive while it is visible
    return action;
}

// A governed command is found by "Action" plus its code, e.g. 201 → "Action201". A code the
// catalogue lacks stops the program with qFatal, so a wrong number fails at start-up.
QAction *MainWindow::governed(int code) const
{
    QAction *action = m_governed.value(QStringLiteral("Action%1").arg(code));
    if (!action)
        qFatal("The permission catalogue has no command %d", code);
    return action;
}

void MainWindow::createActions()
{
    // Each catalogue entry becomes an action named by its objectName and kept in m_governed, which
    // governed() and applyLimits() read.
    for (const ActionInfo &info : ActionCatalogue::all()) {
        QAction *command = addCommand(info.objectName, info.caption);
        markNotBuilt(command);
        m_governed.insert(info.objectName, command);
    }

    MainCommands &c = m_commands;
    c.codeLists = governed(104);
    c.industries = governed(105);
    c.newClient = governed(201);
    c.editClient = governed(202);
    c.deleteClient = governed(203);
    c.sortClients = governed(204);
    c.clientColumns = governed(205);
    c.saveClientLayout = governed(206);
    c.copyClient = governed(207);
    c.goods = governed(209);
    c.employees = governed(210);
    c.activities = governed(211);
    c.contracts = governed(213);
    c.callLog = governed(217);
    c.exportClients = governed(301);
    c.compactDatabase = governed(504);
    c.connectDatabase = governed(505);
    c.newRecord = governed(901);
    c.editRecord = governed(902);
    c.deleteRecord = governed(903);
    c.sortRecords = governed(904);
    c.recordColumns = governed(905);
    c.saveRecordLayout = governed(906);

    // These commands are outside the catalogue. exportRecords and salesManager get their
    // visibility by objectName in applyLimits, and migrateLegacy follows Action503; applyLimits
    // leaves the rest alone.
    c.exportRecords = addCommand(QStringLiteral("Action31"), tr("导出"));
    c.salesManager = addCommand(QStringLiteral("tbXSgl"), tr("销售管理"));
    c.reLogin = addCommand(QStringLiteral("actReLogin"), tr("重新登录"));
    c.exit = addCommand(QStringLiteral("actExit"), tr("退出系统"));
    c.clearEmptyClients = addCommand(QStringLiteral("actClearEmptyClients"), tr("清除客户空行"));
    c.migrateLegacy = addCommand(QStringLiteral("actMigrateMdb"), tr("导入旧版数据库…"));
    c.viewToolBar = addCommand(QStringLiteral("actViewToolBar"), tr("工具栏"));
    c.viewTree = addCommand(QStringLiteral("actViewTree"), tr("导航树"));
    c.viewStatusBar = addCommand(QStringLiteral("actViewStatusBar"), tr("状态栏"));
    c.calculator = addCommand(QStringLiteral("actCalculator"), tr("计算器"));
    c.notepad = addCommand(QStringLiteral("actNotepad"), tr("笔记本"));
    c.helpFile = addCommand(QStringLiteral("actHelpFile"), tr("帮助文件"));
    c.readme = addCommand(QStringLiteral("actReadme"), tr("自述文件"));
    c.whatsNew = addCommand(QStringLiteral("actWhatsNew"), tr("最新功能"));
    c.about = addCommand(QStringLiteral("actAbout"), tr("关于我们"));
    c.webSite = addCommand(QStringLiteral("actWebSite"), tr("浏览作者的网站"));
    c.quickCall = addCommand(QStringLiteral("actQuickCall"), tr("来电速记"));
    c.close = addCommand(QStringLiteral("actClose"), tr("关闭"));

    // A tool button drops a trailing "..." from its text unless told otherwise.
    for (QAction *sort : {c.sortClients, c.sortRecords})
        sort->setIconText(sort->text());

    connect(c.reLogin, &QAction::triggered, this, &MainWindow::reLogin);
    connect(c.exit, &QAction::triggered, this, &QWidget::close);
    connect(c.close, &QAction::triggered, this, &QWidget::close);

    // The three view toggles start checked because the tool bar, the tree and the status bar start
    // shown.
    for (QAction *check : {c.viewToolBar, c.viewTree, c.viewStatusBar}) {
        check->setCheckable(true);
        check->setChecked(true);
    }
    connect(c.viewToolBar, &QAction::toggled, this, [this](bool on) { m_toolBar->setVisible(on); });
    connect(c.viewStatusBar, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

    c.newClient->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    c.editClient->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    c.deleteClient->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // Ctrl+A and Ctrl+E belong to the client everywhere in the window; Insert adds a record to the
    // page below while its grid has the focus.
    c.newRecord->setShortcut(QKeySequence(Qt::Key_Insert));
    // With WidgetShortcut, Insert fires only while a widget holding the action has focus;
    // createWorkspace adds it to the record tool bar, each record grid and the lines grid.
    c.newRecord->setShortcutContext(Qt::WidgetShortcut);

    const QStyle *s = style();
    c.reLogin->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    c.close->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));
    c.newClient->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    c.copyClient->setIcon(s->standardIcon(QStyle::SP_FileDialogNewFolder));
    c.editClient->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    c.deleteClient->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    c.goods->setIcon(s->standardIcon(QStyle::SP_DriveHDIcon));
    c.employees->setIcon(s->standardIcon(QStyle::SP_DirHomeIcon));
    c.activities->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    c.contracts->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    c.salesManager->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    c.quickCall->setIcon(s->standardIcon(QStyle::SP_MessageBoxInformation));
}

void MainWindow::connectFeatures()
{
    // After the industry codes are edited, both the tree and the client list are reloaded so they
    // show the new codes.
    const auto industriesEdited = [this] {
        m_clients->loadTree();
        m_clients->RefreshClientList();
    };
    connectReferenceCommands(m_context, this,
                             {governed(101), governed(106), governed(104), governed(105), governed(209), governed(210)},
                             industriesEdited);
    connectAccessCommands(m_context, this, {governed(102), governed(103)});
    connectRecordsCommands(m_context, this,
                           {governed(211), governed(212), governed(213), governed(215), governed(216), governed(403),
                            governed(404), governed(405), governed(406), governed(407), governed(408),
                            m_commands.callLog, m_commands.quickCall, m_commands.quickCallButton});
    connectSalesCommands(m_context, this, {m_commands.salesManager, governed(214)}, [this] {
        // The client's 销售管理 tab shows a document saved in the sales windows at once.
        if (m_shown && m_related->currentKind() == RelatedKinds::Sales)
            m_related->reload(RelatedKinds::Sales);
    });
    connectReminderCommands(m_context, *this);
    // Hands the e-mail export the statement and parameters of the client list in its current
    // order, so it works on the clients now listed.
    const auto listed = [this]() -> std::optional<EmailExport::Source> {
        return EmailExport::Source {m_clients->model()->orderedStatement(), m_clients->model()->parameters()};
    };
    connectMaintenanceCommands(m_context, this,
                               {governed(504), governed(505), governed(503), governed(502), governed(313),
                                governed(501), listed, statusBar(), m_commands.migrateLegacy},
                               [this] {
                                   // Before the first show the panels hold nothing to refresh.
                                   // After it the list reloads, and the related page reloads only
                                   // when a kind is shown (currentKind() > 0).
                                   if (!m_shown)
                                       return;
                                   m_clients->RefreshClientList();
                                   if (m_related->currentKind() > 0)
                                       m_related->reload(m_related->currentKind());
                               });
    connectWorkspaceCommands(m_context, *this);
}

QMenu *MainWindow::addMenu(const QString &caption, const QList<QAction *> &items)
{
    // Each menu is stored by caption in m_menus, where applyLimits finds the governed ones through
    // menu(caption); a null item becomes a separator.
    QMenu *menu = menuBar()->addMenu(caption);
    menu->setObjectName(QStringLiteral("mnu") + caption);
    // A greyed item says why on hover.
    menu->setToolTipsVisible(true);
    for (QAction *item : items) {
        if (item)
            menu->addAction(item);
        else
            menu->addSeparator();
    }
    m_menus.insert(caption, menu);
    return menu;
}

void MainWindow::createMenus()
{
    // Governed commands by code; 0 is a separator.
    auto codes = [this](std::initializer_list<int> list) {
        QList<QAction *> items;
        for (int code : list)
            items.append(code == 0 ? nullptr : governed(code));
        return items;
    };
    const MainCommands &c = m_commands;
    addMenu(tr("文件"), codes({101, 102, 103, 0, 104, 105, 106, 0}) << c.reLogin << c.exit);
    addMenu(tr("编辑"),
            codes({201, 207, 202, 203, 204, 0, 209, 210, 217, 0, 211, 212, 213, 214, 215, 216, 0, 205, 206}));
    addMenu(tr("输出"), codes({301, 302, 0, 303, 304, 305, 306, 307, 308, 309, 0, 310, 311, 312, 313}));
    addMenu(tr("统计"), codes({401, 402, 0, 403, 404, 405, 406, 407, 408}));
    // The 数据 menu mixes ungoverned commands between the codes: clearEmptyClients after 501,
    // migrateLegacy after 503.
    addMenu(tr("数据"),
            codes({501}) << c.clearEmptyClients << codes({502, 503}) << c.migrateLegacy << codes({0, 504, 505}));
    addMenu(tr("视图"), {c.viewToolBar, c.viewTree, c.viewStatusBar});
    addMenu(tr("工具"), {c.calculator, c.notepad});
    // "每日一贴" and "常见问题" have nothing to show: the guide holds the answers.
    addMenu(tr("帮助"), {c.helpFile, nullptr, c.readme, c.whatsNew, nullptr, c.about, c.webSite});
}

void MainWindow::createToolBar()
{
    MainCommands &c = m_commands;
    m_toolBar = addToolBar(tr("工具栏"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->addAction(c.reLogin);
    m_toolBar->addSeparator();
    m_toolBar->addAction(c.goods);
    m_toolBar->addAction(c.employees);

    // A click on the quick-call button runs quickCall; its drop-down offers quickCall and the call
    // log.
    auto *quickCall = new QToolButton(m_toolBar);
    quickCall->setObjectName(QStringLiteral("tbLDsj"));
    quickCall->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    quickCall->setPopupMode(QToolButton::MenuButtonPopup);
    auto *callMenu = new QMenu(quickCall);
    callMenu->setToolTipsVisible(true);
    callMenu->addAction(c.quickCall);
    callMenu->addAction(c.callLog);
    quickCall->setMenu(callMenu);
    quickCall->setDefaultAction(c.quickCall);
    // addWidget returns the action that holds the button on the tool bar. Naming it "tbLDsj" lets
    // applyLimits look up its visibility by that name, and hiding the action hides the button.
    c.quickCallButton = m_toolBar->addWidget(quickCall);
    c.quickCallButton->setObjectName(QStringLiteral("tbLDsj"));

    m_toolBar->addSeparator();
    m_toolBar->addAction(c.activities);
    m_toolBar->addAction(c.contracts);
    m_toolBar->addAction(c.salesManager);
    m_toolBar->addSeparator();
    for (QAction *command : {c.newClient, c.copyClient, c.editClient, c.deleteClient})
        m_toolBar->addAction(command);
    m_toolBar->addSeparator();
    m_toolBar->addAction(c.close);
}

void MainWindow::createStatusBar()
{
    // Panels 0 and 2 are fixed captions; panel 1 takes the operator's name in applySignIn and
    // panel 3 the time in updateClock. The title added below becomes panel 4, at the right.
    const QList<std::pair<QString, int>> panels {
        {QStringLiteral(" 当前用户"), 60}, {QString(), 80}, {QStringLiteral(" 当前日期时间"), 100}, {QString(), 140}};
    for (qsizetype i = 0; i < panels.size(); ++i) {
        auto *label = new QLabel(panels.at(i).first, this);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setMinimumWidth(panels.at(i).second);
        statusBar()->addWidget(label);
        m_panels.append(label);
    }
    auto *title = new QLabel(AppInfo::ApplicationTitle + QStringLiteral("  ") + AppInfo::MakerName, this);
    title->setObjectName(QStringLiteral("StatusPanel4"));
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar()->addPermanentWidget(title);
    m_panels.append(title);
}

void MainWindow::updateClock()
{
    // Writes the clock's current time into panel 3, with a leading space like the captions.
    m_panels.at(3)->setText(u' ' + m_context.clock().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void MainWindow::applyLimits()
{
    // Each catalogue action was inserted by createActions under the same objectName, and is shown
    // or hidden by what m_visibility grants that name.
    for (const ActionInfo &info : ActionCatalogue::all())
        m_governed.value(info.objectName)->setVisible(m_visibility.action(info.objectName));
    for (QAction *derived : {m_commands.exportRecords, m_commands.quickCallButton, m_commands.salesManager})
        derived->setVisible(m_visibility.action(derived->objectName()));
    // Replacing the data as a whole is the administrator's, as backup and restore are.
    m_commands.migrateLegacy->setVisible(m_visibility.action(QStringLiteral("Action503")));
    // Governed menus are shown or hidden whole per m_visibility.menu. hideStraySeparators then
    // tidies separators left by hidden tool bar buttons.
    for (const QString &caption : ActionCatalogue::governedMenus())
        menu(caption)->menuAction()->setVisible(m_visibility.menu(caption));
    hideStraySeparators(m_toolBar);
}

void MainWindow::applySignIn()
{
    const Session &session = m_context.session();
    // A missing set of granted codes gives an empty set, not the previous operator's.
    const auto granted = grantedCodes(m_context.data(), session);
    m_visibility = SetLimits(session.CurOperCode, granted.value_or(QSet<QString>()));
    applyLimits();
    m_panels.at(1)->setText(session.CurOperName);
    updateClock();
    // The record kinds below the list are the signed-in role's: another sign-in may grant or take
    // some. The kind shown stays when the new role has it.
    if (m_shown) {
        const int shown = m_related->currentKind();
        m_related->buildKinds(m_visibility);
        const QList<int> kinds = m_related->kinds();
        if (kinds.contains(shown))
            m_related->chooseKind(shown);
        else if (!kinds.isEmpty())
            m_related->chooseKind(kinds.front());
    }
}

void MainWindow::reLogin()
{
    // Only a successful sign-in replaces the limits; a cancelled dialog keeps the current
    // operator.
    if (LoginDialog::ShowLogin(m_context, true, this) == OperatorLogin::Outcome::SignedIn)
        applySignIn();
    // Whatever the result, the list shows what the operator signed in now may see.
    if (m_shown)
        m_clients->RefreshClientList();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show loads; later show events keep what is loaded.
    if (m_shown)
        return;
    m_shown = true;
    // What the first screen reads before its list, in one round trip to a distant server.
    const SqlDialect &dialect = m_context.database().dialect();
    QList<ReadAhead::Statement> reads {CategoryTree::loadStatement(dialect, QStringLiteral("hangyetype")),
                                       GridLayouts::loadStatement(dialect, QStringLiteral("clientmain")),
                                       m_context.data().codeListsRead()};
    for (const RelatedKind &kind : RelatedKinds::all())
        reads.append(GridLayouts::loadStatement(dialect, kind.layout));
    // ahead is built from every statement and lives to the end of the function, across the loads
    // below that read them.
    const ReadAhead ahead(m_context.database().connection(), reads);
    m_clients->loadTree();
    m_related->buildKinds(m_visibility);
    m_clients->loadLayout();
    m_related->loadLayouts();
    m_clients->fillListType(0); // refreshes the list
    const QList<int> kinds = m_related->kinds();
    // A role with no record kinds leaves the related panel with no kind chosen.
    if (!kinds.isEmpty())
        m_related->chooseKind(kinds.front());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    Prompter &prompter = m_context.prompter();
    // Any answer but Yes keeps the window open; Escape also reaches here through close().
    if (prompter.ShowMess(QStringLiteral("真的要退出“") + AppInfo::AppName + QStringLiteral("”软件吗？"),
                          MessageKind::Question)
        != Prompter::Yes) {
        event->ignore();
        return;
    }
    // As stored now: a change made in "数据备份恢复" counts for this run already.
    using ConfigKeys::BackupAtExit;
    const int backupMode = m_context.config().intValue(BackupAtExit.sectionName(), BackupAtExit.keyName(), 0);
    // The backup question comes only when Backup::offeredAtExit accepts the stored mode (0 when
    // unset) and today's date, and the data may be copied here. That holds always when operators
    // do not sign in to a server, otherwise only when ServerRoles says the database is held whole.
    if (Backup::offeredAtExit(backupMode, m_context.clock().today())
        && (!m_context.operatorsSignInToServer() || ServerRoles::holdsWholeDatabase(m_context.database()))
        && prompter.ShowMess(QStringLiteral("软件关闭，要备份当前数据吗？"), MessageKind::Question) == Prompter::Yes)
        Backup::DailyBackup(m_context.data(), prompter, m_context.clock());
    event->accept();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window, which still asks for confirmation in closeEvent.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // Delete removes the current record of the page below, never while a text box has the focus.
    QWidget *focus = focusWidget();
    const bool typing
        = qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus);
    QAction *remove = m_commands.deleteRecord;
    // Delete acts only when the delete command is visible and enabled for this operator; otherwise
    // the key goes on to QMainWindow.
    if (event->key() == Qt::Key_Delete && !typing && remove->isVisible() && remove->isEnabled()) {
        remove->trigger();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::createWorkspace()
{
    m_clients = new ClientListPanel(m_context, this);
    // Says so while the list is the result of an advanced search rather than of the search bar.
    auto *advancedNote = new QLabel(tr(" 当前列表为高级查找的结果 "), this);
    advancedNote->setObjectName(QStringLiteral("StatusAdvanced"));
    advancedNote->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    advancedNote->hide();
    statusBar()->addWidget(advancedNote);
    // The note's visibility follows the signal's flag, so it hides again when the search bar's
    // list returns.
    connect(m_clients, &ClientListPanel::advancedSearchChanged, advancedNote, &QWidget::setVisible);
    m_related = new RelatedRecordsPanel(m_context, this);
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("pnlWorkspace"));
    splitter->addWidget(m_clients);
    splitter->addWidget(m_related);
    // The client list gets three parts of the extra height to the records' two.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    setCentralWidget(splitter);

    const MainCommands &c = m_commands;
    for (QAction *command : {c.newRecord, c.editRecord, c.deleteRecord, c.sortRecords, c.exportRecords})
        m_related->toolBar()->addAction(command);

    // A widget will not hold the same action twice, so each separator is a new action owned by
    // that widget; the other items are shared with the menus.
    auto popup = [](QWidget *owner, const QList<QAction *> &items) {
        owner->setContextMenuPolicy(Qt::ActionsContextMenu);
        for (QAction *item : items) {
            if (!item) {
                item = new QAction(owner);
                item->setSeparator(true);
            }
            owner->addAction(item);
        }
    };
    QList<QAction *> clientMenu;
    // Codes for the client list's context menu, with 0 marking a separator as in createMenus.
    for (int code : {201, 207, 202, 203, 204, 301, 0, 210, 211, 212, 213, 214, 215, 0, 205, 206, 208, 218})
        clientMenu.append(code == 0 ? nullptr : governed(code));
    popup(m_clients->grid()->view(), clientMenu);
    const QList<QAction *> recordMenu {c.newRecord,     c.editRecord,    c.deleteRecord,  c.sortRecords,
                                       c.exportRecords, c.exportClients, c.recordColumns, c.saveRecordLayout};
    // Every record kind's grid gets the same record menu actions.
    for (const RelatedKind &kind : RelatedKinds::all())
        popup(m_related->grid(kind.number)->view(), recordMenu);
    m_related->linesGrid()->view()->addAction(c.newRecord); // Insert there too

    // A change of current client points the related records panel at that client's number.
    connect(m_clients, &ClientListPanel::currentClientChanged, this,
            [this] { m_related->setClient(m_clients->currentClientNumber()); });
    connect(c.viewTree, &QAction::toggled, this, [this](bool on) { m_clients->navigation()->setVisible(on); });
    m_clients->setIndustryCommand(c.industries);
}

QString MainWindow::notBuiltTip()
{
    return notBuiltText();
}
