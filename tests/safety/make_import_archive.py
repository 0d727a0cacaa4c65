#!/usr/bin/python3
# Writes a VMG or ASF register's tables with python3-dbf and packs them with g21.py (Python's zlib).
#   make_import_archive.py vmg|asf ARCHIVE [COUNT]
# Without COUNT: the small scenario of the import tests; with COUNT: COUNT approved gas-heated
# files of three members each (the benchmark).
import datetime
import os
import subprocess
import sys
import tempfile

import dbf

kind, archive = sys.argv[1], sys.argv[2]
count = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] != "bad" else 0
bad = len(sys.argv) > 3 and sys.argv[3] == "bad"  # a second file whose income no register column holds
here = os.path.dirname(os.path.abspath(__file__))
folder = tempfile.mkdtemp()
D = datetime.date

address = "STR C(40); STRNR C(10); BLOC C(10); SCARA C(10); ETAJ C(10); APART C(10)" if kind == "vmg" else \
    "STRADA C(40); STRNR C(10); BLOC C(10); SCARA C(10); ETAJ C(10); APT C(10)"
common = "IDCERERE N(10,0); STARE C(12); CALDURA C(1); CERENR N(10,0); CEREDATA D; NUME C(40); CNP C(13); " \
         "LOCALIT C(40); STCIV C(2); SITSCOL C(2); " + address
if kind == "vmg":
    cereri = dbf.Table(os.path.join(folder, "Cereri.dbf"),
                       common + "; NRMEMBRI N(3,0); VENITP N(10,2); VENITV N(10,2); VENITA N(10,2); ASF C(1)",
                       codepage="cp1250")
    oameni = dbf.Table(os.path.join(folder, "Oameni.dbf"),
                       "IDCERERE N(10,0); NUME C(40); CNPDATA C(13); RUDACOD N(2,0); CUANTUMV N(10,2); "
                       "CUANTUMA N(10,2); CUANTUMP N(10,2)", codepage="cp1250")
else:
    cereri = dbf.Table(os.path.join(folder, "Cereri.dbf"),
                       common + "; L416 C(1); NRCAMERE N(3,0); ASIG C(1)", codepage="cp1250")
    oameni = dbf.Table(os.path.join(folder, "Oameni.dbf"),
                       "IDANCHET N(10,0); NUME C(40); CNPDATA C(13); RUDACOD N(2,0); CUANTUMV N(10,2); "
                       "CUANTUMA N(10,2)", codepage="cp1250")
    anchete = dbf.Table(os.path.join(folder, "Anchete.dbf"), "IDANCHET N(10,0); IDCERERE N(10,0); LADATA D",
                        codepage="cp1250")
    anchete.open(dbf.READ_WRITE)
cereri.open(dbf.READ_WRITE)
oameni.open(dbf.READ_WRITE)

if kind == "vmg" and count:
    for i in range(count):
        cereri.append((i + 1, "APROBATA", "G", i + 1, D(2022, 1, 1), "Nume %d" % i, "1%012d" % i, "Sat", "1", "2",
                       "Lunga", str(i % 90), "", "", "", "", 3, 100, 50, 0.5, ""))
        for k in (1, 2, 4):
            oameni.append((i + 1, "Membru %d %d" % (i, k), "2%012d" % (i * 3 + k), k, 10, 5, 1))
elif kind == "vmg":
    # Two files with the same number and date: their members must not interleave.
    cereri.append((10, "APROBATA", "G", 5, D(2022, 1, 10), "Popescu Ion", "1800101010011", "Sat Nou", "1", "3",
                   "Lunga", "5", "", "", "", "3", 3, 100.5, 200, 0.25, ""))
    cereri.append((11, "APROBATA", "G", 5, D(2022, 1, 10), "Ionescu Ana", "2800101010022", "Sat Nou", "2", "1",
                   "", "5", "", "", "", "3", 2, 0, 0, 0, "X"))
    cereri.append((12, "INCETATA", "G", 6, D(2022, 1, 11), "Oprit Dan", "1800101010033", "Sat Nou", "1", "1",
                   "Scurta", "1", "", "", "", "", 1, 0, 0, 0, ""))
    cereri.append((13, "APROBATA", "L", 7, D(2022, 1, 12), "Lemne Vasile", "1800101010044", "Sat Nou", "1", "1",
                   "Scurta", "2", "", "", "", "", 1, 0, 0, 0, ""))
    if bad:
        cereri.append((14, "APROBATA", "G", 9, D(2022, 1, 13), "Bogat Ion", "1800101010045", "Sat Nou", "1", "1",
                       "Scurta", "3", "", "", "", "", 1, 9999999, 9999999, 0, ""))
        oameni.append((14, "Bogat Ion", "1800101010045", 1, 0, 0, 0))
    for row in ((10, "Popescu Ion", "1800101010011", 1, 10, 1, 100), (10, "Popescu Maria", "2800101010055", 2, 20, 2, 0),
                (10, "Popescu Andrei", "5100101010066", 4, 0, 0, 0), (11, "Ionescu Ana", "2800101010022", 1, 1, 2, 3),
                (11, "Ionescu Radu", "1800101010077", 3, 0, 0, 0), (11, "Ionescu Ilie", "1500101010088", 7, 0, 0, 0),
                (12, "Oprit Dan", "1800101010033", 1, 0, 0, 0), (13, "Lemne Vasile", "1800101010044", 1, 0, 0, 0)):
        oameni.append(row)
else:
    cereri.append((20, "ACTIVA", "G", 1, D(2022, 2, 1), "Marin Elena", "2850101010011", "Sat", "2", "1",
                   "Mare", "10", "A1", "B", "2", "7", "", 2, ""))
    cereri.append((21, "ACTIVA", "G", 2, D(2022, 2, 2), "Dobre Ana", "2850101010022", "Sat", "2", "1",
                   "Mica", "1", "", "", "", "", "X", 3, "X"))
    cereri.append((22, "SUSPENDATA", "G", 3, D(2022, 2, 3), "Stan Ion", "1850101010033", "Sat", "1", "1",
                   "Mica", "2", "", "", "", "", "", 1, ""))
    for row in ((100, 20, D(2022, 1, 1)), (101, 20, D(2022, 3, 1)), (102, 20, D(2022, 3, 1)), (103, 21, D(2022, 1, 5)),
                (104, 22, D(2022, 1, 5))):
        anchete.append(row)
    for row in ((100, "Marin Elena", "2850101010011", 1, 1, 1), (100, "Marin Ion", "1850101010099", 2, 1, 1),
                (100, "Marin Copil", "5100101010098", 4, 1, 1), (101, "Marin Elena", "2850101010011", 1, 7, 7),
                (102, "Marin Elena", "2850101010011", 1, 10.5, 5), (102, "Marin Fiica", "6100101010097", 4, 20, 0),
                (103, "Dobre Ana", "2850101010022", 1, 3, 4), (104, "Stan Ion", "1850101010033", 1, 0, 0)):
        oameni.append(row)
    anchete.close()
cereri.close()
oameni.close()
files = sorted(os.path.join(folder, f) for f in os.listdir(folder))
subprocess.check_call(["/usr/bin/python3", os.path.join(here, "g21.py"), "write", archive, "6"] + files)
