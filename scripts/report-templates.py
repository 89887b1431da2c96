#!/usr/bin/env python3
"""Writes the shipped report templates (resources/reports/*.fr3) from the layouts below.

The files are the program's JSON template format, committed as generated; run this script again
after changing a layout:  python3 scripts/report-templates.py
Lengths are millimetres. Every list shares one look: title, date memo where the window sets one,
framed column headings repeated on each page, framed rows, totals, page numbers at the bottom.
"""

import json
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "reports")

BODY = "SimSun"
TITLE = "SimHei"
HEAD_FILL = "#f2f2f2"


def num(value):
    value = round(float(value), 2)
    return int(value) if value == int(value) else value


def frame(sides="", width=0.2):
    return {"left": "l" in sides, "top": "t" in sides, "right": "r" in sides, "bottom": "b" in sides,
            "width": num(width), "color": "#000000"}


def text(name, left, top, width, height, content, size=10, bold=False, align="left middle", sides="",
         fmt="", wrap=False, grow=False, fill="", family=BODY, underline=False):
    return {"kind": "text", "name": name, "left": num(left), "top": num(top), "width": num(width),
            "height": num(height), "frame": frame(sides), "fill": fill, "text": content,
            "font": {"family": family, "size": num(size), "bold": bold, "italic": False,
                     "underline": underline, "color": "#000000"},
            "alignment": align, "wordWrap": wrap, "canGrow": grow, "displayFormat": fmt}


def line(name, left, top, width, height, thickness=0.3):
    return {"kind": "line", "name": name, "left": num(left), "top": num(top), "width": num(width),
            "height": num(height), "frame": frame("", thickness), "fill": ""}


def rect(name, left, top, width, height, thickness=0.3):
    return {"kind": "rectangle", "name": name, "left": num(left), "top": num(top), "width": num(width),
            "height": num(height), "frame": frame("ltrb", thickness), "fill": ""}


def band(kind, name, height, objects, dataset="", master="", master_key="", detail_key="", rows="",
         data_band="", condition="", repeat=False, new_page=False, grow=False):
    return {"type": kind, "name": name, "height": num(height), "canGrow": grow, "dataset": dataset,
            "master": master, "masterKey": master_key, "detailKey": detail_key, "rowsPerPage": rows,
            "dataBand": data_band, "condition": condition, "repeatOnEveryPage": repeat,
            "startNewPage": new_page, "objects": objects}


def report(bands, landscape=False, width=210, height=297, margins=10, variables=None):
    return {"format": "varnel-report", "version": 1,
            "page": {"width": num(width), "height": num(height), "landscape": landscape,
                     "leftMargin": margins, "topMargin": margins, "rightMargin": margins,
                     "bottomMargin": margins},
            "variables": variables or {}, "bands": bands}


class Col:
    """A list column: caption, the cell's text, its share of the width, alignment, number format."""

    def __init__(self, caption, content, width, align="left", fmt="", total=False, wrap=False):
        self.caption, self.content, self.width = caption, content, width
        self.align, self.fmt, self.total, self.wrap = align, fmt, total, wrap


def field(name, width, caption, **kw):
    return Col(caption, "[%s]" % name, width, **kw)


def date(name, width, caption):
    return Col(caption, "[%s]" % name, width, "center", "yyyy-MM-dd")


def money(name, width, caption, total=True):
    return Col(caption, "[%s]" % name, width, "right", "#,##0.00", total)


def memo(name, width, caption):
    return Col(caption, "[%s]" % name, width, wrap=True)


def page_width(landscape):
    return 277 if landscape else 190


def scaled(columns, width):
    total = sum(c.width for c in columns)
    return [c.width * width / total for c in columns]


def heading_cells(prefix, columns, widths, height=7):
    cells, x = [], 0
    for i, (c, w) in enumerate(zip(columns, widths)):
        cells.append(text("%sHead%d" % (prefix, i + 1), x, 0, w, height, c.caption, 10, True, "center middle",
                          "ltrb", fill=HEAD_FILL))
        x += w
    return cells


def row_cells(prefix, columns, widths, height=6):
    cells, x = [], 0
    for i, (c, w) in enumerate(zip(columns, widths)):
        cells.append(text("%sCell%d" % (prefix, i + 1), x + 0, 0, w, height, c.content, 9,
                          align="%s middle" % c.align if not c.wrap else "left top", sides="ltrb", fmt=c.fmt,
                          wrap=c.wrap, grow=c.wrap))
        x += w
    return cells


