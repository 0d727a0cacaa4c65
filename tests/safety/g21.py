#!/usr/bin/python3
# An independent .G21 reader and writer, written from the archive's description (Python's zlib).
#   g21.py read ARCHIVE FOLDER          unpack every entry; prints "name size" lines
#   g21.py write ARCHIVE LEVEL FILE...  one zlib stream per file at LEVEL (window 15, memory 8)
#   g21.py raw ARCHIVE LEVEL NAME=HEXCONTENT[:SIZE]...  entries with any name and stated size
import os
import struct
import sys
import zlib


def read(archive, folder):
    data = open(archive, "rb").read()
    (count,) = struct.unpack_from("<i", data, 0)
    pos = 4
    assert count >= 1, "count"
    for _ in range(count):
        (length,) = struct.unpack_from("<i", data, pos)
        pos += 4
        name = data[pos:pos + length].decode("cp1250")
        pos += length
        (size,) = struct.unpack_from("<i", data, pos)
        pos += 4
        d = zlib.decompressobj(15)
        content = d.decompress(data[pos:])
        assert d.eof, "stream of %s not ended" % name
        pos = len(data) - len(d.unused_data)
        assert len(content) >= size, "short %s" % name
        assert "/" not in name and "\\" not in name
        with open(os.path.join(folder, name), "wb") as f:
            f.write(content[:size])
        print(name, size)
    assert pos == len(data), "bytes after the last entry"


def entry(name_bytes, content, level, size=None):
    c = zlib.compressobj(level, zlib.DEFLATED, 15, 8, zlib.Z_DEFAULT_STRATEGY)
    z = c.compress(content) + c.flush()
    return struct.pack("<i", len(name_bytes)) + name_bytes + struct.pack("<i", len(content) if size is None else size) + z


def write(archive, level, files):
    out = struct.pack("<i", len(files))
    for path in files:
        out += entry(os.path.basename(path).encode("cp1250"), open(path, "rb").read(), level)
    open(archive, "wb").write(out)


def raw(archive, level, specs):
    out = struct.pack("<i", len(specs))
    for item in specs:
        name, _, rest = item.partition("=")
        content, _, size = rest.partition(":")
        out += entry(bytes.fromhex(name), bytes.fromhex(content), level, int(size) if size else None)
    open(archive, "wb").write(out)


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "read":
        read(sys.argv[2], sys.argv[3])
    elif cmd == "write":
        write(sys.argv[2], int(sys.argv[3]), sys.argv[4:])
    else:
        raw(sys.argv[2], int(sys.argv[3]), sys.argv[4:])
