#pragma once

#include <QString>

class QDateEdit;
class QLineEdit;
class QWidget;

// The header boxes both sales windows build alike.
namespace SalesHeaderControls {

// A box for a t_XSrec column, as long as the column allows; read-only ones are aqua and skipped by Tab.
QLineEdit *lineEdit(QWidget *parent, const QString &name, const QString &column, bool readOnly = false);
QDateEdit *dateEdit(QWidget *parent, const QString &name);

} // namespace SalesHeaderControls