def total_cells(prefix, columns, widths, data_band, label="合计", height=7):
    """A framed total row: the label over the leading text columns, sums under money columns."""
    cells, x = [], 0
    first_total = next((i for i, c in enumerate(columns) if c.total), len(columns))
    label_width = sum(widths[:first_total])
    if label_width > 0:
        cells.append(text(prefix + "TotalLabel", 0, 0, label_width, height,
                          "%s：共 [COUNT(%s)] 条" % (label, data_band), 10, True, "left middle", "ltrb"))
    x = label_width
    for i in range(first_total, len(columns)):
        c, w = columns[i], widths[i]
        content = "[SUM(%s, %s)]" % (c.content.strip("[]"), data_band) if c.total else ""
        cells.append(text("%sTotal%d" % (prefix, i + 1), x, 0, w, height, content, 10, True, "right middle",
                          "ltrb", c.fmt if c.total else ""))
        x += w
    return cells


def page_footer(width):
    return band("pageFooter", "PageFooter1", 8, [
        line("FooterLine", 0, 1, width, 0),
        text("MemoPrinted", 0, 2, 80, 5, "打印日期：[Date]", 9, fmt="yyyy-MM-dd"),
        text("MemoPage", width - 80, 2, 80, 5, "第 [Page] 页 / 共 [TotalPages] 页", 9, align="right middle"),
    ])


def title_band(title, width, memo_date=False, subtitle=""):
    objects = [text("MemoTitle", 0, 0, width, 10, title, 16, True, "center middle", family=TITLE)]
    height = 12
    if subtitle:
        objects.append(text("MemoSubtitle", 0, height, width, 6, subtitle, 10, align="center middle"))
        height += 7
    if memo_date:
        objects.append(text("MemoDate", 0, height, width, 6, "统计日期：", 10))
        height += 7
    return band("reportHeader", "ReportTitle1", height + 1, objects)


def list_report(title, dataset, columns, landscape=False, memo_date=True, total_label="合计", group=None):
    """A list of a window's rows; `group` = (key expression, heading text) adds subtotals per group."""
    width = page_width(landscape)
    widths = scaled(columns, width)
    grows = any(c.wrap for c in columns)
    bands = [title_band(title, width, memo_date),
             band("header", "Header1", 7, heading_cells("", columns, widths), data_band="MasterData1",
                  repeat=True)]
    if group:
        key, heading = group
        bands.append(band("groupHeader", "GroupHeader1", 7,
                          [text("GroupTitle", 0, 0, width, 7, heading, 10, True, "left middle", "ltrb",
                                fill="#fafafa")], data_band="MasterData1", condition=key))
    bands.append(band("masterData", "MasterData1", 6, row_cells("", columns, widths), dataset=dataset,
                      grow=grows))
    if group:
        bands.append(band("groupFooter", "GroupFooter1", 7,
                          total_cells("Group", columns, widths, "MasterData1", "小计"), data_band="MasterData1"))
    bands.append(band("footer", "Footer1", 7, total_cells("", columns, widths, "MasterData1", total_label),
                      data_band="MasterData1"))
    bands.append(page_footer(width))
    return report(bands, landscape)


# The client columns every record manager's list starts with, then the record's own.
def client_head(name="F_name"):
    return [field("F_code", 22, "客户编号"), field(name, 40, "客户名称")]


