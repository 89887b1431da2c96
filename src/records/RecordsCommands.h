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
    QAction *activityStatistics = nullptr; // 403 "业务活动统计列表"
    QAction *quotationStatistics = nullptr; // 404 "商品报价统计列表"
    QAction *contractStatistics = nullptr; // 405 "合同管理统计列表"
    QAction *salesStatistics = nullptr; // 406 "销售管理统计列表"
    QAction *visitStatistics = nullptr; // 407 "售后回访统计列表"
    QAction *complaintStatistics = nullptr; // 408 "投诉反馈统计列表"
    QAction *callLog = nullptr; // 217 "来电管理"
    QAction *quickCall = nullptr; // actQuickCall "来电速记"
    QAction *quickCallButton = nullptr; // tbLDsj, the tool button holding both call commands
};

// Makes each command open its window, modal over `window`.
void connectRecordsCommands(AppContext &context, QWidget *window, const RecordsActions &actions);
