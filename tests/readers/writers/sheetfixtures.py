#!/usr/bin/env python3
"""Writes the workbooks of tst_sheetreaders with Python's zipfile (parts written by hand: what no
office suite writes, damaged and hostile parts), openpyxl and odfpy.

usage: sheetfixtures.py KIND PATH [ARGUMENTS]
  workbook PATH SHEET [STRINGS]  an .xlsx of one sheet whose part is the file SHEET, with the
                                 shared strings of the file STRINGS when given
  strings-bomb PATH MIB [empty]  an .xlsx whose shared strings expand to MIB MiB of XML (one long
                                 string repeated, or an empty one), its sheet naming the first
  formulas PATH                  an .xlsx of formulas openpyxl saves without their values
  ods PATH CONTENT               an .ods whose content.xml holds the tables of the file CONTENT
  ods-encrypted PATH             an .ods as an office suite saves it with a password: its entries'
                                 bytes encrypted, its manifest saying how
"""
import hashlib
import sys
import zipfile
import zlib

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELATIONSHIPS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
ODS_TYPE = "application/vnd.oasis.opendocument.spreadsheet"


def read(path):
    with open(path, "rb") as file:
        return file.read()


def workbook_parts(book, with_strings):
    book.writestr("[Content_Types].xml", f"""<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>{'<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>' if with_strings else ''}</Types>""")
    book.writestr("_rels/.rels", f"""<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{RELATIONSHIPS}/officeDocument" Target="xl/workbook.xml"/></Relationships>""")
    book.writestr("xl/workbook.xml", f"""<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="{MAIN}" xmlns:r="{RELATIONSHIPS}"><sheets><sheet name="Hand" sheetId="1" r:id="rId1"/></sheets></workbook>""")
    book.writestr("xl/_rels/workbook.xml.rels", f"""<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{RELATIONSHIPS}/worksheet" Target="worksheets/sheet1.xml"/>{f'<Relationship Id="rId2" Type="{RELATIONSHIPS}/sharedStrings" Target="sharedStrings.xml"/>' if with_strings else ''}</Relationships>""")


def workbook(path, sheet, strings=None):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as book:
        workbook_parts(book, strings is not None)
        book.writestr("xl/worksheets/sheet1.xml", read(sheet))
        if strings is not None:
            book.writestr("xl/sharedStrings.xml", read(strings))


def strings_bomb(path, mib, kind="long"):
    long_string = "<si/>" if kind == "empty" else "<si><t>" + "kettle " * 4096 + "</t></si>"
    repeats = int(mib) * (1 << 20) // len(long_string) + 1
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as book:
        workbook_parts(book, True)
        book.writestr("xl/worksheets/sheet1.xml", f"""<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>""")
        with book.open("xl/sharedStrings.xml", "w", force_zip64=True) as part:
            part.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<sst xmlns="{MAIN}">'.encode())
            block = (long_string * 64).encode()
            for _ in range(repeats // 64 + 1):
                part.write(block)
            part.write(b"</sst>")


def formulas(path):
    import openpyxl
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Formulas"
    sheet.append(["Kettle", 24.5, "=B1*2", "=A1&\" each\""])
    sheet.append(["=SUM(B1:B1)", "Teapot", 3])
    book.save(path)


def ods_package(path, content, manifest_entries=""):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as book:
        book.writestr(zipfile.ZipInfo("mimetype"), ODS_TYPE, compress_type=zipfile.ZIP_STORED)
        for name, data, stored in content:
            book.writestr(name, data, compress_type=zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED)
        book.writestr("META-INF/manifest.xml", f"""<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3"><manifest:file-entry manifest:full-path="/" manifest:version="1.3" manifest:media-type="{ODS_TYPE}"/>{manifest_entries}</manifest:manifest>""")


def content_xml(tables):
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content '
            b'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            b'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            b'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3"><office:body>'
            b'<office:spreadsheet>' + tables + b'</office:spreadsheet></office:body></office:document-content>')


def ods(path, tables):
    ods_package(path, [("content.xml", content_xml(read(tables)), False)],
                '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>')


def encrypted(data, key):
    """The entry as an office suite stores it with a password: deflated, then encrypted (here with a
    keystream of SHA-256 blocks; the reader must not need to know how)."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = compressor.compress(data) + compressor.flush()
    stream = b"".join(hashlib.sha256(key + i.to_bytes(8, "little")).digest()
                      for i in range(len(packed) // 32 + 1))
    return bytes(a ^ b for a, b in zip(packed, stream)), len(data)


def ods_encrypted(path):
    tables = (b'<table:table table:name="Secret"><table:table-row><table:table-cell office:value-type="string">'
              b'<text:p>Steel kettle</text:p></table:table-cell></table:table-row></table:table>')
    entries = []
    manifest = ""
    for number, (name, data) in enumerate([("content.xml", content_xml(tables)),
                                           ("styles.xml", b'<?xml version="1.0"?><office:document-styles '
                                            b'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"/>')]):
        sealed, size = encrypted(data, b"secret" + bytes([number]))
        entries.append((name, sealed, True))
        manifest += f"""<manifest:file-entry manifest:full-path="{name}" manifest:media-type="text/xml" manifest:size="{size}"><manifest:encryption-data manifest:checksum-type="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0#sha256-1k" manifest:checksum="AAAA"><manifest:algorithm manifest:algorithm-name="http://www.w3.org/2001/04/xmlenc#aes256-cbc" manifest:initialisation-vector="AAAAAAAAAAAAAAAAAAAAAA=="/><manifest:start-key-generation manifest:start-key-generation-name="http://www.w3.org/2000/09/xmldsig#sha256" manifest:key-size="32"/><manifest:key-derivation manifest:key-derivation-name="PBKDF2" manifest:key-size="32" manifest:iteration-count="100000" manifest:salt="AAAAAAAAAAAAAAAAAAAAAA=="/></manifest:encryption-data></manifest:file-entry>"""
    ods_package(path, entries, manifest)


def main():
    kind, path, *arguments = sys.argv[1:]
    {"workbook": workbook, "strings-bomb": strings_bomb, "formulas": formulas, "ods": ods,
     "ods-encrypted": ods_encrypted}[kind](path, *arguments)


if __name__ == "__main__":
    main()
