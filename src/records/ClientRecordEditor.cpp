/*
 * Builds a modal editor for one client record from a RecordForm: a read-only client summary on the
 * left and a grid with one control per form field on the right, each control bound to its column
 * through setBindings. prepare reads the client through ClientRecordStore and then either reads
 * the record (change mode) or fills defaults (new mode). saveRecord hands the shown values to the
 * store and emits recordSaved. m_goodsCode holds the catalogue code the goods fields show, so a
 * code that is typed, left or picked refills them only when it differs. prepareNext carries the
 * form's keptForNext columns into the next new record.
 */
#include "ClientRecordEditor.h"

#include "ClientSummary.h"
#include "core/AppContext.h"
#include "core/AttachedFile.h"
#include "core/Desktop.h"
#include "core/PickLists.h"
#include "core/SalesAmount.h"
#include "core/WebAddress.h"
#include "db/NoDate.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "reference/GoodsPicker.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/FixedFieldStyle.h"
#include "widgets/MoneyEdit.h"
#include "widgets/PickListCombo.h"
#include "widgets/TextLimit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Style sheet given to every line edit that buildControl's readOnly helper makes.
const QString Aqua = fixedFieldStyle(QStringLiteral("QLineEdit"));

// A side button: a tool button for "...", otherwise a push button as wide as its text plus 24
// pixels. Either kind never takes focus, and push buttons are not auto-default.
QAbstractButton *sideButton(QWidget *parent, const QString &text, const QString &name)
{
    QAbstractButton *button = nullptr;
    if (text == QStringLiteral("...")) {
        auto *tool = new QToolButton(parent);
        tool->setText(text);
        button = tool;
    } else {
        auto *push = new QPushButton(text, parent);
        push->setAutoDefault(false);
        push->setMaximumWidth(push->fontMetrics().horizontalAdvance(text) + 24);
        button = push;
    }
    button->setObjectName(name);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The control with its buttons on the right, taking the focus for them.
QWidget *withButtons(QWidget *parent, QWidget *control, const QList<QAbstractButton *> &buttons)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // Reparenting moves the control and its buttons from the caller's parent into the box, and the
    // grid then lays out the box.
    control->setParent(box);
    layout->addWidget(control, 1);
    for (QAbstractButton *button : buttons) {
        button->setParent(box);
        layout->addWidget(button);
    }
    // A label's buddy and setFocus on the box both reach the control, because buildControl returns
    // this box as the shown widget.
    box->setFocusProxy(control);
    return box;
}

bool isMemo(const RecordField &field)
{
    return field.kind == FieldKind::Memo;
}

} // namespace

// Each field takes two grid columns, its label and then its control, with fieldsPerRow fields to a
// row. Memo and file-path fields take a row of their own and span every control column that is
// left.
ClientRecordEditor::ClientRecordEditor(AppContext &context, const RecordForm &form, RecordCursor *cursor,
                                       QWidget *parent)
    : RecordEditor(context, form.caption, parent)
    , m_form(form)
    , m_store(context.database(), context.session())
{
    setObjectName(form.objectName);

    m_summary = new QPlainTextEdit(body());
    m_summary->setObjectName(QStringLiteral("Memo2"));
    m_summary->setReadOnly(true);
    m_summary->setFocusPolicy(Qt::NoFocus);
    m_summary->setFixedWidth(230);

    auto *fields = new QWidget(body());
    m_fields = fields;
    auto *grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    QList<FieldBinding> bindings;
    // A zero or negative fieldsPerRow still gives one field per row.
    const int perRow = std::max(1, form.fieldsPerRow);
    int row = 0;
    int place = 0; // of the short field in its row
    for (const RecordField &field : form.fields) {
        QWidget *bound = nullptr;
        // shown goes into the grid and may be a box with side buttons, while bound is the editing
        // control itself, which is bound to the column.
        QWidget *shown = buildControl(field, fields, &bound);
        const bool wide = isMemo(field) || field.kind == FieldKind::FilePath;
        // A wide field never shares a row, so a row that is partly filled is closed first.
        if (wide && place > 0) {
            ++row;
            place = 0;
        }
        const int column = place * 2;
        // With perRow 2, a wide field starts at column 1 and spans 3 columns, ending on the last
        // control column, 3.
        const int span = wide ? 2 * perRow - 1 : 1;
        // A check box carries its own text, so it gets no separate label and its label column
        // stays empty.
        if (field.kind == FieldKind::Check) {
            grid->addWidget(shown, row, column + 1, 1, span);
        } else {
            auto *label = new QLabel(field.label, fields);
            label->setBuddy(shown);
            grid->addWidget(label, row, column, Qt::AlignRight | (isMemo(field) ? Qt::AlignTop : Qt::AlignVCenter));
            grid->addWidget(shown, row, column + 1, 1, span);
        }
        // Extra height goes to the rows that hold memos.
        if (isMemo(field))
            grid->setRowStretch(row, 1);
        bindings.append({bound, field.column});
        // With perRow 2, fields A and B share row 0 (columns 0–1 and 2–3) and field C starts row
        // 1. A wide field always ends its row.
        if (wide || ++place == perRow) {
            ++row;
            place = 0;
        }
    }
    // Every control column stretches equally, while label columns keep their natural width.
    for (int pair = 1; pair < perRow; ++pair)
        grid->setColumnStretch(2 * pair + 1, 1);

    auto *layout = new QHBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_summary);
    layout->addWidget(fields, 1);
    continuousBox()->setChecked(true);
    // Tall enough for the whole client summary.
    resize(680, std::max(440, 40 + 34 * int(form.fields.size())));

    // keepTotalUpToDate runs after the bindings are set because it finds its controls by column
    // through control().
    setBindings(bindings);
    setCursor(cursor);
    keepTotalUpToDate();
}

