#!/usr/bin/env python3
"""Turns the workbooks in a folder into fuzzing seeds for fuzz_xlsxreader.cpp: each file as it is,
and its XML parts in the harness's parts form. Files that inflate to more than a megabyte (the bombs)
are left out: they take seconds per run under the sanitizers, and their own tests cover them.

    make_seeds.py FIXTURE_FOLDER SEED_FOLDER
"""

import os
import sys
import zipfile

# As PartNames and PartSeparator in fuzz_xlsxreader.cpp.
PART_NAMES = [
    "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels",
    "xl/worksheets/sheet1.xml",
    "xl/sharedStrings.xml",
    "xl/styles.xml",
    "_rels/.rels",
]
SEPARATOR = b"\n--part--\n"
LARGEST = 64 * 1024
INFLATED = 1 << 20


def main(source, target):
    os.makedirs(target, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if not name.endswith(".xlsx"):
            continue
        path = os.path.join(source, name)
        stem = name[: -len(".xlsx")]
        try:
            with zipfile.ZipFile(path) as archive:
                infos = archive.infolist()
                if sum(i.file_size for i in infos) > INFLATED or os.path.getsize(path) > LARGEST:
                    continue
                present = {i.filename for i in infos}
                parts = [archive.read(p) if p in present else b"" for p in PART_NAMES]
        except (zipfile.BadZipFile, OSError):
            parts = None  # damaged on purpose: a seed only as it is
        with open(path, "rb") as f, open(os.path.join(target, stem + ".xlsx"), "wb") as out:
            out.write(f.read())
        if parts is not None and sum(len(p) for p in parts) <= LARGEST:
            with open(os.path.join(target, stem + ".parts"), "wb") as out:
                out.write(SEPARATOR.join(parts))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
