#pragma once

#include "ClientRecordStore.h"
#include "RecordForms.h"
#include "widgets/RecordEditor.h"

class QLineEdit;
class QPlainTextEdit;

// The editor of one kind of a client's records (activities, contacts, quotations, contracts,
// follow-up visits, complaints, client products, reminders), built from its RecordForm: the
// client's summary on the left, the form's controls on the right. In change mode its navigator
// walks the caller's list; in new mode "连续新增" keeps it open for the next record.
class ClientRecordEditor : public RecordEditor
{
    Q_OBJECT
public:
    ClientRecordEditor(AppContext &context, const RecordForm &form, RecordCursor *cursor = nullptr,
                       QWidget *parent = nullptr);

    // Shows the editor modally for the client `clientId` (its F_ID): a new record, or in change
    // mode the record `current` (by its F_ID). The dialog's result.
    int OpenEditor(EditMode mode, qint64 clientId, const QVariantMap &current = {});
    // What OpenEditor does before the window runs; false when the client or the record cannot be
    // read (told).
    bool prepare(EditMode mode, qint64 clientId, const QVariantMap &current = {});

    const RecordForm &form() const { return m_form; }
    qint64 savedId() const { return m_savedId; }
    QPlainTextEdit *summary() const { return m_summary; }

    // The buttons beside the fields: the goods picker, a file to attach, "打开" and "发件".
    void pickGoods();
    void chooseFile();
    void openFile();
    void sendMail();

signals:
    // A record was written: its F_ID and its client's number.
    void recordSaved(qint64 id, qint64 clientNumber);

protected:
    // Shows the client the record belongs to; `row` is the caller's row (empty after a save with
    // "连续新增"). Here: the summary of the client m_clientId, read anew. False when it is gone (told).
    virtual bool showClient(const QVariantMap &row);
    qint64 clientId() const { return m_clientId; }
    void setClientId(qint64 clientId) { m_clientId = clientId; }
    // The fields of the form, beside the summary.
    QWidget *fieldsPanel() const { return m_fields; }
    // A changed record moves to the client shown (editors where the client is chosen).
    void setRecordFollowsClient(bool follows) { m_followsClient = follows; }

    SaveOutcome saveRecord(const QVariantMap &values) override;
    void prepareNext() override;
    void showRecord(const QVariantMap &values) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The quotation's 金额 follows its price and quantity, whichever window the editor is opened from.
    void keepTotalUpToDate();
    QWidget *buildControl(const RecordField &field, QWidget *parent, QWidget **bound);
    bool showFields(qint64 id);
    void clearFields();
    void showEmployees();
    QLineEdit *edit(FieldKind kind) const;
    // A code typed into the goods code box and left: the catalogue's item of exactly that code
    // fills the goods fields; leaving by the keyboard with any other code opens the picker on it.
    void takeTypedCode(bool pickerWhenUnknown);
    // The picker opened on the typed code; `after` gets the focus when an item was picked.
    void openGoodsPicker(QWidget *after);
    void showGoods(const QString &code);

    const RecordForm &m_form;
    ClientRecordStore m_store;
    qint64 m_clientId = 0;
    qint64 m_id = 0;
    qint64 m_savedId = 0;
    QPlainTextEdit *m_summary;
    QWidget *m_fields = nullptr;
    bool m_followsClient = false;
    bool m_employeeFixed = false;
    QString m_goodsCode; // the catalogue item the goods fields show
};
