/*
 * Browses the sales documents of one day one at a time and switches into an edit mode to add or
 * change one. m_day holds the headers read for m_browseDate, and m_position indexes into it.
 * showCurrent loads that entry into m_document and showHeader copies its header onto the controls;
 * readControls copies the controls back just before a save. setEditMode enables either the browse
 * controls or the edit controls, and each command checks m_editMode or its button's enabled state,
 * so keys and tool buttons obey the same rules. setBrowseDate and setDocumentToLocate take effect
 * only if called before the first show, because the one-time loading happens in showEvent; saving
 * or deleting reads the day again and emits documentsChanged.
 */
#include "SalesDocumentWindow.h"

#include "SalesFileBox.h"
#include "SalesLinesGrid.h"
#include "core/AppContext.h"
#include "core/DataServices.h"
#include "core/PickLists.h"
#include "core/Session.h"
#include "db/RecordValues.h"
#include "records/ClientPicker.h"
#include "widgets/CheckedDateEdit.h"
#include "widgets/ClosingKeyGuard.h"
#include "widgets/DataGrid.h"
#include "widgets/PickListCombo.h"
#include "widgets/RowBufferModel.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

SalesDocumentWindow::~SalesDocumentWindow() = default;

void SalesDocumentWindow::setBrowseDate(const QDate &day)
{
    // An invalid date, such as a default-constructed QDate, falls back to today as given by the
    // context clock.
    m_browseDate = day.isValid() ? day : m_context.clock().today();
}

void SalesDocumentWindow::setDocumentToLocate(const QString &code)
{
    // The code is trimmed so that it compares equal to the stored code in loadDay. An empty result
    // means the day's last document is shown.
    m_locate = code.trimmed();
}

void SalesDocumentWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent runs on every show, including a show after a hide. This guard keeps the shipper
    // list, the grid layout and the day from being loaded again, which would also reset the
    // position.
    if (m_shown)
        return;
    fillShippers();
    // m_shown is still false here, so the dateChanged handler connected in buildHeader ignores
    // this change and the day is not read twice.
    m_dayPicker->setDate(m_browseDate);
    m_lines->loadLayout(QStringLiteral("outxiaoshoudeptgl"));
    // Browse mode is set before loadDay because loadDay's updateMoveButtons reads m_editMode.
    setEditMode(false);
    loadDay();
    m_shown = true;
}

void SalesDocumentWindow::fillShippers()
{
    const auto choices = PickLists::salesmanChoices(m_context.data(), m_context.session());
    // With the Own scope the shipper box is fixed. setEditMode then keeps it disabled, and
    // showHeader fills a new document's shipper with the signed-in operator.
    m_shipperFixed = m_context.session().scope() == SalesmanScope::Own;
    ::showSalesmen(m_shipper, choices ? choices->names : QStringList(), m_shipperFixed, choices && choices->listed);
}

void SalesDocumentWindow::setEditMode(bool editing)
{
    m_editMode = editing;
    for (QWidget *browse :
         std::initializer_list<QWidget *> {m_new, m_edit, m_delete, m_exit, m_print, m_set, m_dayPicker})
        browse->setEnabled(!editing);
    for (QWidget *edit : std::initializer_list<QWidget *> {m_fields, m_bottom, m_save, m_cancel})
        edit->setEnabled(editing);
    // The shipper box follows edit mode, except that a fixed box stays disabled even while
    // editing.
    m_shipper->setEnabled(editing && !m_shipperFixed);
    m_clientButton->setEnabled(editing);
    m_addLine->setEnabled(editing);
    m_deleteLine->setEnabled(editing);
    m_lines->setEditable(editing);
    // The move buttons depend on m_editMode as well as on the position, so they are recomputed on
    // every mode change.
    updateMoveButtons();
}

void SalesDocumentWindow::updateMoveButtons()
{
    // Example: with 3 documents and m_position 2, first and prior are enabled while next and last
    // are disabled. In edit mode, or when the day is empty, all four are disabled.
    const bool browsing = !m_editMode && !m_day.isEmpty();
    m_first->setEnabled(browsing && m_position > 0);
    m_prior->setEnabled(browsing && m_position > 0);
    m_next->setEnabled(browsing && m_position < m_day.size() - 1);
    m_last->setEnabled(browsing && m_position < m_day.size() - 1);
}

