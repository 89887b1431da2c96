#pragma once

#include <functional>

class AppContext;
class QAction;
class QWidget;

// The main window's commands on reference data.
struct ReferenceActions
{
    QAction *companyInfo = nullptr; // 101 "公司信息"
    QAction *settings = nullptr; // 106 "自定义设置"
    QAction *codeLists = nullptr; // 104 "选项..."
    QAction *industries = nullptr; // 105 "行业类别"
    QAction *goods = nullptr; // 209 "货品资料"
    QAction *employees = nullptr; // 210 "职员档案"
};

// Makes each command open its window, modal over `window`. `industriesEdited` runs after the
// industry tree's window closes, for whoever shows the tree.
void connectReferenceCommands(AppContext &context, QWidget *window, const ReferenceActions &actions,
                              std::function<void()> industriesEdited);
