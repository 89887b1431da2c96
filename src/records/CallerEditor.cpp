/*
 * Builds the quick caller-record form on top of RecordEditor: a banner that hides on a double
 * click, and text, pick-list and date fields bound by setBindings to LdCltRec column names. The
 * constructor uses the Opening to choose the cursor, the edit mode and which boxes show, then
 * fills or clears the fields and marks the form unmodified. saveRecord collects the bound values
 * into a CallerRecord, refuses a blank name, and decides whether the caller also becomes a client
 * and with which salesman. It hands everything to CallerBook::save, and on success it shows the
 * operator and emits callerSaved with the saved id.
 */
#include "CallerEditor.h"

#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/PickLists.h"
#include "core/Prompter.h"
#include "core/Session.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "widgets/PickListCombo.h"
#include "widgets/TextLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Tab moves focus instead of typing a tab, so the memo joins the form's keyboard walk; the scroll
// bar is always shown.
QPlainTextEdit *memoBox(QWidget *parent, const char *name)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setTabChangesFocus(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return memo;
}

// Editable, but typed text is never added to the items, so the list holds only what
// fillFromCodeList puts in it.
QComboBox *pickList(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

CallerEditor::CallerEditor(AppContext &context, Opening opening, const QVariantMap &current, RecordCursor *cursor,
                           QWidget *parent)
    : RecordEditor(context, tr("快速来电"), parent)
    , m_book(context.database())
    , m_opening(opening)
{
    setObjectName(QStringLiteral("frmCltLDrecEdit"));
    setConfirmEscape(true);
    Prompter &prompter = context.prompter();

    // The banner and its label are kept in members because eventFilter compares against the label
    // and hides the whole banner.
    m_banner = new QWidget(body());
    m_banner->setObjectName(QStringLiteral("Panel1"));
    auto *bannerLayout = new QHBoxLayout(m_banner);
    auto *picture = new QLabel(m_banner);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    m_bannerText = new QLabel(tr("  快速来电记录，日常来电客户临时记录。"), m_banner);
    m_bannerText->setObjectName(QStringLiteral("Label8"));
    m_bannerText->setToolTip(tr("双击隐藏"));
    // Lets eventFilter see the label's double click.
    m_bannerText->installEventFilter(this);
    bannerLayout->addWidget(picture);
    bannerLayout->addWidget(m_bannerText, 1);

    m_content = memoBox(body(), "memLD");
    m_name = new QLineEdit(body());
    m_name->setObjectName(QStringLiteral("edtCLTname"));
    // The longest name allowed is the size of the F_CLTname column of LdCltRec in the schema.
    limitText(m_name, Schema::textSize(QStringLiteral("LdCltRec"), QStringLiteral("F_CLTname")), prompter);
    m_callType = pickList(body(), "cbbLDtype");
    // The limit goes on the combo's line edit, because that is where the text is typed.
    limitText(m_callType->lineEdit(), Schema::textSize(QStringLiteral("LdCltRec"), QStringLiteral("F_LDtype")),
              prompter);
    m_callDate = new QDateEdit(body());
    m_callDate->setObjectName(QStringLiteral("dtpLDdate"));
    m_callDate->setCalendarPopup(true);
    m_callDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_callDate->setFocusPolicy(Qt::ClickFocus); // Tab and Enter pass it by
    m_handling = pickList(body(), "cbbCLtype");
    limitText(m_handling->lineEdit(), Schema::textSize(QStringLiteral("LdCltRec"), QStringLiteral("F_CLtype")),
              prompter);
    m_operName = new QLineEdit(body());
    m_operName->setObjectName(QStringLiteral("edtOperName"));
    // Nothing can be typed here: saveRecord fills it with the operator's name after a successful
    // save.
    m_operName->setReadOnly(true);
    m_operName->setFocusPolicy(Qt::NoFocus);
    m_operName->setStyleSheet(QStringLiteral("QLineEdit { background-color: aqua; }"));
    m_memo = memoBox(body(), "Memo1");
    m_makeClient = new QCheckBox(tr("更新当前来电客户记录到客户档案中"), body());
    m_makeClient->setObjectName(QStringLiteral("cbGxLDclt"));
    // Both memos are watched so that eventFilter can turn Enter into a move to the next field.
    for (QPlainTextEdit *memo : {m_content, m_memo})
        memo->installEventFilter(this);

    auto *grid = new QGridLayout;
    const QList<std::pair<QString, QWidget *>> rows {
        {tr("来电内容："), m_content},  {tr("客户名称(*必填项)："), m_name}, {tr("来电类型："), m_callType},
        {tr("来电日期："), m_callDate}, {tr("处理方式："), m_handling},      {tr("处理人员："), m_operName},
        {tr("备    注："), m_memo}};
    // Each row puts a label buddied to its widget in column 0 and the widget in column 1. Labels
    // of the multi-line memos sit at the top and the others are centred vertically.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows.at(i).first, body());
        label->setBuddy(rows.at(i).second);
        const bool tall = qobject_cast<QPlainTextEdit *>(rows.at(i).second);
        grid->addWidget(label, int(i), 0, Qt::AlignRight | (tall ? Qt::AlignTop : Qt::AlignVCenter));
        grid->addWidget(rows.at(i).second, int(i), 1);
    }
    // The check box takes the row after the last field, under the widgets.
    grid->addWidget(m_makeClient, int(rows.size()), 1);
    grid->setColumnStretch(1, 1);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_banner);
    layout->addLayout(grid, 1);
    resize(520, 500);

    // These field names are the keys that saveRecord reads from its values map. The date is bound
    // too, but saveRecord reads it from the widget.
    setBindings({{m_content, QStringLiteral("F_LDmem")},
                 {m_name, QStringLiteral("F_CLTname")},
                 {m_callType, QStringLiteral("F_LDtype")},
                 {m_callDate, QStringLiteral("F_LDdate")},
                 {m_handling, QStringLiteral("F_CLtype")},
                 {m_operName, QStringLiteral("F_operName")},
                 {m_memo, QStringLiteral("F_mem")}});
    fillFromCodeList(context.data(), m_callType, QStringLiteral("LDtype"));
    fillFromCodeList(context.data(), m_handling, QStringLiteral("CLtype"));

    // Only a change gets the list's cursor for the navigator. New and Quick both open in
    // EditMode::New.
    setCursor(opening == Opening::Change ? cursor : nullptr);
    setMode(opening == Opening::Change ? EditMode::Change : EditMode::New);
    // A quick note stands alone: no next record, no list to walk, no client to make.
    if (opening == Opening::Quick) {
        continuousBox()->setChecked(false);
        continuousBox()->hide();
    } else if (opening == Opening::New) {
        // Adding from the list keeps the continuous box visible but starts with it unchecked.
        continuousBox()->setChecked(false);
    }
    // The box shows only for a change; saveRecord also checks m_opening, so a hidden box never
    // makes a client.
    m_makeClient->setVisible(opening == Opening::Change);
    if (opening == Opening::Change)
        showRecord(current);
    else
        clearFields();
    // Called after the fields are filled, so the values just loaded are the form's starting state.
    markUnmodified();
    m_content->setFocus();
}

