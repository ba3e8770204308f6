#!/usr/bin/env python3
"""Writes a workbook of number format cases with openpyxl, has LibreOffice (headless) save it again
as .xlsx and as .xls, and has LibreOffice export each of the three as CSV of the shown cell text.

CASES is a UTF-8 file of lines CODE<TAB>VALUE. Each becomes a row of the sheet "Cases": the code as
text, the value as text, and the value as a number under the code. A code "builtin:N" is the
built-in format N, written as its numFmtId with no code of its own.

Writes into FOLDER: openpyxl.xlsx, openpyxl-1904.xlsx (the same cases in the 1904 date system),
libreoffice.xlsx, libreoffice-xls.xls, and for each <name>-Cases.csv as LibreOffice shows it. LibreOffice runs with a profile of its own in FOLDER.
Usage: numberformats.py SOFFICE CASES FOLDER
"""
import os
import re
import shutil
import subprocess
import sys
import zipfile

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904

CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
PLACEHOLDER = '"BUILTIN%d"0'


def write_cases(cases, path, date1904=False):
    book = openpyxl.Workbook()
    if date1904:
        book.epoch = CALENDAR_MAC_1904
    sheet = book.active
    sheet.title = "Cases"
    for row, (code, value) in enumerate(cases, start=1):
        sheet.cell(row, 1, code)
        sheet.cell(row, 2, value)
        cell = sheet.cell(row, 3, float(value))
        match = re.fullmatch(r"builtin:(\d+)", code)
        cell.number_format = PLACEHOLDER % int(match.group(1)) if match else code
    book.save(path)
    set_builtin_ids(path)


def set_builtin_ids(path):
    """openpyxl writes only the built-in ids it knows by their code: the placeholder codes are
    replaced here by the ids they name, and their own definitions dropped."""
    with zipfile.ZipFile(path) as source:
        items = [(item, source.read(item.filename)) for item in source.infolist()]
    pattern = re.compile(r'<numFmt numFmtId="(\d+)" formatCode="&quot;BUILTIN(\d+)&quot;0"\s*/>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for item, data in items:
            if item.filename == "xl/styles.xml":
                styles = data.decode("utf-8")
                ids = {m.group(1): m.group(2) for m in pattern.finditer(styles)}
                styles = pattern.sub("", styles)
                styles = re.sub(r'numFmtId="(\d+)"',
                                lambda m: 'numFmtId="%s"' % ids.get(m.group(1), m.group(1)), styles)
                data = styles.encode("utf-8")
            target.writestr(item, data)


def office(soffice, folder, target, outdir, files):
    profile = "file://" + os.path.join(folder, "profile")
    subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless", "--norestore",
                    "--convert-to", target, "--outdir", outdir] + files,
                   check=True, capture_output=True, timeout=600)


def main():
    soffice, cases_path, folder = sys.argv[1:4]
    with open(cases_path, encoding="utf-8") as f:
        cases = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    first = os.path.join(folder, "openpyxl.xlsx")
    write_cases(cases, first)
    write_cases(cases, os.path.join(folder, "openpyxl-1904.xlsx"), date1904=True)
    saved = os.path.join(folder, "saved")
    office(soffice, folder, "xlsx", saved, [first])
    office(soffice, folder, "xls", saved, [first])
    shutil.copyfile(os.path.join(saved, "openpyxl.xlsx"), os.path.join(folder, "libreoffice.xlsx"))
    shutil.copyfile(os.path.join(saved, "openpyxl.xls"), os.path.join(folder, "libreoffice-xls.xls"))
    books = [os.path.join(folder, name)
             for name in ("openpyxl.xlsx", "openpyxl-1904.xlsx", "libreoffice.xlsx", "libreoffice-xls.xls")]
    office(soffice, folder, CSV_FILTER, folder, books)
    for book in books:
        csv = os.path.splitext(book)[0] + "-Cases.csv"
        if not os.path.exists(csv):
            sys.exit("LibreOffice wrote no %s" % csv)


if __name__ == "__main__":
    main()
