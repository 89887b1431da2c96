/*
 * Holds the fixed table of code-list types and their tab captions, built once on the first call to
 * all() as a function-local static. captionOf looks a caption up by type, ignoring letter case.
 */
#include "CodeLists.h"

namespace CodeLists {

const QList<CodeListType> &all()
{
    // Order matters: an entry's index is its tab's button id and its place in the window's
    // six-column layout. Types are lower case; captions keep their padding blanks.
    static const QList<CodeListType> lists {
        {QStringLiteral("clttype"), QStringLiteral(" 客户类型 ")},
        {QStringLiteral("laiyuan"), QStringLiteral(" 客户来源 ")},
        {QStringLiteral("country"), QStringLiteral(" 国    家 ")},
        {QStringLiteral("province"), QStringLiteral(" 省    份 ")},
        {QStringLiteral("empname"), QStringLiteral(" 业 务 员 ")},
        {QStringLiteral("caption"), QStringLiteral(" 联系主题 ")},
        {QStringLiteral("mode"), QStringLiteral(" 洽谈方式 ")},
        {QStringLiteral("dept"), QStringLiteral(" 部    门 ")},
        {QStringLiteral("duty"), QStringLiteral(" 职    务 ")},
        {QStringLiteral("xueli"), QStringLiteral(" 学    历 ")},
        {QStringLiteral("xuqiu"), QStringLiteral(" 客户需求 ")},
        {QStringLiteral("txcaption"), QStringLiteral(" 提醒主题 ")},
        {QStringLiteral("awoketime"), QStringLiteral(" 提醒时间 ")},
        {QStringLiteral("htstatus"), QStringLiteral(" 合同状态 ")},
        {QStringLiteral("gdtype"), QStringLiteral(" 货品类型 ")},
        {QStringLiteral("unit"), QStringLiteral(" 货品单位 ")},
        {QStringLiteral("ldtype"), QStringLiteral(" 来电方式 ")},
        {QStringLiteral("cltype"), QStringLiteral(" 处理方式 ")},
    };
    return lists;
}

QString captionOf(const QString &type)
{
    // This is a linear scan where the first match wins. For example, "CLTTYPE" gives " 客户类型 " with
    // its blanks, while an unknown type gives an empty QString.
    for (const CodeListType &list : all())
        if (list.type.compare(type, Qt::CaseInsensitive) == 0)
            return list.caption;
    return {};
}

} // namespace CodeLists
