#pragma once

#include "ClientSearch.h"

#include <QDialog>

#include <array>

class AppContext;
class CheckedDateEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class ButtonEdit;

// "客户查询对话框": conditions on the client's columns, main contact, custom fields, in-use flag and
// date ranges, read into a ClientSearch for the main window's list. Nothing is written.
class ClientSearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ClientSearchDialog(AppContext &context, QWidget *parent = nullptr);

    // The conditions as the controls stand.
    ClientSearch search() const;

    QPushButton *searchButton() const { return m_searchButton; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *textBox(QWidget *parent, const QString &name, ClientSearch::Field field);
    QComboBox *pickBox(QWidget *parent, const QString &name, ClientSearch::Field field);
    QWidget *buildDates();
    void pickIndustry();

    AppContext &m_context;
    std::array<QWidget *, ClientSearch::FieldCount> m_fields {};
    ButtonEdit *m_industry = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    std::array<QCheckBox *, ClientSearch::DateCount> m_dateRows {};
    std::array<CheckedDateEdit *, ClientSearch::DateCount> m_from {};
    std::array<CheckedDateEdit *, ClientSearch::DateCount> m_to {};
    QRadioButton *m_all = nullptr;
    QRadioButton *m_inUse = nullptr;
    QRadioButton *m_notInUse = nullptr;
    QPushButton *m_searchButton = nullptr;
};
