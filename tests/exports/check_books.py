#!/usr/bin/env python3
"""Reads the supplier reports of register.py suppliers as outside readers do; exits non-zero with the reason.

check_books.py ajpis GAZ_FURNIZORI     xlrd over every annex, LibreOffice recalculating one
check_books.py eon EON_GAZ_RAPORT TEMPLATE.xlsx   zipfile + xml.etree over the three files, LibreOffice opening them
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET

import xlrd

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}


def check(cond, what):
    if not cond:
        sys.exit("FAILED: " + what)


def data_rows(sheet, first, marker_col=1):
    rows = []
    r = first
    while r < sheet.nrows and sheet.cell_value(r, 0) != "" and sheet.cell_value(r, marker_col) not in ("", "TOTAL"):
        rows.append([sheet.cell_value(r, c) for c in range(sheet.ncols)])
        r += 1
    return rows


def libreoffice(src, fmt, outdir):
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    try:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", fmt,
                        "--outdir", outdir, src], check=True, capture_output=True, timeout=180)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    out = os.path.join(outdir, os.path.splitext(os.path.basename(src))[0] + "." + fmt.split(":")[0])
    check(os.path.exists(out), "LibreOffice converted " + src)
    return out


def ajpis(folder):
    found = sorted(os.path.relpath(p, folder) for p in glob.glob(os.path.join(folder, "*", "*.xls")))
    check(found == ["A_B Energie/Anexa16.xls", "E-ON GAZ/Anexa15.xls", "E-ON GAZ/Anexa2.xls",
                    "nespecificat/Anexa2.xls"], "files: %s" % found)
    book = xlrd.open_workbook(os.path.join(folder, "E-ON GAZ", "Anexa2.xls"))
    check([s.name for s in book.sheets()] == ["Anexa2"], "Anexa2 sheets")
    s = book.sheet_by_index(0)
    check(s.cell_value(1, 2) == "CLUJ" and s.cell_value(2, 2) == "4305857" and s.cell_value(3, 2) == "Sancraiu",
          "Anexa2 heading")
    check(s.cell_value(7, 4) == "11" and s.cell_value(7, 6) == "2024", "month and year")
    rows = data_rows(s, 12)
    check([r[1] for r in rows] == ["IONESCU", "POPESCU ION VASILE"], "Anexa2 rows by name, RESPINS left out")
    check(rows[0][0] == 1 and rows[1][0] == 2, "running numbers")
    check(rows[0][3] == "Sancraiu Str. Mica 2" and rows[0][4] == "13/10.11.2024", "address and decision")
    check(rows[0][6] == 0.0 and s.cell_type(12, 6) == xlrd.XL_CELL_NUMBER, "VENITM 0 written as 0")
    check(rows[1][10] == 200 and rows[1][5] == 2, "amount and members")
    check(s.cell_value(17, 1) == "Ion Primarul" and s.cell_value(17, 8) == "Ana Referent", "signatures")
    b16 = xlrd.open_workbook(os.path.join(folder, "A_B Energie", "Anexa16.xls"))
    check([x.name for x in b16.sheets()] == ["Anexa 16"], "second sheet deleted")
    s16 = b16.sheet_by_index(0)
    check(s16.cell_value(1, 0) == "Judetul 13   CLUJ", "county code and county")
    r16 = data_rows(s16, 9)
    check(len(r16) == 1 and r16[0][1] == "CURENT DOAR" and r16[0][4] == "E1" and r16[0][9] == 30, "Anexa16 row")
    r15 = data_rows(xlrd.open_workbook(os.path.join(folder, "E-ON GAZ", "Anexa15.xls")).sheet_by_index(0), 9)
    check([r[1] for r in r15] == ["POPESCU ION VASILE"] and r15[0][9] == 10, "Anexa15 row")
    # LibreOffice recalculates the totals: the number of beneficiaries, the sums.
    out = tempfile.mkdtemp(prefix="lo-out-")
    try:
        csv = libreoffice(os.path.join(folder, "E-ON GAZ", "Anexa2.xls"), "csv", out)
        lines = open(csv, encoding="utf-8", errors="replace").read().splitlines()
        totals = [l for l in lines if l.startswith("NUMAR BENEFICIARI")]
        check(totals and totals[0].split(",")[2] == "2" and totals[0].split(",")[10] == "450",
              "recalculated totals: %s" % totals)
    finally:
        shutil.rmtree(out, ignore_errors=True)


def eon(folder, template):
    tz = zipfile.ZipFile(template)
    names = ["Ajutoare_Gaz.xlsx", "Suplimente_Gaz.xlsx", "Suplimente_Electrica.xlsx"]
    check(sorted(os.listdir(folder)) == sorted(names), "files: %s" % os.listdir(folder))
    expect = {"Ajutoare_Gaz.xlsx": [["IONESCU", None, 250.0, 1010, "407515", 0.0],
                                    ["POPESCU", "ION VASILE", 200.0, 1010, "407515", 300.0]],
              "Suplimente_Gaz.xlsx": [["POPESCU", "ION VASILE", 10.0, 1010, "407515", 300.0]],
              "Suplimente_Electrica.xlsx": []}
    for name in names:
        path = os.path.join(folder, name)
        z = zipfile.ZipFile(path)
        check(z.namelist() == tz.namelist(), "parts of " + name)
        sheet_part = "xl/worksheets/sheet1.xml"
        for part in tz.namelist():
            if part != sheet_part:
                check(z.read(part) == tz.read(part), "%s: part %s kept byte for byte" % (name, part))
        root = ET.fromstring(z.read(sheet_part))
        troot = ET.fromstring(tz.read(sheet_part))
        for tag in ("m:cols", "m:pageMargins", "m:pageSetup", "m:headerFooter", "m:sheetViews"):
            check(ET.tostring(root.find(tag, NS)) == ET.tostring(troot.find(tag, NS)), name + " keeps " + tag)
        rows = root.findall("m:sheetData/m:row", NS)
        check(ET.tostring(rows[0]) == ET.tostring(troot.find("m:sheetData/m:row", NS)), name + ": heads kept")
        shared = [si.findtext("m:t", namespaces=NS) for si in
                  ET.fromstring(z.read("xl/sharedStrings.xml")).findall("m:si", NS)]
        heads = [shared[int(c.findtext("m:v", namespaces=NS))] for c in rows[0].findall("m:c", NS)]
        check(len(heads) == 27 and heads[0] == "CRC" and heads[26] == "Luna Ajutor", "27 heads")

        def value(c):
            if c is None:
                return None
            if c.get("t") == "inlineStr":
                return c.findtext("m:is/m:t", namespaces=NS)
            v = c.findtext("m:v", namespaces=NS)
            return None if v is None else float(v)
        got = []
        for row in rows[1:]:
            cells = {c.get("r").rstrip("0123456789"): c for c in row.findall("m:c", NS)}
            got.append([value(cells.get(col)) for col in ("H", "I", "D", "J", "O", "Z")])
            check(value(cells.get("AA")) == "202411", "Luna Ajutor")
            check(value(cells.get("B")) == "Sancraiu" and value(cells.get("F")) == 0.0 and
                  value(cells.get("A")) is None, "Primarie, Ajutor Local, CRC")
        check(got == expect[name], "%s rows: %s" % (name, got))
        dim = root.find("m:dimension", NS).get("ref")
        check(dim == "A1:AA%d" % max(1, len(rows)), "dimension " + dim)
    # LibreOffice opens them and reads the same cells.
    out = tempfile.mkdtemp(prefix="lo-out-")
    try:
        csv = libreoffice(os.path.join(folder, "Ajutoare_Gaz.xlsx"), "csv", out)
        lines = open(csv, encoding="utf-8").read().splitlines()
        check(len(lines) == 3 and lines[0].startswith("CRC,Primarie,Nr Dispozitie") and
              lines[2].split(",")[7:9] == ["POPESCU", "ION VASILE"] and lines[2].split(",")[26] == "202411",
              "LibreOffice reads: %s" % lines)
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    if sys.argv[1] == "ajpis":
        ajpis(sys.argv[2])
    else:
        eon(sys.argv[2], sys.argv[3])
    print("OK")
