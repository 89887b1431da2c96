#include "PickListCombo.h"

#include "FixedFieldStyle.h"
#include "TextLimit.h"
#include "core/DataServices.h"
#include "core/PickLists.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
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

// The names offered (or, in a filter, their beginnings); any other text stays typed and is refused
// on leaving. The beginning of exactly one name is completed to it.
class ListedNames : public QValidator
{
public:
    ListedNames(QStringList names, bool beginnings, QObject *parent)
        : QValidator(parent)
        , m_names(std::move(names))
        , m_beginnings(beginnings)
    {
    }

    State validate(QString &input, int &) const override
    {
        const QString name = input.trimmed();
        if (name.isEmpty() || m_names.contains(name))
            return Acceptable;
        if (m_beginnings)
            for (const QString &offered : m_names)
                if (offered.startsWith(name))
                    return Acceptable;
        return Intermediate;
    }

    void fixup(QString &input) const override
    {
        const QString name = input.trimmed();
        if (name.isEmpty())
            return;
        QStringList begun;
        for (const QString &offered : m_names)
            if (offered.startsWith(name))
                begun.append(offered);
        if (begun.size() == 1)
            input = begun.constFirst();
    }

private:
    QStringList m_names;
    bool m_beginnings;
};

// Keeps the focus in a listed box while it holds a typed name it does not offer.
class ListedLeaving : public QObject
{
public:
    explicit ListedLeaving(QComboBox *box)
        : QObject(box)
        , m_box(box)
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        QLineEdit *edit = m_box->lineEdit();
        if (edit && edit->isModified() && !edit->hasAcceptableInput()) {
            // The beginning of one name is that name.
            QString text = edit->text();
            edit->validator()->fixup(text);
            int position = 0;
            if (edit->validator()->validate(text, position) == QValidator::Acceptable) {
                m_box->setCurrentIndex(m_box->findText(text.trimmed()));
                m_box->setEditText(text.trimmed());
            }
        }
        const QString refused = unlistedNameMessage(m_box);
        if (refused.isEmpty())
            return false;
        QToolTip::showText(m_box->mapToGlobal(QPoint(0, m_box->height())), refused, m_box);
        if (edit)
            edit->selectAll();
        return true;
    }

private:
    QComboBox *m_box;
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

void fillFromCodeLists(DataServices &data, const QList<std::pair<QComboBox *, QString>> &boxes)
{
    QStringList types;
    for (const auto &[box, type] : boxes)
        if (!types.contains(type, Qt::CaseInsensitive))
            types.append(type);
    const auto lists = types.isEmpty() ? std::nullopt : PickLists::codeListNames(data, types);
    for (const auto &[box, type] : boxes) {
        if (lists)
            FillComboBox(box, lists->value(type.toLower()));
        refillOnFocus(box, [&data, box = box, type = type] {
            if (const auto names = PickLists::codeListNames(data, type))
                FillComboBox(box, *names);
        });
    }
}

void showSalesmen(QComboBox *box, const QStringList &names, bool fixed, bool listed, ListedUse use)
{
    FillComboBox(box, names);
    if (QLineEdit *edit = box->lineEdit()) {
        auto *before = const_cast<ListedNames *>(dynamic_cast<const ListedNames *>(edit->validator()));
        if (listed) {
            edit->setValidator(new ListedNames(names, use == ListedUse::Filter, edit));
            if (!before)
                new ListedLeaving(box);
        } else if (before) {
            edit->setValidator(nullptr);
        }
        delete before;
    }
    if (fixed) {
        box->setCurrentIndex(0);
        if (box->isEditable())
            box->setEditText(names.value(0));
    }
    box->setEnabled(!fixed);
    box->setStyleSheet(fixed ? fixedFieldStyle(QStringLiteral("QComboBox")) : QString());
}

QString unlistedNameMessage(QComboBox *box)
{
    QLineEdit *edit = box ? box->lineEdit() : nullptr;
    if (!edit || !dynamic_cast<const ListedNames *>(edit->validator()) || !edit->isModified()
        || edit->hasAcceptableInput())
        return {};
    const QString label = fieldLabel(box);
    return QStringLiteral("%1\"%2\"不在可选的名单中，请从列表中选择！")
        .arg(label.isEmpty() ? QStringLiteral("名字") : label, edit->text().trimmed());
}
