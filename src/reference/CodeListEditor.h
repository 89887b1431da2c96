#pragma once

#include "widgets/RowBuffer.h"

#include <QString>

#include <optional>

class Database;

// The rows of one code list as the code-list window edits them: browsed, then changed in memory
// ("新增", "修改") until "保存" writes them in one transaction or "取消" drops them. A failed save
// keeps every typed row, still in the edit state, so it can be saved again.
class CodeListEditor
{
public:
    explicit CodeListEditor(Database &database);

    // Reads the list `type` (letter case ignored) and browses it. False (and *error) when the read
    // failed; the rows shown before stay then.
    bool open(const QString &type, QString *error = nullptr);
    const QString &type() const { return m_type; }
    RowBuffer &rows() { return m_rows; }
    const RowBuffer &rows() const { return m_rows; }
    bool isEditing() const { return m_editing; }

    // "新增": the edit state and an empty row at the end; its index.
    int add();
    // "修改": the edit state; the refusal to show when the list is empty.
    std::optional<QString> beginEdit();
    // "保存": every row joins the list under its type as written here; rows left empty by "新增"
    // are not stored. Back to browsing on success.
    bool save(QString *error = nullptr);
    // The last save gave up because other copies held the database.
    bool saveWasBusy() const { return m_saveBusy; }
    // "取消" and "刷新": the list as stored, browsing.
    bool cancel(QString *error = nullptr);
    // "删除" while browsing: the row goes at once. On failure the list is read again.
    bool remove(int row, QString *error = nullptr);

private:
    Database &m_database;
    bool m_saveBusy = false;
    QString m_type;
    RowBuffer m_rows;
    bool m_editing = false;
};
