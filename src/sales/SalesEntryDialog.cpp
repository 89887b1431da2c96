/*
 * Edits one client's sales document in a dialog built on RecordEditor. prepare reads the client
 * row, then loads the given document or starts a new one and shows it. The bindings set in the
 * constructor map each control to a field name; saveRecord receives the values under those names,
 * completes goods codes that were typed but not confirmed, and saves through SalesDocument.
 * showDocument fills the client summary, the bound controls and the lines, then marks them
 * unmodified, so isModified counts only later changes plus unsaved lines. prepare must succeed
 * before the dialog is used, because m_client, which later calls read, is filled only there.
 */
#include "SalesEntryDialog.h"

#include "SalesFileBox.h"
#include "SalesHeaderControls.h"
#include "SalesLinesGrid.h"
#include "core/AppContext.h"
#include "core/DataServices.h"
#include "core/PickLists.h"
#include "core/Session.h"
#include "db/Database.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "db/SqlExec.h"
#include "records/ClientSummary.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/PickListCombo.h"
#include "widgets/RowBufferModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

using SalesHeaderControls::dateEdit;
using SalesHeaderControls::lineEdit;

SalesEntryDialog::SalesEntryDialog(AppContext &context, RecordCursor *cursor, QWidget *parent)
    : RecordEditor(context, tr("销售管理"), parent)
    , m_document(context.database(), context.session(), SalesDocument::Form::EntryDialog)
{
    setObjectName(QStringLiteral("frmXiaoShouEdit"));

    // The client summary is read-only and takes no focus, so Tab moves straight between the
    // fields.
    m_summary = new QPlainTextEdit(body());
    m_summary->setObjectName(QStringLiteral("Memo2"));
    m_summary->setReadOnly(true);
    m_summary->setFocusPolicy(Qt::NoFocus);
    m_summary->setFixedWidth(220);

    auto *right = new QWidget(body());
    auto *fields = new QGridLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    int index = 0;
    // addPair lays out two pairs per row: row index / 2, with the label in column (index % 2) * 2.
    // A span of 2 fills a whole row, with the control spanning 3 columns. Example: the eight
    // single pairs fill rows 0 to 3; the file path, at index 8, goes to row 4 column 0, and the
    // memo, at index 10, goes to row 5.
    auto addPair = [&](const QString &label, QWidget *control, int span = 1) {
        const int row = index / 2;
        const int column = (index % 2) * 2;
        auto *caption = new QLabel(label, right);
        caption->setBuddy(control);
        fields->addWidget(caption, row, column, Qt::AlignRight | Qt::AlignVCenter);
        fields->addWidget(control, row, column + 1, 1, span == 2 ? 3 : 1);
        index += span;
    };
    m_code = lineEdit(right, QStringLiteral("edtCode"), QStringLiteral("F_code"), true);
    QLineEdit *oldCode = lineEdit(right, QStringLiteral("edtOLDcode"), QStringLiteral("F_oldcode"));
    m_shipper = new QComboBox(right);
    m_shipper->setObjectName(QStringLiteral("cbbFHemp"));
    m_shipper->setEditable(true);
    m_shipper->setInsertPolicy(QComboBox::NoInsert);
    QDateEdit *shipDate = dateEdit(right, QStringLiteral("dtpFHdate"));
    QLineEdit *receiver = lineEdit(right, QStringLiteral("edtSHemp"), QStringLiteral("F_SHemp"));
    auto *receiveDate = new CheckedDateEdit(right);
    receiveDate->setObjectName(QStringLiteral("dtpSHdate"));
    receiveDate->setToday(context.clock().today());
    QLineEdit *phone = lineEdit(right, QStringLiteral("edtSHphone"), QStringLiteral("F_SHphone"));
    QLineEdit *address = lineEdit(right, QStringLiteral("edtSHaddress"), QStringLiteral("F_SHaddress"));
    m_file = new SalesFileBox(context, tr("请选择文件"), right);
    auto *memo = new QPlainTextEdit(right);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setMaximumHeight(60);
    QLineEdit *operName = lineEdit(right, QStringLiteral("edtOperName"), QStringLiteral("F_operName"), true);

    addPair(tr("销售单号："), m_code);
    addPair(tr("原始单号："), oldCode);
    addPair(tr("发 货 人："), m_shipper);
    addPair(tr("发货时间："), shipDate);
    addPair(tr("收 货 人："), receiver);
    addPair(tr("收货时间："), receiveDate);
    addPair(tr("收货电话："), phone);
    addPair(tr("收货地址："), address);
    addPair(tr("文件路径："), m_file, 2);
    addPair(tr("备注信息："), memo, 2);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);

    // Here F_rate is the last column. lineEnter moves between cells through CodeColumn,
    // QuantityColumn and PriceColumn.
    m_lines = new SalesLinesGrid(context, m_document,
                                 {QStringLiteral("F_GDcode"), QStringLiteral("F_GDname"), QStringLiteral("F_type"),
                                  QStringLiteral("F_spec"), QStringLiteral("F_unit"), QStringLiteral("F_amount"),
                                  QStringLiteral("F_price"), QStringLiteral("F_totalPrice"), QStringLiteral("F_memo1"),
                                  QStringLiteral("F_rate")},
                                 GoodsPickMode::ClientSales, right);
    // Unlike the document window, the lines here are editable from the start.
    m_lines->setEditable(true);
    // Enter in a cell goes to lineEnter, which drives entry from code to quantity to the next
    // line.
    connect(m_lines->grid(), &DataGrid::enterPressed, this, &SalesEntryDialog::lineEnter);

    auto *newLine = new QPushButton(tr("新增"), right);
    newLine->setObjectName(QStringLiteral("Button5"));
    auto *deleteLineButton = new QPushButton(tr("删除"), right);
    deleteLineButton->setObjectName(QStringLiteral("Button3"));
    for (QPushButton *button : {newLine, deleteLineButton}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(newLine, &QPushButton::clicked, this, &SalesEntryDialog::addLine);
    connect(deleteLineButton, &QPushButton::clicked, this, &SalesEntryDialog::deleteLine);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(newLine);
    bottom->addWidget(deleteLineButton);
    bottom->addStretch(1);
    bottom->addWidget(new QLabel(tr("录入人员："), right));
    bottom->addWidget(operName);

    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(fields);
    rightLayout->addWidget(new QLabel(tr("销售出库明细："), right));
    rightLayout->addWidget(m_lines->grid(), 1);
    rightLayout->addLayout(bottom);

    auto *layout = new QHBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_summary);
    layout->addWidget(right, 1);
    // continuousBox is checked from the start.
    continuousBox()->setChecked(true);
    // Wide enough for every column of the lines beside the client's card, within the screen.
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 1366, 768);
    // Example: a 1366 by 768 area gives min(1180, 1346) = 1180 wide and min(640, 708) = 640 high;
    // a 1024 by 600 area gives 1004 by 540.
    resize(std::min(1180, screenArea.width() - 20), std::min(640, screenArea.height() - 60));

    // The field names here are the keys that setValues in showDocument, control in prepare and the
    // values passed to saveRecord use.
    setBindings({{m_code, QStringLiteral("F_code")},
                 {oldCode, QStringLiteral("F_oldcode")},
                 {m_shipper, QStringLiteral("F_FHemp")},
                 {shipDate, QStringLiteral("F_FHdate")},
                 {receiver, QStringLiteral("F_SHemp")},
                 {receiveDate, QStringLiteral("F_SHdate")},
                 {phone, QStringLiteral("F_SHphone")},
                 {address, QStringLiteral("F_SHaddress")},
                 {m_file->edit(), QStringLiteral("F_FHfilePath")},
                 {memo, QStringLiteral("F_memo1")},
                 {operName, QStringLiteral("F_operName")}});
    setCursor(cursor);
}

