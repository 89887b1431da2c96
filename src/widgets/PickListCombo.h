#pragma once

#include <QStringList>
#include <QVariantList>

#include <functional>

class DataServices;
class QComboBox;

// Replaces the items of a pick list, keeping what the box shows (a typed text stays typed).
void FillComboBox(QComboBox *box, const QStringList &items);

// Fills the box with the first column of the statement's rows whose trimmed text is not empty, in
// row order. A failed read is reported and leaves the box as it was; false then.
bool FillComboBox(DataServices &data, const QString &sql, QComboBox *box, const QVariantList &params = {});

// Calls `refill` each time the box gets the focus, so its list shows rows others added meanwhile.
void refillOnFocus(QComboBox *box, std::function<void()> refill);

// The code list `type` into the box, now and each time it gets the focus.
void fillFromCodeList(DataServices &data, QComboBox *box, const QString &type);

// The salesman box of an editor: the names it offers; a fixed choice shows the one name, cannot be
// changed and is tinted aqua. A listed choice takes only the names offered: typing anything else
// is refused at the key.
void showSalesmen(QComboBox *box, const QStringList &names, bool fixed, bool listed = false);