MANAGERS = {
    "frActivityMan.fr3": ("客户联系活动记录", client_head() + [
        date("F_date", 22, "联系日期"), field("F_caption", 30, "联系主题"), field("F_empName", 18, "跟进人"),
        field("F_mode", 18, "洽谈方式"), memo("F_mem", 50, "活动描述"), memo("F_ZJmem", 35, "活动总结"),
        Col("继续跟进", "[IIF(F_IFgj, '是', '否')]", 14, "center")]),
    "frBaoJiaMan.fr3": ("客户商品报价记录", client_head() + [
        date("F_date", 22, "报价日期"), field("F_billcode", 24, "报价单号"), field("F_GDname", 34, "货品名称"),
        field("F_spec", 20, "规格"), field("F_unit", 10, "单位", align="center"),
        Col("数量", "[F_amount]", 14, "right", "#,##0.##"), Col("单价", "[F_price]", 18, "right", "#,##0.00"),
        money("F_totalprice", 22, "金额")]),
    "frHeTongMan.fr3": ("客户合同管理记录", client_head() + [
        date("F_date", 22, "签订日期"), field("F_HTcode", 24, "合同编号"), field("F_HTname", 40, "合同名称"),
        field("F_empName", 16, "经手人"), field("F_HTstatus", 16, "合同状态", align="center"),
        money("F_HTprice", 24, "合同金额"), money("F_YFprice", 24, "已付金额")]),
    "frHuiFangMan.fr3": ("客户售后回访记录", client_head() + [
        date("F_date", 22, "回访日期"), field("F_empName", 18, "回访人员"), memo("F_mem1", 70, "回访内容"),
        memo("F_mem2", 60, "回访成果")]),
    "frTouSuMan.fr3": ("客户投诉反馈记录", client_head() + [
        date("F_date", 22, "投诉日期"), field("F_EmpName", 16, "接待人员"), memo("F_mem1", 55, "投诉内容"),
        memo("F_mem2", 50, "处理结果"), field("F_CLempName", 16, "处理人员"), date("F_CLdate", 22, "处理日期")]),
}

# The statistics lists: the same rows grouped by client, with a subtotal under each client.
STATISTICS = {
    "frLXdetailTj.fr3": ("业务活动统计明细表", "frActivityMan.fr3", "F_name"),
    "frBJdetailTj.fr3": ("商品报价统计明细表", "frBaoJiaMan.fr3", "F_name"),
    "frHTdetailTj.fr3": ("合同管理统计明细表", "frHeTongMan.fr3", "F_name"),
    "frHFdetailTj.fr3": ("售后回访统计明细表", "frHuiFangMan.fr3", "F_name"),
    "frTSdetailTj.fr3": ("投诉反馈统计明细表", "frTouSuMan.fr3", "F_name"),
}

SALES_LINES = [
    field("F_cltcode", 20, "客户编号"), field("F_cltName", 36, "客户名称"), field("F_code", 26, "销售单号"),
    date("F_date", 20, "销售日期"), field("F_GDcode", 20, "货品编号"), field("F_GDname", 32, "货品名称"),
    field("F_spec", 18, "规格"), field("F_unit", 10, "单位", align="center"),
    Col("数量", "[F_amount]", 14, "right", "#,##0.##", True), Col("单价", "[F_price]", 16, "right", "#,##0.00"),
    money("F_totalprice", 22, "金额")]


def manager_templates():
    result = {}
    for name, (title, columns) in MANAGERS.items():
        result[name] = list_report(title, "frxDM", columns, landscape=True)
    for name, (title, source, key) in STATISTICS.items():
        columns = [c for c in MANAGERS[source][1] if c.content not in ("[F_code]", "[%s]" % key)]
        result[name] = list_report(title, "frxDM", columns, landscape=True,
                                   group=(key, "客户：[F_code] [%s]" % key))
    lines = [c for c in SALES_LINES if c.content not in ("[F_cltcode]", "[F_cltName]")]
    result["frXSdetailTj.fr3"] = list_report("销售明细统计表", "frxDM", lines, landscape=True,
                                             group=("F_cltName", "客户：[F_cltcode] [F_cltName]"))
    result["frOutXiaoShouDeptCX.fr3"] = list_report("销售出库单查询", "frxDM", [
        field("F_code", 28, "销售单号"), date("F_date", 22, "销售日期"), field("F_CLTcode", 22, "客户编号"),
        field("F_CLTname", 46, "客户名称"), field("F_SHemp", 16, "收货人"), field("F_SHphone", 26, "收货电话"),
        field("F_SHaddress", 50, "收货地址"), field("F_FHemp", 16, "发货人"), field("F_operName", 16, "制单人"),
        money("F_totalPrice", 26, "金额")], landscape=True)
    return result


