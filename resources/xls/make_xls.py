#!/usr/bin/env python3
"""Writes the workbook templates as LibreOffice flat XML (.fods) and converts them to Excel 97 (.xls)."""
# Usage: make_xls.py            regenerate every .fods and .xls of this folder
#        make_xls.py --fods     regenerate the .fods sources only
# Markers follow the workbook filler: "#DBF" marks the data row, "%NRCRT" the running number and
# "#COLUMN" a query column. Every total sums from the row just above the data row through the
# data row, so the rows the filler inserts at the data row fall inside the range. The row just
# above the data row therefore holds only texts (column numbers written as text).
import os
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))


def col_name(c):
    s = ""
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def ref(r, c):
    return "[.%s%d]" % (col_name(c), r)


STYLES = """
<office:automatic-styles>
 <number:number-style style:name="N0"><number:number number:decimal-places="0" number:min-integer-digits="1"/></number:number-style>
 <number:number-style style:name="N2"><number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:number-style>
 <number:date-style style:name="ND"><number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
 <style:style style:name="ce_title" style:family="table-cell"><style:table-cell-properties style:vertical-align="middle"/><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="13pt" fo:font-weight="bold" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_sub" style:family="table-cell"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="10pt" fo:font-weight="bold" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_titlewrap" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap" style:vertical-align="middle"/><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="13pt" fo:font-weight="bold" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_subwrap" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap" style:vertical-align="middle"/><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="10pt" fo:font-weight="bold" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_bold" style:family="table-cell"><style:text-properties fo:font-size="10pt" fo:font-weight="bold" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_text" style:family="table-cell"><style:text-properties fo:font-size="10pt" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_wrap" style:family="table-cell"><style:table-cell-properties fo:wrap-option="wrap" style:vertical-align="top"/><style:text-properties fo:font-size="10pt" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_center" style:family="table-cell"><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="10pt" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_head" style:family="table-cell"><style:table-cell-properties fo:background-color="#d9d9d9" fo:border="0.5pt solid #000000" fo:wrap-option="wrap" style:vertical-align="middle"/><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="9pt" fo:font-weight="bold" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_code" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="8pt" fo:font-style="italic" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_data" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/><style:text-properties fo:font-size="9pt" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_int" style:family="table-cell" style:data-style-name="N0"><style:table-cell-properties fo:border="0.5pt solid #000000"/><style:paragraph-properties fo:text-align="end"/><style:text-properties fo:font-size="9pt" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_num" style:family="table-cell" style:data-style-name="N2"><style:table-cell-properties fo:border="0.5pt solid #000000"/><style:paragraph-properties fo:text-align="end"/><style:text-properties fo:font-size="9pt" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_date" style:family="table-cell" style:data-style-name="ND"><style:table-cell-properties fo:border="0.5pt solid #000000"/><style:paragraph-properties fo:text-align="center"/><style:text-properties fo:font-size="9pt" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_datebare" style:family="table-cell" style:data-style-name="ND"><style:paragraph-properties fo:text-align="start"/><style:text-properties fo:font-size="10pt" fo:font-weight="bold" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_total" style:family="table-cell"><style:table-cell-properties fo:background-color="#f2f2f2" fo:border="0.5pt solid #000000"/><style:text-properties fo:font-size="9pt" fo:font-weight="bold" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_totnum" style:family="table-cell" style:data-style-name="N2"><style:table-cell-properties fo:background-color="#f2f2f2" fo:border="0.5pt solid #000000"/><style:paragraph-properties fo:text-align="end"/><style:text-properties fo:font-size="9pt" fo:font-weight="bold" style:font-name="Arial"/></style:style>
 <style:style style:name="ce_totint" style:family="table-cell" style:data-style-name="N0"><style:table-cell-properties fo:background-color="#f2f2f2" fo:border="0.5pt solid #000000"/><style:paragraph-properties fo:text-align="end"/><style:text-properties fo:font-size="9pt" fo:font-weight="bold" style:font-name="Arial"/></style:style>
 %s
</office:automatic-styles>
<office:master-styles>
 <style:master-page style:name="Landscape" style:page-layout-name="PL_L"><style:header style:display="false"/><style:footer><text:p>Pagina <text:page-number>1</text:page-number></text:p></style:footer></style:master-page>
 <style:master-page style:name="Portrait" style:page-layout-name="PL_P"><style:header style:display="false"/><style:footer><text:p>Pagina <text:page-number>1</text:page-number></text:p></style:footer></style:master-page>
</office:master-styles>
"""

PAGE_LAYOUTS = """
<office:styles/>
<office:automatic-styles>
 <style:page-layout style:name="PL_L"><style:page-layout-properties fo:page-width="297mm" fo:page-height="210mm" style:print-orientation="landscape" fo:margin-top="12mm" fo:margin-bottom="12mm" fo:margin-left="10mm" fo:margin-right="10mm" style:scale-to-X="1" style:scale-to-Y="0"/></style:page-layout>
 <style:page-layout style:name="PL_P"><style:page-layout-properties fo:page-width="210mm" fo:page-height="297mm" style:print-orientation="portrait" fo:margin-top="15mm" fo:margin-bottom="15mm" fo:margin-left="15mm" fo:margin-right="12mm" style:scale-to-X="1" style:scale-to-Y="0"/></style:page-layout>
</office:automatic-styles>
"""


