#!/usr/bin/env python3
"""Writes the .xls workbooks of tst_xlsreader with outside writers, and what LibreOffice shows in them.

usage: xlsfixtures.py KIND PATH          writes the workbook KIND at PATH
       xlsfixtures.py shown PATH OUT     writes OUT: every non-empty row of the workbook at PATH as
                                         LibreOffice shows it (its CSV export of the cells' shown
                                         text), one line "sheet NAME, row N: CELL<TAB>CELL..."

Kinds: formats (xlwt: number formats, booleans, errors, non-Latin text, several sheets), dates1904
(xlwt, the 1904 date system), formulas (openpyxl formulas saved as .xls by LibreOffice, which keeps
their results), locked (an .xls LibreOffice saved with a password), long (xlwt: a 5-sheet workbook
whose cells hold text continued over several records).

LibreOffice runs with a profile of its own next to PATH, so runs side by side never share one.
"""
import csv
import datetime
import glob
import os
import struct
import shutil
import subprocess
import sys
import tempfile

CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"


def long_text(length, seed):
    # Each stretch says where it is, so a piece lost or repeated at a record's end shows.
    text = ""
    n = 0
    while len(text) < length:
        text += ("" if not text else " ") + "%s%05d" % (seed, n)
        n += 1
    return text[:length]


def formats(path):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    prices = book.add_sheet("Prices")
    # Formats whose shown text the readers' number formatting already gives as the suites do.
    # Literal text beside the number ('0.00 "kg"'), sections, fractions, elapsed time and dates in
    # other patterns than ISO are the number formatting's own cases, compared in its own test.
    cases = [
        ("percent", 0.25, "0%"),
        ("percent with decimals", 0.0725, "0.00%"),
        ("currency with thousands", 1234.5, '"$"#,##0.00'),
        ("negative currency", -98765.4, '"$"#,##0.00'),
        ("thousands", 1234567.891, "#,##0.00"),
        ("thousands whole", 1234567, "#,##0"),
        ("fixed two", 24.5, "0.00"),
        ("fixed three", 3.14159, "0.000"),
        ("fixed none", 7.4, "0"),
        ("general", 1234.5, "General"),
        ("general fraction", 0.1, "General"),
        ("general integer", 31, "General"),
        ("general large", 123456789012, "General"),
        ("iso date", datetime.date(2024, 3, 15), "YYYY-MM-DD"),
        ("text format", 12.5, "@"),
    ]
    prices.write(0, 0, "Case")
    prices.write(0, 1, "Value")
    for row, (name, value, code) in enumerate(cases, start=1):
        prices.write(row, 0, name)
        prices.write(row, 1, value, xlwt.easyxf(num_format_str=code))
    kinds = book.add_sheet("Kinds")
    kinds.write(0, 0, "yes")
    kinds.write(0, 1, True)
    kinds.write(1, 0, "no")
    kinds.write(1, 1, False)
    kinds.write(2, 0, "caf\u00e9 \u2615 kettle")
    kinds.write(2, 2, "\u65e5\u672c\u306e\u6025\u9808")
    kinds.write(5, 1, "after empty rows")
    errors = book.add_sheet("Errors")
    # The codes as BIFF8 stores them (xlwt's own table of names is wrong for some).
    for row, (name, code) in enumerate([("null", 0x00), ("div0", 0x07), ("value", 0x0F), ("ref", 0x17),
                                        ("name", 0x1D), ("num", 0x24), ("na", 0x2A)]):
        errors.write(row, 0, name)
        errors.row(row).set_cell_error(1, code)
    book.add_sheet("Empty")
    teapots = book.add_sheet("Teapots")
    teapots.write(0, 0, "Clay teapot")
    teapots.write(0, 1, 12)
    teapots.write(3, 3, -0.5)
    book.save(path)


