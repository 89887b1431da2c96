/*
 * Runs the client editor dialog. prepare puts it into new, change or copy mode, reads the client
 * row through ClientRecord and fills the fields, the code box and the contact and product
 * RowBuffers shown in the grids. saveRecord checks the name, commits open cell editors, completes
 * product codes that were typed but not entered, and writes everything through ClientRecord::save;
 * a duplicate name can lead to a second, forced save. m_id and m_number follow the client being
 * edited, and m_linesOf records which client the buffers were loaded for, so an empty read is not
 * repeated. followMainContact keeps a single ticked main contact and copies its details to the
 * main-contact page.
 */
#include "ClientEditor.h"

#include "core/AppContext.h"
#include "core/DataServices.h"
#include "core/Desktop.h"
#include "core/PickLists.h"
#include "core/Session.h"
#include "core/WebAddress.h"
#include "db/Database.h"
#include "db/NoDate.h"
#include "db/RecordValues.h"
#include "db/Schema.h"
#include "reference/CategoryTreeWindow.h"
#include "reference/GoodsPicker.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/DataGrid.h"
#include "widgets/EllipsisDelegate.h"
#include "widgets/PickListCombo.h"
#include "widgets/RowBufferModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

int ClientEditor::OpenEditor(EditMode mode, const QVariantMap &current)
{
    // When the client cannot be read the dialog is never shown and the result is Rejected.
    if (!prepare(mode, current))
        return QDialog::Rejected;
    return exec();
}

bool ClientEditor::prepare(EditMode mode, const QVariantMap &current)
{
    setMode(mode);
    showSalesmen();
    m_pages->setCurrentIndex(MemoPage);
    if (mode == EditMode::New) {
        clearFields();
    } else {
        QString error;
        // The row is read again by F_ID instead of using the list's values, so the fields show
        // what is stored now.
        const auto row = m_record.read(recordValue(current, QStringLiteral("F_ID")).toLongLong(), &error);
        if (!row) {
            context().prompter().ShowMess(error, MessageKind::Error);
            return false;
        }
        showFields(*row);
        if (mode == EditMode::Copy) {
            // A copy is a new client: its own number, its own code, no contacts or products yet.
            m_id = 0;
            m_number = 0;
            showCode(context().session().bZDcode);
            if (!context().session().bZDcode)
                m_code->clear();
            // Loading client 0 leaves the copy with no contacts or products.
            loadLines(0);
        }
    }
    // This runs after all the filling, so the values just shown do not count as user edits.
    markUnmodified();
    m_name->setFocus();
    return true;
}

void ClientEditor::showFields(const QVariantMap &row)
{
    QVariantMap shown = row;
    const QDate today = context().clock().today();
    // Column names are matched without regard to case. A missing F_editdate shows today's date,
    // and a missing F_RQ… date becomes a null value so its box is shown empty.
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        const QString column = it.key();
        if (column.compare(QStringLiteral("F_editdate"), Qt::CaseInsensitive) == 0)
            it.value() = isNoDate(it.value()) ? today : it.value().toDate();
        else if (column.startsWith(QStringLiteral("F_RQ"), Qt::CaseInsensitive))
            it.value() = isNoDate(it.value()) ? QVariant() : QVariant(it.value().toDate());
    }
    setValues(shown);
    // In own-salesman scope the box always shows the operator, whatever salesman the row stores.
    if (m_salesmanFixed)
        m_salesman->setEditText(context().session().CurOperName);
    m_id = recordValue(row, QStringLiteral("F_ID")).toLongLong();
    m_number = recordValue(row, QStringLiteral("F_cltID")).toLongLong();
    m_storedCode = recordValue(row, QStringLiteral("F_code")).toString().trimmed();
    // An existing client keeps its stored code, so the box is editable and no code preview is
    // made.
    showCode(false);
    loadLines(m_number);
}

void ClientEditor::clearFields()
{
    // A run of new clients keeps the country and the salesman.
    const QString country = m_country->currentText();
    const QString salesman = m_salesman->currentText();
    setValues({{QStringLiteral("F_country"), country}, {QStringLiteral("F_empName"), salesman}});
    m_editDate->setDate(context().clock().today());
    if (m_salesmanFixed)
        m_salesman->setEditText(context().session().CurOperName);
    m_id = 0;
    m_number = 0;
    showCode(context().session().bZDcode);
    loadLines(0);
}