class Sheet:
    def __init__(self, name, widths, landscape=True):
        self.name = name
        self.widths = widths          # column widths in mm
        self.landscape = landscape
        self.cells = {}               # (row, col) -> (kind, value, style, span)
        self.heights = {}

    def put(self, r, c, value, style="ce_text", span=1):
        if isinstance(value, str) and value.startswith("="):
            self.cells[(r, c)] = ("formula", value[1:], style, span)
        elif isinstance(value, (int, float)) and not isinstance(value, bool):
            self.cells[(r, c)] = ("number", value, style, span)
        else:
            self.cells[(r, c)] = ("text", value, style, span)

    def height(self, r, mm):
        self.heights[r] = mm

    def xml(self, index):
        out = ['<table:table table:name="%s" table:style-name="ta%d">' % (escape(self.name), index)]
        for i, w in enumerate(self.widths):
            out.append('<table:table-column table:style-name="co%d_%d" table:default-cell-style-name="ce_text"/>'
                       % (index, i))
        last_row = max(r for r, _ in self.cells)
        for r in range(1, last_row + 1):
            style = ' table:style-name="ro%d_%d"' % (index, r) if r in self.heights else ""
            out.append("<table:table-row%s>" % style)
            c = 1
            ncols = len(self.widths)
            while c <= ncols:
                if (r, c) not in self.cells:
                    out.append("<table:table-cell/>")
                    c += 1
                    continue
                kind, value, st, span = self.cells[(r, c)]
                attrs = ' table:style-name="%s"' % st
                if span > 1:
                    attrs += ' table:number-columns-spanned="%d" table:number-rows-spanned="1"' % span
                if kind == "formula":
                    attrs += ' table:formula="of:=%s" office:value-type="float" office:value="0"' % escape(value, {'"': "&quot;"})
                    out.append("<table:table-cell%s/>" % attrs)
                elif kind == "number":
                    attrs += ' office:value-type="float" office:value="%s"' % value
                    out.append("<table:table-cell%s><text:p>%s</text:p></table:table-cell>" % (attrs, value))
                else:
                    attrs += ' office:value-type="string"'
                    out.append("<table:table-cell%s><text:p>%s</text:p></table:table-cell>" % (attrs, escape(value)))
                for k in range(1, span):
                    out.append("<table:covered-table-cell/>")
                c += span
            out.append("</table:table-row>")
        out.append("</table:table>")
        return "\n".join(out)

    def styles(self, index):
        out = ['<style:style style:name="ta%d" style:family="table" style:master-page-name="%s">'
               '<style:table-properties table:display="true"/></style:style>'
               % (index, "Landscape" if self.landscape else "Portrait")]
        for i, w in enumerate(self.widths):
            out.append('<style:style style:name="co%d_%d" style:family="table-column">'
                       '<style:table-column-properties style:column-width="%.1fmm"/></style:style>' % (index, i, w))
        for r, mm in self.heights.items():
            out.append('<style:style style:name="ro%d_%d" style:family="table-row">'
                       '<style:table-row-properties style:row-height="%.1fmm" style:use-optimal-row-height="false"/>'
                       '</style:style>' % (index, r, mm))
        return "\n".join(out)


def write_fods(path, sheets):
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
          'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
          'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"')
    auto = "\n".join(s.styles(i) for i, s in enumerate(sheets))
    layouts = PAGE_LAYOUTS.replace("<office:styles/>\n<office:automatic-styles>", "").replace(
        "</office:automatic-styles>", "")
    styles = STYLES % (layouts + auto)
    body = "\n".join(s.xml(i) for i, s in enumerate(sheets))
    doc = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document %s office:version="1.2" '
           'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">\n%s\n'
           '<office:body><office:spreadsheet>\n%s\n</office:spreadsheet></office:body></office:document>\n'
           % (ns, styles, body))
    with open(path, "w", encoding="utf-8") as f:
        f.write(doc)


# ---- building blocks ----------------------------------------------------------------------------

def data_block(sh, data_row, heads, markers, styles, codes=True, head_rows=1, totals=None,
               total_label="TOTAL", total_label_col=2):
    """Column heads ending just above the data row, the data row, and a totals row below it."""
    top = data_row - head_rows - (1 if codes else 0)
    for c, h in enumerate(heads, 1):
        sh.put(top, c, h, "ce_head")
    sh.height(top, 14 * head_rows)
    if codes:
        for c in range(1, len(heads) + 1):
            sh.put(data_row - 1, c, str(c), "ce_code")
    for c, (m, st) in enumerate(zip(markers, styles), 1):
        sh.put(data_row, c, m, st)
    if totals:
        tr = data_row + 1
        sh.put(tr, 1, "", "ce_total")
        for c in range(2, len(heads) + 1):
            sh.put(tr, c, "", "ce_total")
        sh.put(tr, total_label_col, total_label, "ce_total")
        for c, kind in totals.items():
            st = "ce_totint" if kind == "int" else "ce_totnum"
            sh.put(tr, c, "=SUM(%s:%s)" % (ref(data_row - 1, c), ref(data_row, c)), st)
    # The "#DBF" marker sits in the column after the last head.
    sh.put(data_row, len(heads) + 1, "#DBF", "ce_text")


def sign(sh, row, left=None, right=None, col_left=2, col_right=None):
    if left:
        sh.put(row, col_left, left[0], "ce_bold")
        sh.put(row + 1, col_left, left[1], "ce_text")
    if right:
        sh.put(row, col_right, right[0], "ce_bold")
        sh.put(row + 1, col_right, right[1], "ce_text")


T, I, N, D = "ce_data", "ce_int", "ce_num", "ce_date"


# ---- templates ----------------------------------------------------------------------------------