bool SalesDocumentWindow::loadDay()
{
    QString error;
    const auto documents
        = SalesDocument::documentsOfDay(m_context.database(), m_context.session(), m_browseDate, &error);
    // On a read failure, m_day and m_position keep their previous values and the caller gets
    // false.
    if (!documents) {
        m_context.prompter().ShowMess(DataServices::openFailedMessage(), MessageKind::Error);
        return false;
    }
    m_day = *documents;
    if (m_day.isEmpty()) {
        showBlank();
    } else {
        // The default is the day's last entry, and the loop overrides it with a match. Because the
        // loop does not stop at the first match, the last of several documents sharing the code
        // wins. The loop does not run at all when m_locate is empty.
        m_position = int(m_day.size()) - 1;
        for (int i = 0; i < m_day.size() && !m_locate.isEmpty(); ++i) {
            if (m_day.at(i).code == m_locate)
                m_position = i;
        }
        showCurrent();
    }
    updateMoveButtons();
    return true;
}

void SalesDocumentWindow::positionOn(qint64 id, const QString &code)
{
    // If nothing matches, the day's last entry is used. A positive id is matched by id; with an id
    // of zero or less, the code is compared instead.
    m_position = int(m_day.size()) - 1;
    for (int i = 0; i < m_day.size(); ++i) {
        if ((id > 0 && m_day.at(i).id == id) || (id <= 0 && m_day.at(i).code == code))
            m_position = i;
    }
}

void SalesDocumentWindow::showBlank()
{
    // -1 means there is no current entry, and showCurrent also treats it as a blank.
    m_position = -1;
    QString error;
    // The blank is a fresh document dated today. If startNew fails, the error is reported, but the
    // header is still shown.
    if (!m_document.startNew(m_context.clock().today(), -1, &error))
        m_context.prompter().ShowMess(DataServices::readFailedMessage(), MessageKind::Error);
    // Browsing shows no one's entry.
    m_document.header().operName.clear();
    showHeader();
}

void SalesDocumentWindow::showCurrent()
{
    // Positions out of range, such as -1 after showBlank or after a delete empties the day, show a
    // blank.
    if (m_position < 0 || m_position >= m_day.size()) {
        showBlank();
        return;
    }
    QString error;
    // If the load fails, for example because the document was removed after the day was read, a
    // blank is shown. editDocument detects this case through isNew.
    if (!m_document.load(m_day.at(m_position).id, &error)) {
        m_context.prompter().ShowMess(error, MessageKind::Warning);
        showBlank();
        return;
    }
    showHeader();
}

void SalesDocumentWindow::showHeader()
{
    const SalesHeader &h = m_document.header();
    m_code->setText(h.code);
    m_clientCode->setText(h.clientCode);
    m_clientName->setText(h.clientName);
    m_oldCode->setText(h.oldCode);
    // Only a new document in edit mode with a fixed shipper box shows the operator's name.
    // Browsing, and changing a stored document, show the stored shipper.
    m_shipper->setEditText(m_editMode && m_document.isNew() && m_shipperFixed ? m_context.session().CurOperName
                                                                              : h.shipper);
    // A document without a valid ship date shows today's date instead.
    m_shipDate->setDate(h.shipDate.isValid() ? h.shipDate : m_context.clock().today());
    m_receiver->setText(h.receiver);
    m_receiveDate->setValue(h.receiveDate);
    m_phone->setText(h.phone);
    m_address->setText(h.address);
    m_file->edit()->setText(h.filePath);
    m_memo->setPlainText(h.memo);
    m_operName->setText(h.operName);
    // Moving the cursor to position 0 makes a long text show its beginning rather than its end.
    for (QLineEdit *edit : {m_code, m_clientCode, m_clientName, m_oldCode, m_receiver, m_phone, m_address})
        edit->setCursorPosition(0);
    // The lines grid reads its rows from m_document, which was just loaded or started, so it is
    // refreshed after every header change.
    m_lines->refresh();
}

