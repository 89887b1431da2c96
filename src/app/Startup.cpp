#include "Startup.h"

#include "SplashWindow.h"
#include "access/LoginDialog.h"
#include "clients/MainWindow.h"
#include "core/AppContext.h"
#include "core/ConnectionRecovery.h"

#include <QApplication>
#include <QThread>

Startup::Startup(AppContext &context)
    : m_context(context)
{
}

Startup::~Startup() = default;

bool Startup::start()
{
    auto splash = std::make_unique<SplashWindow>();
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    RecoveryHooks hooks;
    hooks.status = [&splash](const QString &text) {
        if (!splash)
            return;
        splash->setStatus(text);
        // A long upgrade reports often: the window manager sees a window that still answers.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    hooks.beforeChoice = [&splash] {
        splash.reset();
    };
    hooks.afterChoice = [&splash] {
        splash = std::make_unique<SplashWindow>();
        splash->show();
        splash->repaint();
    };
    if (!connectWithRecovery(m_context, hooks)) {
        m_exitCode = 1;
        return false;
    }

    // Where the server checks the operators, the connection is the operator's own: he signs in
    // first, and the main window is made on his connection.
    if (!m_context.database().isOpen()) {
        splash.reset();
        LoginDialog login(m_context, false);
        login.exec();
        if (login.outcome() != OperatorLogin::Outcome::SignedIn) {
            m_exitCode = login.login().failCount() > OperatorLogin::MaxFailures ? 1 : 0;
            return false;
        }
        m_mainWindow = std::make_unique<MainWindow>(m_context);
        m_mainWindow->applySignIn();
        return true;
    }

    hooks.status(QStringLiteral("连接成功，正在登录 ....."));
    m_mainWindow = std::make_unique<MainWindow>(m_context);
    hooks.status(QStringLiteral("连接成功，正在登录 ..."));
    QThread::msleep(20);
    hooks.status(QStringLiteral("连接成功，正在登录 ....."));
    splash.reset();

    LoginDialog login(m_context, false);
    login.exec();
    if (login.outcome() != OperatorLogin::Outcome::SignedIn) {
        // A refused operator is a failure; giving up the login is not.
        m_exitCode = login.login().failCount() > OperatorLogin::MaxFailures ? 1 : 0;
        m_mainWindow.reset();
        return false;
    }
    m_mainWindow->applySignIn();
    return true;
}