def other_lists():
    return {
        "frAwokeFx.fr3": list_report("业务提醒一览表", "frxDM", [
            date("F_awokeDate", 22, "提醒日期"), field("F_awokeTime", 14, "时间", align="center"),
            Col("剩余天数", "[f_num]", 16, "center", "0"), field("F_code", 22, "客户编号"),
            field("F_name", 44, "客户名称"), field("F_caption", 40, "事务主题"), memo("F_mem1", 70, "详细描述"),
            field("F_empName", 18, "业务员"), field("F_operName", 18, "录入人员")], landscape=True,
            memo_date=False),
        "frGoodSet.fr3": list_report("货品资料清单", "frxDM", [
            field("F_code", 22, "货品编号"), field("F_name", 40, "货品名称"), field("F_type", 24, "类型"),
            field("F_spec", 24, "规格"), field("F_unit", 10, "单位", align="center"),
            Col("单价", "[F_price]", 18, "right", "#,##0.00"), Col("进价", "[F_price1]", 18, "right", "#,##0.00"),
            Col("批发价", "[F_price2]", 18, "right", "#,##0.00"), memo("F_memo1", 30, "备注")],
            memo_date=False),
        "frEmpListMan.fr3": list_report("职员档案花名册", "frxDM", [
            field("F_code", 14, "编号"), field("F_name", 18, "姓名"), field("F_sex", 8, "性别", align="center"),
            field("F_dept", 20, "部门"), field("F_duty", 18, "职务"), field("F_xueLI", 14, "学历"),
            field("F_birthday", 20, "出生日期", align="center"), field("F_phone", 26, "电话"),
            field("F_SFZcode", 36, "身份证号"), field("F_address", 44, "住址"), field("F_ZZmm", 16, "政治面貌")],
            landscape=True, memo_date=False),
        "frCltLDrecGL.fr3": list_report("来电记录表", "frxDM", [
            date("F_LDdate", 22, "来电日期"), field("F_CLTcode", 22, "客户编号"), field("F_CLTname", 44, "客户名称"),
            field("F_LDtype", 18, "来电类型"), memo("F_LDmem", 70, "来电内容"), field("F_CLtype", 18, "处理方式"),
            memo("F_mem", 44, "备注"), field("F_operName", 18, "记录人")], landscape=True, memo_date=False),
        "frCltList.fr3": list_report("客户统计列表", "frxMain", [
            Col("序号", "[Line]", 9, "center"), field("F_code", 22, "客户编号"), field("F_name", 50, "客户名称"),
            field("F_type", 18, "客户类型"), field("F_hangye", 24, "行业类别"), field("F_city", 16, "城市"),
            field("F_LXRname", 16, "联系人"), field("F_phone", 28, "电话"), field("F_movephone", 26, "手机"),
            field("F_address", 50, "地址"), field("F_empName", 16, "业务员")], landscape=True, memo_date=False,
            total_label="客户"),
    }


def statistics_chart():
    """The counts by the item chosen in the chart window, with a running total."""
    width = 190
    columns = [Col("序号", "[Line]", 12, "center"), Col("项目", "[F_name]", 90), Col("数量", "[F_num]", 40, "right", "0"),
               Col("累计", "[SUM(F_num, MasterData1)]", 40, "right", "0")]
    widths = scaled(columns, width)
    return report([
        band("reportHeader", "ReportTitle1", 22, [
            text("Memo1", 0, 0, width, 10, "客户档案信息统计分析图表", 16, True, "center middle", family=TITLE),
            text("Memo2", 0, 12, width, 7, "统计项目", 11, align="center middle")]),
        band("header", "Header1", 7, heading_cells("", columns, widths), data_band="MasterData1", repeat=True),
        band("masterData", "MasterData1", 6, row_cells("", columns, widths), dataset="frxDM"),
        band("footer", "Footer1", 7, [
            text("TotalLabel", 0, 0, widths[0] + widths[1], 7, "合计：共 [COUNT(MasterData1)] 项", 10, True,
                 "left middle", "ltrb"),
            text("TotalNum", widths[0] + widths[1], 0, widths[2], 7, "[SUM(F_num, MasterData1)]", 10, True,
                 "right middle", "ltrb", "0"),
            text("TotalRest", width - widths[3], 0, widths[3], 7, "", sides="ltrb")],
            data_band="MasterData1"),
        page_footer(width)])


# --- The client reports: the current client on top, one of its record lists below.