def dates1904(path):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    book.dates_1904 = True
    sheet = book.add_sheet("Dates")
    sheet.write(0, 0, "delivery")
    sheet.write(0, 1, datetime.date(2024, 3, 15), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
    sheet.write(1, 0, "first day")
    sheet.write(1, 1, datetime.date(1904, 1, 2), xlwt.easyxf(num_format_str="YYYY-MM-DD"))
    sheet.write(2, 0, "plain serial")
    sheet.write(2, 1, 40000, xlwt.easyxf(num_format_str="YYYY-MM-DD"))
    sheet.write(3, 0, "price")
    sheet.write(3, 1, 1234.5, xlwt.easyxf(num_format_str='"$"#,##0.00'))
    book.save(path)


def long(path):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    for n in range(5):
        sheet = book.add_sheet("Sheet %d" % (n + 1))
        sheet.write(0, 0, "kettle %d" % (n + 1))
        # One-byte characters, then two-byte ones: both continued over several records.
        sheet.write(1, 0, long_text(30000, "latin%d-" % n))
        sheet.write(1, 1, long_text(20000, "\u00e9\u2615%d-" % n))
        sheet.write(2, 0, "teapot %d" % (n + 1))
    book.save(path)


def office(profile, *arguments):
    subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.abspath(profile), "--headless",
                    *arguments], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=300)


def formulas(path):
    import openpyxl
    work = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(path)))
    source = os.path.join(work, "formulas.xlsx")
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Results"
    rows = [
        ("price", 1234.5, None),
        ("doubled", "=B1*2", "#,##0.00"),
        ("share", "=B1/4938", "0.0%"),
        ("joined", '="tea"&"pot"', None),
        ("long", '=REPT("kettle ",3000)', None),
        ("true", "=B1>3", None),
        ("false", "=B1<3", None),
        ("empty text", '=""', None),
        ("div0", "=1/0", None),
        ("na", "=NA()", None),
        ("value", '="a"+1', None),
    ]
    for row, (name, value, code) in enumerate(rows, start=1):
        sheet.cell(row=row, column=1, value=name)
        cell = sheet.cell(row=row, column=2, value=value)
        if code:
            cell.number_format = code
    book.save(source)
    office(os.path.join(work, "profile"), "--convert-to", "xls", "--outdir", work, source)
    shutil.move(os.path.join(work, "formulas.xls"), path)
    shutil.rmtree(work, ignore_errors=True)


MACRO = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub SaveWithPassword(source As String, target As String)
    Dim hidden(0) As New com.sun.star.beans.PropertyValue
    hidden(0).Name = &quot;Hidden&quot;
    hidden(0).Value = True
    doc = StarDesktop.loadComponentFromURL(ConvertToURL(source), &quot;_blank&quot;, 0, hidden())
    Dim args(1) As New com.sun.star.beans.PropertyValue
    args(0).Name = &quot;FilterName&quot;
    args(0).Value = &quot;MS Excel 97&quot;
    args(1).Name = &quot;Password&quot;
    args(1).Value = &quot;secret&quot;
    doc.storeToURL(ConvertToURL(target), args())
    doc.close(True)
