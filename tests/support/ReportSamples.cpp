/*
 * Builds sample report inputs from the schema and a few fixed texts. inputs() chooses datasets and
 * memo texts from the entry's file name and aliases. columnsOf, joined and withNames assemble a
 * column list. rows then fills a MemoryDataset by calling sampleValue for each cell, and an
 * optional callback can overwrite cells of each finished line. Every value depends only on the
 * column's name, its type and the row index, so repeated runs give identical datasets.
 */
#include "ReportSamples.h"

#include "db/Schema.h"

#include <QDate>

namespace {

using Columns = QList<QPair<QString, ColumnType>>;

// Keeps the schema's column order and carries only the name and type, which is all sampleValue
// needs.
Columns columnsOf(const QString &table)
{
    Columns list;
    for (const ColumnDef &column : Schema::table(table)->columns)
        list.append({column.name, column.type});
    return list;
}

// Adds the columns of `more` whose names are not taken yet (a join's second table).
Columns joined(Columns first, const Columns &more)
{
    // A column of `more` whose name already appears in `first`, in any letter case, is dropped, so
    // the first table's entry and its position win.
    for (const auto &column : more) {
        const bool taken = std::any_of(first.cbegin(), first.cend(), [&](const auto &c) {
            return c.first.compare(column.first, Qt::CaseInsensitive) == 0;
        });
        if (!taken)
            first.append(column);
    }
    return first;
}

// Named texts come first, then a value by type, then a text built from the name. Examples:
// "f_gdname" at row 4 gives entry 4 % 3 = 1; a Currency column at row 2 gives 120.5 * 3 = 361.5; a
// Text column "F_cltcode" at row 0 gives "CL0001".
QVariant sampleValue(const QString &name, ColumnType type, int row)
{
    // Keys are lower case because the lookup below lowercases the column name. The map is built
    // once and shared by every call.
    static const QMap<QString, QStringList> texts {
        {QStringLiteral("f_name"),
         {ReportSamples::ClientName, QStringLiteral("南方电子科技股份公司"), QStringLiteral("北京恒信商贸中心")}},
        {QStringLiteral("f_cltname"), {ReportSamples::ClientName, QStringLiteral("南方电子科技股份公司")}},
        {QStringLiteral("f_address"), {QStringLiteral("浦东新区张江路1288号"), QStringLiteral("南山区科技园北区3栋")}},
        {QStringLiteral("f_province"), {QStringLiteral("上海市"), QStringLiteral("广东省")}},
        {QStringLiteral("f_city"), {QStringLiteral("上海"), QStringLiteral("深圳")}},
        {QStringLiteral("f_postcode"), {QStringLiteral("201203"), QStringLiteral("518057")}},
        {QStringLiteral("f_phone"), {QStringLiteral("021-58881234"), QStringLiteral("0755-26661234")}},
        {QStringLiteral("f_lxrname"), {QStringLiteral("王建国"), QStringLiteral("李晓梅")}},
        {QStringLiteral("f_empname"), {QStringLiteral("张伟"), QStringLiteral("刘洋")}},
        {QStringLiteral("f_gdname"),
         {QStringLiteral("数控车床配件"), QStringLiteral("精密轴承"), QStringLiteral("液压阀")}},
        {QStringLiteral("f_caption"), {QStringLiteral("新品推介"), QStringLiteral("年度合同续签")}},
        {QStringLiteral("f_htname"), {QStringLiteral("年度供货合同"), QStringLiteral("设备维保合同")}},
        {QStringLiteral("f_unit"), {QStringLiteral("件"), QStringLiteral("套")}},
    };
    const QString key = name.toLower();
    if (texts.contains(key)) {
        const QStringList &values = texts.value(key);
        // Cycles through the list, so any row index is in range.
        return values.at(row % values.size());
    }
    switch (type) {
    case ColumnType::Counter:
        // Counts from 1, so row 0 gets identity 1.
        return row + 1;
    case ColumnType::Long:
        return 1;
    case ColumnType::Date:
        // Consecutive rows fall on consecutive days.
        return QDate(2026, 12, 1).addDays(row);
    case ColumnType::YesNo:
        // Alternates, starting with true at row 0.
        return row % 2 == 0;
    case ColumnType::Double:
    case ColumnType::Currency:
        return 120.5 * (row + 1);
    case ColumnType::Memo:
        return QStringLiteral("第%1条记录的说明：客户对产品质量满意，希望下季度增加订货量并缩短交货周期。")
            .arg(row + 1);
    case ColumnType::Blob:
        return QVariant();
    case ColumnType::Text:
        break;
    }
    // Tests the lowercased key but takes the two characters after the first two from the original
    // name, upper-cased, then row + 1 zero-padded to four digits.
    if (key.endsWith(QLatin1String("code")))
        return QStringLiteral("%1%2").arg(name.mid(2, 2).toUpper()).arg(row + 1, 4, 10, QLatin1Char('0'));
    // Drops the first two characters of the name: "F_memo" at row 0 gives "memo-1".
    return QStringLiteral("%1-%2").arg(name.mid(2)).arg(row + 1);
}

// The header and every line follow the same column order, so the indices from indexOf work for
// `adjust`. `adjust` runs after a line is complete, so it overwrites generated values.
std::shared_ptr<const ReportDataset> rows(const Columns &columns, int count,
                                          const std::function<void(QVariantList &, int)> &adjust = {})
{
    QStringList names;
    for (const auto &column : columns)
        names.append(column.first);
    QList<QVariantList> values;
    for (int row = 0; row < count; ++row) {
        QVariantList line;
        for (const auto &column : columns)
            line.append(sampleValue(column.first, column.second, row));
        if (adjust)
            adjust(line, row);
        values.append(line);
    }
    return std::make_shared<MemoryDataset>(names, values);
}

// Matches case-insensitively and gives -1 when no column has the name.
int indexOf(const Columns &columns, const char *name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The position in this list sets the dataset's number: t_LXrec becomes frxDetail1 and t_TXrec
// becomes frxDetail9.
const QStringList relatedTables {"t_LXrec", "t_linkman", "t_BJrec",   "t_HTrec", "t_XSrec",
                                 "t_HFrec", "t_TSrec",   "t_GooDrec", "t_TXrec"};

// Appends after the existing columns without checking for duplicates: texts as Text, numbers as
// Long.
Columns withNames(Columns columns, const QStringList &texts, const QStringList &numbers = {})
{
    for (const QString &name : texts)
        columns.append({name, ColumnType::Text});
    for (const QString &name : numbers)
        columns.append({name, ColumnType::Long});
    return columns;
}

} // namespace

namespace ReportSamples {

TemplateInputs inputs(const ReportEntry &entry)
{
    TemplateInputs result;
    const QString file = entry.fileName;
    const Columns client = columnsOf(QStringLiteral("t_client"));
    // Pairs with managedTables by index modulo its size: "frBJdetailTj" at index 6 gives 6 % 5 =
    // 1, t_BJrec.
    const QStringList managed {"frActivityMan", "frBaoJiaMan",  "frHeTongMan",  "frHuiFangMan", "frTouSuMan",
                               "frLXdetailTj",  "frBJdetailTj", "frHTdetailTj", "frHFdetailTj", "frTSdetailTj"};
    const QStringList managedTables {"t_LXrec", "t_BJrec", "t_HTrec", "t_HFrec", "t_TSrec"};

    // The two list templates get twelve client rows and any other template one. Each related table
    // also gets three rows of its own.
    if (entry.aliases.contains(QStringLiteral("frxMain"))) {
        const bool list = file == QLatin1String("frCltList.fr3") || file == QLatin1String("frCltBiaoqian.fr3");
        result.datasets.insert(QStringLiteral("frxMain"), rows(client, list ? 12 : 1));
        for (int i = 0; i < relatedTables.size(); ++i)
            result.datasets.insert(QStringLiteral("frxDetail%1").arg(i + 1), rows(columnsOf(relatedTables.at(i)), 3));
    }
    // Keeps the text before the first dot: "frCltList.fr3" gives "frCltList".
    const QString base = file.section(u'.', 0, 0);
    if (const qsizetype at = managed.indexOf(base); at >= 0) {
        const Columns record = columnsOf(managedTables.at(at % managedTables.size()));
        // Record columns come first, then client columns not already named, then the two joined
        // names.
        const Columns list = withNames(joined(record, client), {"c_empName", "c_type"});
        // Three clients with two, one and three records: groups of the statistics lists.
        const int name = indexOf(list, "F_name");
        // Passing a group number as the row picks the f_name entry: rows 0–1 get entry 0, row 2
        // entry 1, rows 3–5 entry 2.
        result.datasets.insert(QStringLiteral("frxDM"), rows(list, 6, [name](QVariantList &line, int row) {
                                   line[name] = sampleValue(QStringLiteral("F_name"), ColumnType::Text,
                                                            row < 2 ? 0 : (row < 3 ? 1 : 2));
                               }));
    } else if (base == QLatin1String("frXSdetailTj")) {
        const Columns list
            = withNames(joined(columnsOf(QStringLiteral("t_XSdetail")), columnsOf(QStringLiteral("t_XSrec"))),
                        {"F_cltcode", "F_cltName"});
        const int name = indexOf(list, "F_cltName");
        result.datasets.insert(QStringLiteral("frxDM"), rows(list, 5, [name](QVariantList &line, int row) {
                                   // Integer division puts rows 0–2 under the first f_cltname
                                   // entry and rows 3–4 under the second.
                                   line[name] = sampleValue(QStringLiteral("F_cltName"), ColumnType::Text, row / 3);
                               }));
    } else if (base == QLatin1String("frOutXiaoShouDeptCX") || base.startsWith(QLatin1String("frXiaoshouOutDept"))) {
        const Columns documents = withNames(columnsOf(QStringLiteral("t_XSrec")), {"F_CLTcode", "F_CLTname"});
        const int code = indexOf(documents, "F_code");
        const int clientName = indexOf(documents, "F_CLTname");
        result.datasets.insert(QStringLiteral("frxDM"), rows(documents, 2, [=](QVariantList &line, int row) {
                                   // Document codes end 001 and 002. The detail lines below reuse
                                   // the same pattern, so each line matches its document by
                                   // F_code.
                                   line[code] = QStringLiteral("XS20261201%1").arg(row + 1, 3, 10, QLatin1Char('0'));
                                   line[clientName] = row == 0 ? ClientName : QStringLiteral("南方电子科技股份公司");
                               }));
        if (entry.aliases.contains(QStringLiteral("frxDD"))) {
            // Twelve lines for the first document: two pages of ten rows; two for the second.
            const Columns lines = columnsOf(QStringLiteral("t_XSdetail"));
            const int lineCode = indexOf(lines, "F_code");
            result.datasets.insert(
                QStringLiteral("frxDD"), rows(lines, 14, [lineCode](QVariantList &line, int row) {
                    // Rows 0–11 carry document 1's code and rows 12–13 carry document 2's.
                    line[lineCode] = QStringLiteral("XS20261201%1").arg(row < 12 ? 1 : 2, 3, 10, QLatin1Char('0'));
                }));
            // Set only when the template has the detail alias.
            result.memos.insert(QStringLiteral("Memo34"), CompanyName);
        }
    } else if (base == QLatin1String("frAwokeFx")) {
        // f_num is Long and has no named text, so sampleValue gives 1 on every row.
        result.datasets.insert(QStringLiteral("frxDM"),
                               rows(withNames(joined(columnsOf(QStringLiteral("t_TXrec")), client), {}, {"f_num"}), 4));
    } else if (base == QLatin1String("frStatFx")) {
        result.datasets.insert(
            QStringLiteral("frxDM"),
            rows({{QStringLiteral("F_name"), ColumnType::Text}, {QStringLiteral("F_num"), ColumnType::Long}}, 3,
                 [](QVariantList &line, int row) {
                     // Three rows, so at(row) only sees indices 0–2.
                     line[0] = QStringList {"上海", "广东", "北京"}.at(row);
                     line[1] = QList<int> {12, 30, 7}.at(row);
                 }));
        result.memos.insert(QStringLiteral("Memo1"), QStringLiteral("客户档案信息统计分析图表"));
        result.memos.insert(QStringLiteral("Memo2"), QStringLiteral("按省份统计"));
    } else if (base == QLatin1String("frGoodSet")) {
        result.datasets.insert(QStringLiteral("frxDM"), rows(columnsOf(QStringLiteral("t_goods")), 8));
    } else if (base == QLatin1String("frEmpListMan")) {
        result.datasets.insert(QStringLiteral("frxDM"), rows(columnsOf(QStringLiteral("t_employee")), 6));
    } else if (base == QLatin1String("frCltLDrecGL")) {
        result.datasets.insert(QStringLiteral("frxDM"), rows(columnsOf(QStringLiteral("LdCltRec")), 5));
    }
    // Added only when the template itself names this memo.
    if (entry.memos.contains(QStringLiteral("MemoDate")))
        result.memos.insert(QStringLiteral("MemoDate"), QStringLiteral("统计日期：自 2026-12-01 至 2026-12-31"));
    return result;
}

} // namespace ReportSamples
