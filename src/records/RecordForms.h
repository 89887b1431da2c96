#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a control of a record editor is and how its column is written.
enum class FieldKind {
    Text, // line edit, written trimmed
    Memo, // multi-line, written as typed
    CodeList, // editable pick list of a t_code list, refilled on focus; written trimmed
    Employee, // salesman or handler: the names the operator may choose; written trimmed
    Date, // date picker without a tick box
    CheckedDate, // date picker with a tick box; unticked is written as the stored no-date
    Money, // money box, written as a number
    Number, // number box, written as a number
    Check, // tick box, written as yes/no
    GoodsCode, // code with a button that picks a goods item from the catalogue
    GoodsField, // read-only, filled from the picked goods item
    FilePath, // path with a button that picks a file and "打开"
    MailAddress, // address with "发件"
    Operator, // read-only: who entered the row; written once, when it is made
    EntryTime, // read-only: when the row was entered, as text; written once
};

struct RecordField
{
    QString column;
    QString control; // objectName
    QString label; // the caption beside it; a tick box's own text
    FieldKind kind = FieldKind::Text;
    QString list; // the t_code list of a CodeList
    QString format; // display format of a Money box; empty for the operator's price format
};

// One editor of a client's records, as data: its controls and the columns they show, its table,
// its required field, and what differs between the kinds.
struct RecordForm
{
    int kind = 0; // the related-record kind (RelatedKinds) whose page it serves
    QString objectName;
    QString caption; // "<caption> - 新增 / 修改"
    QString table;
    QList<RecordField> fields;
    QString required; // column that must not be empty
    QString requiredMessage;
    // Found no goods item for a picked code: empty the goods fields (true) or leave them (false).
    bool clearMissingGoods = false;
    // A reminder marked 已完成 is due again when the editor gives it another date (F_AwokeDate).
    bool reopenOnNewDate = false;
    // A ticked F_IFkey makes the contact the client's main contact.
    bool mainContact = false;
    // Columns "连续新增" carries over to the next record (a quotation's number and date, shared by
    // its lines); the others start afresh.
    QStringList keptForNext;
    // Short fields side by side: 1 puts every field on its own row, 2 pairs them (memos and
    // file paths still take a whole row).
    int fieldsPerRow = 1;

    const RecordField *field(const QString &column) const;
    const RecordField *fieldOfKind(FieldKind kind) const;
    // The first control, focused on opening and after each save with "连续新增".
    QString firstColumn() const { return fields.isEmpty() ? QString() : fields.first().column; }
};

namespace RecordForms {

const QList<RecordForm> &all();
// The form serving a related-record kind, or null (the sales documents have a window of their own).
const RecordForm *forKind(int kind);

} // namespace RecordForms
