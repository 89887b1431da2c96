#pragma once

#include <QDialog>
#include <QList>

class AppContext;
class CompanyInfoStore;
class QLineEdit;
class QPlainTextEdit;

// "公司信息": the user company's own data, edited in place; "保存" keeps the window open.
class CompanyInfoWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CompanyInfoWindow(AppContext &context, QWidget *parent = nullptr);
    ~CompanyInfoWindow() override;

    // "修改": the stored row again.
    void reload();
    // "重填": every box emptied; nothing is written until "保存".
    void clearAll();
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addLine(QWidget *page, const QString &objectName, const QString &label, const char *column);

    AppContext &m_context;
    std::unique_ptr<CompanyInfoStore> m_store;
    QList<QLineEdit *> m_lines;
    QLineEdit *m_company = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_manager = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLineEdit *m_homepage = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_legalPerson = nullptr;
    QPlainTextEdit *m_profile = nullptr;
};