SalesEntryDialog::~SalesEntryDialog() = default;

bool SalesEntryDialog::prepare(EditMode mode, qint64 clientId, const QVariantMap &current)
{
    QSqlQuery query(context().database().connection());
    QString error;
    // A failed query, or no client row with this id, returns false before the mode or the document
    // is touched.
    if (!execBound(query, QStringLiteral("SELECT * FROM t_client WHERE F_ID = ?"), {clientId}, &error)
        || !query.next()) {
        context().prompter().ShowMess(DataServices::readFailedMessage(), MessageKind::Error);
        return false;
    }
    m_client = rowValues(query);
    // Every mode other than Change is treated as New.
    setMode(mode == EditMode::Change ? EditMode::Change : EditMode::New);
    // The shipper list is filled before the document is shown, so showDocument sees
    // m_shipperFixed.
    showShippers();
    // A change loads the document by the F_ID of current. A new document is started with the
    // client's F_cltID value.
    const bool ok = mode == EditMode::Change
        ? m_document.load(recordValue(current, QStringLiteral("F_ID")).toLongLong(), &error)
        : m_document.startNew(context().clock().today(), recordValue(m_client, QStringLiteral("F_cltID")).toLongLong(),
                              &error);
    if (!ok) {
        context().prompter().ShowMess(error, MessageKind::Error);
        return false;
    }
    // A new document is tied to the client by the row id just queried; a changed document keeps
    // the client it was stored with.
    if (mode != EditMode::Change)
        m_document.header().clientId = clientId;
    showDocument();
    // Focus goes to the control bound to F_oldcode, if there is one.
    if (QWidget *first = control(QStringLiteral("F_oldcode")))
        first->setFocus();
    return true;
}

