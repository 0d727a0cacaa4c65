# Prints a dBASE table as JSON as python3-dbfread reads it: its fields and its live records.
import json
import sys

import dbfread

table = dbfread.DBF(sys.argv[1], encoding="cp1250", char_decode_errors="strict")
records = []
for r in table:
    records.append({k: (v.isoformat() if hasattr(v, "isoformat") else v) for k, v in r.items()})
print(json.dumps({
    "fields": ["%s %s %d %d" % (f.name, f.type, f.length, f.decimal_count) for f in table.fields],
    "records": records,
}, default=str))
