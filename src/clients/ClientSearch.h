#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <optional>

// The conditions of the advanced client search ("客户查询对话框"), read off the dialog; ClientQuery
// turns them into one bound statement. Empty texts and unticked rows narrow nothing.
struct ClientSearch
{
    // Text boxes, each matched as its kind says (see ClientQuery::searchFields).
    enum Field {
        Name,
        Code,
        Type,
        Industry,
        Source,
        Country,
        Province,
        City,
        PostCode,
        Address,
        Phone,
        MainProducts,
        Salesman,
        Needs,
        Memo,
        ContactName,
        ContactDept,
        ContactDuty,
        ContactPhone,
        ContactQq,
        ContactEmail,
        Custom1,
        Custom2,
        Custom3,
        Custom4,
        Custom5,
        FieldCount
    };
    enum InUse { All, InUseOnly, NotInUse };
    // A row of the date group: ticked or not, each bound optional (a null date: no bound).
    struct DateRange
    {
        bool active = false;
        QDate from;
        QDate to;
    };
    enum Dates { Deals, Activities, CustomDate1, CustomDate2, CustomDate3, DateCount };

    // One group of the statistics chart: the clients whose `column` holds exactly `value` (empty:
    // no value), or, with a `table` of their records, that have such a record.
    struct Group
    {
        QString table;
        QString column;
        QString value;
    };

    std::array<QString, FieldCount> texts;
    InUse inUse = InUseOnly;
    std::array<DateRange, DateCount> dates;
    DateRange editDates; // the client's own edit date
    std::optional<Group> group;
};
