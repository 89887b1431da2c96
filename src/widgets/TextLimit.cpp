#include "TextLimit.h"

#include "core/Prompter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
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

class LengthValidator : public QValidator
{
public:
    LengthValidator(QLineEdit *edit, int size, Prompter &prompter, QString label)
        : QValidator(edit)
        , m_edit(edit)
        , m_size(size)
        , m_prompter(prompter)
        , m_label(std::move(label))
    {
        // A text the program puts in (not typed: the box is not modified) may be longer.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (!m_edit->isModified())
                m_shown = int(text.size());
        });
    }

    State validate(QString &input, int &) const override
    {
        if (!m_edit->isModified())
            return Acceptable;
        if (input.size() <= std::max(m_size, m_shown) && !input.contains(QChar(0)))
            return Acceptable;
        tell(input.contains(QChar(0)));
        return Invalid;
    }

private:
    void tell(bool nul) const
    {
        if (m_telling)
            return;
        m_telling = true;
        // Not from inside the box's edit: the refused text is undone first.
        QTimer::singleShot(0, m_edit, [this, nul] {
            const QString label = m_label.isEmpty() ? fieldLabel(m_edit) : m_label;
            m_prompter.ShowMess(nul ? textWithNulMessage(label) : textTooLongMessage(label, m_size),
                                MessageKind::Information);
            m_telling = false;
        });
    }

    QLineEdit *m_edit;
    int m_size;
    int m_shown = 0;
    Prompter &m_prompter;
    QString m_label;
    mutable bool m_telling = false;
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

void limitText(QLineEdit *edit, int size, Prompter &prompter, const QString &label)
{
    if (!edit || size <= 0)
        return;
    // The box's own limit would cut a longer stored text when it is shown.
    edit->setMaxLength(32767);
    edit->setValidator(new LengthValidator(edit, size, prompter, label));
}
