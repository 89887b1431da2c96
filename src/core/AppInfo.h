#pragma once

#include <QString>

// The program's fixed names.
namespace AppInfo {
inline const QString AppName = QStringLiteral("Varnel客户管理软件 ");
inline const QString AppVersion = QStringLiteral("v2.53(企业版) ");
inline const QString MakerName = QStringLiteral("Varnel软件工作室");
inline const QString ApplicationTitle = QStringLiteral("Varnel客户管理软件(企业版)");
} // namespace AppInfo
