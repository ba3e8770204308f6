#!/usr/bin/env python3
"""Writes a price-list workbook (.xlsx) of ROWS rows for bench/workbook.sh, streaming: a sheet of
item names (shared strings), codes, prices with two decimals and categories, as a supplier's
export looks. usage: makeworkbook.py PATH ROWS"""
import random
import sys
import zipfile
from xml.sax.saxutils import escape

path, rows = sys.argv[1], int(sys.argv[2])
random.seed(23)
nouns = ["kettle", "teapot", "mug", "jug", "tray", "pan", "whisk", "ladle", "sieve", "grater", "tin", "jar"]
adjectives = ["steel", "glass", "cast iron", "enamel", "copper", "clay", "bamboo", "ceramic", "silver", "oak"]
names = [f"{a.title()} {n} {size}" for a in adjectives for n in nouns for size in ("small", "medium", "large")]
categories = ["Kitchen", "Tableware", "Cookware", "Storage", "Gifts"]
strings = names + categories

with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as book:
    book.writestr("[Content_Types].xml", """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>""")
    book.writestr("_rels/.rels", """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>""")
    book.writestr("xl/workbook.xml", """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Prices" sheetId="1" r:id="rId1"/></sheets></workbook>""")
    book.writestr("xl/_rels/workbook.xml.rels", """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>""")
    book.writestr("xl/styles.xml", """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="1"><fill><patternFill patternType="none"/></fill></fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="2" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>""")
    shared = "".join(f"<si><t>{escape(s)}</t></si>" for s in strings)
    book.writestr("xl/sharedStrings.xml", f"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="{len(strings)}" uniqueCount="{len(strings)}">{shared}</sst>""")
    with book.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as sheet:
        sheet.write(b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>""")
        chunk = []
        first_category = len(names)
        for r in range(1, rows + 1):
            name = random.randrange(len(names))
            price = random.randrange(100, 100000) / 100
            category = first_category + random.randrange(len(categories))
            chunk.append(f'<row r="{r}"><c r="A{r}" t="s"><v>{name}</v></c><c r="B{r}"><v>{100000 + r}</v></c>'
                         f'<c r="C{r}" s="1"><v>{price}</v></c><c r="D{r}" t="s"><v>{category}</v></c></row>')
            if len(chunk) == 10000:
                sheet.write("".join(chunk).encode())
                chunk = []
        sheet.write("".join(chunk).encode())
        sheet.write(b"</sheetData></worksheet>")
