#!/usr/bin/env python3
"""Writes a Termiva register (Cereri, Oameni, Log and Termiva.set) with python3-dbf, for the export tests.

register.py anpis DIR          the ANPIS cases of one month (01.2022)
register.py people DIR N       N applications of 03.2026 without members (N people rows)
register.py adults DIR         one household of 03.2026: adults, a child, an 18th birthday on 15.03.2026
register.py suppliers DIR      applications of 11.2024 for the supplier reports
register.py textkeys DIR       12 households of 01.2022 whose members name their application as text
"""
import datetime
import os
import sys

import dbf

CERERI = ("NRCRT N(12,0); LUNADEC N(10,0); LUNACRT N(10,0); SUBSEMN C(32); CNP C(13); LOCALIT C(60); "
          "ADRESA C(60); NR_MEMBRI N(5,0); TVENIT N(10,2); VENITM N(10,2); L416 C(1); ASF C(1); CUAJUT C(1); "
          "SUMAL N(10,2); TITG C(32); CNPG C(13); FURNG C(60); CODCLG C(40); PODG C(40); SUMAG N(10,2); "
          "TITE C(32); CNPE C(13); FURNE C(60); CODCLE C(40); PODE C(40); SUMAE N(10,2); TITT C(32); "
          "CNPT C(13); FURNT C(60); CODCLT C(40); SUMAT N(10,2); CUANTUM N(10,2); NR_LUNI N(5,0); "
          "TOTAL N(10,2); NR_DISP C(16); NR_CERE N(10,0); DATACERE D; DATADISP D; STATUT C(10); "
          "CUMODIF C(1); MOTIVR C(80); STCIV C(2); SITSCOL C(2); NRCAM N(6,0); ASIG C(1); COPII14 N(6,0); "
          "COPII18 N(6,0); SITPROF C(24); CONT C(24); BANCA C(80)")
OAMENI = "NROM N(10,0); NRCRT N(12,0); TITULAR C(32); CNP C(13); VENIT N(10,2); CALITATE C(12)"
LOG = "IDLOG N(10,0); DATAL D; ORA C(12); ACTIUNE C(120); UTILIZATOR C(16)"


def month_code(label):
    m, y = label.split(".")
    return int(m) - 1 + 12 * int(y)


