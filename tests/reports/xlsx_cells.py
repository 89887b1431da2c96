#!/usr/bin/env python3
"""Reads the first sheet of an .xlsx with nothing but zipfile and xml, independently of the
program: prints JSON, a list of rows, each a list of cells [type, value, number format] where
type is "s" (text), "n" (number) or "" (no cell)."""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
BUILTIN = {0: "General", 14: "yyyy-mm-dd"}


def column(ref):
    letters = re.match(r"[A-Z]+", ref).group(0)
    index = 0
    for c in letters:
        index = index * 26 + ord(c) - 64
    return index - 1


def main():
    book = zipfile.ZipFile(sys.argv[1])
    shared = []
    if "xl/sharedStrings.xml" in book.namelist():
        for si in ET.fromstring(book.read("xl/sharedStrings.xml")).findall("m:si", NS):
            shared.append("".join(t.text or "" for t in si.iter("{%s}t" % NS["m"])))
    codes = dict(BUILTIN)
    styles = ET.fromstring(book.read("xl/styles.xml"))
    for fmt in styles.findall("m:numFmts/m:numFmt", NS):
        codes[int(fmt.get("numFmtId"))] = fmt.get("formatCode")
    xfs = [int(xf.get("numFmtId", "0")) for xf in styles.findall("m:cellXfs/m:xf", NS)]
    sheet = ET.fromstring(book.read("xl/worksheets/sheet1.xml"))
    rows = []
    for row in sheet.findall("m:sheetData/m:row", NS):
        cells = []
        for c in row.findall("m:c", NS):
            index = column(c.get("r"))
            while len(cells) < index:
                cells.append(["", "", ""])
            kind = c.get("t", "n")
            v = c.find("m:v", NS)
            fmt = codes.get(xfs[int(c.get("s", "0"))], "General")
            if kind == "s":
                cells.append(["s", shared[int(v.text)], fmt])
            elif kind == "inlineStr":
                cells.append(["s", "".join(t.text or "" for t in c.iter("{%s}t" % NS["m"])), fmt])
            elif kind == "str":
                cells.append(["s", v.text or "", fmt])
            else:
                cells.append(["n", float(v.text), fmt])
        while len(rows) < int(row.get("r")) - 1:
            rows.append([])
        rows.append(cells)
    json.dump(rows, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
