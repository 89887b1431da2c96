/*
 * Holds the program's schema as data: its tables with their columns, its indexes and its text
 * searches. Each list is built once on first use and kept in a function-local static, so pointers
 * from table(), TableDef::column() and textSearchOf() stay valid for the program's life. Lookups
 * by table and column name ignore case. It also gives the PostgreSQL functions and GIN indexes for
 * the client-name and goods-text searches; the indexed expression comes from the same
 * letterPairsOf() or textPairsOf() a query takes it from. Helpers respell a row's keys, give a
 * text column's size and round a number to a column's decimals.
 */
#include "Schema.h"

#include <QLocale>

#include <cmath>

namespace {

// Each entry gives a table's name and its columns in order. The four tables with a trailing number
// (6, 8, 9 and 6) carry it as their step, as the comments on three of them name. The number after
// Text is the size textSize() reports. addedIn() marks the step at which a column joined an
// existing table: 14 for F_pinyin on t_client, t_linkman, t_goods and t_employee, 10, 17 and 19
// for the others.
QList<TableDef> buildTables()
{
    // table() and column() return the first match without regard to case. A second table, or a
    // second column of one table, whose name differed from another only in case would never be
    // found.
    return {
        {QStringLiteral("t_client"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_code"), ColumnType::Text, 50},
             {QStringLiteral("F_name"), ColumnType::Text, 100},
             {QStringLiteral("F_type"), ColumnType::Text, 100},
             {QStringLiteral("F_hangye"), ColumnType::Text, 255},
             {QStringLiteral("F_laiyuan"), ColumnType::Text, 50},
             {QStringLiteral("F_country"), ColumnType::Text, 50},
             {QStringLiteral("F_province"), ColumnType::Text, 50},
             {QStringLiteral("F_city"), ColumnType::Text, 50},
             {QStringLiteral("F_address"), ColumnType::Text, 255},
             {QStringLiteral("F_postcode"), ColumnType::Text, 50},
             {QStringLiteral("F_phone"), ColumnType::Text, 50},
             {QStringLiteral("F_fax"), ColumnType::Text, 50},
             {QStringLiteral("F_homepage"), ColumnType::Text, 50},
             {QStringLiteral("F_email"), ColumnType::Text, 50},
             {QStringLiteral("F_enrol"), ColumnType::Text, 50},
             {QStringLiteral("F_khbank"), ColumnType::Text, 50},
             {QStringLiteral("F_bankcode"), ColumnType::Text, 50},
             {QStringLiteral("F_good"), ColumnType::Text, 255},
             {QStringLiteral("F_xuqiu"), ColumnType::Text, 255},
             {QStringLiteral("F_shuihao"), ColumnType::Text, 50},
             {QStringLiteral("F_mem"), ColumnType::Memo},
             {QStringLiteral("F_useFlag"), ColumnType::YesNo},
             {QStringLiteral("F_empName"), ColumnType::Text, 50},
             {QStringLiteral("F_editdate"), ColumnType::Date},
             {QStringLiteral("F_date"), ColumnType::Date},
             {QStringLiteral("F_movephone"), ColumnType::Text, 50},
             {QStringLiteral("F_QQ"), ColumnType::Text, 50},
             {QStringLiteral("F_ZF1"), ColumnType::Text, 50},
             {QStringLiteral("F_ZF2"), ColumnType::Text, 50},
             {QStringLiteral("F_ZF3"), ColumnType::Text, 50},
             {QStringLiteral("F_ZF4"), ColumnType::Text, 50},
             {QStringLiteral("F_ZF5"), ColumnType::Text, 50},
             {QStringLiteral("F_SZ1"), ColumnType::Double},
             {QStringLiteral("F_SZ2"), ColumnType::Double},
             {QStringLiteral("F_SZ3"), ColumnType::Double},
             {QStringLiteral("F_RQ1"), ColumnType::Date},
             {QStringLiteral("F_RQ2"), ColumnType::Date},
             {QStringLiteral("F_RQ3"), ColumnType::Date},
             {QStringLiteral("F_LXRname"), ColumnType::Text, 50},
             {QStringLiteral("F_LXRdept"), ColumnType::Text, 50},
             {QStringLiteral("F_LXRduty"), ColumnType::Text, 50},
             {QStringLiteral("F_LXRphone"), ColumnType::Text, 255},
             {QStringLiteral("F_LXRqq"), ColumnType::Text, 50},
             {QStringLiteral("F_LXRemail"), ColumnType::Text, 50},
             ColumnDef(QStringLiteral("F_pinyin"), ColumnType::Memo).addedIn(14),
         }},
        {QStringLiteral("t_linkman"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_code"), ColumnType::Text, 50},
             {QStringLiteral("F_name"), ColumnType::Text, 50},
             {QStringLiteral("F_IFkey"), ColumnType::YesNo},
             {QStringLiteral("F_dept"), ColumnType::Text, 50},
             {QStringLiteral("F_duty"), ColumnType::Text, 50},
             {QStringLiteral("F_officePhone"), ColumnType::Text, 50},
             {QStringLiteral("F_homePhone"), ColumnType::Text, 50},
             {QStringLiteral("F_handPhone"), ColumnType::Text, 50},
             {QStringLiteral("F_Email"), ColumnType::Text, 50},
             {QStringLiteral("F_Fax"), ColumnType::Text, 50},
             {QStringLiteral("F_Address"), ColumnType::Text, 50},
             {QStringLiteral("F_birthday"), ColumnType::Date},
             {QStringLiteral("F_shihao"), ColumnType::Text, 255},
             {QStringLiteral("F_mem"), ColumnType::Memo},
             {QStringLiteral("F_QQ"), ColumnType::Text, 50},
             ColumnDef(QStringLiteral("F_pinyin"), ColumnType::Memo).addedIn(14),
         }},
        {QStringLiteral("t_LXrec"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_date"), ColumnType::Date},
             {QStringLiteral("F_caption"), ColumnType::Text, 255},
             {QStringLiteral("F_empName"), ColumnType::Text, 50},
             {QStringLiteral("F_mode"), ColumnType::Text, 50},
             {QStringLiteral("F_mem"), ColumnType::Memo},
             {QStringLiteral("F_ZJmem"), ColumnType::Text, 50},
             {QStringLiteral("F_IFgj"), ColumnType::YesNo},
             {QStringLiteral("F_awokeDate"), ColumnType::Date},
             {QStringLiteral("F_OperName"), ColumnType::Text, 50},
         }},
        {QStringLiteral("t_BJrec"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_date"), ColumnType::Date},
             {QStringLiteral("F_billcode"), ColumnType::Text, 255},
             {QStringLiteral("F_GDcode"), ColumnType::Text, 50},
             {QStringLiteral("F_GDname"), ColumnType::Text, 50},
             {QStringLiteral("F_type"), ColumnType::Text, 200},
             {QStringLiteral("F_spec"), ColumnType::Text, 200},
             {QStringLiteral("F_unit"), ColumnType::Text, 50},
             {QStringLiteral("F_price"), ColumnType::Currency},
             {QStringLiteral("F_amount"), ColumnType::Double},
             {QStringLiteral("F_totalPrice"), ColumnType::Double},
             {QStringLiteral("F_filepath"), ColumnType::Text, 255},
             {QStringLiteral("F_mem"), ColumnType::Memo},
             {QStringLiteral("F_name"), ColumnType::Text, 255},
             {QStringLiteral("F_awokeDate"), ColumnType::Date},
             {QStringLiteral("F_OperName"), ColumnType::Text, 50},
         }},
        {QStringLiteral("t_HTrec"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_date"), ColumnType::Date},
             {QStringLiteral("F_HTcode"), ColumnType::Text, 50},
             {QStringLiteral("F_HTname"), ColumnType::Text, 255},
             {QStringLiteral("F_empName"), ColumnType::Text, 50},
             {QStringLiteral("F_HTprice"), ColumnType::Double},
             {QStringLiteral("F_YFprice"), ColumnType::Double},
             {QStringLiteral("F_HTstatus"), ColumnType::Text, 50},
             {QStringLiteral("F_filePath"), ColumnType::Text, 255},
             {QStringLiteral("F_HTmem"), ColumnType::Memo},
             {QStringLiteral("F_mem"), ColumnType::Memo},
             {QStringLiteral("F_operName"), ColumnType::Text, 50},
         }},
        {QStringLiteral("t_XSrec"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_code"), ColumnType::Text, 50},
             {QStringLiteral("F_oldcode"), ColumnType::Text, 50},
             {QStringLiteral("F_FHemp"), ColumnType::Text, 50},
             {QStringLiteral("F_FHdate"), ColumnType::Date},
             {QStringLiteral("F_SHemp"), ColumnType::Text, 50},
             {QStringLiteral("F_SHdate"), ColumnType::Date},
             {QStringLiteral("F_SHphone"), ColumnType::Text, 50},
             {QStringLiteral("F_SHaddress"), ColumnType::Text, 255},
             {QStringLiteral("F_FHfilePath"), ColumnType::Text, 255},
             {QStringLiteral("F_totalPrice"), ColumnType::Double},
             {QStringLiteral("F_memo1"), ColumnType::Memo},
             {QStringLiteral("F_date"), ColumnType::Date},
             {QStringLiteral("F_makedate"), ColumnType::Date},
             {QStringLiteral("F_operName"), ColumnType::Text, 50},
         }},
        {QStringLiteral("t_XSdetail"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_code"), ColumnType::Text, 50},
             {QStringLiteral("F_GDcode"), ColumnType::Text, 50},
             {QStringLiteral("F_GDname"), ColumnType::Text, 255},
             {QStringLiteral("F_type"), ColumnType::Text, 255},
             {QStringLiteral("F_spec"), ColumnType::Text, 50},
             {QStringLiteral("F_unit"), ColumnType::Text, 50},
             {QStringLiteral("F_rate"), ColumnType::Double},
             {QStringLiteral("F_price"), ColumnType::Double},
             {QStringLiteral("F_amount"), ColumnType::Double},
             {QStringLiteral("F_totalPrice"), ColumnType::Double},
             {QStringLiteral("F_memo1"), ColumnType::Memo},
         }},
        {QStringLiteral("t_HFrec"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_date"), ColumnType::Date},
             {QStringLiteral("F_empName"), ColumnType::Text, 50},
             {QStringLiteral("F_mem1"), ColumnType::Memo},
             {QStringLiteral("F_mem2"), ColumnType::Memo},
         }},
        {QStringLiteral("t_TSrec"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_date"), ColumnType::Date},
             {QStringLiteral("F_EmpName"), ColumnType::Text, 50},
             {QStringLiteral("F_mem1"), ColumnType::Memo},
             {QStringLiteral("F_mem2"), ColumnType::Memo},
             {QStringLiteral("F_CLempName"), ColumnType::Text, 50},
             {QStringLiteral("F_CLdate"), ColumnType::Date},
         }},
        {QStringLiteral("t_GooDrec"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_editdate"), ColumnType::Date},
             {QStringLiteral("F_GDcode"), ColumnType::Text, 50},
             {QStringLiteral("F_GDname"), ColumnType::Text, 50},
             {QStringLiteral("F_type"), ColumnType::Text, 255},
             {QStringLiteral("F_spec"), ColumnType::Text, 50},
             {QStringLiteral("F_unit"), ColumnType::Text, 50},
             {QStringLiteral("F_price"), ColumnType::Double},
             {QStringLiteral("F_BuildAmount"), ColumnType::Text, 50},
             {QStringLiteral("F_EnterAmount"), ColumnType::Text, 50},
             {QStringLiteral("F_mem"), ColumnType::Memo},
             {QStringLiteral("F_name"), ColumnType::Text, 255},
         }},
        {QStringLiteral("t_TXrec"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_AwokeDate"), ColumnType::Date},
             {QStringLiteral("F_AwokeTime"), ColumnType::Text, 50},
             {QStringLiteral("F_Caption"), ColumnType::Text, 255},
             {QStringLiteral("F_Mem1"), ColumnType::Memo},
             {QStringLiteral("F_editDate"), ColumnType::Text, 50},
             {QStringLiteral("F_OperName"), ColumnType::Text, 50},
             // 已完成: an overdue reminder is listed until it is done or moved on.
             ColumnDef(QStringLiteral("F_Done"), ColumnType::YesNo).addedIn(10),
         }},
        {QStringLiteral("t_CJrec"),
         {
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_date"), ColumnType::Date},
         }},
        {QStringLiteral("LdCltRec"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_date"), ColumnType::Date},
             {QStringLiteral("F_CLTcode"), ColumnType::Text, 50},
             {QStringLiteral("F_CLTname"), ColumnType::Text, 255},
             {QStringLiteral("F_LDmem"), ColumnType::Memo},
             {QStringLiteral("F_LDtype"), ColumnType::Text, 50},
             {QStringLiteral("F_LDdate"), ColumnType::Date},
             {QStringLiteral("F_CLtype"), ColumnType::Text, 50},
             {QStringLiteral("F_mem"), ColumnType::Memo},
             {QStringLiteral("F_operName"), ColumnType::Text, 50},
         }},
        {QStringLiteral("t_goods"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_code"), ColumnType::Text, 50},
             {QStringLiteral("F_name"), ColumnType::Text, 50},
             {QStringLiteral("F_type"), ColumnType::Text, 255},
             {QStringLiteral("F_spec"), ColumnType::Text, 50},
             {QStringLiteral("F_unit"), ColumnType::Text, 50},
             {QStringLiteral("F_price"), ColumnType::Double},
             {QStringLiteral("F_price1"), ColumnType::Double},
             {QStringLiteral("F_price2"), ColumnType::Double},
             {QStringLiteral("F_memo1"), ColumnType::Memo},
             {QStringLiteral("F_Flag"), ColumnType::YesNo},
             ColumnDef(QStringLiteral("F_pinyin"), ColumnType::Memo).addedIn(14),
         }},
        {QStringLiteral("t_employee"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_code"), ColumnType::Text, 50},
             {QStringLiteral("F_name"), ColumnType::Text, 50},
             {QStringLiteral("F_sex"), ColumnType::Text, 50},
             {QStringLiteral("F_dept"), ColumnType::Text, 50},
             {QStringLiteral("F_duty"), ColumnType::Text, 50},
             {QStringLiteral("F_xueLI"), ColumnType::Text, 50},
             {QStringLiteral("F_phone"), ColumnType::Text, 50},
             {QStringLiteral("F_birthday"), ColumnType::Text, 50},
             {QStringLiteral("F_SFZcode"), ColumnType::Text, 50},
             {QStringLiteral("F_email"), ColumnType::Text, 50},
             {QStringLiteral("F_address"), ColumnType::Text, 50},
             {QStringLiteral("F_ZZmm"), ColumnType::Text, 50},
             {QStringLiteral("F_memo1"), ColumnType::Text, 50},
             {QStringLiteral("F_flag"), ColumnType::YesNo},
             {QStringLiteral("F_imagePath"), ColumnType::Text, 255},
             {QStringLiteral("F_empImage"), ColumnType::Blob},
             ColumnDef(QStringLiteral("F_pinyin"), ColumnType::Memo).addedIn(14),
         }},
        {QStringLiteral("t_code"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_type"), ColumnType::Text, 50, true},
             {QStringLiteral("F_name"), ColumnType::Text, 255},
         }},
        {QStringLiteral("t_treecode"),
         {
             {QStringLiteral("F_code"), ColumnType::Text, 50},
             {QStringLiteral("F_name"), ColumnType::Text, 50},
             {QStringLiteral("F_likecode"), ColumnType::Text, 255},
             {QStringLiteral("F_flag"), ColumnType::Text, 50, true},
         }},
        {QStringLiteral("OperList"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_Code"), ColumnType::Text, 50},
             {QStringLiteral("F_Name"), ColumnType::Text, 50},
             {QStringLiteral("F_PassWord"), ColumnType::Text, 255},
             {QStringLiteral("F_PartCode"), ColumnType::Text, 50},
             {QStringLiteral("F_Mem"), ColumnType::Text, 255},
             {QStringLiteral("F_Flag"), ColumnType::YesNo},
             // Step 17: set by a migration from the earlier program, whose passwords cannot be read.
             ColumnDef(QStringLiteral("F_mustChange"), ColumnType::YesNo).addedIn(17),
         }},
        {QStringLiteral("PartList"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_Code"), ColumnType::Text, 50},
             {QStringLiteral("F_Name"), ColumnType::Text, 50},
             {QStringLiteral("F_Mem"), ColumnType::Text, 255},
             {QStringLiteral("F_Flag"), ColumnType::YesNo},
             {QStringLiteral("F_empFlag"), ColumnType::Long},
             {QStringLiteral("F_empName"), ColumnType::Text, 255},
         }},
        {QStringLiteral("Limits"),
         {
             {QStringLiteral("F_Code"), ColumnType::Text, 50},
             {QStringLiteral("F_Name"), ColumnType::Text, 50},
             {QStringLiteral("F_Flag"), ColumnType::YesNo},
         }},
        {QStringLiteral("PartLimit"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_PartCode"), ColumnType::Text, 50},
             {QStringLiteral("F_LmtCode"), ColumnType::Text, 50},
         }},
        {QStringLiteral("SysInfo"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_Code"), ColumnType::Text, 50},
             {QStringLiteral("F_Name"), ColumnType::Text, 10},
             {QStringLiteral("F_Manager"), ColumnType::Text, 50},
             {QStringLiteral("F_Phone"), ColumnType::Text, 50},
             {QStringLiteral("F_HandPhone"), ColumnType::Text, 50},
             {QStringLiteral("F_Homepage"), ColumnType::Text, 255},
             {QStringLiteral("F_Email"), ColumnType::Text, 255},
             {QStringLiteral("F_Enroler"), ColumnType::Text, 50},
             {QStringLiteral("F_Mem"), ColumnType::Text, 255},
             {QStringLiteral("F_BakPath"), ColumnType::Text, 255},
             // Raised with every change of a code list, so a running copy keeps its lists until then.
             ColumnDef(QStringLiteral("F_codeStamp"), ColumnType::Long).addedIn(19),
         }},
        {QStringLiteral("KeyValue"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_Value"), ColumnType::Text, 255},
         }},
        {QStringLiteral("cfg_Grid"),
         {
             {QStringLiteral("F_name"), ColumnType::Text, 50, true},
             {QStringLiteral("F_fieldname"), ColumnType::Text, 50, true},
             {QStringLiteral("F_Caption"), ColumnType::Text, 255},
             {QStringLiteral("F_Width"), ColumnType::Long},
             {QStringLiteral("F_Visible"), ColumnType::Long},
             {QStringLiteral("F_ReadOnly"), ColumnType::Long},
             {QStringLiteral("F_Order"), ColumnType::Long},
             {QStringLiteral("F_Alignment"), ColumnType::Long},
             {QStringLiteral("F_DisplayFormat"), ColumnType::Text, 255},
             {QStringLiteral("F_FooterValue"), ColumnType::Text, 255},
             {QStringLiteral("F_FooterType"), ColumnType::Long},
         }},
        {QStringLiteral("cfg_import"),
         {
             {QStringLiteral("F_tablename"), ColumnType::Text, 50, true},
             {QStringLiteral("F_iFlag"), ColumnType::Long},
             {QStringLiteral("S_Field"), ColumnType::Text, 50, true},
             {QStringLiteral("F_FieldName"), ColumnType::Text, 50},
             {QStringLiteral("F_Field"), ColumnType::Text, 255},
         }},
        {QStringLiteral("LogRec"),
         {
             {QStringLiteral("F_EmpName"), ColumnType::Text, 50},
             {QStringLiteral("F_OperType"), ColumnType::Text, 255},
             {QStringLiteral("F_OperDate"), ColumnType::Text, 50},
             {QStringLiteral("F_OperTime"), ColumnType::Text, 50},
         }},
        {QStringLiteral("tempCode"),
         {
             {QStringLiteral("F_code"), ColumnType::Text, 50},
         }},
        // Step 6: each client import, so it can be undone. The clients it created hold the client
        // numbers F_firstCltID to F_lastCltID (taken in one run under the numbering lock).
        {QStringLiteral("t_import"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_OperName"), ColumnType::Text, 50},
             {QStringLiteral("F_time"), ColumnType::Text, 50},
             {QStringLiteral("F_file"), ColumnType::Text, 255},
             {QStringLiteral("F_read"), ColumnType::Long},
             {QStringLiteral("F_created"), ColumnType::Long},
             {QStringLiteral("F_updated"), ColumnType::Long},
             {QStringLiteral("F_skipped"), ColumnType::Long},
             {QStringLiteral("F_firstCltID"), ColumnType::Long},
             {QStringLiteral("F_lastCltID"), ColumnType::Long},
             {QStringLiteral("F_undone"), ColumnType::YesNo},
         },
         6},
        // Step 8: wrong passwords in a row per operator code, so the wait before the next try
        // survives a restart. F_LastFailure is the local time of the last refusal of any kind
        // ("yyyy-MM-ddTHH:mm:ss.zzz"); failures further apart than a pause start a new burst.
        {QStringLiteral("t_loginguard"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_OperCode"), ColumnType::Text, 50},
             {QStringLiteral("F_Failures"), ColumnType::Long},
             {QStringLiteral("F_LastFailure"), ColumnType::Text, 50},
         },
         8},
        // Step 9: one row per restore, written after the data came back. Every copy of the program
        // remembers the newest F_Stamp (a random text, so an older backup never brings back the
        // stamp a copy remembers) and stops writing once it changes.
        {QStringLiteral("t_restorelog"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_Stamp"), ColumnType::Text, 50},
             {QStringLiteral("F_RestoredAt"), ColumnType::Text, 50},
             {QStringLiteral("F_File"), ColumnType::Text, 255},
         },
         9},
        // The fields an import changed on existing clients: what they held before and what it wrote.
        {QStringLiteral("t_importchange"),
         {
             {QStringLiteral("F_ID"), ColumnType::Counter},
             {QStringLiteral("F_importID"), ColumnType::Long},
             {QStringLiteral("F_cltID"), ColumnType::Long},
             {QStringLiteral("F_field"), ColumnType::Text, 50},
             {QStringLiteral("F_old"), ColumnType::Memo},
             {QStringLiteral("F_new"), ColumnType::Memo},
         },
         6},
    };
}

// Tables whose rows belong to a client through F_cltID.
const QStringList &clientLinkedTables()
{
    // Each of these eleven tables must hold an F_cltID column, because buildIndexes() makes an
    // index on it for each. t_XSdetail, which has none, is not among them, nor is t_client, which
    // gives the numbers.
    static const QStringList names {
        QStringLiteral("t_linkman"), QStringLiteral("t_LXrec"), QStringLiteral("t_BJrec"),  QStringLiteral("t_HTrec"),
        QStringLiteral("t_XSrec"),   QStringLiteral("t_HFrec"), QStringLiteral("t_TSrec"),  QStringLiteral("t_GooDrec"),
        QStringLiteral("t_TXrec"),   QStringLiteral("t_CJrec"), QStringLiteral("LdCltRec"),
    };
    // Built on the first call; the reference stays valid for the program's life.
    return names;
}

// Entries are appended in a fixed order. Those that came with a later step carry it in version;
// the rest keep IndexDef's default.
QList<IndexDef> buildIndexes()
{
    // Index names share one namespace in a database, so every name built below must differ from
    // the others. The patterns keep them apart: ix_t_client_code, ix_t_client_f_code_prefix and
    // ix_t_client_sort_f_code all cover F_code.
    QList<IndexDef> list;
    // Names come from the lower-cased table: t_LXrec gives ix_t_lxrec_cltid.
    for (const QString &table : clientLinkedTables())
        list.append({QStringLiteral("ix_%1_cltid").arg(table.toLower()), table, {QStringLiteral("F_cltID")}});

    // Client numbers are unique once given; imported rows wait with 0 until they get theirs.
    list.append({QStringLiteral("ux_t_client_cltid"),
                 QStringLiteral("t_client"),
                 {QStringLiteral("F_cltID")},
                 true,
                 QStringLiteral("F_cltID <> 0")});
    // These ix_ entries pass nothing after the columns. The client's code and name each get a
    // plain index here and, from step 3, prefix and sort indexes below.
    list.append({QStringLiteral("ix_t_client_code"), QStringLiteral("t_client"), {QStringLiteral("F_code")}});
    list.append({QStringLiteral("ix_t_client_name"), QStringLiteral("t_client"), {QStringLiteral("F_name")}});
    // These two pass true with no condition, whereas ux_t_client_cltid above and
    // ux_t_employee_code below add a condition that leaves out the 0 or empty value.
    list.append({QStringLiteral("ux_t_xsrec_code"), QStringLiteral("t_XSrec"), {QStringLiteral("F_code")}, true});
    list.append({QStringLiteral("ix_t_xsdetail_code"), QStringLiteral("t_XSdetail"), {QStringLiteral("F_code")}});
    list.append({QStringLiteral("ux_t_goods_code"), QStringLiteral("t_goods"), {QStringLiteral("F_code")}, true});

    // Date columns that the lists narrow by ranges.
    const QList<QPair<QString, QString>> dated {
        {QStringLiteral("t_LXrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_LXrec"), QStringLiteral("F_awokeDate")},
        {QStringLiteral("t_BJrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_HTrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_XSrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_HFrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_TSrec"), QStringLiteral("F_date")},
        {QStringLiteral("t_TXrec"), QStringLiteral("F_AwokeDate")},
        {QStringLiteral("t_CJrec"), QStringLiteral("F_date")},
        {QStringLiteral("LdCltRec"), QStringLiteral("F_LDdate")},
        {QStringLiteral("t_client"), QStringLiteral("F_editdate")},
    };
    // Each pair gives ix_<table>_<column> in lower case: (t_TXrec, F_AwokeDate) gives
    // ix_t_txrec_f_awokedate, and (t_client, F_editdate) gives ix_t_client_f_editdate, the index
    // the sort loop below leaves F_editdate to.
    for (const auto &[table, column] : dated)
        list.append({QStringLiteral("ix_%1_%2").arg(table.toLower(), column.toLower()), table, {column}});

    // t_treecode's index puts F_flag first, so it serves lookups by flag alone as well as by flag
    // and code; the same holds for PartLimit with F_PartCode first.
    list.append({QStringLiteral("ix_t_code_type"), QStringLiteral("t_code"), {QStringLiteral("F_type")}});
    list.append({QStringLiteral("ix_t_treecode_flag_code"),
                 QStringLiteral("t_treecode"),
                 {QStringLiteral("F_flag"), QStringLiteral("F_code")}});
    list.append({QStringLiteral("ix_cfg_grid_name"), QStringLiteral("cfg_Grid"), {QStringLiteral("F_name")}});
    list.append({QStringLiteral("ix_partlimit_part"),
                 QStringLiteral("PartLimit"),
                 {QStringLiteral("F_PartCode"), QStringLiteral("F_LmtCode")}});
    list.append({QStringLiteral("ix_operlist_code"), QStringLiteral("OperList"), {QStringLiteral("F_Code")}});

    // Step 3: the client list at a million clients.
    auto added = [&list](IndexDef index, IndexDef::Order order) {
        // Every index passed to added() takes the order given and version 3, overwriting any set
        // on it.
        index.order = order;
        index.version = 3;
        list.append(std::move(index));
    };
    const QString client = QStringLiteral("t_client");
    // The default list and its count read the enabled clients.
    added({QStringLiteral("ix_t_client_f_useflag"), client, {QStringLiteral("F_useFlag")}}, IndexDef::Order::AsStored);
    // The starts-with searches of the client list; with the flag, the count of the default list
    // (enabled clients) reads nothing else.
    for (const char *column : {"F_code", "F_city", "F_phone", "F_fax", "F_postcode", "F_enrol", "F_shuihao"}) {
        // F_code gives ix_t_client_f_code_prefix on (F_code, F_useFlag) in CaselessPrefix order.
        // Seven columns are covered; with the flag second, a starts-with search that also filters
        // on the flag can be answered from the index alone.
        const QString name = QString::fromLatin1(column);
        added(
            {QStringLiteral("ix_t_client_%1_prefix").arg(name.toLower()), client, {name, QStringLiteral("F_useFlag")}},
            IndexDef::Order::CaselessPrefix);
    }
    // Same order without the flag, because t_linkman has no F_useFlag column.
    added({QStringLiteral("ix_t_linkman_f_name_prefix"), QStringLiteral("t_linkman"), {QStringLiteral("F_name")}},
          IndexDef::Order::CaselessPrefix);
    // Every sortable column of the client list (layout "clientmain"), with the F_ID that breaks ties
    // in its ORDER BY, so a sorted first screen reads 200 index entries. F_editdate has its index.
    for (const char *column :
         {"F_code",     "F_name",     "F_type",     "F_hangye",  "F_laiyuan",  "F_country", "F_province", "F_city",
          "F_address",  "F_postcode", "F_phone",    "F_fax",     "F_homepage", "F_email",   "F_enrol",    "F_khbank",
          "F_bankcode", "F_good",     "F_xuqiu",    "F_shuihao", "F_empName",  "F_LXRname", "F_LXRdept",  "F_LXRduty",
          "F_LXRphone", "F_LXRqq",    "F_LXRemail", "F_ZF1",     "F_ZF2",      "F_ZF3",     "F_ZF4",      "F_ZF5",
          "F_SZ1",      "F_SZ2",      "F_SZ3",      "F_RQ1",     "F_RQ2",      "F_RQ3"}) {
        // F_name gives ix_t_client_sort_f_name on (F_name, F_ID) in Chinese order. The loop names
        // 38 columns, and a client-list column not named here gets no sort index.
        const QString name = QString::fromLatin1(column);
        added({QStringLiteral("ix_t_client_sort_%1").arg(name.toLower()), client, {name, QStringLiteral("F_ID")}},
              IndexDef::Order::Chinese);
    }

    // Step 4: the record managers at a million records. Their lists read a date range in the order
    // of date and row; with the client number beside them, counting a range reads no record rows.
    for (const char *table : {"t_LXrec", "t_BJrec", "t_HTrec", "t_HFrec", "t_TSrec"}) {
        // t_LXrec gives ix_t_lxrec_f_date_id_cltid on (F_date, F_ID, F_cltID), beside the plain
        // ix_t_lxrec_f_date from the dated list. The five tables here are the record tables;
        // t_XSrec keeps its dated-list index and gets F_FHdate at step 5.
        const QString name = QString::fromLatin1(table);
        IndexDef index {QStringLiteral("ix_%1_f_date_id_cltid").arg(name.toLower()),
                        name,
                        {QStringLiteral("F_date"), QStringLiteral("F_ID"), QStringLiteral("F_cltID")}};
        index.version = 4;
        list.append(std::move(index));
    }

    // Step 5: the sales query's default range, this month's shipping dates.
    IndexDef shipped {QStringLiteral("ix_t_xsrec_f_fhdate"), QStringLiteral("t_XSrec"), {QStringLiteral("F_FHdate")}};
    // The shipping date, F_FHdate, is a different column from the F_date that the dated list
    // already indexes on t_XSrec.
    shipped.version = 5;
    list.append(std::move(shipped));

    // Step 6: the changes of one import, read when it is undone.
    IndexDef changes {
        QStringLiteral("ix_t_importchange_import"), QStringLiteral("t_importchange"), {QStringLiteral("F_importID")}};
    // Carries the same step, 6, as t_importchange itself, so the table and its index arrive
    // together.
    changes.version = 6;
    list.append(std::move(changes));

    // Step 7: employee numbers are unique, so two copies of the program never give one twice.
    IndexDef employees {QStringLiteral("ux_t_employee_code"),
                        QStringLiteral("t_employee"),
                        {QStringLiteral("F_code")},
                        true,
                        QStringLiteral("F_code <> ''")};
    // The condition F_code <> '' leaves employees without a code out of the index, so any number
    // of them can share the empty code.
    employees.version = 7;
    list.append(std::move(employees));

    // Step 8: one guard row per operator code.
    IndexDef guard {
        QStringLiteral("ux_t_loginguard_code"), QStringLiteral("t_loginguard"), {QStringLiteral("F_OperCode")}, true};
    // Carries the same step, 8, as t_loginguard itself, so the guard table never exists without
    // this index.
    guard.version = 8;
    list.append(std::move(guard));

    // The goods picker's first screen, in its order of codes (pinyin order, as lists sort text).
    IndexDef goods {QStringLiteral("ix_t_goods_sort_f_code"),
                    QStringLiteral("t_goods"),
                    {QStringLiteral("F_code"), QStringLiteral("F_ID")}};
    // Takes Schema::GoodsSearchStep, the step the t_goods_fts search below also carries, so the
    // picker's sorted screen and its search arrive together.
    goods.order = IndexDef::Order::Chinese;
    goods.version = Schema::GoodsSearchStep;
    list.append(std::move(goods));
    return list;
}

// Each entry gives the search's name, its table, the key column F_ID, the columns it covers, the
// step it came in and, for three of them, a token kind; the first keeps TextSearchDef's default
// kind. t_client_pyfts carries step 14, the step at which F_pinyin joined t_client, so the search
// never precedes its column.
QList<TextSearchDef> buildTextSearches()
{
    // The client list's contains-searches: 客户名称, 地址, 主营产品.
    return {{QStringLiteral("t_client_fts"),
             QStringLiteral("t_client"),
             QStringLiteral("F_ID"),
             {QStringLiteral("F_name"), QStringLiteral("F_address"), QStringLiteral("F_good")},
             3},
            // The pinyin of the clients' names (Pinyin::keyOf), searched as the names are.
            {QStringLiteral("t_client_pyfts"),
             QStringLiteral("t_client"),
             QStringLiteral("F_ID"),
             {QStringLiteral("F_pinyin")},
             14,
             TextSearchDef::Tokens::CharacterPairs},
            // The goods picker's search of codes, names and the names' pinyin, one index for all.
            {QStringLiteral("t_goods_fts"),
             QStringLiteral("t_goods"),
             QStringLiteral("F_ID"),
             {QStringLiteral("F_code"), QStringLiteral("F_name"), QStringLiteral("F_pinyin")},
             Schema::GoodsSearchStep,
             TextSearchDef::Tokens::CharacterTriples},
            // The pinyin of the contacts' names, for the client list's search by 主联系人.
            {QStringLiteral("t_linkman_pyfts"),
             QStringLiteral("t_linkman"),
             QStringLiteral("F_ID"),
             {QStringLiteral("F_pinyin")},
             Schema::ContactPinyinStep,
             TextSearchDef::Tokens::CharacterPairs}};
}

} // namespace

