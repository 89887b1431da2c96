#include "PickListCombo.h"

#include "FixedFieldStyle.h"
#include "core/DataServices.h"
#include "core/PickLists.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QValidator>

namespace {

class FocusRefill : public QObject
{
public:
    FocusRefill(QComboBox *box, std::function<void()> refill)
        : QObject(box)
        , m_refill(std::move(refill))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The focus comes back from the box's own list (or its completer) before the box takes the
        // chosen row: refilling then would empty the list under the choice. The list was refilled
        // when the focus came in from elsewhere.
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            m_refill();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_refill;
};

// Only the names offered, and the beginnings of them while one is typed.
class ListedNames : public QValidator
{
public:
    ListedNames(QStringList names, QObject *parent)
        : QValidator(parent)
        , m_names(std::move(names))
    {
    }

    State validate(QString &input, int &) const override
    {
        if (m_names.contains(input))
            return Acceptable;
        for (const QString &name : m_names)
            if (name.startsWith(input))
                return Intermediate;
        return Invalid;
    }

    void fixup(QString &input) const override
    {
        QStringList begun;
        for (const QString &name : m_names)
            if (name.startsWith(input))
                begun.append(name);
        if (begun.size() == 1)
            input = begun.constFirst();
    }

private:
    QStringList m_names;
};

} // namespace

void FillComboBox(QComboBox *box, const QStringList &items)
{
    if (!box)
        return;
    QStringList current;
    current.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        current.append(box->itemText(i));
    // An unchanged list is left alone: the row the user is choosing stays where it is.
    if (current == items)
        return;
    const QString shown = box->currentText();
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(int(items.indexOf(shown)));
    if (box->isEditable())
        box->setEditText(shown);
}

bool FillComboBox(DataServices &data, const QString &sql, QComboBox *box, const QVariantList &params)
{
    const auto items = PickLists::readColumn(data, sql, params);
    if (!items)
        return false;
    FillComboBox(box, *items);
    return true;
}

void refillOnFocus(QComboBox *box, std::function<void()> refill)
{
    // An editable box's line edit has the box as its focus proxy: the box sees the focus either way.
    new FocusRefill(box, std::move(refill));
}

void fillFromCodeList(DataServices &data, QComboBox *box, const QString &type)
{
    auto refill = [&data, box, type] {
        if (const auto names = PickLists::codeListNames(data, type))
            FillComboBox(box, *names);
    };
    refill();
    refillOnFocus(box, refill);
}

void showSalesmen(QComboBox *box, const QStringList &names, bool fixed, bool listed)
{
    FillComboBox(box, names);
    if (listed && box->lineEdit())
        box->lineEdit()->setValidator(new ListedNames(names, box->lineEdit()));
    if (fixed) {
        box->setCurrentIndex(0);
        if (box->isEditable())
            box->setEditText(names.value(0));
    }
    box->setEnabled(!fixed);
    box->setStyleSheet(fixed ? fixedFieldStyle(QStringLiteral("QComboBox")) : QString());
}
