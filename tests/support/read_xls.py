#!/usr/bin/python3
"""Reads .xls files back for the tests, as a program other than the writer sees them.

  read_xls.py dump FILE          the workbook as xlrd reads it, one fact a line
  read_xls.py stream FILE OUT    checks the compound file's structure and copies its
                                 "Workbook" stream to OUT

Texts are printed with backslash, tab, CR and LF escaped. Any warning of the reader
fails the run (exit status 1, message on stderr).
"""
import io
import struct
import sys

import xlrd
from xlrd import compdoc

FREE, END, FATSECT, DIFSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC


def fail(message):
    sys.stderr.write(message + "\n")
    sys.exit(1)


def escape(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\r", "\\r").replace("\n", "\\n"))


def check_log(log):
    text = log.getvalue()
    if "WARNING" in text or "ERROR" in text:
        fail(text)


def dump(path):
    log = io.StringIO()
    book = xlrd.open_workbook(path, formatting_info=True, logfile=log)
    check_log(log)
    out = ["sheets\t%d" % book.nsheets]
    sheet = book.sheet_by_index(0)
    out.append("name\t" + escape(sheet.name))
    out.append("size\t%d\t%d" % (sheet.nrows, sheet.ncols))
    for column, info in sorted(sheet.colinfo_map.items()):
        out.append("width\t%d\t%d" % (column, info.width))
    for index, xf in enumerate(book.xf_list):
        font = book.font_list[xf.font_index]
        a, b = xf.alignment, xf.border
        out.append("xf\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d" % (
            index, escape(font.name), font.height, font.weight, font.colour_index,
            font.italic, font.underline_type, font.escapement, xf.format_key,
            a.hor_align, a.vert_align, a.rotation,
            b.left_line_style + b.right_line_style + b.top_line_style + b.bottom_line_style,
            xf.background.fill_pattern))
    for row in range(sheet.nrows):
        for column in range(sheet.row_len(row)):
            cell = sheet.cell(row, column)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            if cell.ctype != xlrd.XL_CELL_TEXT:
                fail("cell %d,%d is not text" % (row, column))
            out.append("cell\t%d\t%d\t%d\t%s" % (row, column, cell.xf_index, escape(cell.value)))
    sys.stdout.write("\n".join(out) + "\n")


def check_structure(data):
    """The checks a strict reader makes: every sector is accounted for exactly once."""
    if len(data) % 512 or data[:8] != b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1":
        fail("not a compound file of whole 512-byte sectors")
    (minor, major, order, shift, mini_shift, dir_sectors, fat_count, dir_start, _, cutoff,
     minifat_start, minifat_count, difat_start, difat_count) = struct.unpack_from(
        "<HHHHH6xIIIIIIIII", data, 24)
    if (major, order, shift, mini_shift, dir_sectors, cutoff) != (3, 0xFFFE, 9, 6, 0, 4096):
        fail("header fields of a version 3 file expected")
    sectors = len(data) // 512 - 1
    sector = lambda n: data[512 * (n + 1):512 * (n + 2)]
    fat_sectors = [s for s in struct.unpack_from("<109I", data, 76) if s != FREE]
    next_difat = difat_start
    for _ in range(difat_count):
        entries = struct.unpack("<128I", sector(next_difat))
        fat_sectors += [s for s in entries[:127] if s != FREE]
        next_difat = entries[127]
    if next_difat != END or len(fat_sectors) != fat_count:
        fail("DIFAT does not list the header's %d FAT sectors" % fat_count)
    fat = []
    for s in fat_sectors:
        fat += struct.unpack("<128I", sector(s))
    if fat.count(FATSECT) != fat_count or fat.count(DIFSECT) != difat_count:
        fail("FAT and DIFAT sectors are not marked in the FAT")
    owner = {}

    def walk(start, what):
        chain, s = [], start
        while s != END:
            if s >= sectors or s in owner:
                fail("%s chain runs into sector %d" % (what, s))
            owner[s] = what
            chain.append(s)
            s = fat[s]
        return chain

    for s, value in enumerate(fat[:sectors]):
        if value in (FATSECT, DIFSECT):
            owner[s] = "table"
    directory = walk(dir_start, "directory")
    walk(minifat_start, "minifat")
    if len([s for s in owner if owner[s] == "minifat"]) != minifat_count:
        fail("mini FAT sector count is wrong")
    root_start, root_size = struct.unpack_from("<IQ", sector(directory[0]), 116)
    walk(root_start, "ministream")
    if root_size % 64:
        fail("mini stream size is not whole mini sectors")
    entry = sector(directory[0])[128:256]
    start, size = struct.unpack_from("<IQ", entry, 116)
    if size >= cutoff:
        walk(start, "stream")
    if any(fat[s] != FREE for s in range(sectors) if s not in owner) or len(owner) != sectors:
        fail("sectors in the file belong to no chain")


def stream(path, target):
    with open(path, "rb") as f:
        data = f.read()
    check_structure(data)
    log = io.StringIO()
    doc = compdoc.CompDoc(data, logfile=log)
    content = doc.get_named_stream("Workbook")
    check_log(log)
    with open(target, "wb") as f:
        f.write(content)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "dump":
        dump(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "stream":
        stream(sys.argv[2], sys.argv[3])
    else:
        fail(__doc__)