def stat():
    sheets = []
    layouts = {
        "Cumulat": (["Nr. crt.", "Titular", "CNP", "Nr. dispoziţie", "Data dispoziţiei", "Adresa",
                     "Ajutor încălzire lunar (lei)", "Nr. luni", "Total ajutor încălzire (lei)",
                     "Supliment combustibili solizi/petrolieri", "Supliment gaze naturale",
                     "Supliment energie termică", "Supliment energie electrică", "Total de plată (lei)"],
                    ["%NRCRT", "#Titular", "#CNP", "#NRDISP", "#DATADISP", "#ADRESA", "#CUANTUM", "#NR_LUNI",
                     "#TOTAL", "#SUMAL", "#SUMAG", "#SUMAT", "#SUMAE", "=[.I11]+[.J11]+[.K11]+[.L11]+[.M11]"],
                    [I, T, T, T, D, T, N, I, N, N, N, N, N, N],
                    [8, 48, 26, 18, 20, 60, 20, 12, 22, 22, 20, 20, 20, 22], [7, 9, 10, 11, 12, 13, 14]),
        "Ajutoare": (["Nr. crt.", "Titular", "CNP", "Nr. dispoziţie", "Data dispoziţiei", "Adresa",
                      "Ajutor încălzire lunar (lei)", "Nr. luni", "Total ajutor încălzire (lei)"],
                     ["%NRCRT", "#Titular", "#CNP", "#NRDISP", "#DATADISP", "#ADRESA", "#CUANTUM", "#NR_LUNI",
                      "#TOTAL"],
                     [I, T, T, T, D, T, N, I, N], [8, 55, 28, 20, 22, 80, 24, 14, 26], [7, 9]),
        "Suplimente": (["Nr. crt.", "Titular", "CNP", "Nr. dispoziţie", "Data dispoziţiei", "Adresa",
                        "Supliment combustibili solizi/petrolieri", "Supliment gaze naturale",
                        "Supliment energie termică", "Supliment energie electrică", "Total suplimente (lei)"],
                       ["%NRCRT", "#Titular", "#CNP", "#NRDISP", "#DATADISP", "#ADRESA", "#SUMAL", "#SUMAG",
                        "#SUMAT", "#SUMAE", "=[.G11]+[.H11]+[.I11]+[.J11]"],
                       [I, T, T, T, D, T, N, N, N, N, N], [8, 50, 26, 18, 20, 70, 22, 20, 20, 20, 24],
                       [7, 8, 9, 10, 11]),
    }
    titles = {"Cumulat": "STAT DE PLATĂ - ajutor pentru încălzirea locuinţei şi suplimente pentru energie",
              "Ajutoare": "STAT DE PLATĂ - ajutor pentru încălzirea locuinţei",
              "Suplimente": "STAT DE PLATĂ - suplimente pentru energie"}
    for name, (heads, markers, styles, widths, sums) in layouts.items():
        sh = Sheet(name, widths + [10])
        n = len(heads)
        sh.put(1, 1, "#Judet", "ce_bold", span=4)
        sh.put(2, 1, "#Primaria", "ce_bold", span=4)
        sh.put(4, 1, titles[name], "ce_title", span=n)
        sh.put(5, 1, "Luna / perioada: #Luna", "ce_sub", span=n)
        sh.put(8, 1, "", "ce_head")
        data_block(sh, 11, heads, markers, styles, head_rows=2,
                   totals={c: ("int" if c == 8 and name != "Suplimente" else "num") for c in sums}, total_label="TOTAL GENERAL")
        # Column heads take rows 8 and 9 (the head cell spans them visually by height).
        for c in range(1, n + 1):
            sh.put(9, c, "", "ce_head")
        sh.height(9, 4)
        sign(sh, 14, left=("#P1", "#PRIMAR"), right=("#C1", "#C2"), col_left=2, col_right=n - 2)
        sign(sh, 17, left=("#I1", "#I2"), col_left=2)
        sheets.append(sh)
    return sheets


def rap_banci():
    sh = Sheet("Raport", [8, 55, 28, 30, 60, 24, 40, 10])
    sh.put(1, 1, "[UAT]", "ce_bold", span=4)
    sh.put(3, 1, "LISTA PLATILOR PRIN VIRAMENT PENTRU SUPLIMENTELE DE INCALZIRE CU COMBUSTIBILI SOLIZI/LICHIZI",
           "ce_titlewrap", span=7)
    sh.height(3, 15)
    sh.put(4, 1, "Banca: [BANCA]", "ce_sub", span=7)
    sh.put(5, 1, "luna [luna] anul [anul]", "ce_sub", span=7)
    data_block(sh, 8, ["Nr. crt.", "Nume şi prenume", "CNP", "Localitatea", "Adresa", "Suma (lei)", "Cont IBAN"],
               ["%NRCRT", "#SUBSEMN", "#CNP", "#LOCALIT", "#ADRESA", "#SUMAL", "#CONT"],
               [I, T, T, T, T, N, T], totals={6: "num"})
    sign(sh, 11, left=("Primar,", "......................"), right=("Contabil,", "......................"),
         col_right=6)
    return [sh]


def lista_pers():
    sh = Sheet("ListaPers", [8, 60, 28, 20, 24, 12, 22, 10], landscape=False)
    sh.put(1, 1, "LISTA PERSOANELOR BENEFICIARE DE AJUTOARE DE CALDURA", "ce_title", span=7)
    sh.put(2, 3, "la data de", "ce_bold")
    sh.put(2, 4, "=TODAY()", "ce_datebare")
    # The date of birth comes from the report (centuries by the code's first digit); the age
    # follows it, blank when the code holds no date.
    data_block(sh, 6, ["Nr. crt.", "Nume şi prenume", "CNP", "Venit (lei)", "Calitatea", "Vârsta (ani)",
                       "Data naşterii"],
               ["%NRCRT", "#TITULAR", "#CNP", "#VENIT", "#CALITATE",
                '=IF([.G6]="";"";INT((TODAY()-[.G6])/365.25))', "#DATAN"],
               [I, T, T, N, T, I, D])
    return [sh]


def sit_mem():
    sh = Sheet("Situatia Membrilor", [8, 34, 40, 28, 34, 40, 28, 40, 10])
    sh.put(1, 1, "SITUAŢIA MEMBRILOR FAMILIILOR SOLICITANTE", "ce_title", span=8)
    data_block(sh, 5, ["Nr. crt.", "NUME TITULAR", "PRENUME TITULAR", "CNP TITULAR", "NUME MEMBRI",
                       "PRENUME MEMBRI", "CNP MEMBRI", "LOCALITATE"],
               ["%NRCRT", "#NUMET", "#PRENUMET", "#CNPT", "#NUMEM", "#PRENUMEM", "#CNPM", "#LOC"],
               [I, T, T, T, T, T, T, T])
    return [sh]


