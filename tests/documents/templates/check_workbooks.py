#!/usr/bin/env python3
"""Reads the shipped workbook templates with xlrd and checks the markers the reports rely on."""
# Usage: check_workbooks.py RESOURCES_DIR  -> prints one line per problem, then "checked N".
# The .fods sources are read too: every SUM in a totals row must run from the row just above the
# data row through the data row, so rows inserted at the data row are counted.
import os
import re
import sys
import xml.etree.ElementTree as ET

import xlrd

F = "=f"  # a formula cell

# file -> list of (sheet name, data row or None, data-row cells from column A, {cell: text})
EXPECTED = {
    "StabilireU.xls": [
        ("Dispozitie", None, None, {}),
        ("Anexa 1", 8, ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#NR_MEMBRI", F, "#CUANTUM", "#NR_LUNI", F, "#DBF"],
         {}),
        ("Anexa 2", 8, ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#NR_MEMBRI", "#SUMAL", "#SUMAG", "#SUMAE",
                        "#SUMAT", "#DBF"], {}),
    ],
    "Stat.xls": [
        ("Cumulat", 11, ["%NRCRT", "#Titular", "#CNP", "#NRDISP", "#DATADISP", "#ADRESA", "#CUANTUM", "#NR_LUNI",
                         "#TOTAL", "#SUMAL", "#SUMAG", "#SUMAT", "#SUMAE", F, "#DBF"], {"B12": "TOTAL GENERAL"}),
        ("Ajutoare", 11, ["%NRCRT", "#Titular", "#CNP", "#NRDISP", "#DATADISP", "#ADRESA", "#CUANTUM", "#NR_LUNI",
                          "#TOTAL", "#DBF"], {"B12": "TOTAL GENERAL"}),
        ("Suplimente", 11, ["%NRCRT", "#Titular", "#CNP", "#NRDISP", "#DATADISP", "#ADRESA", "#SUMAL", "#SUMAG",
                            "#SUMAT", "#SUMAE", F, "#DBF"], {"B12": "TOTAL GENERAL"}),
    ],
    "RapBanci.xls": [("Raport", 8, ["%NRCRT", "#SUBSEMN", "#CNP", "#LOCALIT", "#ADRESA", "#SUMAL", "#CONT", "#DBF"],
                      {"B9": "TOTAL"})],
    "Anexa14.xls": [("Anexa 14", 10, ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#CODCLT", "#VENITM", "#SUMAT",
                                      "#NR_DISP", "#DBF"], {})],
    "Anexa17.xls": [("Anexa 17", 10, ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#NR_DISP", "#NR_MEMBRI", "#VENITM",
                                      "#SUMAL", "#DBF"], {})],
    "Anexa15.xls": [
        ("Anexa 15", 10, ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#CODCLG", "#PODG", "#NR_MEMBRI", "#VENITM",
                          "#NR_DISP", "#SUMAG", "#DBF"], {}),
        ("Anexa15Furnizor", 10, ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#FURNG", "#CODCLG", "#PODG",
                                 "#NR_MEMBRI", "#VENITM", "#NR_DISP", "#SUMAG", "#DBF"], {}),
    ],
    "Anexa16.xls": [
        ("Anexa 16", 10, ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#CODCLE", "#PODE", "#NR_MEMBRI", "#VENITM",
                          "#NR_DISP", "#SUMAE", "#DBF"], {}),
        ("Anexa16Furnizor", 10, ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#FURNE", "#CODCLE", "#PODE",
                                 "#NR_MEMBRI", "#VENITM", "#NR_DISP", "#SUMAE", "#DBF"], {}),
    ],
    "ListaPers.xls": [("ListaPers", 6, ["%NRCRT", "#TITULAR", "#CNP", "#VENIT", "#CALITATE", F, "#DATAN", "#DBF"], {})],
    "SitMem.xls": [("Situatia Membrilor", 5, ["%NRCRT", "#NUMET", "#PRENUMET", "#CNPT", "#NUMEM", "#PRENUMEM",
                                              "#CNPM", "#LOC", "#DBF"], {})],
    "Control.xls": [("CSL", 4, ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#CODTIT", "#NR_MEMBRI", "#VENITM",
                                "#NR_DISP", "#CUANTUM", 0.0, "#JUD", "#PRIMARIE", "#LUNA", "#AN", "#STCIV",
                                "#SITSCOL", "#TVENIT", "#NRCAM", "#DBF"], {})],
    "Anexa2.xls": [("Anexa2", 13, ["%NRCRT", "#SUBSEMN", "#CNP", "#ADRESA", "#NR_DISP", "#NR_MEMBRI", "#VENITM",
                                   "#CODCLG", "#PODG", F, "#CUANTUM", "#DBF"],
                    {"A10": "NUMAR BENEFICIARI", "D10": "TOTALURI --- >"})],
    "Anexa2BC.xls": [("Anexa2", 11, ["%NRCRT", "#SUBSEMN", "#CNP", "#ADRESA", "#CODCLG", "#PODG", "#NR_MEMBRI",
                                     "#VENITM", "#NR_DISP", F, "#CUANTUM", "#DBF"], {})],
    "TrezAnx2.xls": [("Anexa2", 9, ["%NRCRT", "#NUMEPREN", "#NRPERS", "#CNP", "#SUMA", "#DBF"],
                      {"A1": "#JUDETUL", "E1": "Anexa nr.2", "C2": "#UAT", "A4": "[Situatia]", "A6": "[data]",
                       "B10": "TOTAL", "B12": "[NrPers]", "C12": "persoane", "D14": "Ordonator de credite,",
                       "D15": "[Primar]"})],
    "AJPIS.xls": [(name, 12, ["%NRCRT", "#SUBSEMN", "#CNP", "#ADRESA", "#CODCLG", "#PODG", "#NR_MEMBRI", "#VENITM",
                              "#NR_DISP", F, "#CUANTUM", F, "#DBF"],
                   {"B2": "[JUDET]", "B5": "[CIF]", "D5": "[UAT]", "D17": "[Primar]"} if name == "5luni" else {})
                  for name in ("5luni", "4luni", "3luni", "2luni", "1luna")]
                 + [("RapStat", None, None, {"G76": "[Intocmit]", "C7": 5.0, "C11": 1.0, "C57": 5.0, "C61": 1.0,
                                             "E7": 0.0, "J61": 0.0})],
    "Anexa22.xls": [("Raport", None, None, {"B1": "[UAT]", "L70": "[Intocmit]", "D8": "noiembrie", "D12": "martie",
                                            "D58": "noiembrie", "D62": "martie", "E8": 0.0, "N62": 0.0,
                                            "V62": 0.0})],
    "Anexa23.xls": [("Anexa 23", None, None, {"O1": "ANEXA Nr.23", "A4": "[TIPS]", "C9": "familii", "C10": "persoane singure",
                                              "C31": "familii", "C32": "persoane singure", "D9": 0.0,
                                              "N32": 0.0, "N31": "", "M32": "", "M31": 0.0})],
    "Anexa24.xls": [("Anexa 24", None, None, {"O1": "ANEXA Nr.24", "A4": "[TIPS]", "C9": "familii", "C32": "persoane singure",
                                              "D9": 0.0, "N32": 0.0, "N9": "", "M10": "", "M9": 0.0})],
    "Anexa25.xls": [("Anexa 25", 12, ["%NRCRT", "#SUBSEMN", "#CNP", "#SUMAT", "#DBF"], {})],
}

