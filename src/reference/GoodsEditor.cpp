/*
 * Builds the goods item dialog on top of RecordEditor. Each widget is bound to a t_goods column,
 * the form is filled for new, change or copy mode, and the item is saved through GoodsRecord. The
 * code field is read-only. It shows a previewed next code for new items and copies, and the saved
 * code once a save succeeds. m_loading is raised while the form is filled by code, so the
 * retail-price handler does not overwrite a loaded 实报价. After a successful save the editor keeps
 * the saved ID and code and emits goodsSaved, so callers can requery and select the row.
 */
#include "GoodsEditor.h"

#include "core/AppContext.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "widgets/FixedFieldStyle.h"
#include "widgets/MoneyEdit.h"
#include "widgets/PickListCombo.h"
#include "widgets/TextLimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Caps the edit's length at the text size that Schema gives for that t_goods column.
void limitTo(QLineEdit *edit, const QString &column, Prompter &prompter)
{
    limitText(edit, Schema::textSize(QStringLiteral("t_goods"), column), prompter);
}

} // namespace

GoodsEditor::GoodsEditor(AppContext &context, EditMode mode, const QVariantMap &item, RecordCursor *cursor,
                         QWidget *parent)
    : RecordEditor(context, tr("货品资料"), parent)
    , m_record(context.database())
{
    setObjectName(QStringLiteral("frmGoodEdit"));
    setConfirmEscape(true);

    auto *group = new QGroupBox(tr("货品资料"), body());
    auto *grid = new QGridLayout(group);
    m_code = new QLineEdit(group);
    m_code->setObjectName(QStringLiteral("edtcode"));
    // The code is set only by showNextCode, the loaded record or a successful save, so it is shut
    // off from typing and from focus.
    m_code->setReadOnly(true);
    m_code->setStyleSheet(fixedFieldStyle(QStringLiteral("QLineEdit")));
    m_code->setFocusPolicy(Qt::NoFocus);
    m_name = new QLineEdit(group);
    m_name->setObjectName(QStringLiteral("edtname"));
    limitTo(m_name, QStringLiteral("F_name"), context.prompter());
    m_type = new QComboBox(group);
    m_type->setObjectName(QStringLiteral("cbbtype"));
    m_type->setEditable(true);
    limitTo(m_type->lineEdit(), QStringLiteral("F_type"), context.prompter());
    m_spec = new QLineEdit(group);
    m_spec->setObjectName(QStringLiteral("edtSpec"));
    limitTo(m_spec, QStringLiteral("F_spec"), context.prompter());
    m_unit = new QComboBox(group);
    m_unit->setObjectName(QStringLiteral("cbbunit"));
    m_unit->setEditable(true);
    limitTo(m_unit->lineEdit(), QStringLiteral("F_unit"), context.prompter());
    m_price1 = new MoneyEdit(group);
    m_price1->setObjectName(QStringLiteral("cePrice1"));
    m_price2 = new MoneyEdit(group);
    m_price2->setObjectName(QStringLiteral("cePrice2"));
    m_price = new MoneyEdit(group);
    m_price->setObjectName(QStringLiteral("cePrice"));
    m_memo = new QPlainTextEdit(group);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    // Tab moves to the next field instead of inserting a tab into the memo.
    m_memo->setTabChangesFocus(true);
    m_flag = new QCheckBox(tr("停止使用"), group);
    m_flag->setObjectName(QStringLiteral("cbFlag"));

    const QList<std::pair<QString, QWidget *>> rows {
        {tr("编    号："), m_code},   {tr("名    称："), m_name},  {tr("类    型："), m_type},
        {tr("规    格："), m_spec},   {tr("单    位："), m_unit},  {tr("零 售 价："), m_price1},
        {tr("批 发 价："), m_price2}, {tr("实 报 价："), m_price}, {tr("备注信息："), m_memo},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(rows.at(i).first, group);
        label->setBuddy(rows.at(i).second);
        // Only the last row's label, the multi-line memo, sits at the top; with nine rows that is
        // i == 8. The others are centred vertically.
        grid->addWidget(label, int(i), 0, Qt::AlignRight | (i == rows.size() - 1 ? Qt::AlignTop : Qt::AlignVCenter));
        grid->addWidget(rows.at(i).second, int(i), 1);
    }
    // The checkbox goes under the field column in the row after the last labelled row, row 9.
    grid->addWidget(m_flag, int(rows.size()), 1);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    resize(420, 470);

    // These column names are the keys that setValues reads and that saveRecord receives.
    setBindings({{m_code, QStringLiteral("F_code")},
                 {m_name, QStringLiteral("F_name")},
                 {m_type, QStringLiteral("F_type")},
                 {m_spec, QStringLiteral("F_spec")},
                 {m_unit, QStringLiteral("F_unit")},
                 {m_price1, QStringLiteral("F_price1")},
                 {m_price2, QStringLiteral("F_price2")},
                 {m_price, QStringLiteral("F_price")},
                 {m_memo, QStringLiteral("F_memo1")},
                 {m_flag, QStringLiteral("F_Flag")}});

    // Both boxes stay editable, so a type or unit outside the code lists can still be typed.
    fillFromCodeList(context.data(), m_type, QStringLiteral("gdtype"));
    fillFromCodeList(context.data(), m_unit, QStringLiteral("unit"));
    // The retail price is what the item is usually quoted at; a typed 实报价 afterwards stays.
    connect(m_price1, &MoneyEdit::valueChanged, this, [this](double value) {
        // While a record loads, m_loading is true, so a row with 零售价 12 and 实报价 10 still shows 10.
        // Typing 12 afterwards sets 实报价 to 12.
        if (!m_loading)
            m_price->setValue(value);
    });

    setCursor(cursor);
    setMode(mode);
    // Raised for the whole mode switch, so neither setValues nor showRecord triggers the price
    // copy.
    m_loading = true;
    switch (mode) {
    case EditMode::New:
        // New mode keeps only the caller's category and leaves every other field at its default.
        setValues({{QStringLiteral("F_type"), recordValue(item, QStringLiteral("F_type"))}});
        showNextCode();
        break;
    case EditMode::Change:
        // showRecord also takes F_ID, which later tells save which row to update.
        showRecord(item);
        break;
    case EditMode::Copy:
        // A copy takes every field from the caller's row, then showNextCode replaces the code;
        // m_id stays 0 and the save inserts.
        setValues(item);
        showNextCode();
        break;
    }
    m_loading = false;
    // The filled form becomes the unmodified state, so loading alone does not count as an edit.
    markUnmodified();
    m_name->setFocus();
}