// Does nothing unless the form has money controls for F_price, F_amount and F_totalPrice.
void ClientRecordEditor::keepTotalUpToDate()
{
    auto *price = qobject_cast<MoneyEdit *>(control(QStringLiteral("F_price")));
    auto *amount = qobject_cast<MoneyEdit *>(control(QStringLiteral("F_amount")));
    auto *total = qobject_cast<MoneyEdit *>(control(QStringLiteral("F_totalPrice")));
    if (!price || !amount || !total)
        return;
    // A total typed by hand stays until price or quantity change again.
    // In exact decimal, as the sales lines: 16.3333 × 3 is 48.9999, whatever the box shows.
    const auto recompute = [price, amount, total] {
        // When lineAmount yields no value, the total keeps what it shows.
        if (const auto units = SalesAmount::lineAmount(price->value(), amount->value(), 1.0))
            total->setValue(SalesAmount::toDouble(*units));
    };
    // The connections use this as context, so they end together with the editor.
    connect(price, &QDoubleSpinBox::valueChanged, this, recompute);
    connect(amount, &QDoubleSpinBox::valueChanged, this, recompute);
}

// Returns the widget to place in the grid and stores in *bound the control bound to the column;
// the two differ only when side buttons wrap the control. Text limits come from the column's size
// in the schema.
QWidget *ClientRecordEditor::buildControl(const RecordField &field, QWidget *parent, QWidget **bound)
{
    const int size = Schema::textSize(m_form.table, field.column);
    auto lineEdit = [&] {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(field.control);
        limitText(edit, size, context().prompter());
        return edit;
    };
    // Marks the edit read-only and gives it the Aqua style.
    auto readOnly = [](QLineEdit *edit) {
        edit->setReadOnly(true);
        edit->setStyleSheet(Aqua);
        return edit;
    };

    switch (field.kind) {
    case FieldKind::Memo: {
        auto *memo = new QPlainTextEdit(parent);
        memo->setObjectName(field.control);
        // Reached by Enter and Tab like every field; Enter inside starts a new line, Tab moves on.
        memo->setTabChangesFocus(true);
        memo->setMinimumHeight(60);
        *bound = memo;
        return memo;
    }
    // Editable combos that insert nothing, so typed text stays as the edit text. Only code lists
    // are filled here; the employee combo is filled by showEmployees on each prepare.
    case FieldKind::CodeList:
    case FieldKind::Employee: {
        auto *box = new QComboBox(parent);
        box->setObjectName(field.control);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        limitText(box->lineEdit(), size, context().prompter());
        if (field.kind == FieldKind::CodeList)
            fillFromCodeList(context().data(), box, field.list);
        *bound = box;
        return box;
    }
    case FieldKind::Date: {
        auto *date = new QDateEdit(parent);
        date->setObjectName(field.control);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        *bound = date;
        return date;
    }
    case FieldKind::CheckedDate: {
        auto *date = new CheckedDateEdit(parent);
        date->setObjectName(field.control);
        // The edit is given today's date from the context's clock.
        date->setToday(context().clock().today());
        *bound = date;
        return date;
    }
    case FieldKind::Money:
    case FieldKind::Number: {
        auto *number = new MoneyEdit(parent);
        number->setObjectName(field.control);
        // Number fields show up to four decimals. Money fields use the field's format, or the
        // session's PriceFormat when that format is empty.
        number->setDisplayFormat(field.kind == FieldKind::Number ? QStringLiteral("0.####")
                                     : field.format.isEmpty()    ? context().session().PriceFormat
                                                                 : field.format);
        *bound = number;
        return number;
    }
    case FieldKind::Check: {
        auto *check = new QCheckBox(field.label, parent);
        check->setObjectName(field.control);
        *bound = check;
        return check;
    }
    case FieldKind::GoodsCode: {
        QLineEdit *code = lineEdit();
        // Focus leaving this edit is handled by eventFilter, which takes the typed code.
        code->installEventFilter(this);
        QAbstractButton *pick = sideButton(parent, QStringLiteral("..."), QStringLiteral("btnGDcode"));
        connect(pick, &QAbstractButton::clicked, this, &ClientRecordEditor::pickGoods);
        *bound = code;
        return withButtons(parent, code, {pick});
    }
    // Goods fields are filled from the catalogue and shown read-only, but unlike the operator and
    // entry-time fields they still take focus.
    case FieldKind::GoodsField:
        *bound = readOnly(lineEdit());
        return *bound;
    case FieldKind::FilePath: {
        QLineEdit *path = lineEdit();
        QAbstractButton *choose = sideButton(parent, QStringLiteral("..."), QStringLiteral("btnFilePath"));
        QAbstractButton *open = sideButton(parent, tr("打开"), QStringLiteral("btnOpenFile"));
        connect(choose, &QAbstractButton::clicked, this, &ClientRecordEditor::chooseFile);
        connect(open, &QAbstractButton::clicked, this, &ClientRecordEditor::openFile);
        *bound = path;
        return withButtons(parent, path, {choose, open});
    }
    case FieldKind::MailAddress: {
        QLineEdit *address = lineEdit();
        QAbstractButton *send = sideButton(parent, tr("发件"), QStringLiteral("btnSendMail"));
        connect(send, &QAbstractButton::clicked, this, &ClientRecordEditor::sendMail);
        *bound = address;
        return withButtons(parent, address, {send});
    }
    // Shown read-only and skipped by Tab; the store writes these only when it inserts a row.
    case FieldKind::Operator:
    case FieldKind::EntryTime: {
        QLineEdit *edit = readOnly(lineEdit());
        edit->setFocusPolicy(Qt::NoFocus);
        *bound = edit;
        return edit;
    }
    // Text breaks out of the switch to the plain line edit below.
    case FieldKind::Text:
        break;
    }
    *bound = lineEdit();
    return *bound;
}