def control():
    heads = ["Nr. crt.", "Titular", "CNP", "Adresa", "Cod titular", "Nr. membri", "Venit / membru",
             "Nr. dispoziţie", "Cuantum (lei)", "Buget local (lei)", "Judeţ", "Primărie", "Luna", "An",
             "Stare civilă", "Situaţie şcolară", "Venit total", "Nr. camere"]
    markers = ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#CODTIT", "#NR_MEMBRI", "#VENITM", "#NR_DISP",
               "#CUANTUM", 0, "#JUD", "#PRIMARIE", "#LUNA", "#AN", "#STCIV", "#SITSCOL", "#TVENIT", "#NRCAM"]
    sh = Sheet("CSL", [8, 45, 26, 60, 14, 12, 16, 18, 16, 14, 10, 30, 10, 10, 14, 14, 16, 12, 10])
    sh.put(1, 1, "CONTROL BAZAT PE PROFILUL DE RISC - lista beneficiarilor", "ce_title", span=len(heads))
    data_block(sh, 4, heads, markers, [I, T, T, T, T, I, N, T, N, N, T, T, T, T, T, T, N, I])
    return [sh]


def annex_list(sheet_name, number, subject, heads, markers, styles, widths, data_row=10, sum_cols=None,
               supplier_sheet=None, intocmit=False):
    """Annexes 14-17: county, mayor, month/year; data row 10; a TOTAL row on the amount."""
    def one(name, hs, ms, ss, ws, sums):
        sh = Sheet(name, ws + [10])
        n = len(hs)
        sh.put(1, 1, "ROMANIA", "ce_bold", span=3)
        sh.put(1, n - 2, "ANEXA nr.%d" % number, "ce_bold", span=3)
        sh.put(2, n - 2, "la normele metodologice", "ce_text", span=3)
        sh.put(2, 1, "Judetul [JUDET]", "ce_bold", span=4)
        sh.put(3, 1, "Primarul comunei/orasului/municipiului [Localit]", "ce_bold", span=5)
        sh.put(5, 1, "S I T U A T I A", "ce_title", span=n)
        sh.put(6, 1, subject, "ce_sub", span=n)
        sh.put(7, 1, "luna [luna] / anul [anul]", "ce_sub", span=n)
        data_block(sh, data_row, hs, ms, ss, totals={c: "num" for c in (sums or [n])})
        sign(sh, data_row + 3, left=("Primar,", "[Primar]"))
        if intocmit:
            sign(sh, data_row + 3, right=("Intocmit,", "[Intocmit]"), col_right=n - 2)
        return sh

    sheets = [one(sheet_name, heads, markers, styles, widths, sum_cols)]
    if supplier_sheet:
        name, pos, head, marker = supplier_sheet
        h = heads[:pos] + [head] + heads[pos:]
        m = markers[:pos] + [marker] + markers[pos:]
        s = styles[:pos] + [T] + styles[pos:]
        w = widths[:pos] + [36] + widths[pos:]
        # The supplier column moves every later column one to the right, and its totals with them.
        sums = [c + 1 if c > pos else c for c in sum_cols] if sum_cols else None
        sheets.append(one(name, h, m, s, w, sums))
    return sheets


def anexa14():
    return annex_list("Anexa 14", 14, "privind beneficiarii şi cuantumul suplimentului pentru energie termică",
                      ["Nr. crt.", "Titular", "CNP", "Adresa", "Cod furnizor client", "Venit lunar / membru (lei)",
                       "Cuantum maxim lunar (lei)", "Dispoziţie nr./data"],
                      ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#CODCLT", "#VENITM", "#SUMAT", "#NR_DISP"],
                      [I, T, T, T, T, N, N, T], [8, 50, 28, 70, 26, 22, 22, 28], sum_cols=[7])


def anexa17():
    return annex_list("Anexa 17", 17,
                      "privind beneficiarii şi cuantumul suplimentului pentru combustibili solizi şi/sau petrolieri",
                      ["Nr. crt.", "Titular", "CNP", "Adresa", "Dispoziţie nr./data", "Nr. membri",
                       "Venit lunar / membru (lei)", "Cuantum lunar (lei)"],
                      ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#NR_DISP", "#NR_MEMBRI", "#VENITM", "#SUMAL"],
                      [I, T, T, T, T, I, N, N], [8, 50, 28, 70, 28, 14, 22, 22], sum_cols=[6, 8])


def anexa15_16(number, what, codcl, pod, suma, furn, sheet2):
    return annex_list("Anexa %d" % number, number, "privind beneficiarii şi cuantumul suplimentului pentru " + what,
                      ["Nr. crt.", "Titular", "CNP", "Adresa", "Cod furnizor client", "Cod loc de consum",
                       "Nr. membri", "Venit lunar / membru (lei)", "Dispoziţie nr./data", "Cuantum maxim lunar (lei)"],
                      ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#" + codcl, "#" + pod, "#NR_MEMBRI", "#VENITM",
                       "#NR_DISP", "#" + suma],
                      [I, T, T, T, T, T, I, N, T, N], [8, 46, 26, 62, 24, 26, 12, 20, 26, 20], sum_cols=[7, 10],
                      supplier_sheet=(sheet2, 4, "Furnizor", "#" + furn))