void SalesDocumentWindow::readControls()
{
    // The code, client and operator name are not read back here. setClient writes the client
    // straight into the header, and the other two boxes are only shown.
    SalesHeader &h = m_document.header();
    h.oldCode = m_oldCode->text();
    h.shipper = m_shipper->currentText();
    h.shipDate = m_shipDate->date();
    h.receiver = m_receiver->text();
    h.receiveDate = m_receiveDate->value().toDate();
    h.phone = m_phone->text();
    h.address = m_address->text();
    h.filePath = m_file->edit()->text();
    h.memo = m_memo->toPlainText();
}

void SalesDocumentWindow::newDocument()
{
    // The enabled check lets a direct call or a key act only when the button would, which means
    // only in browse mode.
    if (!m_new->isEnabled())
        return;
    // Edit mode is set before startNew and showHeader, so that showHeader fills a fixed shipper
    // with the operator's name.
    setEditMode(true);
    // false marks a new document rather than a stored one being changed.
    m_editing = false;
    QString error;
    if (!m_document.startNew(m_context.clock().today(), -1, &error)) {
        m_context.prompter().ShowMess(DataServices::readFailedMessage(), MessageKind::Error);
        dropEditing();
        return;
    }
    showHeader();
    m_shipDate->setFocus();
    // A new document starts with one empty line row to type into.
    m_lines->model()->insertRows(0, 1);
    // The snapshot is taken after the new header is shown, so isModified compares later typing
    // against this starting state.
    m_shownFields = fieldTexts();
}

void SalesDocumentWindow::editDocument()
{
    if (!m_edit->isEnabled())
        return;
    if (m_day.isEmpty()) {
        m_context.prompter().ShowMess(tr("此表为空，没有记录需要修改！"), MessageKind::Error);
        return;
    }
    setEditMode(true);
    // showCurrent loads the stored document again, so the edit starts from what is in the database
    // rather than from what was shown earlier.
    showCurrent();
    if (m_document.isNew()) { // deleted meanwhile by another copy
        dropEditing();
        return;
    }
    m_editing = true;
    m_shipDate->setFocus();
    m_shownFields = fieldTexts();
}

// Dates are turned into ISO strings so that the two snapshots compare as plain string lists. Both
// snapshots come from this method, so the order only has to stay the same within it.
QStringList SalesDocumentWindow::fieldTexts() const
{
    return {m_clientCode->text(),
            m_clientName->text(),
            m_oldCode->text(),
            m_shipper->currentText(),
            m_shipDate->date().toString(Qt::ISODate),
            m_receiver->text(),
            m_receiveDate->value().toDate().toString(Qt::ISODate),
            m_phone->text(),
            m_address->text(),
            m_file->edit()->text(),
            m_memo->toPlainText()};
}

bool SalesDocumentWindow::isModified() const
{
    // Example: typing in the memo makes the lists differ, and a changed line shows up through
    // hasUnsavedLines. In browse mode the result is always false.
    return m_editMode && (fieldTexts() != m_shownFields || m_document.hasUnsavedLines());
}

bool SalesDocumentWindow::confirmDiscard()
{
    // A cell still being typed in counts as typed.
    m_lines->grid()->commitOpenEditor();
    // Nothing to drop, or a Yes answer, allows discarding; any other answer keeps the edit.
    return !isModified()
        || m_context.prompter().ShowMess(tr("当前记录已修改，要放弃修改吗？"), MessageKind::Confirm) == Prompter::Yes;
}

void SalesDocumentWindow::reject()
{
    // The close box (and anything else that closes the window) never drops a document being
    // typed without asking.
    if (!confirmDiscard())
        return;
    // After the user agrees to discard, edit mode is left first, so the window closes in browse
    // mode with the stored document reloaded.
    if (m_editMode)
        dropEditing();
    QDialog::reject();
}

