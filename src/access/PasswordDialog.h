#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;

// "更改密码": the signed-in operator changes his own password. The dialog closes only after the
// new password is written; a refused change keeps what was typed (except a mistyped repetition).
class PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasswordDialog(AppContext &context, QWidget *parent = nullptr);
    // Before signing in, for an operator who must set a new password first: the password just
    // typed at the sign-in stands for the old one, and the new one may not be empty.
    PasswordDialog(AppContext &context, const QString &code, const QString &currentPassword, QWidget *parent = nullptr);

    void confirm();

private:
    void build(bool required);

    AppContext &m_context;
    QString m_code;
    QString m_currentPassword;
    bool m_required = false;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_repeated;
};
