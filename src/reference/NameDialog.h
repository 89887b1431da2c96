#pragma once

#include <QDialog>

#include <optional>

class AppContext;
class QComboBox;
class QLineEdit;
class QToolButton;

// Asks for one name: a category name in a text box (with a button that picks an industry path from
// the category tree), or a salesman from the names the operator may choose.
class NameDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Form { Text, Salesman };

    NameDialog(AppContext &context, Form form, QWidget *parent = nullptr);

    // The text box's industry-path button; shown by default.
    void setPickerShown(bool shown);
    void setText(const QString &text);
    QString text() const;
    QLineEdit *edit() const { return m_edit; }
    QComboBox *salesmen() const { return m_salesmen; }

    // Sets the caption and shows the dialog modally; the text as typed (untrimmed) on "确定",
    // nothing when cancelled.
    std::optional<QString> AskText(const QString &caption);
    // What AskText does before the dialog runs; for windows and tests that run it themselves.
    void prepare(const QString &caption);

    // "确定": accepts a text that is not blank, else says so and keeps the focus on the box.
    bool tryAccept();

private:
    void pickIndustry();

    AppContext &m_context;
    Form m_form;
    QLineEdit *m_edit;
    QToolButton *m_pick;
    QComboBox *m_salesmen;
};
