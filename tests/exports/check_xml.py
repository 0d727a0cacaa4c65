#!/usr/bin/env python3
"""Reads the export files with xml.etree, as an outside reader, and checks them; exits non-zero with the reason.

check_xml.py anpis FILE              the cases of register.py anpis
check_xml.py f2201 FOLDER COUNT...   the files' persoane counts, in order, and Req_id +1 per file
check_xml.py adults FILE             the household of register.py adults exported on 15.03.2026
"""
import os
import sys
import xml.etree.ElementTree as ET

ANPIS_ORDER = {
    "date": ["judet", "cifuat", "primaria", "nrCereri", "anul", "luna"],
    "cereri": ["idCerere", "nrinreg", "datareg", "cnpt", "titcont", "iban", "banca", "datacer", "nrcop", "nrmaj"],
    "cereriAdr": ["localitate", "strada", "numar", "bl", "sc", "et", "ap", "sector", "email", "telefon",
                  "modloc", "nrcam", "rjloc", "provloc", "tiploc"],
    "cereriAprb": ["nrmembri", "vt", "vm"],
    "drepturi": [],
    "drepturiAI": ["cnpctr", "tipaj", "furnizor", "codabonat", "codloc", "procent", "valref", "nrdisp", "datadisp"],
    "drepturiSup": ["cnpctr", "tipaj", "furnizor", "codabonat", "codloc", "suma", "nrdisp", "datadisp"],
    "persoane": ["nrpersoane", "venitpers"],
    "venituri": ["lunav", "vt"],
    "venituriC": ["codv", "sumav"],
}
MEMBER = ["cnp", "nume", "prenume", "tipci", "serie", "nrci", "elibci", "stareciv", "sprof", "hand", "reltit", "venit"]


def check(cond, what):
    if not cond:
        sys.exit("FAILED: " + what)


