#pragma once

#include <QHash>
#include <QString>

#include <optional>

class AppContext;

// What the operators window shows of each operator's signing in: the last successful sign-in from
// the operator log (its rows carry the operator's name), and the wrong passwords typed for the
// code since then.
struct SignInSummary
{
    QString lastSignIn; // "yyyy-MM-dd HH:mm:ss", empty when never
    int failures = 0;
};

namespace SignInHistory {

// By operator name (last sign-in) and by code (failures); nothing when a read failed (said).
struct Tables
{
    QHash<QString, QString> lastSignInByName;
    QHash<QString, int> failuresByCode;

    SignInSummary of(const QString &code, const QString &name) const;
};

std::optional<Tables> read(AppContext &context);

} // namespace SignInHistory
