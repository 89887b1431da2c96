#pragma once

class AppContext;
class QAction;
class QWidget;

// The main window's commands on the client records across clients.
struct RecordsActions
{
    QAction *activities = nullptr; // 211 "业务活动"
    QAction *quotations = nullptr; // 212 "商品报价"
    QAction *contracts = nullptr; // 213 "合同管理"
    QAction *visits = nullptr; // 215 "售后回访"
    QAction *complaints = nullptr; // 216 "投诉反馈"
};

// Makes each command open its window, modal over `window`.
void connectRecordsCommands(AppContext &context, QWidget *window, const RecordsActions &actions);
