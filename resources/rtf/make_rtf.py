#!/usr/bin/env python3
"""Writes the program's RTF templates (decisions, referral, forms, treasury annex) in this folder."""
# The files are laid out as a word processor writes them: a header (font and colour tables,
# page setup) before the first \pard, one paragraph per line, Romanian letters as \'xx escapes of
# code page 1250 in fonts of the Central European character set, lines ending in CR LF, the
# document's closing brace alone on the last line, and no placeholder ever split over two lines.
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = (
    r"{\rtf1\ansi\ansicpg1252\deff0\deflang1048"
    r"{\fonttbl{\f0\froman\fprq2\fcharset238 Times New Roman;}{\f1\fswiss\fprq2\fcharset238 Arial;}}"
    "\n"
    r"{\colortbl ;\red0\green0\blue0;\red0\green51\blue102;\red128\green128\blue128;}"
    "\n"
    r"{\*\generator Termiva;}"
    "\n"
    r"{\info{\title %s}{\author Termiva}}"
    "\n"
    r"\paperw11906\paperh16838\margl1247\margr1020\margt964\margb964\widowctrl\viewkind4\uc1"
)


def rtf_text(text):
    """Escapes RTF specials and writes non-ASCII letters as CP1250 hex escapes."""
    out = []
    for ch in text:
        if ch in "\\{}":
            out.append("\\" + ch)
        elif ch == "\t":
            out.append("\\tab ")
        elif ord(ch) < 128:
            out.append(ch)
        else:
            ch = {"\u0218": "\u015e", "\u0219": "\u015f", "\u021a": "\u0162", "\u021b": "\u0163"}.get(ch, ch)
            b = ch.encode("cp1250")
            out.append("\\'%02x" % b[0])
    return "".join(out)


def inline(text):
    """Text with **bold** and __underlined__ spans, escaped."""
    parts = re.split(r"(\*\*.*?\*\*|__.*?__)", text)
    out = []
    for part in parts:
        if part.startswith("**") and part.endswith("**") and len(part) > 4:
            out.append("{\\b " + rtf_text(part[2:-2]) + "}")
        elif part.startswith("__") and part.endswith("__") and len(part) > 4:
            out.append("{\\ul " + rtf_text(part[2:-2]) + "}")
        else:
            out.append(rtf_text(part))
    return "".join(out)


def wrap(line, width=200):
    """Breaks a long paragraph line at blanks that stand outside placeholders and control words."""
    if len(line) <= width:
        return [line]
    pieces = []
    start = 0
    depth = 0
    last_break = -1
    i = 0
    while i < len(line):
        c = line[i]
        if c == "[":
            depth += 1
        elif c == "]":
            depth = max(0, depth - 1)
        elif c == " " and depth == 0 and i > start:
            # Never break right after a control word: its delimiting blank must stay with it.
            j = i - 1
            while j > start and line[j].isalnum():
                j -= 1
            if line[j] != "\\" and not (line[j] == "-" and line[j - 1] == "\\"):
                last_break = i
        if i - start >= width and last_break > start:
            pieces.append(line[start:last_break])
            start = last_break
            last_break = -1
        i += 1
    pieces.append(line[start:])
    return pieces


