#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <QList>

#include <functional>
#include <utility>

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
// The same for the boxes of a window, each with its code list type, read in one statement.
void fillFromCodeLists(DataServices &data, const QList<std::pair<QComboBox *, QString>> &boxes);

// What a listed salesman box holds: one of the names (an editor's choice), or in a filter also the
// beginning of one.
enum class ListedUse { Choice, Filter };

// The salesman box of an editor or a filter: the names it offers; a fixed choice shows the one
// name, cannot be changed and is tinted aqua. A listed choice takes only the names offered: a typed
// name that is not one of them stays as typed, so the user sees it, but the box cannot be left with
// it by Tab or Enter (a tip beside it says why) and an editor refuses to save it.
void showSalesmen(QComboBox *box, const QStringList &names, bool fixed, bool listed = false,
                  ListedUse use = ListedUse::Choice);

// The message for a listed salesman box holding a name it does not offer; empty when the box holds
// an offered name, no name, or a name it was given rather than one typed.
QString unlistedNameMessage(QComboBox *box);
