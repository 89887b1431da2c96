#pragma once

#include "RecordManagerKinds.h"

#include <QList>

#include <utility>

class AppContext;
class QAction;
class QWidget;

// Makes each command open its record manager, modal over `owner`.
void connectRecordManagers(AppContext &context, QWidget *owner,
                           const QList<std::pair<QAction *, ManagerKind>> &commands);