class Doc:
    def __init__(self, title, size=22):
        self.title = title
        self.size = size
        self.lines = []

    def p(self, text="", align="j", bold=False, size=None, before=0, after=60, indent=0,
          first=0, keep=False, font=0, tabs=None, caps=False):
        fmt = "\\pard\\plain\\q%s\\sb%d\\sa%d" % ({"j": "j", "c": "c", "l": "l", "r": "r"}[align], before, after)
        if indent:
            fmt += "\\li%d" % indent
        if first:
            fmt += "\\fi%d" % first
        if keep:
            fmt += "\\keepn"
        for t in tabs or []:
            if isinstance(t, tuple):
                fmt += "\\tq%s\\tx%d" % (t[0], t[1])
            else:
                fmt += "\\tx%d" % t
        fmt += "\\f%d\\fs%d" % (font, size or self.size)
        if bold:
            fmt += "\\b"
        if caps:
            fmt += "\\caps"
        body = inline(text)
        self.lines.extend(wrap(fmt + " " + body + "\\par"))

    def table(self, widths, rows, head_rows=1, size=None, align=None):
        """A bordered table; widths in twips, rows of cell texts."""
        fs = size or (self.size - 2)
        for r, row in enumerate(rows):
            x = 0
            defs = "\\trowd\\trgaph60\\trleft0\\trqc"
            for w in widths:
                x += w
                defs += ("\\clvertalc\\clbrdrt\\brdrs\\brdrw8\\clbrdrl\\brdrs\\brdrw8"
                         "\\clbrdrb\\brdrs\\brdrw8\\clbrdrr\\brdrs\\brdrw8")
                if r < head_rows:
                    defs += "\\clcbpat3\\clshdng1500"
                defs += "\\cellx%d" % x
            self.lines.append(defs)
            cells = []
            for c, cell in enumerate(row):
                a = "c" if (r < head_rows or (align and align[c] == "c")) else (align[c] if align else "l")
                b = "\\b" if r < head_rows else ""
                cells.append("\\pard\\plain\\intbl\\q%s\\f0\\fs%d%s %s\\cell" % (a, fs, b, inline(cell)))
            self.lines.extend(wrap("".join(cells) + "\\row"))
        self.lines.append("\\pard\\plain\\f0\\fs%d\\par" % self.size)

    def page(self):
        self.lines.append("\\pard\\plain\\f0\\fs%d\\page" % self.size)

    def save(self, name):
        text = HEADER % rtf_text(self.title) + "\n" + "\n".join(self.lines) + "\n}\n"
        assert "\\pard" not in text.split("\n\\pard", 1)[0].replace(HEADER % rtf_text(self.title), "")
        data = text.replace("\n", "\r\n").encode("ascii")
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


SIGN_TABS = [("c", 2300), ("c", 7400)]


def heading(d, right=None):
    d.p("ROMÂNIA", align="l", bold=True, after=0)
    d.p("JUDEŢUL [Judet]", align="l", bold=True, after=0)
    d.p("[TIPLOC] [Loc]", align="l", bold=True, after=0)
    d.p("PRIMAR", align="l", bold=True, after=240)


def recitals(d, extra):
    d.p("Primarul [LocArt][Loc], judeţul [Judet],", first=567)
    d.p("Având în vedere cererea şi declaraţia pe propria răspundere nr. [NRDATACERE] depusă de "
        "[dlui] [Nume], CNP [CNP], cu domiciliul în [Domiciliu];", first=567)
    for line in extra:
        d.p(line, first=567)
    d.p("În conformitate cu prevederile Legii nr. 226/2021 privind stabilirea măsurilor de protecţie "
        "socială pentru consumatorul vulnerabil de energie şi ale Normelor metodologice de aplicare a "
        "acesteia, aprobate prin H.G. nr. 1073/2021;", first=567)
    d.p("În temeiul art. 155 alin. (1) lit. d) şi al art. 196 alin. (1) lit. b) din O.U.G. nr. 57/2019 "
        "privind Codul administrativ, cu modificările şi completările ulterioare,", first=567)
    d.p("DISPUNE:", align="c", bold=True, before=160, after=160)


def amounts_table(d):
    d.table([1100, 5500, 2100],
            [["Se acordă", "Forma de sprijin", "Cuantum lunar (lei)"],
             ["[CUAJUT]", "Ajutor pentru încălzirea locuinţei cu gaze naturale", "[SUMA]"],
             ["[SG]", "Supliment pentru energie - gaze naturale", "[SUMAG]"],
             ["[SE]", "Supliment pentru energie - energie electrică", "[SUMAE]"],
             ["[ST]", "Supliment pentru energie - energie termică", "[SUMAT]"],
             ["[SL]", "Supliment pentru energie - combustibili solizi şi/sau petrolieri", "[SUMAL]"]],
            align=["c", "l", "c"])


