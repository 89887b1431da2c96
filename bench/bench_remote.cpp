// The program's own actions against a PostgreSQL server, as a team member across town does them:
// start to the sign-in window, sign-in to the first screen, ↓ to the next client, the client
// editor opened and saved, 业务活动 and 销售管理 opened, a search keystroke. For each it prints the
// statements the server received (its statement log, VARNEL_BENCH_PGLOG, counted between the
// marks) and the time. scripts/bench-remote.sh runs it inside a network namespace whose loopback
// delays every packet, once without delay and once with.
//
// The server comes from libpq's environment (PGHOST, PGPORT, PGUSER); the bench makes its own
// database on it and drops it afterwards.
#include "access/LoginDialog.h"
#include "app/Startup.h"
#include "clients/ClientEditor.h"
#include "clients/ClientListPanel.h"
#include "clients/ClientQuery.h"
#include "clients/MainWindow.h"
#include "clients/RelatedRecordsPanel.h"
#include "core/AppContext.h"
#include "core/ConfigKeys.h"
#include "core/IniConfig.h"
#include "db/Database.h"
#include "support/ClientGenerator.h"
#include "support/ScriptedPrompter.h"
#include "widgets/DataGrid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "BenchTools.h"

#include <cstdio>
#include <functional>

namespace {

// Statements the server logged since the last mark: simple queries and executions of the
// extended protocol, one round trip each.
class StatementLog
{
public:
    explicit StatementLog(QString path)
        : m_path(std::move(path))
    {
    }
    bool isValid() const { return QFile::exists(m_path); }
    void mark() { m_offset = QFileInfo(m_path).size(); }
    int count() const
    {
        // Counts and sums run on the background connection: give them their time.
        QTest::qWait(150);
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        if (m_trace)
            std::fprintf(stderr, "  --\n");
        file.seek(m_offset);
        int statements = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (line.contains("LOG:  statement: ") || line.contains("LOG:  execute ")) {
                ++statements;
                if (m_trace)
                    std::fprintf(stderr, "    %s", line.constData());
            }
        }
        return statements;
    }

private:
    QString m_path;
    qint64 m_offset = 0;
    // VARNEL_BENCH_TRACE=1 lists the statements counted.
    bool m_trace = qEnvironmentVariableIntValue("VARNEL_BENCH_TRACE") != 0;
};

