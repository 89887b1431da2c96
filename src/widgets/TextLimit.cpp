#include "TextLimit.h"

#include "GridModel.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolTip>
#include <QValidator>

namespace {

QString plainLabel(QString label)
{
    label.remove(u' ');
    label.remove(u'\u3000');
    label.remove(u'：');
    label.remove(u':');
    label.remove(u'&');
    return label;
}

// Characters as a varchar column counts them: an emoji is one.
int characters(const QString &text)
{
    return int(QStringView(text).toUcs4().size());
}

class LengthValidator : public QValidator
{
public:
    LengthValidator(QLineEdit *edit, int size, QString label)
        : QValidator(edit)
        , m_edit(edit)
        , m_size(size)
        , m_label(std::move(label))
    {
        // A text the program puts in (not typed: the box is not modified) may be longer.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (!m_edit->isModified())
                m_shown = characters(text);
        });
    }

    State validate(QString &input, int &) const override
    {
        if (!m_edit->isModified())
            return Acceptable;
        if (characters(input) <= std::max(m_size, m_shown) && !input.contains(QChar(0)))
            return Acceptable;
        tell(input.contains(QChar(0)));
        return Invalid;
    }

private:
    // A tip, not a message box: a box would take the keys the user goes on typing.
    void tell(bool nul) const
    {
        const QString label = m_label.isEmpty() ? fieldLabel(m_edit) : m_label;
        showFieldTip(m_edit, nul ? textWithNulMessage(label) : textTooLongMessage(label, m_size));
    }

    QLineEdit *m_edit;
    int m_size;
    int m_shown = 0;
    QString m_label;
};

} // namespace

QString textTooLongMessage(const QString &label, int size)
{
    return QStringLiteral("%1不能超过%2个字！").arg(plainLabel(label)).arg(size);
}

QString textWithNulMessage(const QString &label)
{
    return QStringLiteral("%1不能含有空字符！").arg(plainLabel(label));
}

QString fieldLabel(QWidget *control)
{
    if (!control)
        return {};
    for (QLabel *label : control->window()->findChildren<QLabel *>()) {
        QWidget *buddy = label->buddy();
        if (buddy && (buddy == control || buddy->isAncestorOf(control)))
            return plainLabel(label->text());
    }
    return {};
}

void showFieldTip(QWidget *field, const QString &text)
{
    if (!field)
        return;
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), text, field);
}

void limitText(QLineEdit *edit, int size, const QString &label)
{
    if (!edit || size <= 0)
        return;
    // The box's own limit would cut a longer stored text when it is shown.
    edit->setMaxLength(32767);
    edit->setValidator(new LengthValidator(edit, size, label));
}

void limitText(QLineEdit *edit, int size, Prompter &, const QString &label)
{
    limitText(edit, size, label);
}

void limitCellText(QWidget *editor, const QModelIndex &index)
{
    auto *edit = qobject_cast<QLineEdit *>(editor);
    const int size = index.data(GridModel::TextSizeRole).toInt();
    if (!edit || size <= 0)
        return;
    limitText(edit, size, index.model()->headerData(index.column(), Qt::Horizontal).toString());
}
