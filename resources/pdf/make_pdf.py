#!/usr/bin/env python3
"""Writes the three law notes (L226.pdf, HG1073.pdf, CererePdf.pdf) through LibreOffice headless."""
# We cannot ship the official texts: each note says what the act is, which of its provisions the
# program applies, and where the official text is published. An office that keeps the official
# PDF in the data folder (L226.pdf, HG1073.pdf, Cerere.pdf) gets that file shown instead.
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "rtf"))
import make_rtf  # noqa: E402

OFFICIAL = ("Textul oficial se publică în Monitorul Oficial al României, Partea I, şi poate fi consultat "
            "pe portalul legislativ naţional. Dacă primăria păstrează textul oficial în directorul de date "
            "al programului, sub numele %s, programul îl afişează pe acesta în locul prezentei note.")


def note(name, title, subtitle, paragraphs, official_name):
    d = make_rtf.Doc(title, size=22)
    d.p("Termiva - notă de informare", align="r", size=16, after=240)
    d.p(title, align="c", bold=True, size=30, after=60)
    d.p(subtitle, align="c", bold=True, after=360)
    for kind, text in paragraphs:
        if kind == "h":
            d.p(text, align="l", bold=True, before=200, after=80, keep=True)
        elif kind == "t":
            d.table(*text)
        else:
            d.p(text, first=0)
    d.p("Unde se găseşte textul oficial", align="l", bold=True, before=240, after=80)
    d.p(OFFICIAL % official_name)
    d.p("Nota nu înlocuieşte textul oficial al actului normativ; în caz de neconcordanţă prevalează "
        "textul publicat în Monitorul Oficial.", size=18, before=240)
    return d


BRACKETS = ([1000, 5200, 2600],
            [["Lit.", "Venit net mediu lunar pe membru de familie", "Ajutor lunar (lei)"],
             ["a)", "până la 200 lei", "250"], ["b)", "200,01 - 320 lei", "225"],
             ["c)", "320,01 - 440 lei", "200"], ["d)", "440,01 - 560 lei", "175"],
             ["e)", "560,01 - 680 lei", "150"], ["f)", "680,01 - 920 lei", "125"],
             ["g)", "920,01 - 1.040 lei", "100"], ["h)", "1.040,01 - 1.160 lei", "75"],
             ["i)", "1.160,01 - 1.280 lei", "50"], ["j)", "1.280,01 - 1.386 lei", "25"],
             ["k)", "persoana singură: 1.386,01 - 2.053 lei", "25"]])
SUPPLEMENTS = ([6200, 2600],
               [["Supliment pentru energie, pe sursa utilizată", "Lei / lună"],
                ["energie electrică", "30 (70 dacă este singura sursă)"],
                ["gaze naturale", "10"], ["energie termică", "10"],
                ["combustibili solizi şi/sau petrolieri", "20"]])


def law():
    return note("L226", "Legea nr. 226/2021",
                "privind stabilirea măsurilor de protecţie socială pentru consumatorul vulnerabil de energie",
                [("p", "Legea stabileşte formele de sprijin acordate familiilor şi persoanelor singure "
                       "considerate consumatori vulnerabili de energie: ajutorul pentru încălzirea "
                       "locuinţei, acordat în sezonul rece (noiembrie - martie), şi suplimentul pentru "
                       "energie, acordat lunar pentru sursele de energie utilizate în locuinţă."),
                 ("h", "Ajutorul pentru încălzirea locuinţei cu gaze naturale"),
                 ("p", "Se acordă în funcţie de venitul net mediu lunar pe membru de familie, pe "
                       "tranşe de venit. Valorile folosite implicit de program (modificabile din "
                       "fereastra de administrare) sunt:"),
                 ("t", BRACKETS),
                 ("h", "Suplimentul pentru energie"),
                 ("t", SUPPLEMENTS),
                 ("h", "Termene şi obligaţii aplicate de program"),
                 ("p", "Dreptul se stabileşte prin dispoziţia primarului, pe baza cererii şi a "
                       "declaraţiei pe propria răspundere şi a referatului compartimentului de "
                       "asistenţă socială; dispoziţia se comunică titularului şi poate fi contestată "
                       "potrivit Legii contenciosului administrativ nr. 554/2004. Titularul comunică "
                       "orice modificare a componenţei familiei, a veniturilor sau a sursei de "
                       "încălzire; dreptul se modifică ori încetează prin dispoziţie. Suplimentul "
                       "pentru combustibili solizi şi/sau petrolieri (cod 074) se plăteşte prin "
                       "trezorerie, celelalte forme de sprijin prin furnizori sau în numerar.")],
                "L226.pdf")


