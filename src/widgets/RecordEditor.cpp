/*
 * Shared behaviour of the record editors: a dialog with a body for the concrete editor's controls,
 * a "连续新增" box, a four-button navigator and "确定"/"取消". Subclasses bind controls to columns;
 * values() and setValues() translate between those controls and a column map, choosing the reading
 * or writing by the control's type. markUnmodified stores a snapshot that isModified compares
 * with, and that comparison decides whether navigating, "取消", Esc or the close box ask before
 * dropping changes. confirm runs the NUL-text and unlisted-name checks, then the subclass's
 * saveRecord, emits saved, and either clears for the next record or closes.
 */
#include "RecordEditor.h"

#include "ClosingKeyGuard.h"
#include "EnterAsTab.h"
#include "PickListCombo.h"
#include "TextLimit.h"
#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Prompter.h"
#include "core/WebAddress.h"
#include "db/RecordValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// setMode is called last, once the check box and navigator exist: it sets the caption and shows
// only the parts that belong to the mode.
RecordEditor::RecordEditor(AppContext &context, const QString &kind, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
    , m_kind(kind)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_body = new QWidget(this);
    m_continuous = new QCheckBox(tr("连续新增"), this);
    m_continuous->setObjectName(QStringLiteral("CheckBox1"));

    m_navigator = new QWidget(this);
    m_navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *navLayout = new QHBoxLayout(m_navigator);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    // A move's index in this list is the `where` that navigate receives (0 first … 3 last);
    // updateNavigator treats the first two as the backward moves.
    const QList<std::tuple<const char *, QStyle::StandardPixmap, QString>> moves {
        {"navFirst", QStyle::SP_MediaSkipBackward, tr("第一条")},
        {"navPrior", QStyle::SP_MediaSeekBackward, tr("上一条")},
        {"navNext", QStyle::SP_MediaSeekForward, tr("下一条")},
        {"navLast", QStyle::SP_MediaSkipForward, tr("最后一条")},
    };
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const auto &[name, icon, tip] = moves.at(i);
        auto *button = new QToolButton(m_navigator);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(tip);
        // Buttons that never take the focus are left out of the Tab chain, so Enter and Tab pass
        // them by and a click leaves the focus in the field.
        button->setFocusPolicy(Qt::NoFocus);
        navLayout->addWidget(button);
        // i is captured by value, so each button keeps its own move.
        connect(button, &QToolButton::clicked, this, [this, i] { navigate(int(i)); });
        m_navButtons.append(button);
    }

    m_ok = new QPushButton(tr("确定"), this);
    m_ok->setObjectName(QStringLiteral("Button1"));
    m_cancel = new QPushButton(tr("取消"), this);
    m_cancel->setObjectName(QStringLiteral("Button2"));
    // Enter moves on; only a click, Space or Ctrl+S saves.
    m_ok->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &RecordEditor::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_continuous);
    buttons->addWidget(m_navigator);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_body, 1);
    layout->addLayout(buttons);

    auto *save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    // Does nothing while "确定" is disabled. When the save has closed the dialog, ClosingKeyGuard is
    // told that Ctrl+S closed it, with the parent window.
    connect(save, &QShortcut::activated, this, [this] {
        if (!m_ok->isEnabled())
            return;
        m_ok->click();
        if (!isVisible())
            ClosingKeyGuard::afterClosingBy(QKeyCombination(Qt::ControlModifier, Qt::Key_S), parentWidget());
    });
    // Enter then moves on like Tab.
    new EnterAsTab(this);
    setMode(EditMode::New);
}

QString RecordEditor::captionOf(const QString &kind, EditMode mode, const QString &copyCaption)
{
    // For kind "客户": Change gives "客户 - 修改", Copy with the default caption gives "客户 - 复制新增", New
    // gives "客户 - 新增".
    switch (mode) {
    case EditMode::Change:
        return kind + QStringLiteral(" - 修改");
    case EditMode::Copy:
        return kind + QStringLiteral(" - ") + copyCaption;
    case EditMode::New:
        break;
    }
    return kind + QStringLiteral(" - 新增");
}

void RecordEditor::setBindings(const QList<FieldBinding> &bindings)
{
    // The order of bindings is kept: values, setValues and both refusal checks walk it in this
    // order, so among several bad fields the first bound one is named and focused.
    m_bindings = bindings;
}

void RecordEditor::setCursor(RecordCursor *cursor)
{
    m_cursor = cursor;
    // The cursor is not owned; the navigator's buttons are brought in line with its row count and
    // position at once.
    updateNavigator();
}

void RecordEditor::setMode(EditMode mode)
{
    m_mode = mode;
    setWindowTitle(captionOf(m_kind, mode, m_copyCaption));
    m_continuous->setVisible(mode == EditMode::New);
    m_navigator->setVisible(mode == EditMode::Change);
    updateNavigator();
}

