#pragma once

#include "access/OperatorLogin.h"
#include "clients/ClientListPanel.h"
#include "clients/MainWindow.h"
#include "support/TestDatabase.h"
#include "widgets/DataGrid.h"
#include "widgets/SqlListModel.h"

#include <QTableView>
#include <QTest>

#include <memory>

// The main window on a fresh test database, signed in as the built-in operator and shown.
struct MainWindowFixture
{
    TestDatabase db;
    std::unique_ptr<MainWindow> window;

    bool open()
    {
        if (!db.isReady()
            || !OperatorLogin::LoadOperatorState(db.context(), QStringLiteral("000"), QStringLiteral("系统管理员")))
            return false;
        window = std::make_unique<MainWindow>(db.context());
        window->applySignIn();
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    SqlListModel *model() { return window->clients()->model(); }
    QTableView *view() { return window->clients()->grid()->view(); }
    // The row of the client named `name` among the rows read; -1 when there is none.
    int rowOf(const QString &name)
    {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (model()->value(row, QStringLiteral("F_name")).toString() == name)
                return row;
        return -1;
    }
    // Makes the client named `name` the current one.
    bool select(const QString &name)
    {
        const int row = rowOf(name);
        if (row >= 0)
            view()->setCurrentIndex(model()->index(row, 0));
        return row >= 0;
    }
    void close()
    {
        db.prompter().answers.enqueue(Prompter::Yes);
        window->close();
    }
};