void SalesEntryDialog::showShippers()
{
    const auto choices = PickLists::salesmanChoices(context().data(), context().session());
    m_shipperFixed = context().session().scope() == SalesmanScope::Own;
    ::showSalesmen(m_shipper, choices ? choices->names : QStringList(), m_shipperFixed, choices && choices->listed);
}

void SalesEntryDialog::showDocument()
{
    m_summary->setPlainText(ShowClientSummary(m_client));
    const SalesHeader &h = m_document.header();
    // A restricted salesman ships his own sales: the fixed box shows him on every new document.
    const QString shipper = m_document.isNew() && m_shipperFixed ? context().session().CurOperName : h.shipper;
    setValues({{QStringLiteral("F_code"), h.code},
               {QStringLiteral("F_oldcode"), h.oldCode},
               {QStringLiteral("F_FHemp"), shipper},
               {QStringLiteral("F_FHdate"), h.shipDate.isValid() ? h.shipDate : context().clock().today()},
               {QStringLiteral("F_SHemp"), h.receiver},
               {QStringLiteral("F_SHdate"), h.receiveDate},
               {QStringLiteral("F_SHphone"), h.phone},
               {QStringLiteral("F_SHaddress"), h.address},
               {QStringLiteral("F_FHfilePath"), h.filePath},
               {QStringLiteral("F_memo1"), h.memo},
               {QStringLiteral("F_operName"), h.operName}});
    m_lines->refresh();
    // The dialog is marked unmodified after the values and lines are shown, so that filling them
    // in does not count as an edit.
    markUnmodified();
}

bool SalesEntryDialog::isModified() const
{
    // Unsaved lines make the dialog modified even when no bound field changed.
    return RecordEditor::isModified() || m_document.hasUnsavedLines();
}

void SalesEntryDialog::addLine()
{
    m_lines->addLine();
}

void SalesEntryDialog::deleteLine()
{
    m_lines->deleteLine(tr("真的要删除当前货品名称为“"), tr("”的明细记录吗？"));
}

void SalesEntryDialog::lineEnter(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    RowBuffer &lines = m_document.lines();
    RowBufferModel *model = m_lines->model();
    QTableView *view = m_lines->grid()->view();
    // On a line with an empty code, Enter does nothing.
    const QString code = lines.value(row, QStringLiteral("F_GDcode")).toString().trimmed();
    if (code.isEmpty())
        return;
    if (index.column() == CodeColumn) {
        const GoodsPick::CodeLookup goods = GoodsPick::lookupCode(context().data(), code);
        // If the lookup could not read the catalogue, the handler returns without a message of its
        // own and the cursor stays where it is.
        if (goods.readFailed)
            return;
        if (!goods.found) {
            context().prompter().ShowMess(GoodsPick::unknownCodeMessage(code), MessageKind::Information);
            // For an unknown code, the cursor goes back to the code cell of the same row so the
            // code can be typed again.
            view->setCurrentIndex(model->index(row, CodeColumn));
            return;
        }
        // Every field the catalogue returns is written through the model, so the grid shows the
        // values at once.
        for (auto it = goods.line.cbegin(); it != goods.line.cend(); ++it)
            model->setFieldValue(row, it.key(), it.value());
        // A fresh line gets one of the goods; a typed quantity stays.
        if (lines.value(row, QStringLiteral("F_amount")).toDouble() == 0)
            model->setFieldValue(row, QStringLiteral("F_amount"), 1.0);
        // After a code is found, the cursor moves on to the quantity.
        view->setCurrentIndex(model->index(row, QuantityColumn));
        return;
    }
    // Enter in the price column appends a new line, but only when the quantity is not zero. Enter
    // in any other column does nothing.
    if (index.column() == PriceColumn) {
        if (lines.value(row, QStringLiteral("F_amount")).toDouble() == 0) {
            context().prompter().ShowMess(tr("对不起，货品数量不能为零！"), MessageKind::Information);
            view->setCurrentIndex(model->index(row, QuantityColumn));
            return;
        }
        addLine();
    }
}

