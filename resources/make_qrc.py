#!/usr/bin/env python3
"""Writes termiva.qrc: every embedded file of this folder under ":/res/<KEY>/<KIND>"."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# key, kind, file (relative to this folder)
FILES = [
    ("ANCHETA", "MODEL", "rtf/ModelAncheta2.rtf"),
    ("CERERE", "MODEL", "rtf/ModCerere.rtf"),
    ("CERERES", "MODEL", "rtf/ModCerereS.rtf"),
    ("REFERAT", "MODEL", "rtf/Referat.rtf"),
    ("STABILIRE", "MODEL", "rtf/Stabilire.rtf"),
    ("MODIFICARE", "MODEL", "rtf/Modificare.rtf"),
    ("INCETARE", "MODEL", "rtf/Incetare.rtf"),
    ("RESPINGERE", "MODEL", "rtf/Respingere.rtf"),
    ("TREZANX3", "MODEL", "rtf/TrezAnx3.rtf"),
    ("STABILIREU", "MODEL", "xls/StabilireU.xls"),
    ("STAT", "MODEL", "xls/Stat.xls"),
    ("RAPBANCI", "MODEL", "xls/RapBanci.xls"),
    ("ANEXA14", "MODEL", "xls/Anexa14.xls"),
    ("ANEXA15", "MODEL", "xls/Anexa15.xls"),
    ("ANEXA16", "MODEL", "xls/Anexa16.xls"),
    ("ANEXA17", "MODEL", "xls/Anexa17.xls"),
    ("LISTAPERS", "MODEL", "xls/ListaPers.xls"),
    ("SITMEM", "MODEL", "xls/SitMem.xls"),
    ("CONTROL", "MODEL", "xls/Control.xls"),
    ("ANEXA2", "MODEL", "xls/Anexa2.xls"),
    ("TREZANX2", "MODEL", "xls/TrezAnx2.xls"),
    ("AJPIS", "MODEL", "xls/AJPIS.xls"),
    ("ANEXA22", "MODEL", "xls/Anexa22.xls"),
    ("ANEXA23", "MODEL", "xls/Anexa23.xls"),
    ("ANEXA24", "MODEL", "xls/Anexa24.xls"),
    ("ANEXA25", "MODEL", "xls/Anexa25.xls"),
    ("ANEXA2BC", "MODEL", "xls/Anexa2BC.xls"),
    ("EONGAZ", "MODEL", "misc/EonGaz.xlsx"),
    ("MODELTRZ", "MODEL", "misc/ModelTrz.dbf"),
    ("L226", "LEGE", "pdf/L226.pdf"),
    ("HG1073", "LEGE", "pdf/HG1073.pdf"),
    ("CEREREPDF", "LEGE", "pdf/CererePdf.pdf"),
    ("ICO", "POZA", "misc/ico1.ico"),
    ("SHIPPED", "LIST", "misc/ShippedTemplates.txt"),
]

if __name__ == "__main__":
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/res">']
    for key, kind, path in FILES:
        if os.path.exists(os.path.join(HERE, path)):
            lines.append('  <file alias="%s/%s">%s</file>' % (key, kind, path))
    lines += ['</qresource>', '</RCC>', '']
    with open(os.path.join(HERE, "termiva.qrc"), "w") as f:
        f.write("\n".join(lines))
