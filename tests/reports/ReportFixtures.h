/*
 * Builds report pieces in code for the report tests: text objects, plain bands, bands bound to a
 * dataset, a goods dataset and a whole list template. text() fills one ReportObject, band()
 * gathers objects into a Band, and dataBand() is band() plus a dataset name. listReport() puts six
 * bands in a fixed order and then changes two of them by their position in that list.
 */
#pragma once

#include "reports/ReportDataset.h"
#include "reports/ReportTemplate.h"

#include <memory>

// Small templates and datasets built in code, so each test shows the layout it relies on.
namespace ReportFixtures {

// The format defaults to an empty string, which is stored as it is in displayFormat.
inline ReportObject text(const QString &name, double left, double top, double width, double height,
                         const QString &content, const QString &format = {})
{
    ReportObject object;
    object.kind = ObjectKind::Text;
    object.name = name;
    object.left = left;
    object.top = top;
    object.width = width;
    object.height = height;
    object.text = content;
    object.displayFormat = format;
    return object;
}

inline Band band(BandType type, const QString &name, double height, QList<ReportObject> objects = {})
{
    Band result;
    result.type = type;
    result.name = name;
    result.height = height;
    // The list is moved into the band, so each call hands over its own list.
    result.objects = std::move(objects);
    return result;
}

inline Band dataBand(BandType type, const QString &name, const QString &dataset, double height,
                     QList<ReportObject> objects)
{
    // The band is built first and the dataset set afterwards, so a data band has every field a
    // plain band has.
    Band result = band(type, name, height, std::move(objects));
    result.dataset = dataset;
    return result;
}

// A goods list: code, name, money; `rows` rows, money 1.5 more each row, groups of three by F_group.
inline std::shared_ptr<MemoryDataset> goods(int rows)
{
    QList<QVariantList> values;
    // Row i = 3 gives code "G00004" (padded to five digits), money 10.0 + 1.5 × 3 = 14.5 and group
    // "组2", since 3 / 3 + 1 = 2; rows 0 to 2 share "组1".
    for (int i = 0; i < rows; ++i)
        values.append({QStringLiteral("G%1").arg(i + 1, 5, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i + 1),
                       10.0 + 1.5 * i, QStringLiteral("组%1").arg(i / 3 + 1)});
    // The column names follow the order of the values in each row.
    return std::make_shared<MemoryDataset>(QStringList {QStringLiteral("F_code"), QStringLiteral("F_name"),
                                                        QStringLiteral("F_money"), QStringLiteral("F_group")},
                                           values);
}

// A list report over frxDM: title, column header on every page, a row per record, a total and
// "第x页 共y页" at the bottom of each page.
inline ReportTemplate listReport(const QString &rowsPerPage = {})
{
    ReportTemplate report;
    // Tests reach bands by position: 2 is the column header, 3 the data rows and 4 the footer.
    report.bands = {
        band(BandType::ReportHeader, QStringLiteral("ReportTitle1"), 12,
             {text(QStringLiteral("MemoTitle"), 0, 0, 190, 10, QStringLiteral("商品清单"))}),
        band(BandType::PageHeader, QStringLiteral("PageHeader1"), 8,
             {text(QStringLiteral("MemoDate"), 0, 0, 190, 6, QStringLiteral("统计日期"))}),
        band(BandType::Header, QStringLiteral("Header1"), 7,
             {text(QStringLiteral("HeadCode"), 0, 0, 40, 7, QStringLiteral("编号")),
              text(QStringLiteral("HeadName"), 40, 0, 100, 7, QStringLiteral("名称")),
              text(QStringLiteral("HeadMoney"), 140, 0, 50, 7, QStringLiteral("金额"))}),
        dataBand(
            BandType::MasterData, QStringLiteral("MasterData1"), QStringLiteral("frxDM"), 6,
            {text(QStringLiteral("Code"), 0, 0, 40, 6, QStringLiteral("[F_code]")),
             text(QStringLiteral("Name"), 40, 0, 100, 6, QStringLiteral("[frxDM.\"F_name\"]")),
             text(QStringLiteral("Money"), 140, 0, 50, 6, QStringLiteral("[F_money]"), QStringLiteral("#,##0.00"))}),
        band(BandType::Footer, QStringLiteral("Footer1"), 7,
             {text(QStringLiteral("Total"), 0, 0, 190, 7, QStringLiteral("合计：[SUM(F_money)]"),
                   QStringLiteral("0.00"))}),
        band(BandType::PageFooter, QStringLiteral("PageFooter1"), 8,
             {text(QStringLiteral("PageNo"), 0, 0, 190, 6, QStringLiteral("第[Page]页 共[TotalPages]页"))}),
    };
    // Set by position, so reordering the list above moves these settings onto other bands.
    report.bands[2].repeatOnEveryPage = true;
    report.bands[3].rowsPerPage = rowsPerPage;
    return report;
}

} // namespace ReportFixtures