def closing(d, art):
    d.p("**Art. %d.** Împotriva prezentei dispoziţii persoana nemulţumită poate formula plângere "
        "prealabilă în termen de 30 de zile de la comunicare, la emitent, şi se poate adresa "
        "instanţei de contencios administrativ competente, potrivit Legii contenciosului "
        "administrativ nr. 554/2004, cu modificările şi completările ulterioare." % art)
    d.p("**Art. %d.** Prezenta dispoziţie se comunică titularului, compartimentului de asistenţă "
        "socială şi compartimentului financiar-contabil, care răspund de ducerea ei la îndeplinire, "
        "şi Instituţiei Prefectului - judeţul [Judet], prin grija secretarului general." % (art + 1))
    d.p("\tPRIMAR,\tContrasemnează,", bold=True, before=360, after=0, tabs=SIGN_TABS, keep=True)
    d.p("\t\tSECRETAR GENERAL,", bold=True, after=0, tabs=SIGN_TABS, keep=True)
    d.p("\t[Primar]\t[Secretar]", after=0, tabs=SIGN_TABS)
    d.p("Vizat compartiment financiar-contabil: [Contabil]", align="l", before=240, size=18)


def decision(name, title, subject, extra, articles):
    d = Doc(title)
    heading(d)
    d.p("DISPOZIŢIA nr. [NR] din [Data]", align="c", bold=True, size=26, after=60)
    d.p(subject, align="c", bold=True, after=240)
    recitals(d, extra)
    for i, a in enumerate(articles, 1):
        if a == "TABLE":
            amounts_table(d)
        else:
            d.p(a.replace("#", str(i)) if "#" in a else a)
    n = sum(1 for a in articles if a != "TABLE")
    closing(d, n + 1)
    d.save(name)


def decisions():
    decision(
        "Stabilire.rtf", "Dispozitie de stabilire",
        "privind acordarea ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru energie",
        ["Văzând referatul compartimentului de asistenţă socială prin care se constată îndeplinirea "
         "condiţiilor de acordare;"],
        ["**Art. 1.** Se aprobă acordarea, începând cu data de [Data01], a formelor de sprijin marcate "
         "cu X mai jos, în favoarea [dlui] [Nume], CNP [CNP], cu domiciliul în [Domiciliu]:",
         "TABLE",
         "**Art. 2.** Ajutorul pentru încălzirea locuinţei, în cuantum de [SUMA] lei/lună, "
         "corespunzător tranşei de venit de la lit. [Litera]) a tabelului de ajutoare, se acordă pe o perioadă de [PERIOADA] luni din sezonul rece, în total "
         "[TOTAL] lei; suplimentele pentru energie se acordă lunar, pe durata de acordare prevăzută "
         "de lege.",
         "**Art. 3.** Titularul are obligaţia de a comunica, în termen de 10 zile, orice modificare "
         "intervenită în componenţa familiei, în veniturile acesteia sau în sursa de încălzire, "
         "sub sancţiunea recuperării sumelor încasate necuvenit."])
    decision(
        "Modificare.rtf", "Dispozitie de modificare",
        "privind modificarea cuantumului ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru energie",
        ["Văzând referatul compartimentului de asistenţă socială prin care se constată modificarea "
         "situaţiei familiei sau a veniturilor acesteia;"],
        ["**Art. 1.** Începând cu data de [Data01], formele de sprijin acordate [dlui] [Nume], "
         "CNP [CNP], cu domiciliul în [Domiciliu], se modifică după cum urmează:",
         "TABLE",
         "**Art. 2.** Noul cuantum al ajutorului pentru încălzirea locuinţei este de [SUMA] lei/lună "
         "(tranşa de venit de la lit. [Litera])), pentru [PERIOADA] luni, în total [TOTAL] lei.",
         "**Art. 3.** Celelalte prevederi ale dispoziţiei de acordare rămân neschimbate."])
    decision(
        "Incetare.rtf", "Dispozitie de incetare",
        "privind încetarea acordării ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru energie",
        ["Văzând referatul compartimentului de asistenţă socială prin care se constată că nu mai "
         "sunt îndeplinite condiţiile de acordare;"],
        ["**Art. 1.** Începând cu data de [Data01] încetează acordarea ajutorului pentru încălzirea "
         "locuinţei şi a suplimentelor pentru energie stabilite în favoarea [dlui] [Nume], "
         "CNP [CNP], cu domiciliul în [Domiciliu].",
         "**Art. 2.** Motivul încetării: [Motiv].",
         "**Art. 3.** Sumele încasate necuvenit după data încetării se recuperează potrivit legii."])
    decision(
        "Respingere.rtf", "Dispozitie de respingere",
        "privind respingerea cererii pentru acordarea ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru energie",
        ["Văzând referatul compartimentului de asistenţă socială prin care se constată că nu sunt "
         "îndeplinite condiţiile de acordare;"],
        ["**Art. 1.** Se respinge cererea nr. [NRCERERE] din [DataCerere] depusă de [dlui] [Nume], "
         "CNP [CNP], cu domiciliul în [Domiciliu], pentru acordarea ajutorului pentru încălzirea "
         "locuinţei şi/sau a suplimentului pentru energie.",
         "**Art. 2.** Motivul respingerii: [Motiv].",
         "**Art. 3.** Solicitantul poate depune o nouă cerere atunci când îndeplineşte condiţiile "
         "prevăzute de lege."])