void CallerEditor::clearFields()
{
    // Clears the bound fields. The date is set afterwards so that the form always starts on
    // today's date.
    setValues({});
    m_callDate->setDate(context().clock().today());
}

void CallerEditor::showRecord(const QVariantMap &values)
{
    // The id sent to CallerBook::save. toLongLong gives 0 when F_ID is missing or is not a number.
    m_id = recordValue(values, QStringLiteral("F_ID")).toLongLong();
    setValues(values);
    const QVariant date = recordValue(values, QStringLiteral("F_LDdate"));
    // A record with a missing or invalid call date shows today's date.
    m_callDate->setDate(date.toDate().isValid() ? date.toDate() : context().clock().today());
}

bool CallerEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The banner hides for good here; nothing in this class shows it again. The event is consumed.
    if (watched == m_bannerText && event->type() == QEvent::MouseButtonDblClick) {
        m_banner->hide();
        return true;
    }
    // Enter in a memo moves on, as everywhere else in this form, and types no line break.
    if ((watched == m_content || watched == m_memo) && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Return or keypad Enter moves on. Keypad Enter carries KeypadModifier, which
        // is masked out: for example, Enter with only KeypadModifier leaves 0 and counts, while
        // Shift+Enter leaves Shift and reaches the memo.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & ~Qt::KeypadModifier)) {
            focusNextChild();
            return true;
        }
    }
    return RecordEditor::eventFilter(watched, event);
}