def anexa2():
    heads = ["Nr. crt.", "Titular", "CNP", "Adresa", "Numar dispozitie primar", "Numar membri in familie",
             "Venit lunar/membru de familie", "Cod furnizor client", "CLC", "Nivel compensare (%)",
             "Cuantum maxim ajutor (lei)"]
    sh = Sheet("Anexa2", [8, 46, 26, 60, 26, 14, 18, 24, 26, 16, 18, 10])
    sh.put(1, 1, "ROMANIA", "ce_bold", span=2)
    sh.put(1, 9, "ANEXA nr.2", "ce_bold", span=3)
    sh.put(2, 9, "la normele metodologice", "ce_text", span=3)
    sh.put(2, 2, "Judet:", "ce_bold")
    sh.put(2, 3, "[JUDET]", "ce_bold", span=2)
    sh.put(3, 2, "CIF", "ce_bold")
    sh.put(3, 3, "[CIF]", "ce_bold", span=2)
    sh.put(4, 2, "Primaria", "ce_bold")
    sh.put(4, 3, "[UAT]", "ce_bold", span=2)
    sh.put(6, 1, "SITUATIA", "ce_title", span=11)
    sh.put(7, 1, "privind beneficiarii si cuantumul ajutoarelor pentru gaze naturale", "ce_sub", span=11)
    sh.put(8, 4, "LUNA", "ce_bold")
    sh.put(8, 5, "[LUNA]", "ce_bold")
    sh.put(8, 6, "ANUL", "ce_bold")
    sh.put(8, 7, "[ANUL]", "ce_bold")
    data_row = 13
    markers = ["%NRCRT", "#SUBSEMN", "#CNP", "#ADRESA", "#NR_DISP", "#NR_MEMBRI", "#VENITM", "#CODCLG", "#PODG",
               "=[.K13]/250*100", "#CUANTUM"]
    data_block(sh, data_row, heads, markers, [I, T, T, T, T, I, N, T, T, N, N])
    # Totals above the heads; ranges start at the row just above the data row.
    tr = 10
    sh.put(tr, 1, "NUMAR BENEFICIARI", "ce_total", span=2)
    sh.put(tr, 3, "=%s" % ref(data_row, 1), "ce_totint")
    sh.put(tr, 4, "TOTALURI --- >", "ce_total", span=2)
    sh.put(tr, 6, "=SUM(%s:%s)" % (ref(data_row - 1, 6), ref(data_row, 6)), "ce_totint")
    sh.put(tr, 7, "=IF(%s>0;SUM(%s:%s)/%s;0)" % (ref(tr, 3), ref(data_row - 1, 7), ref(data_row, 7), ref(tr, 3)),
           "ce_totnum")
    sh.put(tr, 11, "=SUM(%s:%s)" % (ref(data_row - 1, 11), ref(data_row, 11)), "ce_totnum")
    sign(sh, data_row + 3, left=("Primar,", "[Primar]"), right=("Intocmit,", "[Intocmit]"), col_right=9)
    return [sh]


def anexa2bc():
    heads = ["Nr. crt.", "Titular", "CNP", "Adresa", "Cod furnizor client", "CLC", "Nr. membri",
             "Venit lunar/membru (lei)", "Dispoziţie nr./data", "Nivel compensare (%)", "Cuantum maxim lunar (lei)"]
    sh = Sheet("Anexa2", [8, 46, 26, 60, 24, 26, 12, 18, 26, 16, 18, 10])
    sh.put(1, 1, "ROMANIA", "ce_bold", span=2)
    sh.put(1, 9, "ANEXA nr.2", "ce_bold", span=3)
    sh.put(2, 1, "Judet: [JUDET]", "ce_bold", span=3)
    sh.put(3, 1, "CIF: [CIF]", "ce_bold", span=3)
    sh.put(4, 1, "Primaria [UAT]", "ce_bold", span=3)
    sh.put(6, 1, "SITUATIA", "ce_title", span=11)
    sh.put(7, 1, "privind beneficiarii si cuantumul ajutoarelor pentru gaze naturale", "ce_sub", span=11)
    sh.put(8, 1, "luna [LUNA] anul [ANUL]", "ce_sub", span=11)
    markers = ["%NRCRT", "#SUBSEMN", "#CNP", "#ADRESA", "#CODCLG", "#PODG", "#NR_MEMBRI", "#VENITM", "#NR_DISP",
               "=[.K11]/250*100", "#CUANTUM"]
    data_block(sh, 11, heads, markers, [I, T, T, T, T, T, I, N, T, N, N], totals={7: "int", 11: "num"})
    sign(sh, 14, left=("Primar,", "[PRIMAR]"))
    return [sh]


def trez_anx2():
    sh = Sheet("Anexa2", [10, 60, 24, 30, 30, 10], landscape=False)
    sh.put(1, 1, "#JUDETUL", "ce_bold", span=3)
    sh.put(1, 5, "Anexa nr.2", "ce_bold")
    sh.put(2, 1, "Unitatea administrativ-teritoriala", "ce_bold", span=2)
    sh.put(2, 3, "#UAT", "ce_bold", span=3)
    sh.put(4, 1, "[Situatia]", "ce_titlewrap", span=5)
    sh.height(4, 20)
    sh.put(5, 1, "cu titularii de drepturi cu caracter social, in evidenta si platiti, sau, dupa caz, "
                 "pentru care se vireaza sumele", "ce_subwrap", span=5)
    sh.height(5, 10)
    sh.put(6, 1, "[data]", "ce_sub", span=5)
    data_block(sh, 9, ["Nr. crt.", "Nume si prenume", "Numar membri familie/copii", "Cod numeric personal",
                       "Plati efectuate in luna raportata (lei)"],
               ["%NRCRT", "#NUMEPREN", "#NRPERS", "#CNP", "#SUMA"], [I, T, I, T, N],
               totals={3: "int", 5: "num"})
    sh.put(12, 2, "[NrPers]", "ce_bold")
    sh.put(12, 3, "persoane", "ce_text")
    sign(sh, 14, right=("Ordonator de credite,", "[Primar]"), col_right=4)
    return [sh]


BRACKETS = ["a) până la 200 lei", "b) 200,01 - 320 lei", "c) 320,01 - 440 lei", "d) 440,01 - 560 lei",
            "e) 560,01 - 680 lei", "f) 680,01 - 920 lei", "g) 920,01 - 1040 lei", "h) 1040,01 - 1160 lei",
            "i) 1160,01 - 1280 lei", "j) 1280,01 - 1386 lei", "k) 1386,01 - 2053 lei (pers. singură)"]


