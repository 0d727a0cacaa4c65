#!/usr/bin/env python3
"""Writes ShippedTemplates.txt: the SHA-256 of every version of the data-folder templates ever shipped."""
# Usage: shipped_templates.py   (from anywhere inside the checkout)
# Each committed version of a data-folder template is a copy some data folder may hold unedited;
# the program renews such a copy when it carries a newer one, and never touches a file whose hash
# is not listed (the office edited it). The list only grows: hashes already in it are kept even
# when their version is no longer in the history that is checked out.
import hashlib
import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.dirname(HERE)
OUT = os.path.join(HERE, "ShippedTemplates.txt")
TEMPLATES = ["rtf/ModelAncheta2.rtf", "rtf/ModCerere.rtf", "rtf/ModCerereS.rtf", "rtf/Referat.rtf",
             "rtf/Respingere.rtf", "rtf/Stabilire.rtf", "rtf/Modificare.rtf", "rtf/Incetare.rtf",
             "xls/Stat.xls", "xls/StabilireU.xls", "xls/Anexa14.xls", "xls/Anexa15.xls", "xls/Anexa16.xls",
             "xls/Anexa17.xls", "xls/RapBanci.xls"]


def git(*args):
    return subprocess.run(["git", "-C", RES] + list(args), check=True, capture_output=True).stdout


def main():
    entries = set()
    if os.path.exists(OUT):
        for line in open(OUT, encoding="ascii"):
            line = line.strip()
            if line and not line.startswith("#"):
                digest, name = line.split(None, 1)
                entries.add((name, digest))
    for rel in TEMPLATES:
        name = os.path.basename(rel)
        for commit in git("log", "--format=%H", "--", rel).decode().split():
            try:
                data = git("show", "%s:./%s" % (commit, rel))
            except subprocess.CalledProcessError:
                continue
            entries.add((name, hashlib.sha256(data).hexdigest()))
        with open(os.path.join(RES, rel), "rb") as f:
            entries.add((name, hashlib.sha256(f.read()).hexdigest()))
    with open(OUT, "w", encoding="ascii", newline="\n") as f:
        f.write("# SHA-256 and file name of every data-folder template version the program shipped.\n")
        for name, digest in sorted(entries):
            f.write("%s %s\n" % (digest, name))


if __name__ == "__main__":
    main()