def client_banner(width, top=0):
    """The current client's key facts, framed, from frxMain."""
    rows = [("客户编号", "F_code", "客户名称", "F_name"), ("联 系 人", "F_LXRname", "联系电话", "F_phone"),
            ("地    址", "F_address", "业 务 员", "F_empName")]
    objects, y = [], top
    label, value = 20, width / 2 - 20
    for i, (l1, f1, l2, f2) in enumerate(rows):
        objects += [text("ClientLabel%da" % i, 0, y, label, 7, l1, 10, True, "center middle", "ltrb",
                         fill=HEAD_FILL),
                    text("ClientValue%da" % i, label, y, value, 7, "[%s]" % f1, 10, sides="ltrb"),
                    text("ClientLabel%db" % i, width / 2, y, label, 7, l2, 10, True, "center middle", "ltrb",
                         fill=HEAD_FILL),
                    text("ClientValue%db" % i, width / 2 + label, y, value, 7, "[%s]" % f2, 10, sides="ltrb")]
        y += 7
    return objects, y


def detail_section(index, dataset, caption, columns, width, master="MasterData1"):
    """Heading, rows and count of one kind of the client's records, under the client band."""
    widths = scaled(columns, width)
    name = "DetailData%d" % index
    grows = any(c.wrap for c in columns)
    header = heading_cells("D%d" % index, columns, widths)
    header = [text("D%dCaption" % index, 0, 0, width, 7, caption, 11, True, family=TITLE)] + \
        [dict(h, top=8) for h in header]
    return [band("header", "DetailHeader%d" % index, 16, header, data_band=name),
            band("detailData", name, 6, row_cells("D%d" % index, columns, widths), dataset=dataset, master=master,
                 grow=grows),
            band("footer", "DetailFooter%d" % index, 10,
                 total_cells("D%d" % index, columns, widths, name, "小计"), data_band=name)]


# The nine kinds of a client's records, in the order of their aliases frxDetail1 ... frxDetail9.
CLIENT_KINDS = [
    ("frxDetail1", "业务活动", [date("F_date", 22, "日期"), field("F_caption", 34, "主题"),
                                field("F_empName", 16, "跟进人"), field("F_mode", 16, "洽谈方式"),
                                memo("F_mem", 60, "活动描述"), memo("F_ZJmem", 42, "活动总结")]),
    ("frxDetail2", "联系人", [field("F_name", 18, "姓名"), Col("主联系人", "[IIF(F_IFkey, '是', '')]", 14, "center"),
                              field("F_dept", 18, "部门"), field("F_duty", 18, "职务"),
                              field("F_officePhone", 28, "办公电话"), field("F_handPhone", 28, "移动电话"),
                              field("F_Email", 36, "电子信箱")]),
    ("frxDetail3", "商品报价", [date("F_date", 22, "报价日期"), field("F_billcode", 24, "报价单号"),
                                field("F_GDname", 36, "货品名称"), field("F_spec", 20, "规格"),
                                field("F_unit", 10, "单位", align="center"),
                                Col("数量", "[F_amount]", 14, "right", "#,##0.##"),
                                Col("单价", "[F_price]", 18, "right", "#,##0.00"), money("F_totalPrice", 22, "金额")]),
    ("frxDetail4", "合同管理", [date("F_date", 22, "签订日期"), field("F_HTcode", 24, "合同编号"),
                                field("F_HTname", 44, "合同名称"), field("F_empName", 16, "经手人"),
                                field("F_HTstatus", 16, "状态", align="center"), money("F_HTprice", 24, "合同金额"),
                                money("F_YFprice", 24, "已付金额")]),
    ("frxDetail5", "销售管理", [field("F_code", 28, "销售单号"), date("F_date", 22, "销售日期"),
                                field("F_SHemp", 16, "收货人"), field("F_SHphone", 26, "收货电话"),
                                field("F_SHaddress", 50, "收货地址"), money("F_totalPrice", 24, "金额")]),
    ("frxDetail6", "售后回访", [date("F_date", 22, "回访日期"), field("F_empName", 18, "回访人员"),
                                memo("F_mem1", 75, "回访内容"), memo("F_mem2", 75, "回访成果")]),
    ("frxDetail7", "投诉反馈", [date("F_date", 22, "投诉日期"), field("F_EmpName", 16, "接待人员"),
                                memo("F_mem1", 55, "投诉内容"), memo("F_mem2", 55, "处理结果"),
                                field("F_CLempName", 16, "处理人员"), date("F_CLdate", 22, "处理日期")]),
    ("frxDetail8", "客户产品", [field("F_GDcode", 22, "编号"), field("F_GDname", 36, "名称"),
                                field("F_spec", 20, "规格"), field("F_unit", 10, "单位", align="center"),
                                Col("单价", "[F_price]", 18, "right", "#,##0.00"),
                                field("F_BuildAmount", 22, "生产能力(年)"), field("F_EnterAmount", 20, "年进货量")]),
    ("frxDetail9", "事务提醒", [date("F_AwokeDate", 22, "提醒日期"), field("F_AwokeTime", 14, "时间"),
                                field("F_Caption", 44, "事务主题"), memo("F_Mem1", 80, "详细描述"),
                                field("F_OperName", 18, "录入人员")]),
]


