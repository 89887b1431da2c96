#pragma once

#include <QString>

#include <functional>

class QAction;
class QObject;
class QWidget;

// A command whose window is not built yet: disabled, and saying so on hover. Nothing enables it
// again by accident (EnableNavButtons leaves it alone).
void markNotBuilt(QObject *command);
bool isNotBuilt(const QObject *command);
QString notBuiltText(); // "尚未提供"

// The opposite of markNotBuilt: enabled, without the tooltip.
void markBuilt(QObject *command);
// A command whose window exists: enabled, without the not-built tooltip, running `run` when
// triggered for as long as `context` lives.
void connectCommand(QAction *command, QObject *context, std::function<void()> run);

// Enables or disables a window's navigation and printing commands, widgets or actions named
// tbFirst, tbPrior, tbNext, tbLast, tbPrint, tbSet and tbExpert. False when one of them is missing
// (the others are still set).
bool EnableNavButtons(QWidget *window, bool enabled);