// The line edit of the form's first field of that kind, or null when the form has no such field or
// its control is not a QLineEdit.
QLineEdit *ClientRecordEditor::edit(FieldKind kind) const
{
    const RecordField *field = m_form.fieldOfKind(kind);
    return field ? qobject_cast<QLineEdit *>(control(field->column)) : nullptr;
}

// When prepare fails, returns Rejected without showing the window.
int ClientRecordEditor::OpenEditor(EditMode mode, qint64 clientId, const QVariantMap &current)
{
    if (!prepare(mode, clientId, current))
        return QDialog::Rejected;
    return exec();
}

// Any mode other than Change is treated as New. showEmployees must run before showFields and
// clearFields because it sets m_employeeFixed, which both of them read.
bool ClientRecordEditor::prepare(EditMode mode, qint64 clientId, const QVariantMap &current)
{
    m_clientId = clientId;
    setMode(mode == EditMode::Change ? EditMode::Change : EditMode::New);
    showEmployees();
    if (!showClient(current))
        return false;
    if (mode == EditMode::Change) {
        if (!showFields(recordValue(current, QStringLiteral("F_ID")).toLongLong()))
            return false;
    } else {
        clearFields();
    }
    // Called after the values are filled, so loading them does not count as an edit.
    markUnmodified();
    if (QWidget *first = control(m_form.firstColumn()))
        first->setFocus();
    return true;
}

// Reads the client m_clientId again on every call. On failure the store's message is shown as an
// error and the summary keeps its old text.
bool ClientRecordEditor::showClient(const QVariantMap &)
{
    QString error;
    const auto client = m_store.readClient(m_clientId, &error);
    if (!client) {
        context().prompter().ShowMess(error, MessageKind::Error);
        return false;
    }
    m_summary->setPlainText(ShowClientSummary(*client));
    return true;
}