def norms():
    return note("HG1073", "H.G. nr. 1073/2021",
                "pentru aprobarea Normelor metodologice de aplicare a Legii nr. 226/2021",
                [("p", "Normele metodologice detaliază procedura de acordare a ajutorului pentru "
                       "încălzirea locuinţei şi a suplimentului pentru energie: modelul cererii şi al "
                       "declaraţiei pe propria răspundere, actele doveditoare, verificarea prin "
                       "anchetă socială, stabilirea dreptului prin dispoziţie şi raportările lunare."),
                 ("h", "Ce aplică programul"),
                 ("p", "Cererea completă şi forma prescurtată, ancheta socială, referatul şi "
                       "dispoziţiile de stabilire, modificare, încetare şi respingere se tipăresc din "
                       "modelele programului, pe care primăria le poate adapta. Programul calculează "
                       "venitul net mediu pe membru de familie, încadrează familia în tranşa de venit "
                       "şi stabileşte cuantumul lunar şi suplimentele, apoi întocmeşte listele pentru "
                       "furnizori, statul de plată, situaţiile pentru trezorerie şi raportările către "
                       "agenţia judeţeană pentru plăţi şi inspecţie socială."),
                 ("h", "Perioada de acordare"),
                 ("p", "Ajutorul pentru încălzire se acordă pentru lunile sezonului rece (noiembrie - "
                       "martie); data de la care se acordă şi numărul de luni se stabilesc prin "
                       "dispoziţia primarului. Raportările lunare se transmit în termenele stabilite "
                       "de norme.")],
                "HG1073.pdf")


def form():
    return note("CEREREPDF", "Cererea şi declaraţia pe propria răspundere",
                "modelul din anexa la Normele metodologice aprobate prin H.G. nr. 1073/2021",
                [("p", "Cererea se completează de solicitant şi cuprinde: datele de identificare şi "
                       "domiciliul, componenţa familiei (soţ/soţie, copii, alte persoane îndreptăţite), "
                       "veniturile fiecărui membru, sursa de încălzire şi furnizorii de energie, forma "
                       "de sprijin solicitată şi declaraţia pe propria răspundere privind bunurile "
                       "deţinute."),
                 ("h", "Tipărirea din program"),
                 ("p", "Din lista de cereri, butonul \"Listeaza cerere\" tipăreşte cererea completă "
                       "(Anexa 1) sau forma prescurtată (Anexa 2), completate cu datele din registru. "
                       "Documentul rămâne în directorul de date, ca să poată fi corectat şi tipărit "
                       "din nou.")],
                "Cerere.pdf")


if __name__ == "__main__":
    work = tempfile.mkdtemp()
    try:
        made = []
        for doc, target in ((law(), "L226"), (norms(), "HG1073"), (form(), "CererePdf")):
            make_rtf.HERE = work
            doc.save(target + ".rtf")
            made.append(os.path.join(work, target + ".rtf"))
        subprocess.run(["soffice", "-env:UserInstallation=file://" + work + "/profile", "--headless",
                        "--convert-to", "pdf", "--outdir", work] + made, check=True,
                       stdout=subprocess.DEVNULL)
        for target in ("L226", "HG1073", "CererePdf"):
            shutil.copy(os.path.join(work, target + ".pdf"), os.path.join(HERE, target + ".pdf"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
