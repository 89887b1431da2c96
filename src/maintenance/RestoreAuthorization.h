#pragma once

#include <QString>

class AppContext;

// Who may put a backup back: an operator whose role holds "数据备份恢复" (503), confirmed by that
// operator's own password (the built-in "000" holds every command).
namespace RestoreAuthorization {

inline constexpr auto PermissionCode = "503";

// Whether the signed-in operator may restore at all; the refusal in *message.
bool permitted(AppContext &context, QString *message);
// Whether `typed` is the signed-in operator's password; the refusal in *message.
bool passwordMatches(AppContext &context, const QString &typed, QString *message);

} // namespace RestoreAuthorization