def referat():
    d = Doc("Referat")
    d.p("ROMÂNIA", align="l", bold=True, after=0)
    d.p("JUDEŢUL [Judet]", align="l", bold=True, after=0)
    d.p("PRIMĂRIA [Localit]", align="l", bold=True, after=0)
    d.p("Compartimentul de asistenţă socială", align="l", after=0)
    d.p("Nr. [NRREF] din [DATAREF]", align="l", after=360)
    d.p("REFERAT", align="c", bold=True, size=28, after=60)
    d.p("privind acordarea ajutorului pentru încălzirea locuinţei şi/sau a suplimentului pentru energie",
        align="c", bold=True, after=360)
    d.p("Prin cererea nr. [NRCERERE] din [DATACERERE], [Dlui][Nume], CNP [CNP], cu domiciliul în "
        "[Domiciliu], a solicitat acordarea ajutorului pentru încălzirea locuinţei şi/sau a "
        "suplimentului pentru energie, potrivit Legii nr. 226/2021 şi Normelor metodologice aprobate "
        "prin H.G. nr. 1073/2021.", first=567)
    d.p("Din analiza cererii, a declaraţiei pe propria răspundere şi a actelor doveditoare depuse "
        "rezultă că familia îndeplineşte condiţiile de acordare, iar veniturile nete medii lunare pe "
        "membru de familie se încadrează în limitele prevăzute de lege.", first=567)
    d.p("Propunem acordarea următoarelor drepturi:", first=567, after=120)
    d.table([6400, 2300],
            [["Forma de sprijin", "Suma (lei)"],
             ["Ajutor pentru încălzirea locuinţei cu gaze naturale, cuantum lunar", "[SUMA]"],
             ["Ajutor pentru încălzire, total pe perioada acordării", "[TOTAL]"],
             ["Supliment pentru energie - combustibili solizi şi/sau petrolieri, lunar", "[SUPL]"],
             ["Supliment pentru energie - gaze naturale, lunar", "[SUPG]"],
             ["Supliment pentru energie - energie termică, lunar", "[SUPT]"],
             ["Supliment pentru energie - energie electrică, lunar", "[SUPE]"]],
            align=["l", "c"])
    d.p("Faţă de cele de mai sus, supunem aprobării primarului emiterea dispoziţiei de acordare.",
        first=567)
    tabs = [("c", 1700), ("c", 4900), ("c", 8100)]
    d.p("\tÎntocmit,\tŞef serviciu / Director,\tAvizat,", bold=True, before=480, after=0, tabs=tabs, keep=True)
    d.p("\t\t\tSecretar general,", bold=True, after=0, tabs=tabs, keep=True)
    d.p("\t[Intocmit]\t[Director]\t[Secretar]", after=0, tabs=tabs)
    d.save("Referat.rtf")


def boxes(items):
    """Check boxes: '( [S1] ) text' pieces on one line."""
    return "    ".join("([%s]) %s" % (code, text) for code, text in items)


