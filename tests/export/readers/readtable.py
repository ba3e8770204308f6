#!/usr/bin/env python3
"""Reads a results file with a reader that is not Tolvane Desk's own and prints what it found as
JSON: {"sheets": [{"name": ..., "rows": [[cell, ...], ...]}], "problems": [...], "bom": bool}.
"bom" tells whether the file starts with the UTF-8 byte-order mark (which is not part of the text).

A cell is [kind, value]: kind "s" text, "n" number, "e" empty, "h" a header cell (HTML).
Usage: readtable.py csv|doc|html|txt|xls|xlsx FILE
"""
import csv
import html.parser
import json
import re
import subprocess
import sys


class TableParser(html.parser.HTMLParser):
    """Collects the rows of every table and checks that elements nest and close."""

    VOID = {"meta", "br", "hr", "img", "link", "input", "col", "wbr", "area", "base", "source"}

    def __init__(self, lenient=False):
        super().__init__(convert_charrefs=True)
        # unrtf starts a row or a cell only at the first plain word in it: a cell that begins with
        # an escaped character has that character printed just before its <td>, and a row that
        # begins with empty cells gets its <tr> late. Lenient reading puts both where they belong.
        self.lenient = lenient
        self.row_open = False
        self.pending = ""
        self.rows = []
        self.cell = None
        self.stack = []
        self.problems = []
        self.doctype = None
        self.charset = None
        self.title = None
        self.tags = []

    def handle_decl(self, decl):
        self.doctype = decl

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == "meta":
            for name, value in attrs:
                if name == "charset":
                    self.charset = value
        if tag not in self.VOID:
            self.stack.append(tag)
        if tag == "tr":
            if not (self.lenient and self.row_open):
                self.rows.append([])
            self.row_open = True
        elif tag in ("td", "th"):
            if not self.row_open:
                self.rows.append([])
                self.row_open = True
            self.cell = [("h" if tag == "th" else "s"), self.pending]
            self.pending = ""
        elif tag == "br" and self.cell is not None:
            self.cell[1] += "\n"
        elif tag == "title":
            self.title = ""

    def handle_endtag(self, tag):
        if tag in self.VOID:
            return
        if not self.stack or self.stack[-1] != tag:
            self.problems.append("unexpected </%s>, open: %s" % (tag, self.stack))
        else:
            self.stack.pop()
        if tag == "tr":
            self.row_open = False
        if tag in ("td", "th") and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell[1] += data
        elif self.lenient and data.strip():
            self.pending += data
        elif self.stack and self.stack[-1] == "title":
            self.title += data


def read_html_text(text, complete_document, lenient=False):
    parser = TableParser(lenient)
    parser.feed(text)
    parser.close()
    problems = list(parser.problems)
    if parser.stack:
        problems.append("left open: %s" % parser.stack)
    if complete_document:
        if (parser.doctype or "").lower() != "doctype html":
            problems.append("doctype: %r" % parser.doctype)
        if (parser.charset or "").lower() != "utf-8":
            problems.append("charset: %r" % parser.charset)
        if not parser.title:
            problems.append("no title")
        if parser.tags[:1] != ["html"] or "body" not in parser.tags:
            problems.append("not an html document: %s" % parser.tags[:5])
    return parser.rows, problems, parser.tags


def declared_charset(data):
    """The charset a page's <meta> declares, as a browser finds it; utf-8 when none."""
    found = re.search(rb"<meta[^>]*charset\s*=\s*[\"']?([A-Za-z0-9_:.-]+)", data, re.IGNORECASE)
    label = found.group(1).decode("ascii").lower() if found else "utf-8"
    # Browsers read the Latin-1 and ASCII labels as Windows-1252 (the WHATWG encoding list).
    return "cp1252" if label in ("iso-8859-1", "latin1", "us-ascii", "ascii") else label


def unescape_xlsx(text):
    """A workbook's text escapes a character XML cannot hold as _xHHHH_; Excel reads it back."""
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def read(kind, path):
    problems = []
    if kind == "csv":
        with open(path, "rb") as f:
            data = f.read()
        global BOM
        BOM = data.startswith(b"\xef\xbb\xbf")
        data = data.decode("utf-8-sig")
        rows = [[["s", v] for v in row] for row in csv.reader(data.splitlines(keepends=True), strict=True)]
        if data and not data.endswith("\r\n"):
            problems.append("last line does not end with CR LF")
        return [{"name": "", "rows": rows}], problems
    if kind == "txt":
        with open(path, newline="", encoding="utf-8") as f:
            lines = f.read().split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        return [{"name": "", "rows": [[["s", line]] for line in lines]}], problems
    if kind == "html":
        # Read as a browser reads it: in the charset the page declares.
        with open(path, "rb") as f:
            data = f.read()
        rows, problems, tags = read_html_text(data.decode(declared_charset(data)), True)
        return [{"name": "", "rows": rows, "tables": tags.count("table")}], problems
    if kind == "doc":
        with open(path, "rb") as f:
            if not f.read(6) == b"{\\rtf1":
                problems.append("not an RTF document")
        out = subprocess.run(["unrtf", "--html", path], capture_output=True, check=True).stdout.decode("utf-8")
        rows, _, _ = read_html_text(out, False, lenient=True)
        # unrtf marks bold text; the cells' text is what matters.
        return [{"name": "", "rows": [[["s", c[1].replace("\n", "")] for c in row] for row in rows]}], problems
    if kind == "xls":
        import xlrd

        book = xlrd.open_workbook(path)
        sheets = []
        kinds = {xlrd.XL_CELL_EMPTY: "e", xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_NUMBER: "n"}
        for sheet in book.sheets():
            rows = []
            for r in range(sheet.nrows):
                rows.append([[kinds.get(c.ctype, "?%d" % c.ctype), c.value] for c in sheet.row(r)])
            sheets.append({"name": sheet.name, "rows": rows})
        return sheets, problems
    if kind == "xlsx":
        import openpyxl
        import shutil
        import tempfile

        # openpyxl goes by the name: a workbook saved under another one is read from a copy.
        if not path.lower().endswith(".xlsx"):
            global COPY_FOLDER
            COPY_FOLDER = tempfile.TemporaryDirectory()  # removed when the reader ends
            copy = COPY_FOLDER.name + "/copy.xlsx"
            shutil.copyfile(path, copy)
            path = copy
        book = openpyxl.load_workbook(path, read_only=True)
        sheets = []
        for sheet in book.worksheets:
            rows = []
            for row in sheet.iter_rows(values_only=True):
                cells = []
                for v in row:
                    if v is None:
                        cells.append(["e", ""])
                    elif isinstance(v, (int, float)):
                        cells.append(["n", v])
                    else:
                        cells.append(["s", unescape_xlsx(v)])
                rows.append(cells)
            sheets.append({"name": sheet.title, "rows": rows})
        return sheets, problems
    raise SystemExit("unknown kind " + kind)


COPY_FOLDER = None
BOM = False


def main():
    kind, path = sys.argv[1], sys.argv[2]
    sheets, problems = read(kind, path)
    json.dump({"sheets": sheets, "problems": problems, "bom": BOM}, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
