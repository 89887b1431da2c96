#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// "批量修改当前列": asks for the one value to write into a column of the selected rows.
class ValueDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ValueDialog(QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    // The typed text on "确定"; an empty text when cancelled.
    QString AskValue();
    // The text above the box (by default "请输入要填写的字段值：").
    void setPrompt(const QString &text);

private:
    QLineEdit *m_edit;
    QLabel *m_prompt;
};