def person_rows(prefix, count, income):
    rows = []
    for n in range(1, count + 1):
        row = [str(n), "[NUME%s%d]" % (prefix, n), "[PRENUME%s%d]" % (prefix, n), "[CNP%s%d]" % (prefix, n)]
        if income:
            row.append("[VENIT%s%d]" % (prefix, n))
        rows.append(row)
    return rows


def household(d, children, adults):
    d.table([2800, 2800, 2200, 1800],
            [["Calitatea", "Nume / Prenume", "CNP", "Venit net lunar (lei)"],
             ["Solicitant / titular", "[NUMEB] [PRENUMEB]", "[CNPB]", "[VENITB]"],
             ["Soţ / soţie / partener", "[NUMEP] [PRENUMEP]", "[CNPP]", "[VENITP]"]])
    d.p("Copii în întreţinere (număr total: [NR_COPII])", align="l", after=60, keep=True)
    d.table([700, 3000, 3000, 2900], [["Nr.", "Nume", "Prenume", "CNP"]] + person_rows("C", children, False))
    d.p("Alte persoane îndreptăţite care locuiesc şi gospodăresc împreună cu solicitantul", align="l",
        after=60, keep=True)
    d.table([700, 2500, 2500, 2300, 1600],
            [["Nr.", "Nume", "Prenume", "CNP", "Venit (lei)"]] + person_rows("A", adults, True))


def form_identity(d):
    d.p("**1. Date privind solicitantul**", align="l", before=120, after=60, keep=True)
    d.table([3300, 6300],
            [["Rubrica", "Date"],
             ["Nume", "[NUME]"],
             ["Prenume", "[PRENUME]"],
             ["Cod numeric personal", "[CNP]"],
             ["Adresa (strada, nr., bloc, scara, ap.)", "[ADRESA]"],
             ["Localitatea / judeţul", "[LOCALITATEA], judeţul [JUDET]"],
             ["Număr adulţi în familie / copii", "[NR_MEMBRI] adulţi, [NR_COPII] copii"]])
    # Box n is marked for the n-th code of the editor's lists (civil state C, N, UC, DF, V, D).
    d.p("Starea civilă: " + boxes([("C1", "căsătorit(ă)"), ("C2", "necăsătorit(ă)"),
                                  ("C3", "uniune consensuală"), ("C4", "despărţit(ă) în fapt"),
                                  ("C5", "văduv(ă)"), ("C6", "divorţat(ă)")]), align="l", size=20)
    d.p("Situaţia şcolară: " + boxes([("S1", "fără studii"), ("S2", "gimnaziu"), ("S3", "medii"),
                                     ("S4", "superioare")]), align="l", size=20)
    d.p("Situaţia profesională: " + boxes([("P1", "salariat"), ("P2", "pensionar"), ("P3", "şomer"),
                                          ("P4", "student"), ("P5", "independent"),
                                          ("P6", "lucrător agricol"), ("P7", "lucrător ocazional"),
                                          ("P8", "elev")]), align="l", size=20)


def form_support(d):
    d.p("**2. Forma de sprijin solicitată**", align="l", before=120, after=60, keep=True)
    d.p("([AI]) ajutor pentru încălzirea locuinţei cu gaze naturale        ([SU]) supliment pentru energie",
        align="l")
    d.table([700, 3400, 2700, 2800],
            [["", "Sursa de energie", "Furnizor", "Cod client / loc de consum"],
             ["[SG]", "gaze naturale", "[FURNG]", "[CODCLG] / [PODG]"],
             ["[SE]", "energie electrică", "[FURNE]", "[CODCLE] / [PODE]"],
             ["[ST]", "energie termică", "[FURNT]", "[CODCLT]"],
             ["[SL]", "combustibili solizi şi/sau petrolieri", "-", "-"]], align=["c", "l", "l", "l"])


def form_income(d):
    d.p("**Venituri**", align="l", before=120, after=60, keep=True)
    d.p("Venitul net lunar total al familiei: [TVENIT] lei; venitul net mediu lunar pe membru de "
        "familie: [VENITM] lei.", align="l")