void ClientEditor::showCode(bool automatic)
{
    // With automatic codes a new client shows the code it will most likely get; the save takes
    // the real one, so the code is not typed.
    m_code->setReadOnly(automatic);
    // Without focus the automatic code is skipped by Tab, and the style marks it as not for
    // typing.
    m_code->setFocusPolicy(automatic ? Qt::NoFocus : Qt::StrongFocus);
    m_code->setStyleSheet(automatic ? QStringLiteral("QLineEdit { background-color: rgb(163, 149, 242); }")
                                    : QString());
    if (!automatic)
        return;
    // The preview is based on today's date.
    const NextCode next = m_record.previewCode(context().clock().today());
    m_code->setText(next.code);
}

void ClientEditor::loadLines(qint64 clientNumber)
{
    // Client 0 (a new one) has no rows: buffers read for it and still empty are what another read
    // would give, so a new client's editor reads them once.
    const bool emptyAlready = clientNumber <= 0 && m_linesOf == 0 && m_contacts.rowCount() == 0
        && m_products.rowCount() == 0 && m_contacts.deletedCount() == 0 && m_products.deletedCount() == 0;
    QString error;
    if (!emptyAlready) {
        if (m_record.loadContacts(m_contacts, clientNumber, &error)
            && m_record.loadProducts(m_products, clientNumber, &error)) {
            m_linesOf = clientNumber;
        } else {
            context().prompter().ShowMess(DataServices::readFailedMessage(), MessageKind::Error);
            // Setting -1 on failure makes the next showEvent try again with client 0.
            m_linesOf = -1;
        }
    }
    // Both models are refreshed even when no read happened, so the grids match the buffers.
    m_contactModel->refresh();
    m_productModel->refresh();
}

void ClientEditor::followMainContact(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // The contact ticked as 主联系人 is the client's only main contact, and what it holds is copied
    // to the 主联系人 page as it is ticked or typed, so the client row saved with it names it. An
    // empty value leaves the page's as it was.
    static const QList<std::pair<QString, QString>> copied {
        {QStringLiteral("F_name"), QStringLiteral("F_LXRname")},
        {QStringLiteral("F_dept"), QStringLiteral("F_LXRdept")},
        {QStringLiteral("F_duty"), QStringLiteral("F_LXRduty")},
        {QStringLiteral("F_officePhone"), QStringLiteral("F_LXRphone")},
    };
    const QString flag = QStringLiteral("F_IFkey");
    // Only rows in the changed range that are ticked take part; rows outside the buffer are
    // skipped.
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (row < 0 || row >= m_contacts.rowCount() || !m_contacts.value(row, flag).toBool())
            continue;
        for (int other = 0; other < m_contacts.rowCount(); ++other) {
            // Unticking the other contacts goes through the model, so their grid cells update.
            if (other != row && m_contacts.value(other, flag).toBool())
                m_contactModel->setFieldValue(other, flag, false);
        }
        // Each non-empty trimmed value overwrites the main-contact page field it is mapped to.
        for (const auto &[field, column] : copied) {
            const QString value = m_contacts.value(row, field).toString().trimmed();
            if (!value.isEmpty())
                setFieldValue(column, value);
        }
    }
}

void ClientEditor::showSalesmen()
{
    const auto choices = PickLists::salesmanChoices(context().data(), context().session());
    // Own scope fixes the box to the operator's own name.
    m_salesmanFixed = context().session().scope() == SalesmanScope::Own;
    // The typed or chosen name is saved before the box is refilled and restored afterwards.
    const QString shown = m_salesman->currentText();
    ::showSalesmen(m_salesman, choices ? choices->names : QStringList(), m_salesmanFixed, choices && choices->listed);
    if (m_salesmanFixed)
        m_salesman->setEditText(context().session().CurOperName);
    else
        m_salesman->setEditText(shown);
}

