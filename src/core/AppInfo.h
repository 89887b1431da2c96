#pragma once

#include <QString>

// The program's fixed names.
namespace AppInfo {
inline const QString AppName = QStringLiteral("Varnel客户管理软件 ");
// The project's version ("2.53"), and the form the title bar and the about box show.
extern const QString Version;
extern const QString AppVersion;
inline const QString MakerName = QStringLiteral("Varnel软件工作室");
inline const QString ApplicationTitle = QStringLiteral("Varnel客户管理软件(企业版)");
} // namespace AppInfo