def form_declaration(d):
    d.p("Declar pe propria răspundere, cunoscând prevederile art. 326 din Codul penal privind falsul în "
        "declaraţii, că datele înscrise în prezenta cerere sunt complete şi corecte. Mă oblig să "
        "comunic orice modificare intervenită în componenţa familiei, în venituri sau în sursa de "
        "încălzire, în termen de 10 zile de la producerea ei.", before=120, size=20)
    d.p("Sunt de acord cu prelucrarea datelor cu caracter personal în scopul stabilirii dreptului.",
        size=20)
    tabs = [("c", 2300), ("c", 7400)]
    d.p("\tData: [DATACERE]\tSemnătura solicitantului,", before=240, after=0, tabs=tabs, keep=True)
    d.p("\t\t..............................", after=0, tabs=tabs)


def cerere():
    d = Doc("Cerere completa", size=21)
    d.p("Anexa nr. 1 la Normele metodologice (H.G. nr. 1073/2021)", align="r", size=18, after=0)
    d.p("Nr. înregistrare: [NR_CERE] / [DATACERE]        Primăria [UAT]", align="l", size=20, after=180)
    d.p("CERERE ŞI DECLARAŢIE PE PROPRIA RĂSPUNDERE", align="c", bold=True, size=26, after=0)
    d.p("pentru acordarea ajutorului pentru încălzirea locuinţei şi a suplimentului pentru energie",
        align="c", bold=True, after=120)
    d.p("Subsemnatul(a) [NUME] [PRENUME], CNP [CNP], domiciliat(ă) în [ADRESA], localitatea "
        "[LOCALITATEA], judeţul [JUDET], solicit acordarea formelor de sprijin marcate mai jos, "
        "potrivit Legii nr. 226/2021.")
    form_identity(d)
    form_support(d)
    d.p("**3. Date privind familia**", align="l", before=240, after=60, keep=True)
    household(d, 6, 4)
    form_income(d)
    form_declaration(d)
    d.p("Tipărit la [DATAAZI]", align="r", size=16, before=120)
    d.save("ModCerere.rtf")


def cerere_scurta():
    d = Doc("Cerere prescurtata", size=21)
    d.p("Anexa nr. 2 la Normele metodologice - forma prescurtată", align="r", size=18, after=0)
    d.p("Nr. înregistrare: [NR_CERE] / [DATACERE]        Primăria [UAT]", align="l", size=20, after=180)
    d.p("CERERE", align="c", bold=True, size=26, after=0)
    d.p("pentru acordarea suplimentului pentru energie (forma prescurtată)", align="c", bold=True, after=120)
    d.p("Subsemnatul(a) [NUME] [PRENUME], CNP [CNP], domiciliat(ă) în [ADRESA], localitatea "
        "[LOCALITATEA], judeţul [JUDET], beneficiar al unui alt drept de asistenţă socială, solicit "
        "acordarea formelor de sprijin marcate mai jos, potrivit Legii nr. 226/2021.")
    form_support(d)
    d.p("Familia are [NR_MEMBRI] adulţi şi [NR_COPII] copii; venitul net mediu lunar pe membru de "
        "familie este de [VENITM] lei.", before=120)
    form_declaration(d)
    d.p("Tipărit la [DATAAZI]", align="r", size=16, before=120)
    d.save("ModCerereS.rtf")


