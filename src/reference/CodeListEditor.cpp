/*
 * Edits the t_code rows of one type through a RowBuffer. open loads the rows, add and beginEdit
 * start editing, and save drops blank new rows, then writes the rest and tells PickLists of the
 * change in one transaction. cancel reloads the rows from the database, and so does a failed
 * delete.
 */
#include "CodeListEditor.h"

#include "core/PickLists.h"
#include "db/Database.h"
#include "db/Transaction.h"

CodeListEditor::CodeListEditor(Database &database)
    : m_database(database)
{
}

bool CodeListEditor::open(const QString &type, QString *error)
{
    const QString sql = QStringLiteral("SELECT F_ID, F_type, F_name FROM t_code WHERE %1 ORDER BY F_ID")
                            .arg(m_database.dialect().equalsIgnoreCase(QStringLiteral("F_type")));
    RowBuffer loaded;
    if (!loaded.load(m_database, QStringLiteral("t_code"), sql, {type}, error))
        return false;
    m_rows = std::move(loaded);
    // Rows are matched on type case-insensitively, while the type kept for writing rows is
    // lowercased.
    m_type = type.toLower();
    m_editing = false;
    return true;
}

int CodeListEditor::add()
{
    m_editing = true;
    // A new row starts with this type and an empty name. save drops it if the name is still blank.
    return m_rows.appendRow({{QStringLiteral("F_type"), m_type}, {QStringLiteral("F_name"), QStringLiteral("")}});
}

std::optional<QString> CodeListEditor::beginEdit()
{
    if (m_rows.rowCount() == 0)
        return QStringLiteral("此表为空，没有记录需要修改！");
    m_editing = true;
    return std::nullopt;
}

bool CodeListEditor::save(QString *error)
{
    // Walks backwards so that removing a row does not shift the rows not yet visited.
    for (int row = m_rows.rowCount() - 1; row >= 0; --row) {
        if (m_rows.state(row) == RowBuffer::State::New
            && m_rows.value(row, QStringLiteral("F_name")).toString().trimmed().isEmpty())
            m_rows.removeRow(row);
    }
    for (int row = 0; row < m_rows.rowCount(); ++row)
        m_rows.setValue(row, QStringLiteral("F_type"), m_type);
    Transaction transaction(m_database);
    // Reset before writing and set from the transaction after a failed write or commit, so callers
    // can tell a busy transaction from other errors.
    m_saveBusy = false;
    if (!m_rows.write(transaction, {{QStringLiteral("F_type"), m_type}}, error)
        || !PickLists::codeListsChanged(transaction, error)) {
        m_saveBusy = transaction.isBusy();
        return false;
    }
    if (!transaction.commit()) {
        m_saveBusy = transaction.isBusy();
        if (error)
            *error = transaction.error();
        return false;
    }
    m_rows.acceptWritten();
    m_editing = false;
    return true;
}

bool CodeListEditor::cancel(QString *error)
{
    return open(m_type, error);
}

bool CodeListEditor::remove(int row, QString *error)
{
    // Refused while an add or edit is pending, and for a row outside the buffer.
    if (m_editing || row < 0 || row >= m_rows.rowCount())
        return false;
    m_rows.removeRow(row);
    Transaction transaction(m_database);
    if (m_rows.write(transaction, {}, error) && PickLists::codeListsChanged(transaction, error)
        && transaction.commit()) {
        m_rows.acceptWritten();
        return true;
    }
    if (error && error->isEmpty())
        *error = transaction.error();
    // After a failure the transaction is rolled back and the rows are reloaded, so the removed row
    // reappears. Errors from this reload are not reported.
    transaction.rollback();
    open(m_type);
    return false;
}