SaveOutcome CallerEditor::saveRecord(const QVariantMap &values)
{
    // The values map is keyed by the field names given to setBindings.
    CallerRecord record;
    record.name = recordValue(values, QStringLiteral("F_CLTname")).toString();
    record.content = recordValue(values, QStringLiteral("F_LDmem")).toString();
    record.callType = recordValue(values, QStringLiteral("F_LDtype")).toString();
    record.callDate = m_callDate->date();
    record.handling = recordValue(values, QStringLiteral("F_CLtype")).toString();
    record.memo = recordValue(values, QStringLiteral("F_mem")).toString();
    // A name of spaces only counts as blank. The refusal names F_CLTname, the field it concerns.
    if (record.name.trimmed().isEmpty())
        return SaveOutcome::refused(tr("来电客户名称不能为空！"), QStringLiteral("F_CLTname"));

    // A client is made only when changing with the box checked.
    bool makeClient = m_opening == Opening::Change && m_makeClient->isChecked();
    if (makeClient) {
        // No value means the lookup failed, and the save stops with an error. True means a client
        // already has this name: answering anything but Yes still saves the caller record but
        // makes no client.
        const std::optional<bool> named = m_book.clientNamed(record.name);
        if (!named)
            return SaveOutcome::refused(tr("保存失败，请检测数据库连接！"), {}, MessageKind::Error);
        if (*named
            && context().prompter().ShowMess(tr("客户名称重复，真的要更新到客户资料中吗？"), MessageKind::Confirm)
                != Prompter::Yes)
            makeClient = false;
    }
    if (makeClient) {
        // The client's salesman is the operator only where the operator could choose that name in
        // the client editor (an employee, or the operator's own clients); else none.
        const Session &session = context().session();
        const std::optional<PickLists::SalesmanChoices> choices = PickLists::salesmanChoices(context().data(), session);
        // Without the salesman choices the save stops with the same database error.
        if (!choices)
            return SaveOutcome::refused(tr("保存失败，请检测数据库连接！"), {}, MessageKind::Error);
        const QString me = session.CurOperName.trimmed();
        // Example: with a fixed choice or a list holding the operator, the salesman is the trimmed
        // operator name; otherwise record.salesman is left untouched.
        if (!me.isEmpty() && (choices->fixed || choices->names.contains(me)))
            record.salesman = me;
    }
    // The operator's name and today's date go to the book with the mode, the id and the makeClient
    // decision.
    const CallerBook::Saved saved
        = m_book.save(mode(), m_id, record, context().session().CurOperName, context().clock().today(), makeClient);
    // On failure neither the operator field nor callerSaved changes.
    if (!saved.outcome.ok)
        return saved.outcome;
    m_operName->setText(context().session().CurOperName);
    // CallerListWindow re-runs its query on this signal and selects the id.
    emit callerSaved(saved.id);
    return saved.outcome;
}

// Readies the form for another entry: cleared fields, today's date, focus in the content box.
void CallerEditor::prepareNext()
{
    clearFields();
    m_content->setFocus();
}