bool onServer(const QString &sql, QString *error)
{
    const QString name = QStringLiteral("bench-admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setDatabaseName(qEnvironmentVariable("PGDATABASE", QStringLiteral("postgres")));
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(sql);
            if (!ok)
                *error = query.lastError().text();
        } else {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

struct Row
{
    const char *action;
    int statements;
    double ms;
    double goalMs;
};

void print(const Row &row, int delayMs)
{
    std::printf("| %-36s | %5d ms | %10d | %9.1f | %9.0f | %-4s |\n", row.action, delayMs, row.statements, row.ms,
                row.goalMs, row.goalMs <= 0 ? "" : (row.ms <= row.goalMs ? "ok" : "OVER"));
    std::fflush(stdout);
}

// The modal window the action opens, painted, then closed; the time runs to its first paint.
QWidget *waitForModal(const char *objectName, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && (!objectName || modal->objectName() == QLatin1String(objectName)))
            return modal;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return nullptr;
}

// Whether a widget has been painted since the watch began.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    ~PaintWatch() override { m_widget->removeEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QWidget *m_widget;
    bool m_painted = false;
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int delayMs = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 0;
    const int clients = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 1978;
    StatementLog log(qEnvironmentVariable("VARNEL_BENCH_PGLOG"));
    if (!log.isValid()) {
        std::fprintf(stderr, "VARNEL_BENCH_PGLOG must name the server's log (log_statement = all)\n");
        return 1;
    }

    QTemporaryDir home;
    const QString databaseName = QStringLiteral("varnel_bench_%1").arg(QCoreApplication::applicationPid());
    QString error;
    if (!onServer(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(databaseName), &error)) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(error));
        return 1;
    }
    {
        IniConfig config(home.filePath(QStringLiteral("config.ini")));
        config.setValue(ConfigKeys::DbDriver.sectionName(), ConfigKeys::DbDriver.keyName(), QStringLiteral("postgres"));
        config.setValue(ConfigKeys::DbName.sectionName(), ConfigKeys::DbName.keyName(), databaseName);
    }
    ScriptedPrompter prompter;
    FixedClock clock(QDateTime(QDate(2026, 12, 11), QTime(9, 30)));
    {
        AppContext setup(home.path(), prompter, clock);
        if (!setup.connect(&error) || !generateClients(setup.database(), clients, 20261211, &error)) {
            std::fprintf(stderr, "setup failed: %s\n", qPrintable(error));
            return 1;
        }
    }

    // The link as the program meets it: a statement without work, there and back.
    {
        QSqlDatabase link = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench-link"));
        link.setDatabaseName(databaseName);
        if (link.open()) {
            QSqlQuery ping(link);
            const double ms = BenchTools::medianMs([&ping] { ping.exec(QStringLiteral("SELECT 1")); }, 5);
            std::printf("round trip of an empty statement: %.1f ms\n", ms);
        }
        link.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-link"));

    QList<Row> rows;
    QElapsedTimer timer;
    {
        AppContext context(home.path(), prompter, clock);
        Startup startup(context);
        bool signedIn = false;
        log.mark();
        timer.start();
        // Watched from the event loop, as start() runs its own until the sign-in window closes.
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *login = QApplication::activeModalWidget();
            if (!login || login->objectName() != QLatin1String("frmOperLogin") || !login->isVisible())
                return;
            watch.stop();
            login->grab();
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            rows.append({"start -> sign-in window", log.count(), ms, 0});
            auto *code = login->findChild<QLineEdit *>(QStringLiteral("edtOperCode"));
            code->setFocus();
            QTest::keyClicks(code, QStringLiteral("000"));
            QTest::keyClick(code, Qt::Key_Tab);
            settle();
            log.mark();
            timer.start();
            QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        });
        watch.start();
        signedIn = startup.start();
        if (!signedIn) {
            std::fprintf(stderr, "the sign-in failed\n");
            return 1;
        }
        MainWindow &window = *startup.mainWindow();
        window.resize(1280, 800);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        settle();
        window.grab();
        double ms = double(timer.nsecsElapsed()) / 1e6;
        rows.append({"sign-in -> first screen", log.count(), ms, 500});

        DataGrid &grid = *window.clients()->grid();
        QTableView *view = grid.view();
        view->setFocus();
        view->selectRow(0);
        settle();
        QTest::qWait(300);

        // Each action is done three times and the last is kept: the first may fill caches.
        auto repeat = [&](const char *action, double goal, const std::function<void()> &work) {
            Row row {action, 0, 0, goal};
            for (int i = 0; i < 3; ++i) {
                settle();
                QTest::qWait(200);
                log.mark();
                timer.start();
                work();
                row.ms = double(timer.nsecsElapsed()) / 1e6;
                row.statements = log.count();
            }
            rows.append(row);
        };

        // Key to repaint: the list and the page below it (the next client's records) painted, as
        // the window paints what changed; a grab of the whole window would paint all of it again.
        QWidget *below = window.related()->currentGrid()->view()->viewport();
        repeat("down to the next client", 50, [&] {
            PaintWatch listPainted(view->viewport());
            PaintWatch belowPainted(below);
            QTest::keyClick(view, Qt::Key_Down);
            BenchTools::waitUntil([&] { return listPainted.painted() && belowPainted.painted(); });
        });

        // The editor is modal: it is read, painted, changed and saved inside the command.
        Row open {"open the client editor (修改)", 0, 0, 150};
        Row save {"save the client (确定, one field)", 0, 0, 100};
        for (int round = 0; round < 3; ++round) {
            settle();
            QTest::qWait(200);
            QTimer::singleShot(0, [&] {
                auto *editor = qobject_cast<ClientEditor *>(waitForModal(nullptr));
                if (!editor) {
                    std::fprintf(stderr, "the editor did not open\n");
                    std::exit(1);
                }
                editor->grab();
                open.ms = double(timer.nsecsElapsed()) / 1e6;
                open.statements = log.count();
                auto *phone = editor->findChild<QLineEdit *>(QStringLiteral("edtPhone"));
                phone->setFocus();
                phone->selectAll();
                QTest::keyClicks(phone, QStringLiteral("0%1").arg(round));
                settle();
                log.mark();
                timer.start();
                if (!editor->confirm()) {
                    std::fprintf(stderr, "the save failed\n");
                    std::exit(1);
                }
                settle();
                window.grab();
                save.ms = double(timer.nsecsElapsed()) / 1e6;
                save.statements = log.count();
            });
            log.mark();
            timer.start();
            window.findChild<QAction *>(QStringLiteral("Action202"))->trigger();
        }
        rows.append(open);
        rows.append(save);

        auto openWindow = [&](const char *action, const char *command) {
            repeat(action, 150, [&] {
                QWidget *opened = nullptr;
                QTimer::singleShot(0, [&] {
                    opened = waitForModal(nullptr, 2000);
                    if (opened) {
                        opened->grab();
                        ms = double(timer.nsecsElapsed()) / 1e6;
                        opened->close();
                    }
                });
                const QWidgetList before = QApplication::topLevelWidgets();
                window.findChild<QAction *>(QLatin1String(command))->trigger();
                if (!opened) {
                    settle();
                    for (QWidget *top : QApplication::topLevelWidgets())
                        if (!before.contains(top) && top->isVisible()) {
                            top->grab();
                            ms = double(timer.nsecsElapsed()) / 1e6;
                            top->close();
                            top->deleteLater();
                        }
                }
            });
            rows.last().ms = ms;
        };
        openWindow("open 业务活动", "Action211");
        openWindow("open 销售管理", "Action214");

        // Typed into the search by 客户名称, as the user chooses it first: without a field the text
        // finds nothing.
        window.findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentIndex(ClientFilter::Name);
        settle();
        auto *search = window.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        int keystroke = 0;
        repeat("search keystroke, to its first screen", 100, [&] {
            search->setFocus();
            if (keystroke++ % 2 == 0) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("公"));
                QApplication::sendEvent(search, &press);
            } else {
                QTest::keyClick(search, Qt::Key_Backspace);
            }
            settle();
            window.grab();
        });
        prompter.answers.enqueue(Prompter::Yes);
        window.close();
    }

    std::printf("| %-36s | %8s | %10s | %9s | %9s | %-4s |\n", "action", "delay", "statements", "ms", "goal ms", "");
    std::printf("|--------------------------------------|----------|------------|-----------|-----------|------|\n");
    for (const Row &row : rows)
        print(row, delayMs);
    QSqlDatabase::removeDatabase(QStringLiteral("varnel-0"));
    onServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(databaseName), &error);
    return 0;
}