// Does nothing when the form has no employee combo. With an Own salesman scope the combo is fixed
// to the current operator; otherwise the text it showed before refilling is put back.
void ClientRecordEditor::showEmployees()
{
    const RecordField *field = m_form.fieldOfKind(FieldKind::Employee);
    auto *box = field ? qobject_cast<QComboBox *>(control(field->column)) : nullptr;
    if (!box)
        return;
    const auto choices = PickLists::salesmanChoices(context().data(), context().session());
    m_employeeFixed = context().session().scope() == SalesmanScope::Own;
    const QString shown = box->currentText();
    ::showSalesmen(box, choices ? choices->names : QStringList(), m_employeeFixed, choices && choices->listed);
    box->setEditText(m_employeeFixed ? context().session().CurOperName : shown);
}

// Loads the record. A plain date edit shows an invalid date as noDate(), while a checked date edit
// shows the no-date value as empty.
bool ClientRecordEditor::showFields(qint64 id)
{
    QString error;
    const auto row = m_store.read(m_form, id, &error);
    if (!row) {
        context().prompter().ShowMess(error, MessageKind::Error);
        return false;
    }
    QVariantMap shown;
    for (const RecordField &field : m_form.fields) {
        QVariant value = recordValue(*row, field.column);
        if (field.kind == FieldKind::Date)
            value = value.toDate().isValid() ? value.toDate() : noDate();
        else if (field.kind == FieldKind::CheckedDate)
            value = isNoDate(value) ? QVariant() : QVariant(value.toDate());
        else if (field.kind == FieldKind::Employee && m_employeeFixed)
            value = context().session().CurOperName;
        shown.insert(field.column, value);
    }
    setValues(shown);
    // m_goodsCode records the loaded code, so leaving the code box without changing it does not
    // refill the goods fields.
    m_id = id;
    if (const RecordField *code = m_form.fieldOfKind(FieldKind::GoodsCode))
        m_goodsCode = recordValue(*row, code->column).toString().trimmed();
    return true;
}

// Defaults for a new record: today's date, the current operator and entry time, and the operator
// as employee when the salesman is fixed. Other fields get no entry in the map.
void ClientRecordEditor::clearFields()
{
    const QDateTime now = context().clock().now();
    QVariantMap cleared;
    for (const RecordField &field : m_form.fields) {
        switch (field.kind) {
        case FieldKind::Date:
            cleared.insert(field.column, now.date());
            break;
        case FieldKind::Operator:
            cleared.insert(field.column, context().session().CurOperName);
            break;
        case FieldKind::EntryTime:
            cleared.insert(field.column, ClientRecordStore::entryTime(now));
            break;
        case FieldKind::Employee:
            if (m_employeeFixed)
                cleared.insert(field.column, context().session().CurOperName);
            break;
        default:
            break;
        }
    }
    setValues(cleared);
    // An m_id of 0 makes the next save an insert, and an empty goods code lets any code be taken.
    m_id = 0;
    m_goodsCode.clear();
}

// The record is loaded only when its client can still be read.
void ClientRecordEditor::showRecord(const QVariantMap &values)
{
    if (showClient(values))
        showFields(recordValue(values, QStringLiteral("F_ID")).toLongLong());
}

// A refusal is returned as it is and leaves m_id unchanged. In new mode m_id stays 0, while
// savedId holds the id of the last row written.
SaveOutcome ClientRecordEditor::saveRecord(const QVariantMap &values)
{
    const ClientRecordStore::Saved saved
        = m_store.save(m_form, mode(), m_id, m_clientId, values, context().clock().now(), m_followsClient);
    if (!saved.outcome.ok)
        return saved.outcome;
    m_savedId = saved.id;
    if (mode() == EditMode::Change)
        m_id = saved.id;
    emit recordSaved(saved.id, saved.clientNumber);
    return saved.outcome;
}

// The kept columns are read before clearFields resets them, then written back over the defaults.
// The result of showClient is not checked here.
void ClientRecordEditor::prepareNext()
{
    QVariantMap kept;
    for (const QString &column : m_form.keptForNext)
        kept.insert(column, values().value(column));
    setMode(EditMode::New);
    showClient({});
    clearFields();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        setFieldValue(it.key(), it.value());
    if (QWidget *first = control(m_form.firstColumn()))
        first->setFocus();
}

// Only focus leaving the goods code edit is handled here, and every event still goes on to the
// base filter.
bool ClientRecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == edit(FieldKind::GoodsCode)) {
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason: // Tab, and Enter, which moves on as Tab does
            takeTypedCode(true);
            break;
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            takeTypedCode(false);
            break;
        default: // another window came up, or this one is closing
            break;
        }
    }
    return RecordEditor::eventFilter(watched, event);
}

