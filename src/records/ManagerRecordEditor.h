#pragma once

#include "ClientRecordEditor.h"
#include "RecordManagerKinds.h"

class QGroupBox;
class QLineEdit;

// The editor a record manager adds and changes its records in: the record's client above (chosen
// in the client picker through the button of 档案编号), the record's fields below, as the
// client's own editor of that kind shows them. A changed record may be given to another client.
class ManagerRecordEditor : public ClientRecordEditor
{
    Q_OBJECT
public:
    ManagerRecordEditor(AppContext &context, const RecordManagerKind &kind, RecordCursor *cursor = nullptr,
                        QWidget *parent = nullptr);

    // Shows the editor modally: a new record, or in change mode the manager's row `current`.
    int OpenEditor(EditMode mode, const QVariantMap &current = {});
    bool prepare(EditMode mode, const QVariantMap &current = {});

    const RecordManagerKind &managerKind() const { return m_kind; }
    // The client boxes from a t_client row (every column by its name); an empty row clears them.
    void setClient(const QVariantMap &client);
    // The button of 档案编号: the client picker.
    void pickClient();
    QLineEdit *clientBox(const QString &objectName) const;

    // The form the editor of a manager kind shows, built once.
    static const RecordForm &formOf(const RecordManagerKind &kind);

protected:
    bool showClient(const QVariantMap &row) override;
    SaveOutcome saveRecord(const QVariantMap &values) override;

private:
    QGroupBox *buildClientGroup();

    const RecordManagerKind &m_kind;
    QList<std::pair<QString, QLineEdit *>> m_clientBoxes; // t_client column, box
};
