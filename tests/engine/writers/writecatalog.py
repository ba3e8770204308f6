#!/usr/bin/env python3
"""Writes the test catalogs of tst_catalogkinds with outside writers: openpyxl (.xlsx), xlwt
(.xls), odfpy (.ods) and reportlab (PDF). usage: writecatalog.py KIND PATH"""
import datetime
import sys


def xlsx(path):
    import openpyxl
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Kettles"
    sheet.append(["Item", "Price", "Note"])
    sheet.append(["Steel kettle", 24.5, datetime.date(2024, 3, 1)])
    sheet["B2"].number_format = "0.00"
    sheet["C2"].number_format = "yyyy-mm-dd"
    sheet.append([])
    sheet["A4"] = "Glass teapot"
    sheet["B4"] = 1234.5
    sheet["B4"].number_format = "#,##0.00"
    sheet["C4"] = "=B2*2"  # no cached value: the formula is never shown
    sheet.append(["Tea\tcosy", 7, 0.25])
    sheet["C5"].number_format = "0%"
    sheet.append(["caf\u00e9 \u2615 kettle", -3.456])
    sheet["B6"].number_format = '"$"0.0'
    second = book.create_sheet("Teapots")
    second["A1"] = "Cast iron teapot"
    second["B1"] = 31
    second["A3"] = "Clay teapot"
    second["B3"] = 12
    book.save(path)


def xls(path):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Kettles")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    rows = {0: ["Item", "Price", "Note"], 1: ["Steel kettle", 24.5, None], 3: ["Glass teapot", 1234.5],
            4: ["Tea cosy", 7, 0.25], 5: ["caf\u00e9 \u2615 kettle", -3.456]}
    for r, cells in rows.items():
        for c, value in enumerate(cells):
            if value is not None:
                sheet.write(r, c, value)
    sheet.write(1, 2, datetime.date(2024, 3, 1), date_style)
    second = book.add_sheet("Teapots")
    second.write(0, 0, "Cast iron teapot")
    second.write(0, 1, 31)
    second.write(2, 0, "Clay teapot")
    second.write(2, 1, 12)
    book.save(path)


def ods(path):
    from odf.opendocument import OpenDocumentSpreadsheet
    from odf.table import Table, TableRow, TableCell
    from odf.text import P

    def row(table, cells, repeat=None):
        r = TableRow(numberrowsrepeated=repeat) if repeat else TableRow()
        for cell in cells:
            if cell is None:
                r.addElement(TableCell())
                continue
            shown, attributes = cell
            c = TableCell(**attributes)
            if shown is not None:
                c.addElement(P(text=shown))
            r.addElement(c)
        table.addElement(r)

    doc = OpenDocumentSpreadsheet()
    kettles = Table(name="Kettles")
    row(kettles, [("Item", {}), ("Price", {}), ("Note", {})])
    row(kettles, [("Steel kettle", {}), ("24.50", {"valuetype": "float", "value": "24.5"}),
                  ("2024-03-01", {"valuetype": "date", "datevalue": "2024-03-01"})])
    row(kettles, [None, None])
    row(kettles, [("Glass teapot", {}), ("1,234.50", {"valuetype": "float", "value": "1234.5"}),
                  ("49.00", {"valuetype": "float", "value": "49", "formula": "of:=[.B2]*2"})])
    row(kettles, [("Tea cosy", {}), ("7", {"valuetype": "float", "value": "7"}),
                  ("25%", {"valuetype": "percentage", "value": "0.25"})])
    row(kettles, [("caf\u00e9 \u2615 kettle", {}), (None, {"valuetype": "float", "value": "-3.456"}),
                  None, ("x", {"numbercolumnsrepeated": 2})])
    row(kettles, [None], repeat=1000)  # the empty rows a sheet ends with
    doc.spreadsheet.addElement(kettles)
    teapots = Table(name="Teapots")
    row(teapots, [("Cast iron teapot", {}), ("31", {"valuetype": "float", "value": "31"})])
    row(teapots, [None])
    row(teapots, [("Clay teapot", {}), ("12", {"valuetype": "float", "value": "12"})])
    doc.spreadsheet.addElement(teapots)
    doc.save(path)


def pdf(path, password=None):
    from reportlab.pdfgen import canvas
    page = canvas.Canvas(path, encrypt=password) if password else canvas.Canvas(path)
    page.setFont("Helvetica", 12)
    page.drawString(72, 760, "Price list")
    # Two columns side by side: a record holds both.
    page.drawString(72, 720, "Steel kettle")
    page.drawString(400, 720, "24.50")
    page.drawString(72, 700, "Glass teapot")
    page.drawString(400, 700, "31.00")
    page.showPage()
    page.setFont("Helvetica", 12)
    page.drawString(72, 760, "Clay teapot")
    page.drawString(400, 760, "12.00")
    page.save()


if __name__ == "__main__":
    kind, target = sys.argv[1], sys.argv[2]
    if kind == "pdf-locked":
        pdf(target, "secret")
    else:
        {"xlsx": xlsx, "xls": xls, "ods": ods, "pdf": pdf}[kind](target)