QWidget *RecordEditor::control(const QString &field) const
{
    // The first binding whose field matches, ignoring case; null when no field matches, which
    // confirm relies on for an unknown or empty focus field.
    for (const FieldBinding &binding : m_bindings)
        if (binding.field.compare(field, Qt::CaseInsensitive) == 0)
            return binding.control;
    return nullptr;
}

QVariant RecordEditor::controlValue(QWidget *control) const
{
    // An editable combo box gives its text as typed, not only an offered item.
    if (auto *edit = qobject_cast<QLineEdit *>(control))
        return edit->text();
    if (auto *box = qobject_cast<QComboBox *>(control))
        return box->currentText();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        return memo->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(control))
        return rich->toPlainText();
    if (auto *check = qobject_cast<QCheckBox *>(control))
        return check->isChecked();
    if (auto *number = qobject_cast<QDoubleSpinBox *>(control))
        return number->value();
    if (auto *count = qobject_cast<QSpinBox *>(control))
        return count->value();
    if (auto *date = qobject_cast<QDateEdit *>(control))
        return date->date();
    // A composite control (a date with a tick box) says through its user property what it holds.
    if (control)
        return control->metaObject()->userProperty().read(control);
    return {};
}

void RecordEditor::setControlValue(QWidget *control, const QVariant &value)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(value.toString());
        // Puts the cursor back at the start, so a long text shows its beginning.
        edit->setCursorPosition(0);
    } else if (auto *box = qobject_cast<QComboBox *>(control)) {
        // A text not among the items gives index -1, which clears the selection; an editable box
        // then shows the text as given, a fixed one shows nothing. For example, "张三" missing from
        // the items still appears in an editable box.
        const int index = box->findText(value.toString());
        box->setCurrentIndex(index);
        if (box->isEditable())
            box->setEditText(value.toString());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        memo->setPlainText(value.toString());
    } else if (auto *rich = qobject_cast<QTextEdit *>(control)) {
        rich->setPlainText(value.toString());
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        check->setChecked(value.toBool());
    } else if (auto *number = qobject_cast<QDoubleSpinBox *>(control)) {
        number->setValue(value.toDouble());
    } else if (auto *count = qobject_cast<QSpinBox *>(control)) {
        count->setValue(value.toInt());
    } else if (auto *date = qobject_cast<QDateEdit *>(control)) {
        date->setDate(value.toDate());
    } else if (control) {
        control->metaObject()->userProperty().write(control, value);
    }
}

QVariantMap RecordEditor::values() const
{
    QVariantMap result;
    // The map's keys are the fields as bound; two bindings with the same field leave the later
    // control's value.
    for (const FieldBinding &binding : m_bindings)
        result.insert(binding.field, controlValue(binding.control));
    return result;
}

void RecordEditor::setValues(const QVariantMap &values)
{
    for (const FieldBinding &binding : m_bindings)
        setControlValue(binding.control, recordValue(values, binding.field));
}

void RecordEditor::setFieldValue(const QString &field, const QVariant &value)
{
    if (QWidget *shown = control(field))
        setControlValue(shown, value);
}

bool RecordEditor::isModified() const
{
    // Until markUnmodified has run, m_shown is empty, so an editor with any binding counts as
    // modified.
    return values() != m_shown;
}

void RecordEditor::markUnmodified()
{
    m_shown = values();
}

void RecordEditor::showRecord(const QVariantMap &values)
{
    setValues(values);
}

bool RecordEditor::confirm()
{
    // A number still being typed counts as typed.
    for (QAbstractSpinBox *box : findChildren<QAbstractSpinBox *>())
        box->interpretText();
    const QVariantMap current = values();
    // Both refusals run before saveRecord, so nothing is written when either fails.
    if (!refuseNulText(current) || !refuseUnlistedNames())
        return false;
    const SaveOutcome outcome = saveRecord(current);
    if (!outcome.ok) {
        if (!outcome.message.isEmpty())
            m_context.prompter().ShowMess(outcome.message, outcome.kind);
        // An empty or unknown focus field finds no control, and the focus stays where it was.
        if (QWidget *focus = control(outcome.focusField))
            focus->setFocus();
        return false;
    }
    // Values are read again after saveRecord, so anything it put into the controls is included.
    emit saved(values());
    if (m_mode == EditMode::New && m_continuous->isChecked()) {
        // With "连续新增" the dialog stays open; the cleared form is then taken as the unchanged
        // state, so dropping it asks nothing.
        prepareNext();
        markUnmodified();
        return true;
    }
    markUnmodified();
    accept();
    return true;
}