void ClientEditor::showCustomCaptions()
{
    // Label i takes key value i + 1, so the first label gets key 1; a blank caption leaves the
    // label's own text.
    for (qsizetype i = 0; i < m_customLabels.size(); ++i) {
        const QString caption = context().session().keyValue(int(i) + 1).trimmed();
        if (!caption.isEmpty())
            m_customLabels.at(i)->setText(caption + QStringLiteral("："));
    }
}

void ClientEditor::updateLineButtons()
{
    const bool grid = m_pages->currentIndex() == ContactsPage || m_pages->currentIndex() == ProductsPage;
    m_newLine->setVisible(grid);
    m_deleteLine->setVisible(grid);
}

bool ClientEditor::isModified() const
{
    return RecordEditor::isModified() || m_contacts.isModified() || m_products.isModified();
}

void ClientEditor::showRecord(const QVariantMap &values)
{
    QString error;
    const auto row = m_record.read(recordValue(values, QStringLiteral("F_ID")).toLongLong(), &error);
    if (!row) {
        context().prompter().ShowMess(error, MessageKind::Error);
        return;
    }
    showFields(*row);
}

void ClientEditor::addLine()
{
    DataGrid *grid = m_pages->currentIndex() == ContactsPage ? m_contactGrid
        : m_pages->currentIndex() == ProductsPage            ? m_productGrid
                                                             : nullptr;
    if (!grid)
        return;
    GridModel *model = grid->model();
    // The new row is appended after the last one.
    const int row = model->rowCount();
    if (!model->insertRows(row, 1))
        return;
    // A new product line is dated today, as lines from the goods picker are.
    if (grid == m_productGrid)
        m_productModel->setFieldValue(row, QStringLiteral("F_editdate"), context().clock().today());
    const QModelIndex cell = model->index(row, 0);
    grid->view()->setCurrentIndex(cell);
    grid->view()->setFocus();
    // Opens the editor straight away in the new row's first cell.
    grid->view()->edit(cell);
}

void ClientEditor::deleteLine()
{
    DataGrid *grid = m_pages->currentIndex() == ContactsPage ? m_contactGrid
        : m_pages->currentIndex() == ProductsPage            ? m_productGrid
                                                             : nullptr;
    if (!grid)
        return;
    const QModelIndex current = grid->view()->currentIndex();
    // Nothing is removed when the grid has no current row.
    if (current.isValid())
        grid->model()->removeRows(current.row(), 1);
}

void ClientEditor::openHomepage()
{
    const auto page = WebAddress::homepage(m_homepage->text());
    Desktop *desktop = context().desktop();
    if (!page) {
        context().prompter().ShowMess(tr("非法网址！"), MessageKind::Error);
        m_homepage->setFocus();
        return;
    }
    // The same warning covers both a missing desktop service and a failed open.
    if (!desktop || !desktop->openUrl(page->toString(QUrl::FullyEncoded)))
        context().prompter().ShowMess(tr("没有找到可以打开网址的浏览器！"), MessageKind::Warning);
}

void ClientEditor::pickIndustry()
{
    CategoryTreeWindow window(context(), this);
    window.Prepare(CategoryTreeWindow::Picking);
    // The tree is opened on the current text, and whatever it returns replaces the field.
    m_industry->setText(window.PickNode(m_industry->text()));
    m_industry->setFocus();
}

void ClientEditor::pickProducts()
{
    GoodsPicker picker(context(), this);
    const QDate today = context().clock().today();
    RowBufferModel &lines = *m_productModel;
    GoodsPicker::AddLine append = GoodsPicker::appendTo(lines);
    // Wraps the picker's own append so that each appended line is also dated today; a failed
    // append stops the picker there.
    picker.addGoodsToLines(GoodsPickMode::ClientProduct, [&](const QVariantMap &line) {
        if (!append(line))
            return false;
        lines.setFieldValue(lines.rowCount() - 1, QStringLiteral("F_editdate"), today);
        return true;
    });
    m_productGrid->view()->setFocus();
}

