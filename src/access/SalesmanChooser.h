#pragma once

#include <QDialog>

class AppContext;
class CheckList;

// "业务员选择": ticks the salesmen of a role's list among the employees and gives the list back
// in the form sign-in reads ('张三','李四').
class SalesmanChooser : public QDialog
{
    Q_OBJECT
public:
    SalesmanChooser(AppContext &context, const QString &listText, QWidget *parent = nullptr);

    // False when there is no employee to choose from (said already).
    bool hasChoices() const;
    QString listText() const;

    // Shows the chooser over `parent`; the new list on 确定, `listText` unchanged otherwise.
    static QString choose(AppContext &context, const QString &listText, QWidget *parent);

private:
    CheckList *m_list;
};