def ajpis():
    sheets = []
    heads = ["Nr. crt.", "Titular", "CNP", "Adresa", "Cod furnizor client", "CLC", "Nr. membri",
             "Venit lunar/membru (lei)", "Dispoziţie nr./data", "Nivel compensare (%)", "Cuantum lunar (lei)",
             "Total ajutor (lei)"]
    for i, (name, months) in enumerate([("5luni", 5), ("4luni", 4), ("3luni", 3), ("2luni", 2), ("1luna", 1)]):
        sh = Sheet(name, [14, 46, 26, 60, 24, 26, 12, 18, 26, 16, 18, 20, 10])
        if i == 0:
            sh.put(2, 2, "[JUDET]", "ce_bold", span=2)
            sh.put(5, 2, "[CIF]", "ce_bold")
            sh.put(5, 4, "[UAT]", "ce_bold", span=2)
            sh.put(17, 4, "[Primar]", "ce_text")
        else:
            sh.put(2, 2, "='5luni'.B2", "ce_bold", span=2)
            sh.put(5, 2, "='5luni'.B5", "ce_bold")
            sh.put(5, 4, "='5luni'.D5", "ce_bold", span=2)
            sh.put(17, 4, "='5luni'.D17", "ce_text")
        sh.put(1, 1, "ROMANIA", "ce_bold")
        sh.put(1, 10, "ANEXA nr.2", "ce_bold", span=3)
        sh.put(2, 1, "Judeţ:", "ce_bold")
        sh.put(5, 1, "CIF:", "ce_bold")
        sh.put(5, 3, "Primăria:", "ce_bold")
        sh.put(7, 1, "SITUAŢIA", "ce_title", span=12)
        sh.put(8, 1, "privind beneficiarii şi cuantumul ajutorului pentru încălzirea locuinţei cu gaze naturale",
               "ce_sub", span=12)
        sh.put(9, 1, "beneficiari cu ajutor acordat pe %d %s" % (months, "luni" if months > 1 else "lună"),
               "ce_sub", span=12)
        markers = ["%NRCRT", "#SUBSEMN", "#CNP", "#ADRESA", "#CODCLG", "#PODG", "#NR_MEMBRI", "#VENITM",
                   "#NR_DISP", "=[.K12]/250*100", "#CUANTUM", "=[.K12]*%d" % months]
        data_block(sh, 12, heads, markers, [I, T, T, T, T, T, I, N, T, N, N, N], codes=False,
                   totals={7: "int", 11: "num", 12: "num"})
        sh.put(16, 4, "Primar,", "ce_bold")
        sheets.append(sh)
    # Annex 21: counts of families by bracket, months of aid and household size.
    sh = Sheet("RapStat", [44, 16, 12, 16, 18, 18, 18, 18, 18, 18], landscape=False)
    sh.put(1, 1, "ANEXA nr.21", "ce_bold")
    sh.put(2, 1, "SITUAŢIA STATISTICĂ", "ce_title", span=10)
    sh.put(3, 1, "a familiilor beneficiare de ajutor pentru încălzirea locuinţei", "ce_sub", span=10)
    sh.put(4, 1, "pe tranşe de venit, număr de luni şi număr de membri", "ce_sub", span=10)
    for c, h in enumerate(["Tranşa de venit / membru", "Cuantum (lei)", "Nr. luni", "Total familii",
                           "Familii 2 membri", "Familii 3 membri", "Familii 4 membri", "Familii 5 membri",
                           "Familii peste 5 membri", "Persoane singure"], 1):
        sh.put(5, c, h, "ce_head")
    sh.height(5, 20)
    for c in range(1, 11):
        sh.put(6, c, str(c), "ce_code")
    amounts = [250, 225, 200, 175, 150, 125, 100, 75, 50, 25, 25]
    for b in range(1, 12):
        for m in range(5, 0, -1):
            r = 5 * b + 7 - m
            sh.put(r, 1, BRACKETS[b - 1] if m == 5 else "", "ce_data")
            sh.put(r, 2, amounts[b - 1] if m == 5 else "", "ce_int" if m == 5 else "ce_data")
            sh.put(r, 3, m, "ce_int")
            sh.put(r, 4, "=SUM(%s:%s)" % (ref(r, 5), ref(r, 10)), "ce_totint")
            for c in range(5, 11):
                sh.put(r, c, 0, "ce_int")
    for k, m in enumerate(range(5, 0, -1)):
        r = 62 + k
        sh.put(r, 1, "Total cu ajutor pe %d %s" % (m, "luni" if m > 1 else "lună"), "ce_total", span=3)
        for c in range(4, 11):
            cells = ";".join(ref(5 * b + 7 - m, c) for b in range(1, 12))
            sh.put(r, c, "=SUM(%s)" % cells, "ce_totint")
    sh.put(67, 1, "TOTAL GENERAL", "ce_total", span=3)
    for c in range(4, 11):
        sh.put(67, c, "=SUM(%s:%s)" % (ref(62, c), ref(66, c)), "ce_totint")
    sh.put(75, 7, "Întocmit,", "ce_bold")
    sh.put(76, 7, "[Intocmit]", "ce_text")
    sheets.append(sh)
    return sheets


def anexa22():
    sh = Sheet("Raport", [36, 12, 10, 16] + [14] * 18, landscape=True)
    sh.put(1, 1, "Primăria", "ce_bold")
    sh.put(1, 2, "[UAT]", "ce_bold", span=4)
    sh.put(2, 1, "ANEXA nr.22", "ce_bold")
    sh.put(3, 1, "SITUAŢIA sumelor plătite pentru ajutorul de încălzire, pe tranşe de venit şi luni de plată",
           "ce_title", span=22)
    sh.put(5, 1, "Tranşa de venit / membru", "ce_head")
    sh.put(5, 2, "Cuantum (lei)", "ce_head")
    sh.put(5, 3, "", "ce_head")
    sh.put(5, 4, "Luna de început", "ce_head")
    pay = ["Decembrie", "Ianuarie", "Februarie", "Martie", "Aprilie", "Mai", "Iunie", "Iulie", "August"]
    for k, p in enumerate(pay):
        c = 5 + 2 * k
        sh.put(5, c, "Plată " + p, "ce_head", span=2)
        sh.put(6, c, "familii", "ce_head")
        sh.put(6, c + 1, "pers. singure", "ce_head")
    for c in (1, 2, 3, 4):
        sh.put(6, c, "", "ce_head")
    sh.height(5, 10)
    sh.height(6, 10)
    for c in range(1, 23):
        sh.put(7, c, str(c), "ce_code")
    starts = ["noiembrie", "decembrie", "ianuarie", "februarie", "martie"]
    amounts = [250, 225, 200, 175, 150, 125, 100, 75, 50, 25, 25]
    for b in range(1, 12):
        for k, start in enumerate(starts):
            r = 5 * b + 3 + k
            sh.put(r, 1, BRACKETS[b - 1] if k == 0 else "", "ce_data")
            sh.put(r, 2, amounts[b - 1] if k == 0 else "", "ce_int" if k == 0 else "ce_data")
            sh.put(r, 3, "", "ce_data")
            sh.put(r, 4, start, "ce_data")
            for c in range(5, 23):
                sh.put(r, c, 0, "ce_num")
    sh.put(63, 1, "TOTAL", "ce_total", span=4)
    for c in range(5, 23):
        sh.put(63, c, "=SUM(%s:%s)" % (ref(8, c), ref(62, c)), "ce_totnum")
    sh.put(69, 12, "Întocmit,", "ce_bold")
    sh.put(70, 12, "[Intocmit]", "ce_text")
    return [sh]


