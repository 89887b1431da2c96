#pragma once

#include <QWidget>

class AppContext;
class QLineEdit;
class QToolButton;
class QPushButton;

// "文件路径" of a sales document: the path box (cbeFHfilepath) with its "..." to choose a file and
// "打开" (sbGDpath) to open it. A program is never started from a document.
class SalesFileBox : public QWidget
{
    Q_OBJECT
public:
    SalesFileBox(AppContext &context, const QString &chooseTitle, QWidget *parent = nullptr);

    QLineEdit *edit() const { return m_edit; }
    QPushButton *openButton() const { return m_open; }

    void chooseFile();
    void openFile();

private:
    AppContext &m_context;
    QString m_title;
    QLineEdit *m_edit;
    QToolButton *m_choose;
    QPushButton *m_open;
};