# Placeholders each workbook must hold somewhere (case-insensitive), beyond the cells above.
PLACEHOLDERS = {
    "StabilireU.xls": ["[JUDET]", "[PRIMAR]", "[SECRETAR]", "[TIPLOC]", "[LOC]", "[DISPNR]", "[DISPDATA]", "[ANUL]",
                       "[LUNA]", "[NR0]", "[NR1]", "[NRLUNI]", "[NRSUP]", "[NRCERERI]", "[DATASTART]", "[PERIOADA]",
                       "[NRAPROB]", "[DATAPLATII]", "[TRIBUNAL]", "[INTOCMIT]"],
    "Stat.xls": ["#JUDET", "#PRIMARIA", "#LUNA", "#P1", "#PRIMAR", "#C1", "#C2", "#I1", "#I2"],
    "RapBanci.xls": ["[UAT]", "[BANCA]", "[LUNA]", "[ANUL]"],
    "Anexa14.xls": ["[JUDET]", "[LOCALIT]", "[LUNA]", "[ANUL]", "[PRIMAR]"],
    "Anexa15.xls": ["[JUDET]", "[LOCALIT]", "[LUNA]", "[ANUL]", "[PRIMAR]"],
    "Anexa16.xls": ["[JUDET]", "[LOCALIT]", "[LUNA]", "[ANUL]", "[PRIMAR]"],
    "Anexa17.xls": ["[JUDET]", "[LOCALIT]", "[LUNA]", "[ANUL]", "[PRIMAR]"],
    "Anexa2.xls": ["[JUDET]", "[CIF]", "[UAT]", "[LUNA]", "[ANUL]", "[PRIMAR]", "[INTOCMIT]"],
    "Anexa2BC.xls": ["[JUDET]", "[UAT]", "[CIF]", "[PRIMAR]", "[LUNA]", "[ANUL]"],
    "Anexa23.xls": ["[UAT]", "[TIPS]", "[INTOCMIT]"],
    "Anexa24.xls": ["[UAT]", "[TIPS]", "[INTOCMIT]"],
    "Anexa25.xls": ["[JUDET]", "[LOCALIT]", "[FURNIZOR]", "[LUNA]"],
    "ListaPers.xls": ["LISTA PERSOANELOR BENEFICIARE DE AJUTOARE DE CALDURA", "la data de"],
    "RapBanci.xls#title": ["LISTA PLATILOR PRIN VIRAMENT PENTRU SUPLIMENTELE DE INCALZIRE CU COMBUSTIBILI "
                           "SOLIZI/LICHIZI"],
}

