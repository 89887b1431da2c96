#pragma once

#include <QDialog>

class QLineEdit;

// "密码提示": the signed-in operator confirms a restore with his own password.
class OperatorPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OperatorPasswordDialog(const QString &operatorName, QWidget *parent = nullptr);

    QString password() const;

private:
    QLineEdit *m_password = nullptr;
};
