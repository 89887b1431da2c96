#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Whose clients an operator sees.
enum class SalesmanScope { All = 0, Own = 1, Listed = 2 };

// The signed-in operator's state: set at sign-in and by the settings windows, read everywhere.
struct Session
{
    QString CurOperCode;
    QString CurOperName;
    QString CurPartCode;
    int CurEmpFlag = 0;
    // The role's salesmen, already split into names (the role stores them as a quoted list).
    QStringList CurEmpNames;
    QString CompanyName;
    QStringList SysKeyValues = QStringList(15); // settings 1..15 at indexes 0..14
    QString AmountFormat;
    QString PriceFormat;
    QString TotalFormat;
    bool bZDcode = false;
    int iPrintNum = 10;
    QString CurImeName;
    // The role is disabled: its operators sign in without any governed command.
    bool roleDisabled = false;
    // The permission codes of the role, as read at sign-in; nothing when they were not read then.
    std::optional<QSet<QString>> grantedCodes;

    SalesmanScope scope() const;
    // Setting n (1..15), empty when absent.
    QString keyValue(int n) const;

    // Settings 12 to 14 hold the decimals of quantities, prices and amounts.
    static constexpr int QuantityDecimalsSetting = 12;
    static constexpr int PriceDecimalsSetting = 13;
    static constexpr int AmountDecimalsSetting = 14;
    static constexpr int MaxDecimals = 8;
    static constexpr int DefaultDecimals = 2; // what a new database has
    // The decimals a setting's text stands for; a text that is not a whole number from 0 to 8
    // gives the default and clears *valid.
    static int decimalsOf(const QString &text, bool *valid = nullptr);
    // AmountFormat, PriceFormat and TotalFormat made again from settings 12 to 14.
    void makeNumberFormats();

    // The role's F_empName text ('张三','李四') as names; quotes doubled inside a name are undone.
    static QStringList parseSalesmanList(const QString &text);
    static QString formatSalesmanList(const QStringList &names);
};
