/*
 * Builds, once, the fixed list of report templates the program knows, and answers lookups into it.
 * build() adds the entries through a local helper, each with its file, title, dataset aliases, the
 * memos the program fills and the variables it sets. all() keeps the list in a function-local
 * static, so the pointers returned by find() stay valid for the rest of the run. clientReports()
 * relies on the ten client reports being added first.
 */
#include "ReportCatalogue.h"

namespace {

QList<ReportEntry> build()
{
    // These are eleven aliases: frxMain and frxDetail1 to frxDetail9, shared by every client
    // report.
    QStringList clientAliases {QStringLiteral("frxMain")};
    for (int i = 1; i <= 9; ++i)
        clientAliases.append(QStringLiteral("frxDetail%1").arg(i));
    const QStringList list {QStringLiteral("frxDM")};
    const QStringList dated {QStringLiteral("MemoDate")};
    // The sales forms read two aliases; every other list report reads frxDM alone.
    const QStringList sales {QStringLiteral("frxDM"), QStringLiteral("frxDD")};

    QList<ReportEntry> entries;
    // Memos and variables default to empty, so most entries name only a file, a title and their
    // aliases.
    const auto add = [&entries](const char *file, QString title, QStringList aliases, QStringList memos = {},
                                QStringList variables = {}) {
        entries.append(
            {QString::fromLatin1(file), std::move(title), std::move(aliases), std::move(memos), std::move(variables)});
    };
    // The client reports first, in the report manager's order.
    add("frCltXianqing.fr3", QStringLiteral("当前客户详细报表"), clientAliases);
    add("frCltDetail1.fr3", QStringLiteral("当前客户业务活动"), clientAliases);
    add("frCltDetail2.fr3", QStringLiteral("当前客户商品报价"), clientAliases);
    add("frCltDetail3.fr3", QStringLiteral("当前客户合同管理"), clientAliases);
    add("frCltDetail4.fr3", QStringLiteral("当前客户销售管理"), clientAliases);
    add("frCltDetail5.fr3", QStringLiteral("当前客户售后回访"), clientAliases);
    add("frCltDetail6.fr3", QStringLiteral("当前客户投诉反馈"), clientAliases);
    add("frCltList.fr3", QStringLiteral("当前客户统计列表"), clientAliases);
    add("frCltXingFeng.fr3", QStringLiteral("当前客户信封打印"), clientAliases);
    add("frCltBiaoqian.fr3", QStringLiteral("客户信封标签打印"), clientAliases);

    add("frActivityMan.fr3", QStringLiteral("客户联系活动管理"), list, dated);
    add("frBaoJiaMan.fr3", QStringLiteral("客户商品报价管理"), list, dated);
    add("frHeTongMan.fr3", QStringLiteral("客户合同管理"), list, dated);
    add("frHuiFangMan.fr3", QStringLiteral("客户售后回访记录管理"), list, dated);
    add("frTouSuMan.fr3", QStringLiteral("客户投诉反馈记录管理"), list, dated);
    add("frLXdetailTj.fr3", QStringLiteral("业务活动统计"), list, dated);
    add("frBJdetailTj.fr3", QStringLiteral("商品报价统计"), list, dated);
    add("frHTdetailTj.fr3", QStringLiteral("合同管理统计"), list, dated);
    add("frXSdetailTj.fr3", QStringLiteral("销售管理统计"), list, dated);
    add("frHFdetailTj.fr3", QStringLiteral("售后回访统计"), list, dated);
    add("frTSdetailTj.fr3", QStringLiteral("投诉反馈统计"), list, dated);
    add("frOutXiaoShouDeptCX.fr3", QStringLiteral("销售查询"), list, dated);
    // The three delivery forms fill Memo34 and set PageMaxRow, which the other entries do not.
    add("frXiaoshouOutDept.fr3", QStringLiteral("销售出库单"), sales, {QStringLiteral("Memo34")},
        {QStringLiteral("PageMaxRow")});
    add("frXiaoshouOutDept1.fr3", QStringLiteral("销售出库单(A4)"), sales, {QStringLiteral("Memo34")},
        {QStringLiteral("PageMaxRow")});
    add("frXiaoshouOutDept2.fr3", QStringLiteral("销售出库单(不含单价和金额)"), sales, {QStringLiteral("Memo34")},
        {QStringLiteral("PageMaxRow")});
    // The last entries fill no memo, so nothing sets a date text in them.
    add("frAwokeFx.fr3", QStringLiteral("业务提醒"), list);
    add("frStatFx.fr3", QStringLiteral("客户档案信息统计分析图表"), list,
        {QStringLiteral("Memo1"), QStringLiteral("Memo2")});
    add("frGoodSet.fr3", QStringLiteral("货品资料"), list);
    add("frEmpListMan.fr3", QStringLiteral("职员档案"), list);
    add("frCltLDrecGL.fr3", QStringLiteral("来电管理"), list);
    return entries;
}

} // namespace

namespace ReportCatalogue {

const QList<ReportEntry> &all()
{
    // The list is built on the first call only; C++ makes the initialisation of a function-local
    // static happen once, even across threads.
    static const QList<ReportEntry> entries = build();
    return entries;
}

const ReportEntry *find(const QString &fileName)
{
    // This is a linear scan that returns the first entry whose name matches in any letter case.
    for (const ReportEntry &entry : all())
        if (entry.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return &entry;
    return nullptr;
}

QList<ReportEntry> clientReports()
{
    // These are the first ten entries, frCltXianqing.fr3 to frCltBiaoqian.fr3. Adding or moving an
    // entry ahead of them changes this list.
    return all().mid(0, 10);
}

} // namespace ReportCatalogue