End Sub
</script:module>
"""


def locked(path):
    import xlwt
    work = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(path)))
    plain = os.path.join(work, "plain.xls")
    book = xlwt.Workbook()
    sheet = book.add_sheet("Kettles")
    sheet.write(0, 0, "Steel kettle")
    sheet.write(0, 1, 24.5)
    book.save(plain)
    profile = os.path.join(work, "profile")
    # The profile's own Basic library is made at the first start; the macro goes into it then.
    office(profile, "--terminate_after_init")
    with open(os.path.join(profile, "user", "basic", "Standard", "Module1.xba"), "w") as module:
        module.write(MACRO)
    target = os.path.abspath(path)
    office(profile, 'macro:///Standard.Module1.SaveWithPassword("%s","%s")' % (plain, target))
    shutil.rmtree(work, ignore_errors=True)
    if not os.path.exists(target):
        sys.exit("LibreOffice saved no workbook")


# Hand-built workbooks: BIFF8 records written here byte by byte, in an OLE2 compound file also
# written here (one stream in 512-byte sectors), for what no writer makes on purpose: strings that
# change their width in a CONTINUE record, records out of order, and damage of every kind.

def ole2(path, stream, name="Workbook"):
    stream = stream + b"\0" * (max(4096, -(-len(stream) // 512) * 512) - len(stream))
    sectors = len(stream) // 512
    assert sectors + 2 <= 128, "one FAT sector holds the chains"
    fat_sector, dir_sector = sectors, sectors + 1
    fat = [i + 1 for i in range(sectors - 1)] + [0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFE]
    fat += [0xFFFFFFFF] * (128 - len(fat))
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, dir_sector, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
    header += struct.pack("<I", fat_sector) + b"\xFF" * (4 * 108)

    def entry(entry_name, kind, child, start, size):
        encoded = entry_name.encode("utf-16-le") + b"\0\0" if entry_name else b""
        return (encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1) +
                struct.pack("<III", 0xFFFFFFFF, 0xFFFFFFFF, child) + b"\0" * 36 +
                struct.pack("<III", start, size, 0))
    directory = (entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry(name, 2, 0xFFFFFFFF, 0, len(stream)) +
                 entry("", 0, 0xFFFFFFFF, 0, 0) * 2)
    with open(path, "wb") as out:
        out.write(header + stream + struct.pack("<128I", *fat) + directory)


def rec(kind, data=b""):
    return struct.pack("<HH", kind, len(data)) + data


def bof(kind, version=0x0600):
    return rec(0x0809, struct.pack("<HHHHII", version, kind, 0x0DBB, 0x07CC, 0, 0x06))


EOF_RECORD = rec(0x000A)


def xlstring(text, count="H", flags=None):
    try:
        data, high = text.encode("latin-1"), 0
    except UnicodeEncodeError:
        data, high = text.encode("utf-16-le"), 1
    return struct.pack("<" + count + "B", len(text), high if flags is None else flags) + data


def workbook(sheets, sst=b"", globals_before=b"", formats=(), xfs=(0,) * 16, version=0x0600,
             offsets=None):
    """sheets: [(name, records)]; offsets: given where each sheet starts, where BOUNDSHEET says it is."""
    head = bof(0x0005, version) + globals_before + rec(0x0042, struct.pack("<H", 1200))
    for number, code in formats:
        head += rec(0x041E, struct.pack("<H", number) + xlstring(code))
    for number in xfs:
        head += rec(0x00E0, struct.pack("<HHHHHHIIH", 0, number, 0, 0, 0, 0, 0, 0, 0))
    boundsheets_size = sum(len(rec(0x0085, b"\0" * 6 + xlstring(n, "B"))) for n, _ in sheets)
    tail = sst + EOF_RECORD
    position = len(head) + boundsheets_size + len(tail)
    bodies, starts = [], []
    for _, records in sheets:
        body = bof(0x0010) + records
        starts.append(position)
        bodies.append(body)
        position += len(body)
    if offsets:
        starts = offsets(starts)
    boundsheets = b"".join(rec(0x0085, struct.pack("<IBB", start, 0, 0) + xlstring(n, "B"))
                           for (n, _), start in zip(sheets, starts))
    return head + boundsheets + tail + b"".join(bodies)


def cell(kind, row, column, data, xf=15):
    return rec(kind, struct.pack("<HHH", row, column, xf) + data)


def number(row, column, value, xf=15):
    return cell(0x0203, row, column, struct.pack("<d", value), xf)


def labelsst(row, column, index):
    return cell(0x00FD, row, column, struct.pack("<I", index))


def sst(strings_data, count):
    return rec(0x00FC, struct.pack("<II", count, count) + strings_data)


def continued(kind, data, *pieces):
    return rec(kind, data) + b"".join(rec(0x003C, piece) for piece in pieces)


def records_case():
    # A shared string in three pieces: one-byte characters, then two-byte ones, then one-byte again,
    # each CONTINUE starting with the flags byte; with two formatting runs and extended data after.
    first = struct.pack("<HBHI", 9 + 3 + 6, 0x0C, 2, 6) + b"Blueberry"
    sst_records = continued(0x00FC, struct.pack("<II", 3, 3) + first,
                            b"\x01" + " \u2615 ".encode("utf-16-le"),
                            b"\x00" + b"kettle" + b"\0" * 8 + b"\x01\x02\x03\x04\x05\x06" +
                            xlstring("plain", "H") + xlstring("\u65e5\u672c", "H"))
    rows = b"".join([
        labelsst(3, 0, 2),                                   # written before the rows above it
        labelsst(0, 0, 0),
        labelsst(0, 1, 1),
        cell(0x027E, 1, 0, struct.pack("<I", (1234 << 2) | 2)),           # RK integer
        cell(0x027E, 1, 1, struct.pack("<I", (12345 << 2) | 3)),          # RK integer / 100
        cell(0x027E, 1, 2, struct.pack("<I", (struct.unpack("<Q", struct.pack("<d", 2.5))[0] >> 32))),
        rec(0x00BD, struct.pack("<HH", 2, 1) + struct.pack("<HI", 15, (7 << 2) | 2) +
            struct.pack("<HI", 15, ((-3) << 2 | 2) & 0xFFFFFFFF) + struct.pack("<H", 2)),  # MULRK
        rec(0x00BE, struct.pack("<HH", 2, 3) + struct.pack("<HH", 15, 15) + struct.pack("<H", 4)),
        cell(0x0201, 2, 5, b""),                                                      # BLANK
        number(2, 0, 99.0),
        number(2, 0, 100.0),                                 # the same cell again: the later wins
        cell(0x0204, 4, 0, xlstring("inline label")),                                 # LABEL
        cell(0x0205, 4, 1, b"\x01\x00"), cell(0x0205, 4, 2, b"\x07\x01"),             # TRUE, #DIV/0!
        # A formula whose text result comes in a STRING record continued with a change of width.
        cell(0x0006, 5, 0, b"\x00\0\0\0\0\0\xFF\xFF" + b"\0\0" + b"\0" * 4 + b"\0\0"),
        continued(0x0207, struct.pack("<HB", 6, 0) + b"tea", b"\x01" + "p\u00f6t".encode("utf-16-le")),
        cell(0x0006, 5, 1, b"\x01\0\x01\0\0\0\xFF\xFF" + b"\0" * 8),                # formula TRUE
        cell(0x0006, 5, 2, b"\x02\0\x2A\0\0\0\xFF\xFF" + b"\0" * 8),                # formula #N/A
        cell(0x0006, 5, 3, b"\x03\0\0\0\0\0\xFF\xFF" + b"\0" * 8),                  # empty text
        cell(0x0006, 5, 4, struct.pack("<d", 0.25) + b"\0" * 8, xf=16),             # number, 0%
        # A chart on the sheet: its own substream, whose records are no cells of the sheet.
        bof(0x0020), number(0, 5, 666.0), EOF_RECORD,
        number(6, 0, 1234.5, xf=17),
    ])
    return sst_records, rows


def excel95_case():
    # BIFF5 (Excel 5 and 95, which LibreOffice no longer writes): text in the code page of the
    # CODEPAGE record, one-byte lengths for sheet names and format codes, LABEL cells, no SST.
    def text(value, count="H"):
        data = value.encode("cp1251")
        return struct.pack("<" + count, len(data)) + data
    head = bof(0x0005, 0x0500) + rec(0x0042, struct.pack("<H", 1251))
    head += rec(0x041E, struct.pack("<H", 164) + text("#,##0.000", "B"))
    for format_id in (0,) * 15 + (0, 164):
        head += rec(0x00E0, struct.pack("<HHHHHHHH", 0, format_id, 0, 0, 0, 0, 0, 0))
    body = (bof(0x0010, 0x0500) + cell(0x0204, 0, 0, text("\u0427\u0430\u0439\u043d\u0438\u043a")) +
            number(0, 1, 1234.5, xf=16) + cell(0x0205, 1, 0, b"\x01\x00") + EOF_RECORD)
    name = text("\u041f\u0440\u0430\u0439\u0441", "B")
    boundsheet_size = len(rec(0x0085, b"\0" * 6 + name))
    start = len(head) + boundsheet_size + len(EOF_RECORD)
    return head + rec(0x0085, struct.pack("<IBB", start, 0, 0) + name) + EOF_RECORD + body


def built(kind, path):
    """Hand-built workbooks, well-formed ("records") or damaged in one way each."""
    sst_records, rows = records_case()
    strings = xlstring("kettle") + xlstring("teapot")
    plain_sst = sst(strings, 2)
    plain_rows = labelsst(0, 0, 0) + number(0, 1, 24.5) + labelsst(1, 0, 1)
    formats = [(164, '"$"#,##0.00')]
    xfs = (0,) * 15 + (0, 9, 164)
    sheets = [("Kettles", plain_rows + EOF_RECORD), ("Teapots", plain_rows + EOF_RECORD)]
    stream = {
        "records": lambda: workbook([("Mixed", rows + EOF_RECORD), ("Second", plain_rows + EOF_RECORD)],
                                    sst_records, formats=formats, xfs=xfs),
        "plain": lambda: workbook(sheets, plain_sst),
        "filepass": lambda: workbook(sheets, plain_sst, rec(0x002F, struct.pack("<HHH", 0, 0x1234, 0x5678))),
        "excel95": excel95_case,
        "unknown version": lambda: workbook(sheets, plain_sst, version=0x0700),
        "record past the end": lambda: workbook(sheets, plain_sst)[:-4] + struct.pack("<HH", 0x000A, 0xFFF0),
        "string past its records": lambda: workbook(sheets, sst(xlstring("kettle") + struct.pack("<HB", 900, 0)
                                                                 + b"tea", 2)),
        "more strings claimed": lambda: workbook(sheets, sst(strings, 0xFFFFFFFF)),
        "shared string not there": lambda: workbook([("Kettles", labelsst(0, 0, 7) + EOF_RECORD)], plain_sst),
        "sheet outside the stream": lambda: workbook(sheets, plain_sst, offsets=lambda s: [s[0], 0x7FFFFFF0]),
        "sheets sharing records": lambda: workbook(sheets, plain_sst, offsets=lambda s: [s[0], s[0]]),
        "sheet at the workbook's settings": lambda: workbook(sheets, plain_sst, offsets=lambda s: [s[0], 0]),
        "sheet not at a record": lambda: workbook(sheets, plain_sst, offsets=lambda s: [s[0], 3]),
        "sheet without an end": lambda: workbook([("Kettles", plain_rows), ("Teapots", plain_rows)],
                                                 plain_sst),
        "cell cut short": lambda: workbook([("Kettles", rec(0x0203, b"\0\0\0\0\x0F\0\0\0") + EOF_RECORD)],
                                           plain_sst),
        "mulrk cut short": lambda: workbook([("Kettles", rec(0x00BD, b"\0\0\0\0\x0F\0") + EOF_RECORD)],
                                            plain_sst),
        "sheet name past its record": lambda: workbook(sheets, plain_sst).replace(
            b"\x07\x00Kettles", b"\xff\x00Kettles", 1),
        "label past its record": lambda: workbook([("Kettles", cell(0x0204, 0, 0, struct.pack("<HB", 60000, 1)
                                                                    + b"ab") + EOF_RECORD)], plain_sst),
    }[kind]()
    ole2(path, stream, "Book" if kind == "excel95" else "Workbook")


def shown(path, out):
    import xlrd
    names = xlrd.open_workbook(path, on_demand=True).sheet_names()
    work = tempfile.mkdtemp(dir=os.path.dirname(os.path.abspath(out)))
    source = os.path.join(work, "book.xls")
    shutil.copy(path, source)
    office(os.path.join(work, "profile"), "--convert-to", CSV_FILTER, "--outdir", work, source)
    lines = []
    for name in names:
        files = glob.glob(os.path.join(work, "book-%s.csv" % name))
        if not files:
            continue  # an empty sheet is not exported
        with open(files[0], newline="", encoding="utf-8") as text:
            for number, row in enumerate(csv.reader(text), start=1):
                while row and row[-1] == "":
                    row.pop()
                if row:
                    lines.append("sheet %s, row %d: %s" % (name, number, "\t".join(row)))
    shutil.rmtree(work, ignore_errors=True)
    with open(out, "w", encoding="utf-8") as target:
        target.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    if sys.argv[1] == "shown":
        shown(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "built":
        built(sys.argv[2], sys.argv[3])
    else:
        {"formats": formats, "dates1904": dates1904, "formulas": formulas, "locked": locked,
         "long": long}[sys.argv[1]](sys.argv[2])
