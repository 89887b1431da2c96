#pragma once

#include "db/SqlExec.h"

#include <QSet>
#include <QString>

#include <optional>

class DataServices;
struct Session;

// Which governed commands and menus of the main window the signed-in operator sees.
struct CommandVisibility
{
    QSet<QString> actions; // action and tool button names: "Action101", "Action31", "tbLDsj", …
    QSet<QString> menus; // top menu captions: "文件", "编辑", …

    bool action(const QString &name) const { return actions.contains(name); }
    bool menu(const QString &caption) const { return menus.contains(caption); }
};

// The operator typed "000": every command. Otherwise the granted codes, then the derived rules:
// Action31 follows Action301, tbLDsj Action217, tbXSgl Action214, a menu is visible when one of
// its actions is.
CommandVisibility SetLimits(const QString &typedCode, const QSet<QString> &grantedCodes);

// The permission codes the session's role holds; none for a disabled role. Nothing when the read
// failed (already reported).
// The codes kept in the session at sign-in stand, when they could be read there.
std::optional<QSet<QString>> grantedCodes(DataServices &data, const Session &session);

// The codes the role of the operator with `code` holds, read by the operator's code so the read
// can go with the other reads of the sign-in, before the role is known.
ReadAhead::Statement grantedCodesRead(const QString &code);
std::optional<QSet<QString>> grantedCodesOf(DataServices &data, const QString &code);
