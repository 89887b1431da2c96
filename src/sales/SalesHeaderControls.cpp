/*
 * Factories for the header widgets of the sales windows: line edits sized to their t_XSrec column,
 * and calendar date edits shown as yyyy-MM-dd.
 */
#include "SalesHeaderControls.h"

#include "db/Schema.h"
#include "widgets/FixedFieldStyle.h"

#include <QDateEdit>
#include <QLineEdit>

namespace SalesHeaderControls {

QLineEdit *lineEdit(QWidget *parent, const QString &name, const QString &column, bool readOnly)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    const int size = Schema::textSize(QStringLiteral("t_XSrec"), column);
    // A size of zero or less from Schema leaves Qt's default maximum length.
    if (size > 0)
        edit->setMaxLength(size);
    if (readOnly) {
        // Read-only boxes also lose focus, so Tab passes over them, and take the fixed-field
        // style.
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setStyleSheet(fixedFieldStyle(QStringLiteral("QLineEdit")));
    }
    return edit;
}

QDateEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *date = new QDateEdit(parent);
    date->setObjectName(name);
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return date;
}

} // namespace SalesHeaderControls
