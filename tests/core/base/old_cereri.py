# Writes Cereri.dbf in the layouts older program versions left behind (python3-dbf as writer).
# usage: old_cereri.py PATH VARIANT   (VARIANT: oldest | titular)
import datetime
import sys

import dbf

CURRENT = [
    "NRCRT N(12,0)", "LUNADEC N(10,0)", "LUNACRT N(10,0)", "SUBSEMN C(32)", "CNP C(13)",
    "LOCALIT C(60)", "ADRESA C(60)", "NR_MEMBRI N(5,0)", "TVENIT N(10,2)", "VENITM N(10,2)",
    "L416 C(1)", "ASF C(1)", "CUAJUT C(1)", "SUMAL N(10,2)", "TITG C(32)", "CNPG C(13)",
    "FURNG C(60)", "CODCLG C(40)", "PODG C(40)", "SUMAG N(10,2)", "TITE C(32)", "CNPE C(13)",
    "FURNE C(60)", "CODCLE C(40)", "PODE C(40)", "SUMAE N(10,2)", "TITT C(32)", "CNPT C(13)",
    "FURNT C(60)", "CODCLT C(40)", "SUMAT N(10,2)", "CUANTUM N(10,2)", "NR_LUNI N(5,0)",
    "TOTAL N(10,2)", "NR_DISP C(16)", "NR_CERE N(10,0)", "DATACERE D", "DATADISP D",
    "STATUT C(10)", "CUMODIF C(1)", "MOTIVR C(80)", "STCIV C(2)", "SITSCOL C(2)",
    "NRCAM N(6,0)", "ASIG C(1)", "COPII14 N(6,0)", "COPII18 N(6,0)", "SITPROF C(24)",
    "CONT C(24)", "BANCA C(80)",
]


def oldest():
    # Before SUBSEMN, the holder columns and the bank: the applicant's name was TITULAR, the
    # payment mode MODPLATA, and STATUT and the customer codes were narrower.
    gone = {"SUBSEMN", "TITG", "CNPG", "TITE", "CNPE", "TITT", "CNPT", "CONT", "BANCA"}
    narrow = {"STATUT": "C(8)", "CODCLG": "C(15)", "PODG": "C(15)", "CODCLE": "C(15)",
              "PODE": "C(15)", "CODCLT": "C(15)"}
    fields = ["TITULAR C(32)", "MODPLATA C(10)"]
    for f in CURRENT:
        name = f.split()[0]
        if name in gone:
            continue
        fields.append(name + " " + narrow.get(name, f.split()[1]))
    rows = [
        dict(nrcrt=1, lunacrt=24264, titular="POPESCU ŞTEFAN", cnp="1800101123456",
             codcle="123456789012345", statut="APROBAT", sumae=70, sumag=10, sumal=0, sumat=0,
             modplata="POSTA", datacere=datetime.date(2022, 1, 5)),
        dict(nrcrt=2, lunacrt=24264, titular="IONESCU ANA", cnp="2850202123457",
             codcle="E-77", statut="RESPINS", sumae=70, sumag=0, sumal=0, sumat=0,
             modplata="BANCA"),
    ]
    return fields, rows


def titular():
    # The current layout with TITULAR still present next to TITG.
    fields = CURRENT + ["TITULAR C(32)"]
    rows = [
        dict(nrcrt=5, subsemn="POP ION", titular="POP ION", cnp="1700303123458", titg="", cnpg=""),
        dict(nrcrt=6, subsemn="RUS ANA", titular="RUS ANA", cnp="2700404123459",
             titg="RUS VASILE", cnpg="1650505123450"),
    ]
    return fields, rows


fields, rows = {"oldest": oldest, "titular": titular}[sys.argv[2]]()
table = dbf.Table(sys.argv[1], "; ".join(fields), codepage="cp1250")
table.open(dbf.READ_WRITE)
for r in rows:
    table.append(r)
table.close()