SaveOutcome SalesEntryDialog::saveRecord(const QVariantMap &values)
{
    // The open cell is finished first, so completeTypedCodes sees its text.
    m_lines->finishEditing();
    // A code typed and left without Enter is looked up now; one not in the catalogue stops the
    // save at its line rather than being stored as typed.
    const GoodsPick::TypedCodes typed = GoodsPick::completeTypedCodes(context().data(), m_document.lines());
    // Each row whose code was completed gets a quantity of 1 if none was typed, and its amount is
    // recomputed. Example: a code typed with the quantity left empty stores 1 and the amount
    // derived from it.
    for (int row : typed.filled) {
        if (m_document.lines().value(row, QStringLiteral("F_amount")).toDouble() == 0)
            m_document.lines().setValue(row, QStringLiteral("F_amount"), 1.0);
        m_document.updateLineAmount(row);
    }
    if (!typed.filled.isEmpty())
        m_lines->refresh();
    // A catalogue read failure refuses the save with an empty message.
    if (typed.readFailed)
        return SaveOutcome::refused({});
    // Saving stops at the first unknown code, with the cursor placed on its code cell.
    if (typed.unknownRow >= 0) {
        m_lines->grid()->view()->setCurrentIndex(m_lines->model()->index(typed.unknownRow, CodeColumn));
        m_lines->grid()->view()->setFocus();
        return SaveOutcome::refused(GoodsPick::unfinishedLineMessage(typed.unknownRow, typed.unknownCode));
    }
    SalesHeader &h = m_document.header();
    const auto text = [&values](const char *field) {
        return recordValue(values, QLatin1String(field)).toString();
    };
    // The code and operator name are not taken from the values. The code comes from the save and
    // is written to m_code after it succeeds.
    h.oldCode = text("F_oldcode");
    h.shipper = text("F_FHemp");
    h.shipDate = recordValue(values, QStringLiteral("F_FHdate")).toDate();
    h.receiver = text("F_SHemp");
    h.receiveDate = recordValue(values, QStringLiteral("F_SHdate")).toDate();
    h.phone = text("F_SHphone");
    h.address = text("F_SHaddress");
    h.filePath = text("F_FHfilePath");
    h.memo = text("F_memo1");
    const SaveOutcome outcome = m_document.save(context().clock().today());
    m_lines->refresh();
    if (!outcome.ok)
        return outcome;
    // Only a successful save records the id and emits documentSaved with the document id and
    // client number.
    m_savedId = h.id;
    m_code->setText(h.code);
    emit documentSaved(h.id, h.clientNumber);
    return outcome;
}

void SalesEntryDialog::prepareNext()
{
    setMode(EditMode::New);
    QString error;
    // The client may have got its number with the document just saved.
    const qint64 number = m_document.header().clientNumber;
    if (!m_document.startNew(context().clock().today(), number, &error))
        context().prompter().ShowMess(error, MessageKind::Error);
    // The client's row id is the same value that prepare queried as F_ID, so the next document
    // stays with the same client.
    m_document.header().clientId = recordValue(m_client, QStringLiteral("F_ID")).toLongLong();
    showDocument();
    // Focus goes to the shipper box, which is where the next document's entry starts.
    m_shipper->setFocus();
}

void SalesEntryDialog::showRecord(const QVariantMap &values)
{
    QString error;
    // If the load fails, the error is shown and the previously shown document stays on screen.
    if (!m_document.load(recordValue(values, QStringLiteral("F_ID")).toLongLong(), &error)) {
        context().prompter().ShowMess(error, MessageKind::Error);
        return;
    }
    showDocument();
}