// A linear scan that returns a pointer into columns, valid while this TableDef lives; for a table
// from Schema::tables() that is the program's life. Null when no column matches.
const ColumnDef *TableDef::column(const QString &columnName) const
{
    for (const ColumnDef &c : columns) {
        if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

namespace Schema {

const QList<TableDef> &tables()
{
    // Built on the first call; C++ runs this initialisation once even when several threads call at
    // the same time. indexes() and textSearches() below work the same way.
    static const QList<TableDef> all = buildTables();
    return all;
}

const QList<IndexDef> &indexes()
{
    static const QList<IndexDef> all = buildIndexes();
    return all;
}

const QList<TextSearchDef> &textSearches()
{
    static const QList<TextSearchDef> all = buildTextSearches();
    return all;
}

// Returns the first search in list order whose table matches and whose columns include the column,
// both compared without regard to case. ("T_GOODS", "f_pinyin") gives t_goods_fts. ("t_client",
// "F_pinyin") gives t_client_pyfts, since t_client_fts does not cover it. A column that no search
// covers gives null.
const TextSearchDef *textSearchOf(const QString &tableName, const QString &column)
{
    for (const TextSearchDef &search : textSearches()) {
        if (search.table.compare(tableName, Qt::CaseInsensitive) == 0
            && search.columns.contains(column, Qt::CaseInsensitive))
            return &search;
    }
    return nullptr;
}

// Gives the indexed expression only for t_client's F_name with F_pinyin, and an empty string for
// any other triple. PostgreSQL uses an expression index only for a query holding the same
// expression, so a query's text and the index's both come from here.
QString letterPairsOf(const QString &tableName, const QString &column, const QString &pinyinColumn)
{
    if (tableName.compare(QLatin1String("t_client"), Qt::CaseInsensitive) != 0
        || column.compare(QLatin1String("F_name"), Qt::CaseInsensitive) != 0
        || pinyinColumn.compare(QLatin1String("F_pinyin"), Qt::CaseInsensitive) != 0)
        return {};
    return QStringLiteral("%1(F_name, F_pinyin)").arg(QLatin1String(LetterPairsFunction));
}

// The function lower-cases name and pinyin joined by a space, splits them at every run of
// characters other than a-z and 0-9, and gathers each distinct two-character piece of each run.
// "Ab12 x" gives ab, b1 and 12, while the one-letter x gives none, since generate_series(1, 0) is
// empty. Chinese characters only separate runs. Nulls, or no run of two, give an empty array
// through coalesce. IMMUTABLE is what PostgreSQL requires of a function in an index. Both
// statements can run again: the function is replaced and the index kept.
QStringList letterPairsStatements()
{
    // lower() as ILIKE folds; a run of letters and digits gives each pair within it.
    return {
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION %1(name text, pinyin text) RETURNS text[] "
            "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
            "SELECT coalesce(array_agg(DISTINCT substr(w, i, 2)), '{}') "
            "FROM regexp_split_to_table(lower(coalesce(name, '') || ' ' || coalesce(pinyin, '')), '[^a-z0-9]+') AS w, "
            "generate_series(1, length(w) - 1) AS i $$")
            .arg(QLatin1String(LetterPairsFunction)),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_t_client_letter_pairs ON t_client USING gin (%1)")
            .arg(letterPairsOf(QStringLiteral("t_client"), QStringLiteral("F_name"), QStringLiteral("F_pinyin"))),
    };
}

// Like letterPairsOf(), but only for t_goods' F_name with F_pinyin and alsoIn holding exactly
// F_code; any other arguments give an empty string.
QString textPairsOf(const QString &tableName, const QString &column, const QString &pinyinColumn,
                    const QStringList &alsoIn)
{
    if (tableName.compare(QLatin1String("t_goods"), Qt::CaseInsensitive) != 0
        || column.compare(QLatin1String("F_name"), Qt::CaseInsensitive) != 0
        || pinyinColumn.compare(QLatin1String("F_pinyin"), Qt::CaseInsensitive) != 0 || alsoIn.size() != 1
        || alsoIn.first().compare(QLatin1String("F_code"), Qt::CaseInsensitive) != 0)
        return {};
    return QStringLiteral("%1(F_code, F_name, F_pinyin)").arg(QLatin1String(TextPairsFunction));
}

// The function lower-cases code, name and pinyin joined by spaces, splits at whitespace only, and
// gathers each distinct single character and each pair of neighbouring characters of every word.
// "A-1" gives a, -, 1, a- and -1, and the WHERE keeps a pair from running past the word's end.
// Unlike the client function, punctuation and Chinese characters stay inside the words, so single
// characters are entries too.
QStringList textPairsStatements()
{
    // lower() as ILIKE folds; each word gives its characters and the pairs within it.
    return {
        QStringLiteral("CREATE OR REPLACE FUNCTION %1(code text, name text, pinyin text) RETURNS text[] "
                       "LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ "
                       "SELECT coalesce(array_agg(DISTINCT substr(w, i, n)), '{}') "
                       "FROM regexp_split_to_table(lower(coalesce(code, '') || ' ' || coalesce(name, '') || ' ' "
                       "|| coalesce(pinyin, '')), '\\s+') AS w, generate_series(1, length(w)) AS i, "
                       "(VALUES (1), (2)) AS k(n) WHERE i + n - 1 <= length(w) $$")
            .arg(QLatin1String(TextPairsFunction)),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ix_t_goods_text_pairs ON t_goods USING gin (%1)")
            .arg(textPairsOf(QStringLiteral("t_goods"), QStringLiteral("F_name"), QStringLiteral("F_pinyin"),
                             {QStringLiteral("F_code")})),
    };
}

// A linear scan of tables() without regard to case; the pointer stays valid for the program's
// life, and a name not in the schema gives null.
const TableDef *table(const QString &name)
{
    for (const TableDef &t : tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

// Renames each key to the schema's spelling of its column, without regard to case: a key f_cltid
// on t_client becomes F_cltID. Keys that name no column stay as they are, and a table not in the
// schema returns the row unchanged. Two keys that differ only in case map to one name; QMap visits
// keys in sorted order and insert() replaces, so the later key's value wins.
QVariantMap spelledAsSchema(const QString &tableName, const QVariantMap &row)
{
    const TableDef *t = table(tableName);
    if (!t)
        return row;
    QVariantMap spelled;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        const ColumnDef *c = t->column(it.key());
        spelled.insert(c ? c->name : it.key(), it.value());
    }
    return spelled;
}

// Unknown tables and columns give 0, and so does any column that is not Text: ("t_client",
// "f_name") gives 100, and ("t_client", "F_SZ1") gives 0.
int textSize(const QString &tableName, const QString &columnName)
{
    const TableDef *t = table(tableName);
    const ColumnDef *c = t ? t->column(columnName) : nullptr;
    return c && c->type == ColumnType::Text ? c->size : 0;
}

// Rounds on the shortest decimal text of the value, not on its binary value. So 2.675, whose
// double lies just below it, still rounds as the tie it reads as.
double roundedToColumn(const ColumnDef &column, double value)
{
    // Only Double and Currency columns are rounded; NaN and infinities pass through unchanged.
    if ((column.type != ColumnType::Double && column.type != ColumnType::Currency) || !std::isfinite(value))
        return value;
    // The 'f' format with FloatingPointShortest gives the fewest digits that read back as the same
    // double, without an exponent: 2.675 gives "2.675".
    const QString shown = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = shown.indexOf(u'.');
    // A whole number, or one with no more digits after the point than the column keeps, is
    // returned as it is.
    if (point < 0 || shown.size() - point - 1 <= column.decimals)
        return value;
    // Example with 2 decimals and "2.675": point is 1 and cut is 4, so kept is "2.67" and first is
    // the 5 at cut. With 0 decimals, kept is the whole part alone.
    const qsizetype cut = point + 1 + column.decimals;
    const QString kept = shown.left(column.decimals > 0 ? cut : point);
    const QChar first = shown.at(cut);
    // Because the shortest text has no trailing zeros, any digit after a 5 puts the value past
    // half: "1.2351" rounds to 1.24.
    const bool beyondHalf = first > u'5' || (first == u'5' && shown.size() > cut + 1); // shortest: no trailing 0
    // A tie goes to the even last digit, as amounts are rounded.
    const bool up = beyondHalf || (first == u'5' && (kept.back().digitValue() % 2) != 0);
    // For "2.675" the 5 stands alone, a tie, and kept ends in an odd 7, so it goes up: 2.67 + 0.01
    // gives 2.68. "2.665" ends in an even 6 and stays 2.66. With 0 decimals, "2.5" stays 2.
    double rounded = QLocale::c().toDouble(kept);
    // copysign steps away from zero, so "-2.675" becomes -2.68.
    if (up)
        rounded += std::copysign(std::pow(10.0, -column.decimals), value);
    // The nearest double to the decimal, and no negative zero for a tiny negative.
    rounded = QLocale::c().toDouble(QString::number(rounded, 'f', column.decimals));
    // Example: -0.004 with 2 decimals keeps "-0.00" without rounding up. That reads back as -0.0,
    // which equals 0, so 0.0 is returned.
    return rounded == 0 ? 0.0 : rounded;
}

} // namespace Schema