void ClientEditor::productEnter(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const QString code = m_products.value(row, QStringLiteral("F_GDcode")).toString().trimmed();
    // Only Enter in the code column with a non-empty code triggers a lookup.
    if (code.isEmpty() || index.column() != ProductCodeColumn)
        return;
    QTableView *view = m_productGrid->view();
    const GoodsPick::CodeLookup goods = GoodsPick::lookupCode(context().data(), code);
    // A failed read leaves the line unchanged.
    if (goods.readFailed)
        return;
    if (!goods.found) {
        context().prompter().ShowMess(GoodsPick::unknownCodeMessage(code), MessageKind::Information);
        view->setCurrentIndex(m_productModel->index(row, ProductCodeColumn));
        return;
    }
    // Every field the catalogue returned is written into the line, then the cursor moves on to the
    // price.
    for (auto it = goods.line.cbegin(); it != goods.line.cend(); ++it)
        m_productModel->setFieldValue(row, it.key(), it.value());
    view->setCurrentIndex(m_productModel->index(row, ProductPriceColumn));
}

SaveOutcome ClientEditor::saveRecord(const QVariantMap &values)
{
    const QString name = recordValue(values, QStringLiteral("F_name")).toString().trimmed();
    if (name.isEmpty())
        return SaveOutcome::refused(tr("当前客户名称不能为空！"), QStringLiteral("F_name"));
    // A cell still being typed counts as typed.
    m_contactGrid->commitOpenEditor();
    m_productGrid->commitOpenEditor();
    // A product code typed and left without Enter is looked up now, never dropped in silence.
    const GoodsPick::TypedCodes typed = GoodsPick::completeTypedCodes(context().data(), m_products);
    // Lines filled in the buffer become visible in the grid only after the refresh.
    if (!typed.filled.isEmpty())
        m_productModel->refresh();
    // A failed read refuses the save without a message of its own.
    if (typed.readFailed)
        return SaveOutcome::refused({});
    if (typed.unknownRow >= 0) {
        // Moving to the products page and putting the cursor on the unknown code shows the user
        // which line blocks the save.
        m_pages->setCurrentIndex(ProductsPage);
        m_productGrid->view()->setCurrentIndex(m_productModel->index(typed.unknownRow, ProductCodeColumn));
        m_productGrid->view()->setFocus();
        return SaveOutcome::refused(GoodsPick::unfinishedLineMessage(typed.unknownRow, typed.unknownCode));
    }

    // The code and the name are checked inside the save, with its begin: one wait for the server.
    const EditMode editMode = mode();
    const QDate today = context().clock().today();
    ClientRecord::Saved saved = m_record.save(editMode, m_id, values, m_contacts, m_products, today);
    // "重新输入吗？": yes goes back to the name; no saves the client under the name anyway.
    if (saved.nameTaken) {
        // Yes returns the first save's outcome; No saves again with the final argument set to
        // true.
        if (context().prompter().ShowMess(tr("客户名称重复，重新输入吗？"), MessageKind::Question) == Prompter::Yes)
            return saved.outcome;
        saved = m_record.save(editMode, m_id, values, m_contacts, m_products, today, true);
    }
    // Both grids are refreshed whatever the outcome, since the buffers were passed to the save.
    m_contactModel->refresh();
    m_productModel->refresh();
    if (!saved.outcome.ok)
        return saved.outcome;
    m_savedId = saved.id;
    m_number = saved.clientNumber;
    // Only in change mode does m_id follow the saved id.
    if (editMode == EditMode::Change)
        m_id = saved.id;
    m_code->setText(saved.code);
    // Once set, the flag stays set for the life of the editor.
    m_linesSaved = m_linesSaved || saved.linesWritten;
    emit clientSaved(saved.id);
    return saved.outcome;
}

void ClientEditor::prepareNext()
{
    // The mode is set before clearFields, so the code preview and the empty lines belong to a new
    // client.
    setMode(EditMode::New);
    clearFields();
    m_name->setFocus();
}

void ClientEditor::showEvent(QShowEvent *event)
{
    // Shown without a record (prepare reads the lines of the one it shows).
    if (m_linesOf < 0)
        loadLines(0);
    RecordEditor::showEvent(event);
    // The page is set after the base class has handled the show, so the editor always opens on the
    // memo page.
    m_pages->setCurrentIndex(MemoPage);
}
