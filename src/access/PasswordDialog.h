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

    void confirm();

private:
    AppContext &m_context;
    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_repeated;
};
