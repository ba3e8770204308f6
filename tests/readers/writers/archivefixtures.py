#!/usr/bin/env python3
"""Writes the archive, PDF and bomb fixtures of tst_archivereaders with Python's own zipfile,
tarfile and gzip (and the zstd program), each read back by Python before it is used.
usage: archivefixtures.py KIND PATH [ARGUMENT]"""
import gzip
import io
import os
import random
import subprocess
import sys
import tarfile
import zipfile


class Cp437Info(zipfile.ZipInfo):
    """A member whose name is stored in code page 437 without the UTF-8 flag, as old writers do."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("cp437"), self.flag_bits & ~0x800


def workbook_bytes(title, line):
    import openpyxl
    book = openpyxl.Workbook()
    book.active.title = title
    book.active.append([line, 12.5])
    data = io.BytesIO()
    book.save(data)
    return data.getvalue()


# (name, how it is stored, content): a member's content says its name, so a record shows whether it
# is named by its own member.
ZIP_MEMBERS = [
    ("a.txt", "ascii", b"a.txt kettle\n"),
    ("cr\u00e8me.txt", "utf8", "cr\u00e8me.txt kettle\n".encode()),
    ("b.txt", "ascii", b"b.txt kettle\n"),
    ("\u65e5\u672c.txt", "utf8", "\u65e5\u672c.txt kettle\n".encode()),
    ("Gr\u00f6\u00dfe \u00e9t\u00e9.txt", "cp437", "Gr\u00f6\u00dfe kettle\n".encode()),
    ("c.txt", "ascii", b"c.txt kettle\n"),
    ("B\u00fccher.xlsx", "utf8", None),
    ("Bild \u00e4.bin", "utf8", b"\x89PNG\0\0\0 kettle\n"),
    ("d.txt", "ascii", b"d.txt kettle\n"),
]


def names_zip(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, stored, content in ZIP_MEMBERS:
            if content is None:
                content = workbook_bytes("Preise", name + " kettle")
            info = Cp437Info(name) if stored == "cp437" else zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, content)
    # Read back: the names and their flags are what the table says.
    with zipfile.ZipFile(path) as archive:
        infos = archive.infolist()
        assert [i.filename for i in infos] == [m[0] for m in ZIP_MEMBERS]
        for info, (_, stored, _) in zip(infos, ZIP_MEMBERS):
            assert bool(info.flag_bits & 0x800) == (stored == "utf8"), info.filename


TAR_MEMBERS = [
    ("a.txt", b"a.txt kettle\nspoon\nsecond kettle\n"),
    ("cr\u00e8me.txt", "cr\u00e8me.txt kettle\n".encode()),
    ("sub/b.txt", b"b.txt kettle"),  # no last line feed
    ("picture.bin", b"\x89PNG\0\0\0 kettle\n"),
    ("book.xlsx", None),
]


def plain_tar(tar_format):
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w", format=tar_format) as archive:
        folder = tarfile.TarInfo("sub")
        folder.type = tarfile.DIRTYPE
        archive.addfile(folder)
        for name, content in TAR_MEMBERS:
            if content is None:
                content = workbook_bytes("Kettles", "book.xlsx kettle")
            info = tarfile.TarInfo(name)
            info.size = len(content)
            archive.addfile(info, io.BytesIO(content))
    return data.getvalue()


def old_unix_tar():
    """A tar as Unix V7 wrote it: ustar headers with the magic, version and owner names blanked
    and the checksum made again."""
    blocks = bytearray(plain_tar(tarfile.USTAR_FORMAT))
    at = 0
    while at + 512 <= len(blocks) and any(blocks[at:at + 512]):
        header = blocks[at:at + 512]
        size = int(header[124:136].rstrip(b"\0 ") or b"0", 8)
        header[257:500] = bytes(243)
        header[148:156] = b" " * 8
        header[148:156] = b"%06o\0 " % sum(header)
        blocks[at:at + 512] = header
        at += 512 + (size + 511) // 512 * 512
    return bytes(blocks)


def tar(path, compression):
    data = plain_tar(tarfile.GNU_FORMAT if compression == "gnu" else tarfile.PAX_FORMAT)
    if compression == "v7":
        data = old_unix_tar()
    if compression in ("", "gnu", "v7"):
        open(path, "wb").write(data)
    elif compression == "zst":
        subprocess.run(["zstd", "-q", "-c"], input=data, stdout=open(path, "wb"), check=True)
        data = subprocess.run(["zstd", "-d", "-c", path], stdout=subprocess.PIPE, check=True).stdout
    else:
        with tarfile.open(path, "w:" + compression, format=tarfile.PAX_FORMAT) as archive:
            with tarfile.open(fileobj=io.BytesIO(data)) as source:
                for member in source.getmembers():
                    archive.addfile(member, source.extractfile(member) if member.isfile() else None)
    # Read back by Python's reader (a compressed stream as it expands).
    with tarfile.open(fileobj=io.BytesIO(data) if compression == "zst" else open(path, "rb")) as archive:
        names = [m.name for m in archive.getmembers() if m.isfile()]
        assert names == [m[0] for m in TAR_MEMBERS], names


def pdf(objects):
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def hand_pdf(path, damage):
    content = b"BT /F1 12 Tf 72 720 Td (Steel kettle 24.50) Tj ET"
    stream = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
    font = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    page = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
            b"/Resources << /Font << /F1 5 0 R >> >> >>")
    catalog = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects = {
        "whole": [catalog, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page, stream, font],
        # a pages node whose kid is a pages node whose kid is the first again
        "page tree loop": [catalog, b"<< /Type /Pages /Kids [6 0 R] /Count 1 >>", page, stream, font,
                           b"<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 1 >>"],
        # the pages node among its own kids
        "pages node its own kid": [catalog, b"<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", page,
                                   stream, font],
        # objects that are nothing but a reference to themselves
        "pages object refers to itself": [catalog, b"2 0 R", page, stream, font],
        "page count refers to itself": [catalog, b"<< /Type /Pages /Kids [3 0 R] /Count 6 0 R >>", page,
                                        stream, font, b"6 0 R"],
        "page content refers to itself": [catalog, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
                                          b"4 0 R", font],
    }[damage]
    open(path, "wb").write(pdf(objects))


def bomb_text(ratio_low, ratio_high, size):
    """Price-list text of size bytes that gzip shrinks between ratio_low and ratio_high times: the
    more lines of random numbers, the less it shrinks."""
    for share in [0.0005 * 1.25 ** step for step in range(40)]:
        r = random.Random(7)
        lines = []
        total = 0
        while total < size:
            if r.random() < share:
                line = "item %010d price %d.%02d\n" % (r.randrange(10 ** 10), r.randrange(10000), r.randrange(100))
            else:
                line = "steel kettle 24.50 in stock\n"
            lines.append(line)
            total += len(line)
        text = "".join(lines).encode()
        ratio = len(text) / len(gzip.compress(text, 9))
        if ratio_low <= ratio <= ratio_high:
            return text
    raise SystemExit("no text shrinks between %s and %s times" % (ratio_low, ratio_high))


def bomb(path, kind):
    """kind: gzip-RATIO (text that expands RATIO times), or nested-RATIO (a zip holding, stored, a zip
    holding the text stored: each byte of text is written twice, once in the scratch copy of the
    inner zip and once as text)."""
    shape, ratio = kind.split("-")
    ratio = float(ratio)
    text = bomb_text(ratio * 0.9, ratio * 1.1, 3_000_000)
    if shape == "gzip":
        open(path, "wb").write(gzip.compress(text, 9))
        assert gzip.decompress(open(path, "rb").read()) == text
        return
    inner = io.BytesIO()
    with zipfile.ZipFile(inner, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("list.txt", text)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        archive.writestr("inner.zip", inner.getvalue())
    with zipfile.ZipFile(path) as archive:
        with zipfile.ZipFile(io.BytesIO(archive.read("inner.zip"))) as nested:
            assert nested.read("list.txt") == text


def main():
    kind, path = sys.argv[1], sys.argv[2]
    argument = sys.argv[3] if len(sys.argv) > 3 else ""
    if kind == "names-zip":
        names_zip(path)
    elif kind == "tar":
        tar(path, argument)
    elif kind == "pdf":
        hand_pdf(path, argument)
    elif kind == "bomb":
        bomb(path, argument)
    else:
        raise SystemExit("unknown kind " + kind)
    # The size of what was written, for the test's arithmetic.
    print(os.path.getsize(path))


if __name__ == "__main__":
    main()
