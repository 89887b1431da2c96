#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class AppContext;
class QCheckBox;
class QLineEdit;
class QSpinBox;

// "自定义设置": captions of the clients' custom fields, decimals, the automatic client code and
// the rows per printed document. "确定" saves and closes; the change counts for every window
// opened afterwards.
class CustomSettingsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CustomSettingsWindow(AppContext &context, QWidget *parent = nullptr);

    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QSpinBox *addSpin(const QString &objectName, int minimum, int maximum);

    AppContext &m_context;
    QList<QLineEdit *> m_captions;
    QSpinBox *m_quantity = nullptr;
    QSpinBox *m_price = nullptr;
    QSpinBox *m_amount = nullptr;
    QCheckBox *m_autoCode = nullptr;
    QSpinBox *m_printRows = nullptr;
    QCheckBox *m_reminders = nullptr;
    QStringList m_notices; // said once the window shows
};