def anexa23_24(number, what):
    sh = Sheet("Anexa %d" % number, [20, 8, 32] + [16] * 11 + [18])
    sh.put(1, 1, "Primăria [UAT]", "ce_bold", span=8)
    # The summation reads the annex number from the last two characters of O1.
    sh.put(1, 15, "ANEXA Nr.%d" % number, "ce_bold")
    sh.put(2, 1, "SITUAŢIA %s, pe luni şi tranşe de venit" % what, "ce_title", span=15)
    sh.put(4, 1, "[TIPS]", "ce_sub", span=15)
    for c, h in enumerate(["Luna", "", "Categoria"], 1):
        sh.put(6, c, h, "ce_head")
    for b in range(11):
        sh.put(6, 4 + b, BRACKETS[b], "ce_head")
    sh.put(6, 15, "Total", "ce_head")
    sh.height(6, 22)
    for c in range(1, 16):
        sh.put(7, c, str(c), "ce_code")
    sh.put(8, 1, "", "ce_data")
    months = ["ianuarie", "februarie", "martie", "aprilie", "mai", "iunie", "iulie", "august", "septembrie",
              "octombrie", "noiembrie", "decembrie"]
    for m in range(1, 13):
        for k, cat in enumerate(["familii", "persoane singure"]):
            r = 2 * m + 7 + k
            sh.put(r, 1, months[m - 1] if k == 0 else "", "ce_data")
            sh.put(r, 2, m if k == 0 else "", "ce_int" if k == 0 else "ce_data")
            sh.put(r, 3, cat, "ce_data")
            for c in range(4, 15):
                # Bracket 11 is for single persons only and bracket 10 for families only: the
                # report never writes those cells, so they stay blank (and blank in a summation).
                if (k == 0 and c == 14) or (k == 1 and c == 13):
                    sh.put(r, c, "", "ce_data")
                else:
                    sh.put(r, c, 0, "ce_int")
            sh.put(r, 15, "=SUM(%s:%s)" % (ref(r, 4), ref(r, 14)), "ce_totint")
    sh.put(33, 1, "TOTAL", "ce_total", span=3)
    for c in range(4, 16):
        sh.put(33, c, "=SUM(%s:%s)" % (ref(9, c), ref(32, c)), "ce_totint")
    sh.put(36, 12, "Întocmit,", "ce_bold")
    sh.put(37, 12, "[Intocmit]", "ce_text")
    return [sh]


def anexa25():
    sh = Sheet("Anexa 25", [10, 70, 30, 26, 10], landscape=False)
    sh.put(1, 1, "ANEXA nr.25", "ce_bold", span=2)
    sh.put(2, 1, "Judetul [JUDET]", "ce_bold", span=3)
    sh.put(3, 1, "Primaria [Localit]", "ce_bold", span=3)
    sh.put(5, 1, "SITUAŢIA beneficiarilor suplimentului pentru energie termică", "ce_title", span=4)
    sh.put(6, 1, "Furnizor: [Furnizor]", "ce_sub", span=4)
    sh.put(7, 1, "Luna: [Luna]", "ce_sub", span=4)
    data_block(sh, 12, ["Nr. crt.", "Titular", "CNP", "Supliment lunar (lei)"],
               ["%NRCRT", "#SUBSEMN", "#CNP", "#SUMAT"], [I, T, T, N], totals={4: "num"})
    return [sh]