def client_record_report(title, kind):
    width = 190
    banner, y = client_banner(width, 0)
    alias, caption, columns = CLIENT_KINDS[kind - 1]
    bands = [title_band(title, width),
             band("masterData", "MasterData1", y + 3, banner, dataset="frxMain")]
    bands += detail_section(1, alias, caption + "记录", columns, width)
    bands.append(page_footer(width))
    return report(bands)


def client_sheet():
    """Every field of the current client, then all nine kinds of its records."""
    width = 190
    facts = [("客户编号", "F_code"), ("客户名称", "F_name"), ("客户类型", "F_type"), ("行业类别", "F_hangye"),
             ("客户来源", "F_laiyuan"), ("业 务 员", "F_empName"), ("国    家", "F_country"),
             ("省    份", "F_province"), ("城    市", "F_city"), ("邮政编码", "F_postcode"),
             ("电    话", "F_phone"), ("传    真", "F_fax"), ("手    机", "F_movephone"), ("Q    Q", "F_QQ"),
             ("电子信箱", "F_email"), ("公司网址", "F_homepage"), ("开户银行", "F_khbank"), ("银行帐号", "F_bankcode"),
             ("税    号", "F_shuihao"), ("注册资金", "F_enrol"), ("主联系人", "F_LXRname"), ("联系人电话", "F_LXRphone"),
             ("建档日期", "F_date"), ("修改日期", "F_editdate")]
    objects, y = [], 0
    label, value = 22, width / 2 - 22
    for i in range(0, len(facts), 2):
        for j, (caption, name) in enumerate(facts[i:i + 2]):
            x = j * width / 2
            fmt = "yyyy-MM-dd" if name in ("F_date", "F_editdate") else ""
            objects += [text("Label_%s" % name, x, y, label, 7, caption, 10, True, "center middle", "ltrb",
                             fill=HEAD_FILL),
                        text("Value_%s" % name, x + label, y, value, 7, "[%s]" % name, 10, sides="ltrb", fmt=fmt)]
        y += 7
    for caption, name in (("地    址", "F_address"), ("主营产品", "F_good"), ("客户需求", "F_xuqiu")):
        objects += [text("Label_%s" % name, 0, y, label, 7, caption, 10, True, "center middle", "ltrb",
                         fill=HEAD_FILL),
                    text("Value_%s" % name, label, y, width - label, 7, "[%s]" % name, 10, sides="ltrb")]
        y += 7
    objects += [text("Label_F_mem", 0, y, label, 14, "备    注", 10, True, "center middle", "ltrb", fill=HEAD_FILL),
                text("Value_F_mem", label, y, width - label, 14, "[F_mem]", 10, align="left top", sides="ltrb",
                     wrap=True, grow=True)]
    y += 16
    bands = [title_band("客户详细资料", width),
             band("masterData", "MasterData1", y, objects, dataset="frxMain", grow=True)]
    # Contacts first: they are what a reader of the sheet looks for next.
    order = [2, 1, 3, 4, 5, 6, 7, 8, 9]
    for n, kind in enumerate(order, start=1):
        alias, caption, columns = CLIENT_KINDS[kind - 1]
        bands += detail_section(n, alias, caption, columns, width)
    bands.append(page_footer(width))
    return report(bands)