EON_HEADS = ["CRC", "Primarie", "Nr Dispozitie", "Ajutor Total", "Ajutor Stat", "Ajutor Local", "Cod Abonat",
             "Nume Titular", "Prenume Titular", "Tip Client", "Nume Beneficiar", "Prenume Beneficiar",
             "CNP Beneficiar", "Judet", "Cod Loc", "Localitate", "Cod Str", "Strada", "Numar", "Supliment",
             "Bloc", "AP", "Punct Consum", "Instalatie", "Numar Membri", "Venit Membru", "Luna Ajutor"]


# The markers of numeric columns, the only ones a total may add.
NUMERIC_MARKERS = {"#NR_MEMBRI", "#TVENIT", "#VENITM", "#VENIT", "#SUMAL", "#SUMAG", "#SUMAE", "#SUMAT",
                   "#CUANTUM", "#NR_LUNI", "#TOTAL", "#SUMA", "#NRPERS", "#NRCAM"}


def cell_ref(name):
    m = re.match(r"([A-Z]+)(\d+)$", name)
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)) - 1, col - 1


def check_sums(fods, problems, label):
    """Every SUM over one column in a row below a data row runs from the row above it to it."""
    ns = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
          "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}
    root = ET.parse(fods).getroot()
    T = "{%s}" % ns["table"]
    for table in root.iter(T + "table"):
        rows = []
        for row in table.iter(T + "table-row"):
            cells = []
            for cell in row:
                text = "".join(cell.itertext())
                kind = cell.get("{urn:oasis:names:tc:opendocument:xmlns:office:1.0}value-type")
                cells.append((text, cell.get(T + "formula"), kind))
            rows.append(cells)
        data_row = None
        for r, cells in enumerate(rows, 1):
            if any(t.strip().upper() == "#DBF" for t, _, _ in cells):
                data_row = r
        if data_row is None:
            continue
        for r, cells in enumerate(rows, 1):
            for text, formula, _ in cells:
                if not formula:
                    continue
                for a, b in re.findall(r"SUM\(\[\.[A-Z]+(\d+)\]:\[\.[A-Z]+(\d+)\]\)", formula):
                    if (int(a), int(b)) != (data_row - 1, data_row):
                        problems.append("%s %s: %s does not run from row %d to the data row %d"
                                        % (label, table.get(T + "name"), formula, data_row - 1, data_row))
        # A total adds numbers: the data row's cell of its column holds a numeric column's marker or
        # a formula, never a text column (names, codes, decision numbers).
        if data_row < len(rows):
            data_cells = rows[data_row - 1]
            for r in range(data_row, len(rows)):
                for c, (text, formula, _) in enumerate(rows[r]):
                    if not formula:
                        continue
                    for col, a, b in re.findall(r"SUM\(\[\.([A-Z]+)(\d+)\]:\[\.[A-Z]+(\d+)\]\)", formula):
                        ci = cell_ref(col + "1")[1]
                        if ci != c:
                            problems.append("%s %s: total in column %d sums column %s"
                                            % (label, table.get(T + "name"), c + 1, col))
                        marker, mformula, _ = data_cells[ci] if ci < len(data_cells) else ("", None, None)
                        if not mformula and marker.strip().upper() not in NUMERIC_MARKERS:
                            problems.append("%s %s: total %s sums column %s, which holds %r"
                                            % (label, table.get(T + "name"), formula, col, marker))
        # The row above the data row lies inside every total: it must hold no number.
        for text, formula, kind in rows[data_row - 2]:
            if formula or kind == "float":
                problems.append("%s %s: the row above the data row holds a number"
                                % (label, table.get(T + "name")))