bool RecordEditor::refuseNulText(const QVariantMap &current)
{
    // PostgreSQL cannot store a NUL character and SQLite would: a pasted one is refused on both,
    // naming the field, before anything is written.
    for (const FieldBinding &binding : std::as_const(m_bindings)) {
        const QVariant value = current.value(binding.field);
        // Only string values are checked; a bool from a check box or a date is skipped.
        if (value.metaType().id() != QMetaType::QString || !value.toString().contains(QChar(0)))
            continue;
        QString label = fieldLabel(binding.control);
        // Without a label of its own, the nearest enclosing group box below the dialog gives its
        // title; failing both, the column name is used.
        for (QWidget *holder = binding.control; label.isEmpty() && holder && holder != this;
             holder = holder->parentWidget()) {
            if (auto *group = qobject_cast<QGroupBox *>(holder))
                label = group->title();
        }
        m_context.prompter().ShowMess(textWithNulMessage(label.isEmpty() ? binding.field : label),
                                      MessageKind::Information);
        binding.control->setFocus();
        return false;
    }
    return true;
}

bool RecordEditor::refuseUnlistedNames()
{
    // A salesman box limited to some names never saves another one.
    for (const FieldBinding &binding : std::as_const(m_bindings)) {
        // A control that is not a combo box is passed as null.
        const QString refused = unlistedNameMessage(qobject_cast<QComboBox *>(binding.control));
        if (refused.isEmpty())
            continue;
        m_context.prompter().ShowMess(refused, MessageKind::Information);
        binding.control->setFocus();
        return false;
    }
    return true;
}

void RecordEditor::sendMailTo(QLineEdit *address)
{
    // The address is checked as typed but handed to the mail program trimmed.
    if (!WebAddress::mail(address->text())) {
        m_context.prompter().ShowMess(tr("非法电子邮箱！"), MessageKind::Error);
        address->setFocus();
        return;
    }
    Desktop *desktop = m_context.desktop();
    if (!desktop || !desktop->mailTo(address->text().trimmed()))
        m_context.prompter().ShowMess(tr("没有找到可以发送邮件的程序！"), MessageKind::Warning);
}

bool RecordEditor::navigate(int where)
{
    // Only in change mode with a cursor that has rows.
    if (!m_cursor || m_mode != EditMode::Change || m_cursor->count() == 0)
        return false;
    const int last = m_cursor->count() - 1;
    const int from = m_cursor->position();
    int to = from;
    // With 5 rows at position 0: prior gives max(0, -1) = 0, the same row, so nothing is asked and
    // false is returned; next gives 1.
    switch (where) {
    case 0:
        to = 0;
        break;
    case 1:
        to = std::max(0, from - 1);
        break;
    case 2:
        to = std::min(last, from + 1);
        break;
    default:
        to = last;
        break;
    }
    if (to == from)
        return false;
    // Moving on never drops typed changes without asking.
    if (!confirmDiscard())
        return false;
    // When the cursor cannot move, the current record and its edits stay on screen.
    if (!m_cursor->moveTo(to))
        return false;
    showRecord(m_cursor->current());
    // The record just shown becomes the unchanged state.
    markUnmodified();
    updateNavigator();
    return true;
}

void RecordEditor::updateNavigator()
{
    // Without a cursor all four buttons are disabled. With 3 rows at position 0, first and prior
    // are disabled, next and last enabled.
    const int count = m_cursor ? m_cursor->count() : 0;
    const int at = m_cursor ? m_cursor->position() : -1;
    for (qsizetype i = 0; i < m_navButtons.size(); ++i) {
        const bool back = i < 2;
        m_navButtons.at(i)->setEnabled(count > 0 && (back ? at > 0 : at < count - 1));
    }
}

void RecordEditor::keyPressEvent(QKeyEvent *event)
{
    // Only Esc without modifiers. With changes, or without the Esc question, "取消" is clicked at
    // once, and reject asks about the changes; only an unchanged editor with the question set asks
    // "真的要退…" first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // With changes on screen 取消 asks about them; one question is enough.
        if (!m_confirmEscape || isModified()
            || m_context.prompter().ShowMess(QStringLiteral("真的要退 \"") + windowTitle()
                                                 + QStringLiteral("\" 操作界面吗？"),
                                             MessageKind::Question)
                == Prompter::Yes)
            m_cancel->click();
        // Checked whether or not the dialog closed; only a closed dialog tells ClosingKeyGuard.
        if (!isVisible())
            ClosingKeyGuard::afterClosingBy(QKeyCombination(Qt::Key_Escape), parentWidget());
        return;
    }
    // Other keys take the dialog's own handling; plain Esc never reaches it.
    QDialog::keyPressEvent(event);
}

bool RecordEditor::confirmDiscard()
{
    // Asks only when isModified holds; true when there is nothing to lose or the answer is Yes.
    return !isModified()
        || m_context.prompter().ShowMess(tr("当前记录已修改，要放弃修改吗？"), MessageKind::Confirm) == Prompter::Yes;
}

void RecordEditor::reject()
{
    // 取消, Esc and the close box all come here: typed changes are never dropped without asking.
    if (confirmDiscard())
        QDialog::reject();
}

void RecordEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // No SetFormIme here: a program cannot pick a named input method per control on the desktops Qt
    // serves; the input-method framework (fcitx, ibus) switches for the whole session, and every
    // text control already takes it.
}