def envelope():
    """A DL envelope (220 × 110 mm) with the post code boxes, the address and the addressee."""
    boxes = [text("PostCode%d" % (i + 1), 8 + i * 9, 0, 8, 9, "[Copy(F_postcode, %d, 1)]" % (i + 1), 14,
                  align="center middle", sides="ltrb") for i in range(6)]
    objects = boxes + [
        text("MemoAddress", 15, 22, 170, 8, "[F_province][F_city][F_address]", 13, wrap=True),
        text("MemoName", 30, 42, 150, 12, "[F_name]", 18, True, "center middle", family=TITLE),
        text("MemoContact", 30, 56, 150, 8, "[F_LXRname] 收", 13, align="center middle"),
        text("MemoPhone", 120, 76, 80, 6, "电话：[F_phone]", 10, align="right middle"),
    ]
    return report([band("masterData", "MasterData1", 88, objects, dataset="frxMain")], width=110, height=220,
                  landscape=True, margins=8)


def labels():
    """Address labels of the listed clients, framed, seven to a page."""
    width = 100
    objects = [
        rect("LabelFrame", 0, 1, width, 36),
        text("LabelPostcode", 4, 3, 40, 6, "[F_postcode]", 11, True),
        text("LabelAddress", 4, 10, width - 8, 12, "[F_province][F_city][F_address]", 10, align="left top", wrap=True),
        text("LabelName", 4, 23, width - 8, 7, "[F_name]", 12, True, family=TITLE),
        text("LabelContact", 4, 30, width - 8, 6, "[F_LXRname] 收　　[F_phone]", 10),
    ]
    return report([band("masterData", "MasterData1", 39, objects, dataset="frxMain"), page_footer(190)])


# --- The sales document: company, number and client on top, the lines in pages of PageMaxRow rows,
# the total in figures and in capitals, signatures.

def sales_document(width, with_prices, paper):
    if with_prices:
        columns = [Col("序号", "[Line]", 8, "center"), field("F_GDcode", 20, "货品编号"),
                   field("F_GDname", 40, "货品名称"), field("F_spec", 22, "规格"),
                   field("F_unit", 10, "单位", align="center"), Col("数量", "[F_amount]", 14, "right", "#,##0.##"),
                   Col("单价", "[F_price]", 16, "right", "#,##0.00"), Col("折扣", "[F_rate]", 10, "right", "0.##"),
                   money("F_totalPrice", 20, "金额"), field("F_memo1", 24, "备注")]
    else:
        columns = [Col("序号", "[Line]", 8, "center"), field("F_GDcode", 22, "货品编号"),
                   field("F_GDname", 48, "货品名称"), field("F_spec", 26, "规格"),
                   field("F_unit", 12, "单位", align="center"), Col("数量", "[F_amount]", 18, "right", "#,##0.##"),
                   field("F_memo1", 40, "备注")]
    widths = scaled(columns, width)
    half = width / 2
    head = [
        text("Memo34", 0, 0, width, 9, "", 15, True, "center middle", family=TITLE),
        text("MemoTitle", 0, 9, width, 8, "销 售 出 库 单", 14, True, "center middle", family=TITLE,
             underline=True),
        text("MemoClient", 0, 19, half + 20, 6, "客户：[F_CLTcode] [F_CLTname]", 10),
        text("MemoCode", half + 20, 19, half - 20, 6, "单号：[F_code]", 10, align="right middle"),
        text("MemoAddress", 0, 25, half + 20, 6, "收货地址：[F_SHaddress]", 10),
        text("MemoDate", half + 20, 25, half - 20, 6, "日期：[F_date]", 10, align="right middle",
             fmt="yyyy-MM-dd"),
        text("MemoReceiver", 0, 31, half + 20, 6, "收货人：[F_SHemp]　电话：[F_SHphone]", 10),
        text("MemoOldCode", half + 20, 31, half - 20, 6, "原单号：[F_oldcode]", 10, align="right middle"),
    ]
    footer = []
    if with_prices:
        total_at = sum(widths[:8])
        footer = [text("TotalLabel", 0, 0, total_at, 7, "合计（大写）：[MoneyMinToBig(SUM(F_totalPrice, DetailData1))]",
                       10, True, "left middle", "ltrb"),
                  text("TotalMoney", total_at, 0, widths[8], 7, "[SUM(F_totalPrice, DetailData1)]", 10, True,
                       "right middle", "ltrb", "#,##0.00"),
                  text("TotalRest", total_at + widths[8], 0, width - total_at - widths[8], 7, "", sides="ltrb")]
    else:
        qty_at = sum(widths[:5])
        footer = [text("TotalLabel", 0, 0, qty_at, 7, "合计：共 [COUNT(DetailData1)] 种货品", 10, True, "left middle",
                       "ltrb"),
                  text("TotalAmount", qty_at, 0, widths[5], 7, "[SUM(F_amount, DetailData1)]", 10, True,
                       "right middle", "ltrb", "#,##0.##"),
                  text("TotalRest", qty_at + widths[5], 0, width - qty_at - widths[5], 7, "", sides="ltrb")]
    signatures = [text("Sign%d" % i, i * width / 4, 9, width / 4, 6, caption, 10)
                  for i, caption in enumerate(["制单：[F_operName]", "发货：[F_FHemp]", "收货：", "审核："])]
    # The document's head sits in the lines' heading band, which every page repeats; a group
    # header would print it on the first page only.
    headings = heading_cells("Line", columns, widths)
    for cell in headings:
        cell["top"] = num(38)
    bands = [
        band("groupHeader", "GroupHeader1", 0, [], data_band="MasterData1", condition="F_code", new_page=True),
        band("masterData", "MasterData1", 0, [], dataset="frxDM"),
        band("header", "Header1", 45, head + headings, data_band="DetailData1", repeat=True),
        band("detailData", "DetailData1", 6, row_cells("Line", columns, widths), dataset="frxDD",
             master="MasterData1", master_key="F_code", detail_key="F_code", rows="PageMaxRow"),
        band("footer", "Footer1", 16, footer + signatures, data_band="DetailData1"),
        band("pageFooter", "PageFooter1", 6, [
            text("MemoPage", 0, 0, width, 5, "第 [Page] 页 / 共 [TotalPages] 页", 9, align="right middle")]),
    ]
    if paper == "A4":
        return report(bands, variables={"PageMaxRow": 10})
    return report(bands, width=241, height=140, margins=8, variables={"PageMaxRow": 10})


