#include "AppInfo.h"

// Generated from the project's VERSION; only this file sees it, so a new version rebuilds one file.
#include "Version.h"

namespace AppInfo {
const QString Version = QStringLiteral(VARNEL_VERSION);
const QString AppVersion = QStringLiteral("v" VARNEL_VERSION "(企业版) ");
} // namespace AppInfo