bool SalesDocumentWindow::saveDocument()
{
    // Outside edit mode there is nothing to save, and m_save is disabled anyway.
    if (!m_editMode)
        return false;
    // A shipper box limited to some names never saves another one.
    if (const QString refused = unlistedNameMessage(m_shipper); !refused.isEmpty()) {
        m_context.prompter().ShowMess(refused, MessageKind::Information);
        m_shipper->setFocus();
        return false;
    }
    // The header fields are read and the open cell is finished before the save, so that both reach
    // m_document.
    readControls();
    m_lines->finishEditing();
    const SaveOutcome outcome = m_document.save(m_context.clock().today());
    m_lines->refresh();
    if (!outcome.ok) {
        m_context.prompter().ShowMess(outcome.message, outcome.kind);
        // A failure that names the client name field moves focus to the client code box, beside
        // the button that picks the client.
        if (outcome.focusField.compare(QStringLiteral("F_CLTname"), Qt::CaseInsensitive) == 0)
            m_clientCode->setFocus();
        return false;
    }
    const qint64 id = m_document.header().id;
    // The locate code is cleared so that a later loadDay does not jump back to the document
    // located when the window opened.
    m_locate.clear();
    setEditMode(false);
    m_editing = false;
    // Read without an error message. A failed read leaves an empty list, and showCurrent then
    // shows a blank.
    const auto documents = SalesDocument::documentsOfDay(m_context.database(), m_context.session(), m_browseDate);
    m_day = documents.value_or(QList<SalesHeader>());
    // The saved document is found by the id read after the save, so a new document is positioned
    // on as well.
    positionOn(id, {});
    showCurrent();
    updateMoveButtons();
    emit documentsChanged();
    return true;
}

void SalesDocumentWindow::cancelEditing()
{
    // Cancelling does nothing unless the user agrees to drop the changes.
    if (m_editMode && confirmDiscard())
        dropEditing();
}

void SalesDocumentWindow::dropEditing()
{
    setEditMode(false);
    m_editing = false;
    // showCurrent reloads the stored entry at the current position, which throws away the typed
    // header and lines. For a new document, it shows the entry that was current before New was
    // pressed.
    showCurrent();
}

void SalesDocumentWindow::deleteDocument()
{
    // A blank document has nothing stored to remove.
    if (!m_delete->isEnabled() || m_day.isEmpty() || m_document.isNew())
        return;
    const QString code = m_document.header().code;
    if (m_context.prompter().ShowMess(tr("真的要删除当前销售出库单 ") + code + tr("吗？"), MessageKind::Confirm)
        == Prompter::No)
        return;
    const SaveOutcome outcome = m_document.remove();
    if (!outcome.ok) {
        m_context.prompter().ShowMess(outcome.message, outcome.kind);
        return;
    }
    // The index is kept because the following document moves into it. Example: deleting index 2 of
    // 3 gives min(2, 1) = 1, the new last entry. Deleting the only document gives min(0, -1) = -1,
    // which shows a blank.
    const int position = m_position;
    m_locate.clear();
    const auto documents = SalesDocument::documentsOfDay(m_context.database(), m_context.session(), m_browseDate);
    m_day = documents.value_or(QList<SalesHeader>());
    m_position = std::min(position, int(m_day.size()) - 1);
    showCurrent();
    updateMoveButtons();
    emit documentsChanged();
}

void SalesDocumentWindow::move(int where)
{
    if (m_editMode || m_day.isEmpty())
        return;
    const int last = int(m_day.size()) - 1;
    switch (where) {
    case 0:
        m_position = 0;
        break;
    case 1:
        // Prior and next are clamped, so they stay on the first or last entry instead of going out
        // of range.
        m_position = std::max(0, m_position - 1);
        break;
    case 2:
        m_position = std::min(last, m_position + 1);
        break;
    // Any value other than 0, 1 or 2, including 3, moves to the last entry.
    default:
        m_position = last;
        break;
    }
    showCurrent();
    updateMoveButtons();
}

void SalesDocumentWindow::print(SalesDocumentPrint::Form form)
{
    // Printing needs a loaded stored document; a blank prints nothing.
    if (m_editMode || m_day.isEmpty() || m_document.isNew())
        return;
    SalesDocumentPrint::print(m_context, this, form, m_document.header(), m_document.lines());
}

