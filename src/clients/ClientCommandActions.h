#pragma once

#include "ClientCommands.h"

#include <QObject>

class AppContext;
class ClientListPanel;
class QWidget;

// The main window's client commands on its client list: "删除" of the current client and the
// change of industry category or salesman of the selected ones (the value from the name dialog).
class ClientCommandActions : public QObject
{
    Q_OBJECT
public:
    ClientCommandActions(AppContext &context, ClientListPanel *clients, QWidget *window);

    void deleteCurrent();
    void changeSelected(ClientCommands::Field field);

private:
    AppContext &m_context;
    ClientListPanel *m_clients;
    QWidget *m_window;
};
