#!/usr/bin/env python3
"""Reads a workbook with xlrd for the decision tests and prints it as JSON."""
# Usage: readers.py FILE.xls -> {"sheets": [names], "text": [all text of each sheet],
#                                "rows": [[row values] per sheet], "cells": [grid of values per sheet]}
import json
import sys

import xlrd


def main(path):
    book = xlrd.open_workbook(path)
    out = {"sheets": [], "text": [], "rows": [], "cells": []}
    for sh in book.sheets():
        grid = []
        texts = []
        for r in range(sh.nrows):
            row = []
            for c in range(sh.ncols):
                v = sh.cell_value(r, c)
                if sh.cell_type(r, c) == xlrd.XL_CELL_DATE:
                    v = xlrd.xldate.xldate_as_datetime(v, book.datemode).strftime("%d.%m.%Y")
                row.append(v)
                texts.append(v if isinstance(v, str) else ("%g" % v if isinstance(v, float) else str(v)))
            grid.append(row)
        out["sheets"].append(sh.name)
        out["text"].append("\n".join(texts))
        out["rows"].append(grid)
        out["cells"].append(grid)
    print(json.dumps(out, ensure_ascii=False))


if __name__ == "__main__":
    main(sys.argv[1])
