#pragma once

#include "access/CommandVisibility.h"

#include <QHash>
#include <QList>
#include <QMainWindow>

class AppContext;
class ClientListPanel;
class RelatedRecordsPanel;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;

// The commands this window's own code wires up. Governed commands are created from the permission
// catalogue (data) and reached here by their code once, at construction, so a wrong code stops the
// program at once instead of leaving a null pointer for later.
struct MainCommands
{
    // Governed by permissions.
    QAction *codeLists = nullptr; // 104
    QAction *industries = nullptr; // 105
    QAction *newClient = nullptr; // 201
    QAction *editClient = nullptr; // 202
    QAction *deleteClient = nullptr; // 203
    QAction *sortClients = nullptr; // 204
    QAction *clientColumns = nullptr; // 205
    QAction *saveClientLayout = nullptr; // 206
    QAction *copyClient = nullptr; // 207
    QAction *goods = nullptr; // 209
    QAction *employees = nullptr; // 210
    QAction *activities = nullptr; // 211
    QAction *contracts = nullptr; // 213
    QAction *callLog = nullptr; // 217
    QAction *exportClients = nullptr; // 301
    QAction *compactDatabase = nullptr; // 504
    QAction *connectDatabase = nullptr; // 505
    QAction *newRecord = nullptr; // 901
    QAction *editRecord = nullptr; // 902
    QAction *deleteRecord = nullptr; // 903
    QAction *sortRecords = nullptr; // 904
    QAction *recordColumns = nullptr; // 905
    QAction *saveRecordLayout = nullptr; // 906
    // Shown by derived rules.
    QAction *exportRecords = nullptr; // Action31, follows 301
    QAction *quickCallButton = nullptr; // tbLDsj, follows 217
    QAction *salesManager = nullptr; // tbXSgl, follows 214
    // Not governed.
    QAction *reLogin = nullptr;
    QAction *exit = nullptr;
    QAction *clearEmptyClients = nullptr;
    QAction *migrateLegacy = nullptr; // shown with Action503
    QAction *viewToolBar = nullptr;
    QAction *viewTree = nullptr;
    QAction *viewStatusBar = nullptr;
    QAction *calculator = nullptr;
    QAction *notepad = nullptr;
    QAction *helpFile = nullptr;
    QAction *readme = nullptr;
    QAction *whatsNew = nullptr;
    QAction *about = nullptr;
    QAction *webSite = nullptr;
    QAction *quickCall = nullptr;
    QAction *close = nullptr;
};

// The program's workspace: caption, menus, tool bar and status bar, with every command as a
// named action whose visibility the signed-in operator's permissions decide.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(AppContext &context, QWidget *parent = nullptr);

    // After a successful sign-in: permissions, status bar.
    void applySignIn();
    // "重新登录": a change of operator; the previous one stays when it fails.
    void reLogin();

    const CommandVisibility &visibility() const { return m_visibility; }
    const MainCommands &commands() const { return m_commands; }
    // By object name ("Action201", "actReLogin", "tbLDsj"), for tests; null when there is none.
    QAction *action(const QString &name) const;
    QMenu *menu(const QString &caption) const { return m_menus.value(caption); }

    static QString notBuiltTip();

    ClientListPanel *clients() const { return m_clients; }
    RelatedRecordsPanel *related() const { return m_related; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    void createStatusBar();
    void createWorkspace();
    // Each feature wires the commands it serves.
    void connectFeatures();
    QAction *addCommand(const QString &name, const QString &caption);
    QAction *governed(int code) const;
    // Items: governed codes, or nullptr for a separator.
    QMenu *addMenu(const QString &caption, const QList<QAction *> &items);
    void applyLimits();
    void updateClock();

    AppContext &m_context;
    QHash<QString, QAction *> m_governed; // by permission name, for applying permissions
    MainCommands m_commands;
    QHash<QString, QMenu *> m_menus;
    CommandVisibility m_visibility;
    QToolBar *m_toolBar = nullptr;
    ClientListPanel *m_clients = nullptr;
    RelatedRecordsPanel *m_related = nullptr;
    QList<QLabel *> m_panels;
    QTimer *m_clock = nullptr;
    bool m_shown = false;
};