def anpis(path):
    raw = open(path, "rb").read()
    check(raw.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n<date '), "declaration line")
    check(b"\n  <cereri " in raw and b"\n    <cereriAdr " in raw and b"\n      <drepturiAI " in raw, "indentation")
    root = ET.fromstring(raw)
    for el in root.iter():
        if el.tag == "persoaneM":
            want = MEMBER if el.get("reltit") == "Titular" else [a for a in MEMBER if a not in ("stareciv", "sprof")]
        else:
            want = ANPIS_ORDER[el.tag]
        check(list(el.attrib) == want, "attributes of %s: %s" % (el.tag, list(el.attrib)))
        check(not (el.text or "").strip(), "no text in " + el.tag)
    check(root.attrib == {"judet": "CLUJ", "cifuat": "4305857", "primaria": "Sancraiu", "nrCereri": "3",
                          "anul": "2022", "luna": "01"}, "date: %s" % root.attrib)
    apps = root.findall("cereri")
    check([a.get("idCerere") for a in apps] == ["1", "2", "3"], "consecutive idCerere")
    check([a.get("nrinreg") for a in apps] == ["7", "9", "11"], "RESPINS and INCETAT left out")
    a, b, c = apps
    check(a.get("datareg") == "07.01.2022" and a.get("nrcop") == "1" and a.get("nrmaj") == "2", "cereri 1")
    check(a.find("cereriAdr").get("strada") == "Str. Mare nr. 5 & <colt>", "escaped address")
    check(a.find("cereriAdr").get("modloc") == "casa cu curte", "constants")
    check(a.find("cereriAprb").attrib == {"nrmembri": "3", "vt": "1234.5", "vm": "411.5"}, "numbers")
    ai = a.find("drepturi/drepturiAI")
    # CUANTUM 225 with TOTAL 1125 (5 months): the monthly aid is what counts.
    check(ai.get("procent") == "90" and ai.get("valref") == "225", "procent/valref from the monthly aid")
    sups = a.findall("drepturi/drepturiSup")
    # 0.40 and 0.50 round to 0 (half to even); 1.50 rounds to 2.
    check([(s.get("tipaj"), s.get("suma")) for s in sups] == [("gaz", "1.5"), ("termica", "10")],
          "supplements: %s" % [(s.get("tipaj"), s.get("suma")) for s in sups])
    check(sups[1].get("codabonat") == "" and sups[1].get("codloc") == "CLT1", "district heating columns")
    p = a.find("persoane")
    check(p.attrib == {"nrpersoane": "3", "venitpers": "6"}, "venitpers rounds 2.5 to 2 and 3.5 to 4")
    m = p.findall("persoaneM")
    check((m[0].get("nume"), m[0].get("prenume")) == ("POPESCU", "ION VASILE"), "several blanks")
    check((m[1].get("nume"), m[1].get("prenume")) == ("", "IONESCU"), "no blank")
    check(m[0].get("stareciv") == "C" and m[0].get("sprof") == "salariat" and m[0].get("reltit") == "Titular",
          "beneficiar")
    check(m[1].get("reltit") == "partener" and m[2].get("reltit") == "copil", "other members")
    check(a.find("venituri").attrib == {"lunav": "12", "vt": "1234.5"}, "lunav of 01.2022")
    check(a.find("venituri/venituriC").attrib == {"codv": "31", "sumav": "1234.5"}, "venituriC")
    check(b.find("persoane").attrib == {"nrpersoane": "0", "venitpers": "0"} and
          not b.findall("persoane/persoaneM"), "a household without members")
    check(b.find("drepturi/drepturiAI").get("datadisp") == "", "an empty date")
    check(b.find("drepturi/drepturiAI").get("procent") == "100", "procent 250/250")
    check(c.find("drepturi/drepturiAI").get("procent") == "33.332", "procent 83.33/250")
    check(c.findall("persoane/persoaneM")[1].get("prenume") == " SOTIA", "split at the first blank only")


def f2201(folder, counts):
    req = None
    for n, count in enumerate(counts, 1):
        path = os.path.join(folder, "F2201_%d.xml" % n)
        raw = open(path, "rb").read()
        check(raw.startswith(b'<?xml version="1.0" encoding="utf-8"?>\n<F2201 xmlns="mfp:anaf:dgti:primarii:formulare:v1" '
                             b'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:schemaLocation='),
              "declaration and namespaces of " + path)
        root = ET.fromstring(raw)
        check(root.tag == "{mfp:anaf:dgti:primarii:formulare:v1}F2201", "root of " + path)
        loc = root.get("{http://www.w3.org/2001/XMLSchema-instance}schemaLocation")
        check(loc == "mfp:anaf:dgti:primarii:formulare:v1 file:" + os.path.abspath(folder) + "/F2201_1.xsd",
              "schemaLocation " + loc)
        check(list(root.attrib)[-3:] == ["Req_id", "Cui_primarie", "Data_creare_mesaj"], "root attributes")
        r = int(root.get("Req_id"))
        check(req is None or r == req + 1, "Req_id +1 per file")
        req = r
        people = root.findall("{mfp:anaf:dgti:primarii:formulare:v1}persoane")
        check(len(people) == count, "%s holds %d persoane, not %d" % (path, len(people), count))
        for p in people:
            check(list(p.attrib) == ["cif", "motiv", "nr_dosar", "data_dosar", "banci", "venituri_cu_sume",
                                     "venituri_fara_sume", "bunuri"], "persoane attributes")
            check((p.get("motiv"), p.get("banci"), p.get("venituri_cu_sume"), p.get("venituri_fara_sume"),
                   p.get("bunuri")) == ("2", "0", "1", "0", "1"), "constants")
    check(not os.path.exists(os.path.join(folder, "F2201_%d.xml" % (len(counts) + 1))), "no further file")


def adults(path):
    root = ET.parse(path).getroot()
    ns = "{mfp:anaf:dgti:primarii:formulare:v1}"
    cifs = sorted(p.get("cif") for p in root.findall(ns + "persoane"))
    check(cifs == ["", "2800101123456", "5080314123456"], "adults: %s" % cifs)
    check(root.get("Data_creare_mesaj") == "202603151020", "creation time")
    for p in root.findall(ns + "persoane"):
        check(p.get("nr_dosar") == "5" and p.get("data_dosar") == "02.03.2026", "application of the person")


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "anpis":
        anpis(sys.argv[2])
    elif kind == "f2201":
        f2201(sys.argv[2], [int(c) for c in sys.argv[3:]])
    elif kind == "adults":
        adults(sys.argv[2])
    print("OK")