def client_templates():
    result = {"frCltXianqing.fr3": client_sheet(), "frCltXingFeng.fr3": envelope(),
              "frCltBiaoqian.fr3": labels()}
    titles = ["客户业务活动记录", "客户商品报价记录", "客户合同管理记录", "客户销售管理记录", "客户售后回访记录",
              "客户投诉反馈记录"]
    kinds = [1, 3, 4, 5, 6, 7]
    for n, (title, kind) in enumerate(zip(titles, kinds), start=1):
        result["frCltDetail%d.fr3" % n] = client_record_report(title, kind)
    return result


def to_json(value, indent=0):
    """JSON laid out as the program writes it (four spaces, sorted keys, empty containers on two
    lines), so a template saved back unchanged shows no difference."""
    pad = " " * (4 * indent)
    if isinstance(value, dict):
        items = [" " * (4 * (indent + 1)) + json.dumps(k, ensure_ascii=False) + ": " + to_json(value[k], indent + 1)
                 for k in sorted(value)]
        return "{\n" + "".join(i + (",\n" if n + 1 < len(items) else "\n") for n, i in enumerate(items)) + pad + "}"
    if isinstance(value, list):
        items = [" " * (4 * (indent + 1)) + to_json(v, indent + 1) for v in value]
        return "[\n" + "".join(i + (",\n" if n + 1 < len(items) else "\n") for n, i in enumerate(items)) + pad + "]"
    return json.dumps(value, ensure_ascii=False)


def main():
    templates = {}
    templates.update(client_templates())
    templates.update(manager_templates())
    templates.update(other_lists())
    templates["frStatFx.fr3"] = statistics_chart()
    templates["frXiaoshouOutDept.fr3"] = sales_document(225, True, "form")
    templates["frXiaoshouOutDept1.fr3"] = sales_document(190, True, "A4")
    templates["frXiaoshouOutDept2.fr3"] = sales_document(190, False, "A4")
    os.makedirs(OUT, exist_ok=True)
    for name, content in sorted(templates.items()):
        with open(os.path.join(OUT, name), "w", encoding="utf-8") as out:
            out.write(to_json(content) + "\n")
    print("%d templates written to %s" % (len(templates), os.path.normpath(OUT)))


if __name__ == "__main__":
    main()
