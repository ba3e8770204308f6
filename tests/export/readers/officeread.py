#!/usr/bin/env python3
"""Opens results files in LibreOffice Calc (headless), as a user opening them in a spreadsheet
would, and prints what Calc made of every cell as JSON: {"FILE": [[[kind, value], ...], ...]}.
kind is "f" for a formula, "s" text, "n" number, "e" empty.

Calc converts each file to .xlsx, which openpyxl reads back. Calc runs once for all the files
(its start-up is most of the time), with a profile of its own in a temporary folder, so the test
neither touches nor waits for the user's LibreOffice. A page is handed over named .xls: Calc then
reads it with its HTML import, which is what File > Open in Calc does with a page.
Usage: officeread.py SOFFICE FILE...
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl


def main():
    soffice, files = sys.argv[1], sys.argv[2:]
    with tempfile.TemporaryDirectory() as folder:
        inputs = []
        for n, path in enumerate(files):
            suffix = ".csv" if path.lower().endswith(".csv") else ".xls"
            copy = os.path.join(folder, "in%d%s" % (n, suffix))
            shutil.copyfile(path, copy)
            inputs.append(copy)
        out = os.path.join(folder, "out")
        profile = "file://" + os.path.join(folder, "profile")
        subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless", "--norestore",
                        "--convert-to", "xlsx", "--outdir", out] + inputs,
                       check=True, capture_output=True, timeout=600)
        result = {}
        for path, copy in zip(files, inputs):
            name = os.path.splitext(os.path.basename(copy))[0] + ".xlsx"
            book = openpyxl.load_workbook(os.path.join(out, name))
            rows = []
            for row in book.active.iter_rows():
                cells = []
                for cell in row:
                    if cell.value is None:
                        cells.append(["e", ""])
                    elif cell.data_type == "f":
                        cells.append(["f", str(cell.value)])
                    elif isinstance(cell.value, (int, float)):
                        cells.append(["n", cell.value])
                    else:
                        cells.append(["s", str(cell.value)])
                rows.append(cells)
            result[path] = rows
    json.dump(result, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