void GoodsEditor::showNextCode()
{
    const NextCode next = m_record.previewCode();
    m_code->setText(next.code);
}

void GoodsEditor::showRecord(const QVariantMap &values)
{
    // The old flag is restored instead of cleared, because the constructor calls this with
    // m_loading already true and must keep it raised.
    const bool loading = m_loading;
    m_loading = true;
    m_id = recordValue(values, QStringLiteral("F_ID")).toLongLong();
    setValues(values);
    m_loading = loading;
}

SaveOutcome GoodsEditor::saveRecord(const QVariantMap &values)
{
    // The bound values become a GoodsItem. m_id only names the row to update in change mode.
    const GoodsRecord::Saved saved = m_record.save(mode(), m_id, GoodsItem::fromValues(values));
    // On failure the code field and the saved ID and code keep their previous values.
    if (!saved.outcome.ok)
        return saved.outcome;
    m_savedId = saved.id;
    m_savedCode = saved.code;
    m_code->setText(saved.code);
    // In change mode m_id follows the saved row's ID, so a later save updates the same row.
    if (mode() == EditMode::Change)
        m_id = saved.id;
    emit goodsSaved(saved.id, saved.code);
    return saved.outcome;
}

void GoodsEditor::prepareNext()
{
    m_loading = true;
    // The next item keeps only the current category, and it gets a fresh preview code.
    setValues({{QStringLiteral("F_type"), m_type->currentText()}});
    showNextCode();
    m_loading = false;
    m_name->setFocus();
}
