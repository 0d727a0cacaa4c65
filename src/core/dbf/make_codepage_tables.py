#!/usr/bin/python3
# Regenerates CodePageTables.cpp from the standard code page definitions of the Python runtime.
PAGES = [("windows-1250", "cp1250"), ("windows-1251", "cp1251"), ("windows-1252", "cp1252"),
         ("windows-1253", "cp1253"), ("windows-1254", "cp1254"), ("windows-1257", "cp1257"),
         ("ibm437", "cp437"), ("ibm737", "cp737"), ("ibm850", "cp850"), ("ibm852", "cp852"),
         ("ibm857", "cp857"), ("ibm860", "cp860"), ("ibm861", "cp861"), ("ibm863", "cp863"),
         ("ibm865", "cp865"), ("ibm866", "cp866"), ("windows-874", "cp874"),
         ("iso-8859-1", "latin_1"), ("iso-8859-2", "iso8859_2")]

out = ["// Code page tables for the bytes 0x80..0xFF, generated once from the standard code page definitions.",
       "#include \"CodePageTables.h\"", "", "namespace dbf::detail {", ""]
for name, py in PAGES:
    values = []
    for b in range(0x80, 0x100):
        try:
            values.append(ord(bytes([b]).decode(py)))
        except UnicodeDecodeError:
            values.append(b)  # undefined: keep the byte as the C1/Latin-1 code point so it round-trips
    ident = name.replace('-', '_')
    out.append("static const char16_t k_%s[128] = {" % ident)
    for i in range(0, 128, 8):
        out.append("    " + ", ".join("0x%04X" % v for v in values[i:i + 8]) + ",")
    out.append("};")
out += ["", "const CodePageTable kCodePages[] = {"]
out += ['    {"%s", k_%s},' % (name, name.replace('-', '_')) for name, _ in PAGES]
out += ["};", "const int kCodePageCount = int(sizeof(kCodePages) / sizeof(kCodePages[0]));", "",
        "} // namespace dbf::detail"]
with open(__file__.rsplit('/', 1)[0] + "/CodePageTables.cpp" if '/' in __file__ else "CodePageTables.cpp", "w") as f:
    f.write("\n".join(out) + "\n")