class Register:
    def __init__(self, folder, members=OAMENI):
        os.makedirs(folder, exist_ok=True)
        self.folder = folder
        self.tables = {}
        for name, layout in (("Cereri", CERERI), ("Oameni", members), ("Log", LOG)):
            t = dbf.Table(os.path.join(folder, name + ".dbf"), layout, dbf_type="db3", codepage="cp1250")
            t.open(dbf.READ_WRITE)
            self.tables[name] = t
        self.nrcrt = 0
        self.nrom = 0

    def app(self, month, **cols):
        self.nrcrt += 1
        row = {"NRCRT": self.nrcrt, "LUNACRT": month_code(month), "LUNADEC": month_code(month)}
        row.update(cols)
        self.tables["Cereri"].append({k.lower(): v for k, v in row.items()})
        return self.nrcrt

    def member(self, nrcrt, **cols):
        self.nrom += 1
        row = {"NROM": self.nrom, "NRCRT": nrcrt}
        row.update(cols)
        self.tables["Oameni"].append({k.lower(): v for k, v in row.items()})

    def close(self, settings):
        for t in self.tables.values():
            t.close()
        lines = []
        for section, keys in settings.items():
            lines.append("[%s]" % section)
            lines += ["%s=%s" % kv for kv in keys.items()]
        with open(os.path.join(self.folder, "Termiva.set"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp1250"))


def identity(month):
    return {"SETARI": {"PRIMARIA": "Sancraiu", "SIRUES": "4305857", "JUDET": "CLUJ", "CODJUD": "13",
                       "PRIMAR": "Ion Primarul", "INTOCMIT": "Ana Referent", "Cu1": "250"},
            "VARIABILE": {"LUNA_LUCRU": month}}


def anpis(folder):
    r = Register(folder)
    d = datetime.date
    a = r.app("01.2022", NR_CERE=7, SUBSEMN="POPESCU ION", CNP="1800101123456", LOCALIT="Sancraiu",
              ADRESA="Str. Mare nr. 5 & <colt>", NR_MEMBRI=3, TVENIT=1234.5, VENITM=411.5, CUAJUT="X",
              SUMAL=0.40, SUMAE=0.50, SUMAG=1.50, SUMAT=10, CNPG="1800101123456", FURNG="ENGIE ROMANIA",
              PODG="POD123", CODCLG="CLG9", CNPE="2800101123457", FURNE="ELECTRICA", PODE="PODE1",
              CODCLE="CLE1", CNPT="1800101123456", FURNT="TERMO", CODCLT="CLT1", CUANTUM=225, NR_LUNI=5,
              TOTAL=1125, NR_DISP="12", DATACERE=d(2022, 1, 7), DATADISP=d(2022, 1, 20),
              STATUT="APROBAT", STCIV="C", SITPROF="salariat", NRCAM=3, COPII14=1, COPII18=0)
    r.member(a, TITULAR="POPESCU ION VASILE", CNP="1800101123456", VENIT=2.5, CALITATE="beneficiar")
    r.member(a, TITULAR="IONESCU", CNP="2800101123457", VENIT=3.5, CALITATE="partener")
    r.member(a, TITULAR="POPESCU ANA", CNP="6150101123458", VENIT=0, CALITATE="copil")
    r.app("01.2022", NR_CERE=8, SUBSEMN="RESPINS ANA", CNP="2700101123459", STATUT="RESPINS", NR_MEMBRI=1)
    r.app("01.2022", NR_CERE=9, SUBSEMN="SINGUR", CNP="1700101123450", LOCALIT="Sancraiu", ADRESA="Str. Mica",
              NR_MEMBRI=1, TVENIT=0, VENITM=0, CUANTUM=250, NR_LUNI=1, TOTAL=250, NR_DISP="13",
              DATACERE=d(2022, 1, 8), STATUT="MODIFICAT", NRCAM=1)
    r.app("01.2022", NR_CERE=10, SUBSEMN="INCETAT ION", CNP="1700101123451", STATUT="INCETAT", NR_MEMBRI=1)
    c = r.app("01.2022", NR_CERE=11, SUBSEMN="TREIA FAMILIE", CNP="1700101123452", NR_MEMBRI=2,
              TVENIT=1500, VENITM=750, CUANTUM=83.33, NR_LUNI=3, TOTAL=249.99, NR_DISP="14",
              DATACERE=d(2022, 1, 9), DATADISP=d(2022, 1, 21), STATUT="APROBAT", SUMAG=10,
              CNPG="1700101123452", FURNG="ENGIE ROMANIA", PODG="P3", CODCLG="C3")
    r.member(c, TITULAR="TREIA FAMILIE", CNP="1700101123452", VENIT=1000, CALITATE="beneficiar")
    r.member(c, TITULAR="TREIA  SOTIA", CNP="2700101123453", VENIT=500, CALITATE="adult")
    other = r.app("12.2021", NR_CERE=1, SUBSEMN="ALTA LUNA", CNP="1700101123454", STATUT="APROBAT")
    r.member(other, TITULAR="ALTA LUNA", CNP="1700101123454", VENIT=5, CALITATE="beneficiar")
    r.close(identity("01.2022"))


def people(folder, n):
    r = Register(folder)
    for i in range(n):
        r.app("03.2026", NR_CERE=i + 1, SUBSEMN="PERSOANA %05d" % i, CNP="1800101%06d" % i,
              DATACERE=datetime.date(2026, 3, 1), STATUT="APROBAT", NR_MEMBRI=1)
    r.close(identity("03.2026"))


def adults(folder):
    r = Register(folder)
    a = r.app("03.2026", NR_CERE=5, SUBSEMN="MAMA ADULTA", CNP="2800101123456",
              DATACERE=datetime.date(2026, 3, 2), STATUT="APROBAT", NR_MEMBRI=5)
    r.member(a, TITULAR="MAMA ADULTA", CNP="2800101123456", CALITATE="beneficiar")
    r.member(a, TITULAR="COPIL MIC", CNP="6150101123456", CALITATE="copil")
    r.member(a, TITULAR="ZI DE NASTERE AZI", CNP="5080315123456", CALITATE="copil")
    r.member(a, TITULAR="MAJOR DE IERI", CNP="5080314123456", CALITATE="adult")
    r.member(a, TITULAR="COD NECITIT", CNP="", CALITATE="adult")
    r.app("03.2026", NR_CERE=6, SUBSEMN="RESPINS", CNP="1700101123450", STATUT="RESPINS", NR_MEMBRI=1)
    r.close(identity("03.2026"))


def textkeys(folder):
    # Members written by another program, NRCRT a text column: they sort as texts ("10" before "9").
    r = Register(folder, members=OAMENI.replace("NRCRT N(12,0)", "NRCRT C(12)"))
    for i in range(1, 13):
        nrcrt = r.app("01.2022", NR_CERE=i, SUBSEMN="FAMILIA %02d" % i, CNP="17001011234%02d" % i,
                      STATUT="APROBAT", NR_MEMBRI=1 + i % 2)
        for k in range(1 + i % 2):
            r.member(str(nrcrt), TITULAR="FAMILIA%02d MEMBRU %d" % (i, k), CNP="27001011234%02d" % i,
                     VENIT=100 * i + k, CALITATE="beneficiar" if k == 0 else "copil")
    r.close(identity("01.2022"))


def suppliers(folder):
    r = Register(folder)
    d = datetime.date
    common = dict(LOCALIT="Sancraiu", NR_MEMBRI=2, TVENIT=600, VENITM=300, DATACERE=d(2024, 11, 4))
    r.app("11.2024", NR_CERE=1, SUBSEMN="POPESCU ION VASILE", CNP="1800101123456", ADRESA="Str. Mare 1",
          CUAJUT="X", CUANTUM=200, NR_LUNI=5, TOTAL=1000, TITG="POPESCU ION VASILE", CNPG="1800101123456",
          FURNG="E-ON GAZ", CODCLG="C1", PODG="P1", SUMAG=10, NR_DISP="12", DATADISP=d(2024, 11, 10),
          STATUT="APROBAT", **common)
    r.app("11.2024", NR_CERE=2, SUBSEMN="IONESCU", CNP="2800101123457", ADRESA="Str. Mica 2",
          CUAJUT="X", CUANTUM=250, NR_LUNI=4, TOTAL=1000, TITG="IONESCU", FURNG="E-ON GAZ", CODCLG="C2",
          PODG="P2", NR_DISP="13", DATADISP=d(2024, 11, 10), STATUT="MODIFICAT", **dict(common, VENITM=0))
    r.app("11.2024", NR_CERE=3, SUBSEMN="RESPINS GAZ", CNP="1700101123450", CUAJUT="X", CUANTUM=250,
          NR_LUNI=4, TOTAL=1000, FURNG="E-ON GAZ", STATUT="RESPINS", **common)
    r.app("11.2024", NR_CERE=4, SUBSEMN="CURENT DOAR", CNP="1700101123451", ADRESA="Str. Noua 3",
          TITE="CURENT DOAR", FURNE="A/B Energie", CODCLE="E1", PODE="PE1", SUMAE=30, NR_DISP="14",
          DATADISP=d(2024, 11, 11), STATUT="APROBAT", **dict(common, LOCALIT="Visag"))
    r.app("11.2024", NR_CERE=5, SUBSEMN="FARA FURNIZOR", CNP="1700101123452", ADRESA="Str. Veche 4",
          CUAJUT="X", CUANTUM=100, NR_LUNI=5, TOTAL=500, FURNG="", NR_DISP="15", STATUT="APROBAT", **common)
    r.close(identity("11.2024"))


if __name__ == "__main__":
    kind, folder = sys.argv[1], sys.argv[2]
    if kind == "anpis":
        anpis(folder)
    elif kind == "people":
        people(folder, int(sys.argv[3]))
    elif kind == "adults":
        adults(folder)
    elif kind == "suppliers":
        suppliers(folder)
    elif kind == "textkeys":
        textkeys(folder)
    else:
        sys.exit("unknown register " + kind)