def stabilire_u():
    d = Sheet("Dispozitie", [180], landscape=False)
    lines = [
        ("ROMÂNIA", "ce_bold"), ("JUDEŢUL [JUDET]", "ce_bold"), ("[TIPLOC] [LOC]", "ce_bold"), ("PRIMAR", "ce_bold"),
        ("", "ce_text"),
        ("DISPOZIŢIA nr. [DISPNR] din [DISPDATA]", "ce_title"),
        ("privind acordarea ajutorului pentru încălzirea locuinţei şi a suplimentului pentru energie", "ce_sub"),
        ("", "ce_text"),
        ("Primarul U.A.T. [TIPLOC] [LOC], judeţul [JUDET], având în vedere cererile şi declaraţiile pe propria răspundere "
         "depuse în luna [LUNA] [ANUL], înregistrate cu numerele [NR1] - [NR0], referatele compartimentului de "
         "asistenţă socială, prevederile Legii nr. 226/2021 şi ale H.G. nr. 1073/2021, în temeiul O.U.G. "
         "nr. 57/2019 privind Codul administrativ,", "ce_wrap"),
        ("DISPUNE:", "ce_sub"),
        ("Art. 1. Se acordă, începând cu data de [DATASTART], ajutorul pentru încălzirea locuinţei unui număr de "
         "[NRCERERI] familii şi persoane singure, pentru cel mult [NRLUNI] luni din perioada [PERIOADA], în "
         "cuantumurile din Anexa 1 ([NRAPROB] beneficiari în anexă).", "ce_wrap"),
        ("Art. 2. Se acordă suplimentul pentru energie unui număr de [NRSUP] familii şi persoane singure, în "
         "cuantumurile din Anexa 2.", "ce_wrap"),
        ("Art. 3. Plata se face la data de [DATAPLATII], prin furnizori, prin virament bancar sau în numerar.",
         "ce_wrap"),
        ("Art. 4. Titularii au obligaţia să comunice orice modificare a componenţei familiei, a veniturilor sau a "
         "sursei de încălzire, în termen de 10 zile.", "ce_wrap"),
        ("Art. 5. Prezenta dispoziţie poate fi contestată potrivit Legii contenciosului administrativ "
         "nr. 554/2004; litigiile se soluţionează de Tribunalul [TRIBUNAL].", "ce_wrap"),
        ("Art. 6. Prezenta dispoziţie se comunică persoanelor interesate, compartimentelor de specialitate şi "
         "Instituţiei Prefectului - judeţul [JUDET].", "ce_wrap"),
        ("", "ce_text"),
        ("PRIMAR,                                                                  Contrasemnează, SECRETAR GENERAL,",
         "ce_bold"),
        ("[PRIMAR]                                                                              [SECRETAR]",
         "ce_text"),
    ]
    for i, (text, st) in enumerate(lines, 1):
        d.put(i, 1, text, st)
        if st == "ce_wrap":
            d.height(i, 22)
    sheets = [d]
    for name, title, heads, markers, styles, widths, sums in [
        ("Anexa 1", "Beneficiarii ajutorului pentru încălzirea locuinţei",
         ["Nr. crt.", "Titular", "CNP", "Adresa", "Nr. membri", "Nivel compensare (%)", "Cuantum lunar (lei)",
          "Nr. luni", "Total (lei)"],
         ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#NR_MEMBRI", "=[.G8]/250*100", "#CUANTUM", "#NR_LUNI",
          "=[.G8]*[.H8]"],
         [I, T, T, T, I, N, N, I, N], [8, 48, 26, 64, 12, 16, 18, 10, 18], {5: "int", 7: "num", 9: "num"}),
        ("Anexa 2", "Beneficiarii suplimentului pentru energie",
         ["Nr. crt.", "Titular", "CNP", "Adresa", "Nr. membri", "Supliment combustibili solizi/petrolieri",
          "Supliment gaze naturale", "Supliment energie electrică", "Supliment energie termică"],
         ["%NRCRT", "#TITULAR", "#CNP", "#ADRESA", "#NR_MEMBRI", "#SUMAL", "#SUMAG", "#SUMAE", "#SUMAT"],
         [I, T, T, T, I, N, N, N, N], [8, 48, 26, 64, 12, 20, 18, 18, 18], {6: "num", 7: "num", 8: "num", 9: "num"}),
    ]:
        sh = Sheet(name, widths + [10])
        sh.put(1, 1, "%s la Dispoziţia nr. [DISPNR] din [DISPDATA]" % name, "ce_bold", span=6)
        sh.put(3, 1, title, "ce_title", span=len(heads))
        data_block(sh, 8, heads, markers, styles, totals=sums)
        sign(sh, 11, left=("Întocmit,", "[INTOCMIT]"))
        sheets.append(sh)
    return sheets


EON_HEADS = ["CRC", "Primarie", "Nr Dispozitie", "Ajutor Total", "Ajutor Stat", "Ajutor Local", "Cod Abonat",
             "Nume Titular", "Prenume Titular", "Tip Client", "Nume Beneficiar", "Prenume Beneficiar",
             "CNP Beneficiar", "Judet", "Cod Loc", "Localitate", "Cod Str", "Strada", "Numar", "Supliment",
             "Bloc", "AP", "Punct Consum", "Instalatie", "Numar Membri", "Venit Membru", "Luna Ajutor"]


def eon_gaz():
    """The gas supplier's import layout: one sheet, the 27 heads on row 1, rows from 2 written by the report."""
    sh = Sheet("Excel Output", [18] * len(EON_HEADS))
    for c, h in enumerate(EON_HEADS, 1):
        sh.put(1, c, h, "ce_bold")
    return [sh]


XLSX = {"EonGaz": eon_gaz}  # written as .xlsx into ../misc

TEMPLATES = {
    "StabilireU": stabilire_u, "Stat": stat, "RapBanci": rap_banci,
    "Anexa14": anexa14, "Anexa15": lambda: anexa15_16(15, "gaze naturale", "CODCLG", "PODG", "SUMAG", "FURNG",
                                                      "Anexa15Furnizor"),
    "Anexa16": lambda: anexa15_16(16, "energie electrică", "CODCLE", "PODE", "SUMAE", "FURNE", "Anexa16Furnizor"),
    "Anexa17": anexa17, "ListaPers": lista_pers, "SitMem": sit_mem, "Control": control, "Anexa2": anexa2,
    "Anexa2BC": anexa2bc, "TrezAnx2": trez_anx2, "AJPIS": ajpis, "Anexa22": anexa22,
    "Anexa23": lambda: anexa23_24(23, "numărului de beneficiari ai suplimentului pentru energie"),
    "Anexa24": lambda: anexa23_24(24, "sumelor plătite pentru suplimentul pentru energie"),
    "Anexa25": anexa25,
}


def main():
    only_fods = "--fods" in sys.argv
    names = [a for a in sys.argv[1:] if not a.startswith("--")] or list(TEMPLATES)
    for name in names:
        write_fods(os.path.join(HERE, name + ".fods"), TEMPLATES[name]())
    for name, build in XLSX.items():
        write_fods(os.path.join(HERE, name + ".fods"), build())
    if only_fods:
        return
    work = tempfile.mkdtemp()
    try:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/profile", "--headless",
                        "--convert-to", "xls:MS Excel 97", "--outdir", work]
                       + [os.path.join(HERE, n + ".fods") for n in names],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for n in names:
            shutil.copy(os.path.join(work, n + ".xls"), os.path.join(HERE, n + ".xls"))
        subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/profile", "--headless",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", work]
                       + [os.path.join(HERE, n + ".fods") for n in XLSX],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for n in XLSX:
            shutil.copy(os.path.join(work, n + ".xlsx"), os.path.join(HERE, "..", "misc", n + ".xlsx"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
