#pragma once

#include "core/EditMode.h"
#include "core/Numbering.h"
#include "core/SalesmanRestriction.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariantMap>

#include <optional>

class Database;
class SqlDialect;

// One employee of t_employee as the editor edits it. The photo is kept as the bytes of the file
// it came from, so saving never re-encodes (and never loses) it; its name tells the format.
struct Employee
{
    QString code;
    QString name;
    QString sex;
    QString dept;
    QString duty;
    QString xueLI;
    QString phone;
    QDate birthday; // null: no birthday (stored as 1900-08-14)
    QString SFZcode;
    QString email;
    QString address;
    QString memo1;
    bool flag = false; // 离职停用
    QString imagePath; // the photo's file name, without folder
    QByteArray image;

    static Employee fromValues(const QVariantMap &values);
};

namespace EmployeeFile {

// The search types of the list, in the order of its "查询类型" box.
QStringList searchColumns(); // F_code, F_name, F_phone, F_SFZcode, F_address, F_memo1

// The employee list: `searchType` -1 for none; the text matches anywhere, letter case ignored,
// any character literally. Employees who left only with `includeLeft`. `categoryColumn` (F_sex,
// F_dept, F_duty, F_xueLI) equal to `categoryValue` unless that is empty.
SqlCondition statement(const SqlDialect &dialect, int searchType, const QString &text, bool includeLeft,
                       const QString &categoryColumn, const QString &categoryValue);

} // namespace EmployeeFile

// Saving an employee in one transaction. A new employee takes the next free three-digit number
// inside it (a unique index backs the numbers); a full series is refused, never wrapped. A changed
// employee keeps his number.
class EmployeeRecord
{
public:
    explicit EmployeeRecord(Database &database);

    // The number a new employee would get now, to show; the save takes the real one.
    NextCode previewCode();
    // The employee as stored, photo included (the list leaves photos out); nothing when the row is
    // gone or the read failed.
    std::optional<Employee> read(qint64 id);

    struct Saved
    {
        SaveOutcome outcome;
        QString code;
        qint64 id = 0;
    };
    Saved save(EditMode mode, qint64 id, const Employee &employee);

private:
    Database &m_database;
};
