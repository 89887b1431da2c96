/*
 * Builds a record manager's editor on the client record editor. The lower group holds the shared
 * form of the kind, adjusted once per manager kind. A group of read-only client boxes, built here,
 * sits above it. The boxes are filled from the manager's selected row through showClient, which
 * maps the row's client columns, or from the client picker. setClient also hands the client's F_ID
 * to the base as the client id, and saving is refused until a client with a name and a positive id
 * is shown.
 */
#include "ManagerRecordEditor.h"

#include "ClientPicker.h"
#include "core/AppContext.h"
#include "core/Session.h"
#include "db/RecordValues.h"
#include "widgets/FixedFieldStyle.h"
#include "widgets/MoneyEdit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>

namespace {

// The style sheet of the read-only client boxes, made once and shared by every editor.
const QString Aqua = fixedFieldStyle(QStringLiteral("QLineEdit"));

// One client box: its caption, its objectName and the t_client column it shows. The table's order
// is the order in which the grid fills.
struct ClientBox
{
    const char16_t *label;
    const char *control;
    const char *column; // of t_client
};
const ClientBox ClientBoxes[] = {
    {u"档案编号：", "cbeCLTcode", "F_code"},      {u"客户名称：", "edtCLTname", "F_name"},
    {u"客户类型：", "edtType", "F_type"},         {u"行业类别：", "edtHangYe", "F_hangye"},
    {u"客户来源：", "edtLaiyuan", "F_laiyuan"},   {u"国    家：", "edtCountry", "F_country"},
    {u"省    份：", "edtProvince", "F_province"}, {u"城    市：", "edtCity", "F_city"},
    {u"地    址：", "edtAddress", "F_address"},   {u"电    话：", "edtPhone", "F_phone"},
    {u"传    真：", "edtFax", "F_fax"},           {u"主营产品：", "edtGood", "F_good"},
    {u"客户需求：", "edtXuqiu", "F_xuqiu"},       {u"业 务 员：", "edtEmpname", "F_empName"},
};

// The manager's row names some client columns apart from the record's own.
QVariantMap clientOfRow(const QVariantMap &row, const RecordManagerKind &kind)
{
    // Every box's column is first read under its own name. The columns the joined row carries
    // under other names are then overwritten: the client id comes from c_ID and the salesman from
    // c_empName, because F_ID and F_empName there are the record's. Quotations also take the
    // client type from c_type.
    QVariantMap client;
    for (const ClientBox &box : ClientBoxes) {
        const QString column = QString::fromLatin1(box.column);
        client.insert(column, recordValue(row, column));
    }
    client.insert(QStringLiteral("F_ID"), recordValue(row, QStringLiteral("c_ID")));
    client.insert(QStringLiteral("F_cltID"), recordValue(row, QStringLiteral("F_cltID")));
    client.insert(QStringLiteral("F_empName"), recordValue(row, QStringLiteral("c_empName")));
    if (kind.kind == ManagerKind::Quotations)
        client.insert(QStringLiteral("F_type"), recordValue(row, QStringLiteral("c_type")));
    return client;
}

// Position of the first field whose column matches, ignoring case, or -1.
int fieldIndex(const RecordForm &form, const QString &column)
{
    for (qsizetype i = 0; i < form.fields.size(); ++i)
        if (form.fields.at(i).column.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Where the manager's editors word or order a field unlike the client's.
RecordForm managerSide(RecordForm form, ManagerKind kind)
{
    if (kind == ManagerKind::Contracts) {
        if (const int person = fieldIndex(form, QStringLiteral("F_operName")); person >= 0)
            form.fields[person].label = QStringLiteral("录入人员：");
    }
    if (kind == ManagerKind::Complaints) {
        const int person = fieldIndex(form, QStringLiteral("F_CLempName"));
        const int date = fieldIndex(form, QStringLiteral("F_CLdate"));
        // The handling date moves into the handler's place and pushes the handler one down. In the
        // complaints form the fields at 4 and 5 become date, then handler.
        if (person >= 0 && date > person)
            form.fields.move(date, person);
    }
    // The entry person, read-only and short, sits among the short fields rather than alone
    // under the memos.
    const auto wide = [](const RecordField &field) {
        return field.kind == FieldKind::Memo || field.kind == FieldKind::FilePath;
    };
    // Index of the first memo or file path, or the field count when the form has neither.
    const qsizetype firstWide = std::find_if(form.fields.cbegin(), form.fields.cend(), wide) - form.fields.cbegin();
    // Only a form ending in an Operator field is changed. For the activities the operator moves
    // from 7 to 4, ahead of the first memo. A form with no memo or file path is left alone.
    if (firstWide < form.fields.size() && form.fields.constLast().kind == FieldKind::Operator)
        form.fields.move(form.fields.size() - 1, firstWide);
    return form;
}

QList<RecordForm> buildForms()
{
    QList<RecordForm> forms;
    for (const RecordManagerKind &kind : RecordManagerKinds::all()) {
        // This is dereferenced without a check, so every manager kind's formKind must name a form
        // that RecordForms builds.
        RecordForm form = *RecordForms::forKind(kind.formKind);
        form.objectName = kind.editorObjectName;
        form.caption = kind.editorCaption;
        // The client is what must be given; the record's fields may stay empty here.
        form.required.clear();
        form.requiredMessage.clear();
        // Below the client's boxes the record's short fields go in pairs, so the window fits a
        // laptop's screen.
        form.fieldsPerRow = 2;
        forms.append(managerSide(form, kind.kind));
    }
    return forms;
}

} // namespace

const RecordForm &ManagerRecordEditor::formOf(const RecordManagerKind &kind)
{
    // Built on the first call. Indexing by the enum's value holds only while
    // RecordManagerKinds::all() lists the kinds in ManagerKind's order, because buildForms appends
    // them in that list's order.
    static const QList<RecordForm> forms = buildForms();
    return forms.at(int(kind.kind));
}

ManagerRecordEditor::ManagerRecordEditor(AppContext &context, const RecordManagerKind &kind, RecordCursor *cursor,
                                         QWidget *parent)
    : ClientRecordEditor(context, formOf(kind), cursor, parent)
    , m_kind(kind)
{
    setRecordFollowsClient(true);
    // The client group built below takes the place of the base's client summary.
    summary()->hide();
    // The client above, the record below.
    auto *layout = qobject_cast<QBoxLayout *>(body()->layout());
    layout->setDirection(QBoxLayout::TopToBottom);
    layout->insertWidget(0, buildClientGroup());
    QWidget *fields = fieldsPanel();
    // The fields panel leaves the body's layout and is reparented into the record group. That
    // group gets the stretch, so extra height goes to the record.
    layout->removeWidget(fields);
    auto *recordGroup = new QGroupBox(kind.recordGroupTitle, body());
    recordGroup->setObjectName(QStringLiteral("GroupBox2"));
    auto *recordLayout = new QVBoxLayout(recordGroup);
    fields->setParent(recordGroup);
    recordLayout->addWidget(fields);
    layout->addWidget(recordGroup, 1);
    continuousBox()->setChecked(false);

    if (kind.kind == ManagerKind::Quotations) {
        const Session &session = context.session();
        const std::pair<const char *, QString> formats[] = {{"F_price", session.PriceFormat},
                                                            {"F_amount", session.AmountFormat},
                                                            {"F_totalPrice", session.TotalFormat}};
        for (const auto &[column, format] : formats) {
            // A column without a MoneyEdit, or an empty session format, keeps the format the box
            // already has.
            if (auto *box = qobject_cast<MoneyEdit *>(control(QString::fromLatin1(column))); box && !format.isEmpty())
                box->setDisplayFormat(format);
        }
    }
    // The designed width, and no taller than the fields need: the memos take what the user adds.
    const QSize least = minimumSizeHint();
    resize(std::max(648, least.width()), least.height());
}

QGroupBox *ManagerRecordEditor::buildClientGroup()
{
    auto *group = new QGroupBox(tr("  客户档案信息  "), body());
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(group);
    int index = 0;
    for (const ClientBox &box : ClientBoxes) {
        auto *edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(box.control));
        QWidget *shown = edit;
        // The client code box gets the picker button beside it in a row widget. The label's buddy
        // and the grid take that row widget, which passes its focus on to the edit.
        if (index == 0) {
            // Typing a code chooses nothing: the client comes from the picker.
            edit->setReadOnly(true);
            auto *pick = new QToolButton(group);
            pick->setObjectName(QStringLiteral("btnCLTcode"));
            pick->setText(QStringLiteral("..."));
            pick->setFocusPolicy(Qt::NoFocus);
            connect(pick, &QToolButton::clicked, this, &ManagerRecordEditor::pickClient);
            auto *withButton = new QWidget(group);
            auto *row = new QHBoxLayout(withButton);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(2);
            edit->setParent(withButton);
            row->addWidget(edit, 1);
            row->addWidget(pick);
            withButton->setFocusProxy(edit);
            shown = withButton;
        } else {
            // The other boxes only show the chosen client and never take focus.
            edit->setReadOnly(true);
            edit->setStyleSheet(Aqua);
            edit->setFocusPolicy(Qt::NoFocus);
        }
        auto *label = new QLabel(QString::fromUtf16(box.label), group);
        label->setBuddy(shown);
        // Two boxes a row; the address takes a whole row.
        const bool wide = QByteArray(box.control) == "edtAddress";
        // Each box uses a label column and a field column, so grid columns 0–1 and 2–3 hold two
        // boxes a row. The address, at index 8, lands on row 4 at column 0 and spans three
        // columns. Its index then jumps to 10, so the phone starts row 5.
        const int row = index / 2, column = (index % 2) * 2;
        grid->addWidget(label, row, column, Qt::AlignRight);
        grid->addWidget(shown, row, column + 1, 1, wide ? 3 : 1);
        index += wide && index % 2 == 0 ? 2 : 1;
        // The edit itself, not its row widget, is what setClient fills and clientBox finds.
        m_clientBoxes.append({QString::fromLatin1(box.column), edit});
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

QLineEdit *ManagerRecordEditor::clientBox(const QString &objectName) const
{
    for (const auto &[column, box] : m_clientBoxes)
        if (box->objectName() == objectName)
            return box;
    return nullptr;
}

int ManagerRecordEditor::OpenEditor(EditMode mode, const QVariantMap &current)
{
    if (!prepare(mode, current))
        return QDialog::Rejected;
    return exec();
}

bool ManagerRecordEditor::prepare(EditMode mode, const QVariantMap &current)
{
    // Only change mode passes the row on; a new record starts from an empty map.
    return ClientRecordEditor::prepare(mode, 0, mode == EditMode::Change ? current : QVariantMap());
}

void ManagerRecordEditor::setClient(const QVariantMap &client)
{
    for (const auto &[column, box] : m_clientBoxes)
        box->setText(recordValue(client, column).toString());
    // A client map without F_ID sets the id to 0, which saveRecord refuses.
    setClientId(recordValue(client, QStringLiteral("F_ID")).toLongLong());
}

bool ManagerRecordEditor::showClient(const QVariantMap &row)
{
    // An empty row clears every box and sets the client id to 0.
    setClient(row.isEmpty() ? QVariantMap() : clientOfRow(row, m_kind));
    return true;
}

void ManagerRecordEditor::pickClient()
{
    if (const auto chosen = ClientPicker::PickClient(context(), PickTarget(m_kind.pickTarget), this))
        setClient(*chosen);
}

SaveOutcome ManagerRecordEditor::saveRecord(const QVariantMap &values)
{
    // A client counts only with a non-empty name and a positive id. Otherwise focus goes to the
    // code box, whose button picks a client, and nothing is written.
    if (clientBox(QStringLiteral("edtCLTname"))->text().trimmed().isEmpty() || clientId() <= 0) {
        clientBox(QStringLiteral("cbeCLTcode"))->setFocus();
        return SaveOutcome::refused(tr("客户名称不能为空！"));
    }
    return ClientRecordEditor::saveRecord(values);
}