def ancheta():
    d = Doc("Ancheta sociala", size=21)
    d.p("Anexa - Ancheta socială (Legea nr. 226/2021, H.G. nr. 1073/2021)", align="r", size=18, after=0)
    d.p("Primăria [UAT], judeţul [JUDET]", align="l", size=20, after=0)
    d.p("Cererea nr. [NR_CERE] din [DATACERE]", align="l", size=20, after=180)
    d.p("ANCHETĂ SOCIALĂ", align="c", bold=True, size=28, after=0)
    d.p("pentru verificarea situaţiei familiei solicitante", align="c", bold=True, after=120)
    d.p("Ancheta a fost efectuată la domiciliul [dlui/dnei] [NUME] [PRENUME], CNP [CNP], din "
        "[ADRESA], localitatea [LOCALITATEA].".replace("[dlui/dnei] ", "solicitantului "))
    d.p("**1. Componenţa familiei**: [NR_MEMBRI] adulţi şi [NR_COPII] copii", align="l", before=120,
        after=60, keep=True)
    household(d, 4, 4)
    d.p("**2. Situaţia socio-economică**", align="l", before=120, after=60, keep=True)
    d.p("Starea civilă: " + boxes([("C1", "căsătorit(ă)"), ("C2", "necăsătorit(ă)"),
                                  ("C3", "uniune consensuală"), ("C4", "despărţit(ă) în fapt"),
                                  ("C5", "văduv(ă)"), ("C6", "divorţat(ă)")]), align="l", size=20)
    d.p("Studii: " + boxes([("S1", "fără"), ("S2", "gimnaziu"), ("S3", "medii"), ("S4", "superioare")]),
        align="l", size=20)
    d.p("Ocupaţia: " + boxes([("P1", "salariat"), ("P2", "pensionar"), ("P3", "şomer"), ("P4", "student"),
                              ("P5", "independent"), ("P6", "lucrător agricol"),
                              ("P7", "lucrător ocazional"), ("P8", "elev")]), align="l", size=20)
    form_income(d)
    d.p("**3. Locuinţa şi sursa de încălzire**", align="l", before=120, after=60, keep=True)
    d.p("Ajutor pentru încălzire cu gaze naturale: ([AI]); supliment pentru energie: ([SU]) - gaze "
        "naturale ([SG]), energie electrică ([SE]), energie termică ([ST]), combustibili solizi şi/sau "
        "petrolieri ([SL]).", align="l")
    d.p("Furnizori: gaze [FURNG] (cod client [CODCLG], loc de consum [PODG]); energie electrică "
        "[FURNE] (cod client [CODCLE], loc de consum [PODE]); energie termică [FURNT] (cod client "
        "[CODCLT]).", align="l", size=20)
    d.p("Constatări privind locuinţa, bunurile deţinute şi condiţiile de trai:", align="l", before=120)
    for _ in range(4):
        d.p("...................................................................................................."
            "..............................", align="l", after=120)
    d.p("**4. Concluzii**: familia îndeplineşte / nu îndeplineşte condiţiile de acordare.", align="l")
    tabs = [("c", 2300), ("c", 7400)]
    d.p("\tData efectuării anchetei: [DATAAZI]\tÎntocmit,", before=240, after=0, tabs=tabs, keep=True)
    d.p("\t\t..............................", after=0, tabs=tabs)
    d.save("ModelAncheta2.rtf")


def anexa3():
    d = Doc("Anexa 3 trezorerie", size=22)
    d.p("Anexa nr. 3", align="r", bold=True, after=120)
    d.table([3200, 1800, 4600],
            [["Elemente de identificare", "Cod", "Denumire"],
             ["Judeţul", "[CODJUD]", "[DenumJud]"],
             ["Unitatea administrativ-teritorială", "[CODUNIT]", "[DenumUnit]"]], align=["l", "c", "l"])
    d.p("SITUAŢIA CENTRALIZATOARE", align="c", bold=True, size=26, before=240, after=0)
    d.p("a sumelor virate pentru plata drepturilor cu caracter social", align="c", bold=True, after=60)
    d.p("la data de [DATA]", align="c", after=240)
    d.table([1300, 3700, 1500, 1500, 1600],
            [["Cod ajutor", "Denumire ajutor", "Modalitate de plată", "Număr titulari", "Suma (lei)"],
             ["[CODAJUTOR]", "[DenumireAjutor]", "numerar / CEC", "[NR1]", "[Suma1]"],
             ["", "", "ordin de plată", "[NR2]", "[Suma2]"],
             ["**TOTAL**", "", "", "**[NR]**", "**[SUMA]**"]], align=["c", "l", "c", "c", "r"])
    d.p("\tOrdonator de credite,", bold=True, before=480, after=0, tabs=[("c", 7400)])
    d.p("\tPrimar, [Primar]", after=0, tabs=[("c", 7400)])
    d.save("TrezAnx3.rtf")


if __name__ == "__main__":
    decisions()
    referat()
    cerere()
    cerere_scurta()
    ancheta()
    anexa3()
    sys.exit(0)