def fods_texts(fods):
    """The string cells of each sheet of a .fods source, as {sheet: sorted texts}."""
    T = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    O = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
    out = {}
    for table in ET.parse(fods).getroot().iter(T + "table"):
        out[table.get(T + "name")] = sorted("".join(c.itertext()) for c in table.iter(T + "table-cell")
                                            if c.get(O + "value-type") == "string" and "".join(c.itertext()))
    return out


def main(res):
    problems = []
    checked = 0
    for name, sheets in EXPECTED.items():
        path = os.path.join(res, "xls", name)
        book = xlrd.open_workbook(path)
        names = [s.name for s in book.sheets()]
        if names != [s[0] for s in sheets]:
            problems.append("%s: sheets %s" % (name, names))
            continue
        alltext = []
        for (sheet_name, data_row, cells, fixed), sh in zip(sheets, book.sheets()):
            for r in range(sh.nrows):
                for c in range(sh.ncols):
                    v = sh.cell_value(r, c)
                    if isinstance(v, str):
                        alltext.append(v)
            dbf = [r + 1 for r in range(sh.nrows) for c in range(sh.ncols)
                   if isinstance(sh.cell_value(r, c), str) and sh.cell_value(r, c).strip().upper() == "#DBF"]
            if data_row is None:
                if dbf:
                    problems.append("%s/%s: unexpected #DBF" % (name, sheet_name))
            else:
                if dbf != [data_row]:
                    problems.append("%s/%s: #DBF rows %s, want %d" % (name, sheet_name, dbf, data_row))
                got = []
                for c in range(len(cells)):
                    ctype = sh.cell_type(data_row - 1, c) if c < sh.ncols else xlrd.XL_CELL_EMPTY
                    v = sh.cell_value(data_row - 1, c) if c < sh.ncols else ""
                    if ctype in (xlrd.XL_CELL_ERROR,) or (cells[c] == F and ctype != xlrd.XL_CELL_TEXT):
                        got.append(F)
                    else:
                        got.append(v)
                if got != cells:
                    problems.append("%s/%s row %d: %s" % (name, sheet_name, data_row, got))
            for ref_name, want in fixed.items():
                r, c = cell_ref(ref_name)
                v = sh.cell_value(r, c) if r < sh.nrows and c < sh.ncols else None
                if v != want:
                    problems.append("%s/%s %s: %r, want %r" % (name, sheet_name, ref_name, v, want))
        joined = "\n".join(alltext).upper()
        # No placeholder or marker that the filling code does not know stays in the template.
        known = {p.upper() for key in (name, name + "#title") for p in PLACEHOLDERS.get(key, [])}
        for _, _, cells, fixed in sheets:
            known |= {str(c).upper() for c in (cells or []) if isinstance(c, str)}
            known |= {str(v).upper() for v in fixed.values() if isinstance(v, str)}
        for token in re.findall(r"\[[A-Z0-9_]+\]|[#%][A-Z0-9_]+", joined):
            if token not in known:
                problems.append("%s holds unknown %s" % (name, token))
        for key in (name, name + "#title"):
            for p in PLACEHOLDERS.get(key, []):
                if p.upper() not in joined:
                    problems.append("%s lacks %s" % (name, p))
        fods = os.path.join(res, "xls", name[:-4] + ".fods")
        if not os.path.exists(fods):
            problems.append("%s has no .fods source" % name)
        else:
            check_sums(fods, problems, name)
            # The committed .xls must be the conversion of the committed source.
            source = fods_texts(fods)
            for sh in book.sheets():
                texts = sorted(v for r in range(sh.nrows) for v in sh.row_values(r) if isinstance(v, str) and v)
                if source.get(sh.name) != texts:
                    problems.append("%s/%s differs from its .fods source; run resources/regenerate.sh"
                                    % (name, sh.name))
        checked += 1
    # The gas supplier's workbook: one sheet, 27 heads in row 1.
    try:
        import zipfile
        with zipfile.ZipFile(os.path.join(res, "misc", "EonGaz.xlsx")) as z:
            wb = z.read("xl/workbook.xml").decode()
            shared = z.read("xl/sharedStrings.xml").decode()
        sheets = re.findall(r'<sheet name="([^"]+)"', wb)
        heads = [re.sub(r"<[^>]+>", "", s) for s in re.findall(r"<si>(.*?)</si>", shared)]
        if sheets != ["Excel Output"] or heads[:27] != EON_HEADS:
            problems.append("EonGaz.xlsx: sheets %s heads %s" % (sheets, heads))
        checked += 1
    except (OSError, KeyError) as e:
        problems.append("EonGaz.xlsx: %s" % e)
    for p in problems:
        print(p)
    print("checked %d" % checked)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