void SalesDocumentWindow::design(SalesDocumentPrint::Form form)
{
    // Designing a form is allowed on a blank document too, as long as the window is in browse
    // mode.
    if (m_editMode)
        return;
    SalesDocumentPrint::design(m_context, this, form, m_document.header(), m_document.lines());
}

void SalesDocumentWindow::setClient(const QVariantMap &client)
{
    SalesHeader &h = m_document.header();
    // The three client values come from the record by field name. The change shows in the client
    // boxes, so fieldTexts differs and isModified reports it.
    h.clientNumber = recordValue(client, QStringLiteral("F_cltID")).toLongLong();
    h.clientCode = recordValue(client, QStringLiteral("F_code")).toString();
    h.clientName = recordValue(client, QStringLiteral("F_name")).toString();
    m_clientCode->setText(h.clientCode);
    m_clientName->setText(h.clientName);
}

void SalesDocumentWindow::pickClient()
{
    if (!m_editMode)
        return;
    // If the picker returns no client, the current client is kept.
    if (const auto client = ClientPicker::PickClient(m_context, PickTarget::SalesDocument, this))
        setClient(*client);
}

void SalesDocumentWindow::addLine()
{
    // The line commands act only while a document is edited, whichever key or button calls them.
    if (m_editMode)
        m_lines->addLine();
}

void SalesDocumentWindow::deleteLine()
{
    // Lines change only while their document is edited, so nothing is lost on the next reading.
    if (m_editMode)
        m_lines->deleteLine(tr("真的要删除当前商品 \""), tr("\" 吗？"));
}

void SalesDocumentWindow::pickGoods()
{
    if (m_editMode)
        m_lines->pickGoods();
}

bool SalesDocumentWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The day picker would keep Ctrl+E and Delete (editing its date text) from the window.
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only these three combinations are taken from the day picker. Other keys, such as digits
        // and arrows, still edit the date.
        const bool windowKey = key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_E)
            || key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_A)
            || key->keyCombination() == QKeyCombination(Qt::Key_Delete);
        if (windowKey) {
            // The key press goes to the window's own handler, and returning true keeps the picker
            // from handling it as well.
            if (type == QEvent::KeyPress)
                keyPressEvent(key);
            else
                event->accept(); // delivered as a key press, which comes here
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SalesDocumentWindow::keyPressEvent(QKeyEvent *event)
{
    // The event is accepted even when the button is disabled, so the key does not travel on to the
    // parent.
    const auto clickIfEnabled = [event](QToolButton *button) {
        if (button->isEnabled())
            button->click();
        event->accept();
    };
    // The modifiers must be exactly Control, so Ctrl+Shift+A, for example, is not matched.
    if (event->modifiers() == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_A:
            return clickIfEnabled(m_new);
        case Qt::Key_E:
            return clickIfEnabled(m_edit);
        case Qt::Key_S:
            return clickIfEnabled(m_save);
        default:
            break;
        }
    }
    // Keys from the numeric keypad carry KeypadModifier, so keypad Enter and Delete are handled
    // here too.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Escape:
            // While editing, Escape cancels the edit. Otherwise it closes the window through
            // reject, which may ask first.
            if (m_cancel->isEnabled()) {
                m_cancel->click();
            } else {
                reject();
                // The guard is told only when the window really closed, that is, when the discard
                // question did not keep it open.
                if (!isVisible())
                    ClosingKeyGuard::afterClosingBy(QKeyCombination(Qt::Key_Escape), parentWidget());
            }
            return event->accept();
        case Qt::Key_Delete:
            return clickIfEnabled(m_delete);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter moves focus like Tab, except while the memo or the lines grid has focus.
            if (focusWidget() != m_memo && focusWidget() != m_lines->grid()->view())
                focusNextChild();
            return event->accept();
        default:
            break;
        }
    }
    // Keys not handled above go to QDialog's default handling.
    QDialog::keyPressEvent(event);
}