// An empty code, or one equal to the code already shown, is ignored. A found item fills its fields
// and becomes the shown code. A failed read shows the general read-failed message. An unknown code
// opens the picker only when pickerWhenUnknown is true.
void ClientRecordEditor::takeTypedCode(bool pickerWhenUnknown)
{
    QLineEdit *code = edit(FieldKind::GoodsCode);
    const QString typed = code ? code->text().trimmed() : QString();
    if (typed.isEmpty() || typed == m_goodsCode)
        return;
    QVariantMap goods;
    QString error;
    switch (m_store.readGoods(typed, &goods, &error)) {
    case ClientRecordStore::Found::Failed:
        context().prompter().ShowMess(DataServices::readFailedMessage(), MessageKind::Error);
        return;
    case ClientRecordStore::Found::Yes:
        for (auto it = goods.cbegin(); it != goods.cend(); ++it)
            setFieldValue(it.key(), it.value());
        m_goodsCode = typed;
        return;
    case ClientRecordStore::Found::No:
        break;
    }
    // Not while the focus is still moving: the picker opens once it has landed.
    if (pickerWhenUnknown)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The dialog may have closed before the queued call runs. The widget that holds
                // focus at that moment is where focus returns after a pick.
                if (isVisible())
                    openGoodsPicker(QApplication::focusWidget());
            },
            Qt::QueuedConnection);
}

void ClientRecordEditor::pickGoods()
{
    openGoodsPicker(nullptr);
}

// Focus goes to `after` only when something was picked and `after` is in this window; in every
// other case it goes to the code edit. A blank pick counts as nothing picked.
void ClientRecordEditor::openGoodsPicker(QWidget *after)
{
    QLineEdit *code = edit(FieldKind::GoodsCode);
    if (!code)
        return;
    GoodsPicker picker(context(), this);
    const std::optional<QString> picked = picker.chooseCode(code->text());
    const bool chosen = picked && !picked->trimmed().isEmpty();
    (chosen && after && after->window() == this ? after : code)->setFocus();
    if (chosen)
        showGoods(picked->trimmed());
}

// With clearMissingGoods, codes compare case-sensitively, and an unknown code blanks the goods
// fields and sets the price to 0. Without it, an unknown code leaves the fields as they are.
void ClientRecordEditor::showGoods(const QString &picked)
{
    // The item the fields show already, in other letters too, keeps what was typed into them since;
    // a client product compares exactly.
    const Qt::CaseSensitivity sameness = m_form.clearMissingGoods ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (!m_goodsCode.isEmpty() && picked.compare(m_goodsCode, sameness) == 0)
        return;
    QVariantMap goods;
    QString error;
    switch (m_store.readGoods(picked, &goods, &error)) {
    case ClientRecordStore::Found::Failed:
        context().prompter().ShowMess(DataServices::readFailedMessage(), MessageKind::Error);
        return;
    case ClientRecordStore::Found::No:
        if (!m_form.clearMissingGoods)
            return;
        goods = {{QStringLiteral("F_GDcode"), QString()}, {QStringLiteral("F_GDname"), QString()},
                 {QStringLiteral("F_type"), QString()},   {QStringLiteral("F_spec"), QString()},
                 {QStringLiteral("F_unit"), QString()},   {QStringLiteral("F_price"), 0.0}};
        break;
    case ClientRecordStore::Found::Yes:
        break;
    }
    for (auto it = goods.cbegin(); it != goods.cend(); ++it)
        setFieldValue(it.key(), it.value());
    // Read back from the values just set, so after a blanking the shown code is empty.
    m_goodsCode = goods.value(QStringLiteral("F_GDcode")).toString().trimmed();
}

// The chosen path is stored with native separators. Cancelling leaves the text as it was, and
// focus still returns to the path.
void ClientRecordEditor::chooseFile()
{
    QLineEdit *path = edit(FieldKind::FilePath);
    if (!path)
        return;
    const QString chosen
        = context().prompter().chooseOpenFile(tr("定位文件位置"), context().home().folder(), tr("所有文件 (*)"));
    if (!chosen.isEmpty())
        path->setText(QDir::toNativeSeparators(chosen));
    path->setFocus();
}

// Focus returns to the path only when opening fails.
void ClientRecordEditor::openFile()
{
    QLineEdit *path = edit(FieldKind::FilePath);
    if (!path)
        return;
    if (!AttachedFile::open(context(), path->text()))
        path->setFocus();
}

// Does nothing when the form has no mail-address edit.
void ClientRecordEditor::sendMail()
{
    QLineEdit *address = edit(FieldKind::MailAddress);
    if (!address)
        return;
    sendMailTo(address);
}
