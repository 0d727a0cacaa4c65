#!/usr/bin/env python3
"""Writes the empty treasury payments table (ModelTrz.dbf) and the program icon (ico1.ico)."""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# name, type, width, decimals
TREASURY_FIELDS = [("CODJUD", "C", 2, 0), ("CODFISC", "C", 10, 0), ("CNP", "C", 13, 0),
                   ("CODAJUT", "C", 3, 0), ("NUMEPREN", "C", 60, 0), ("NRPERS", "N", 2, 0),
                   ("SUMA", "N", 10, 2), ("DTPLATCRT", "D", 8, 0), ("DATA_PREL", "D", 8, 0)]


def treasury_table():
    """Header with the 263-byte back-link area, no rows: 584 header bytes, records of 117."""
    record = 1 + sum(f[2] for f in TREASURY_FIELDS)
    header_len = 32 + 32 * len(TREASURY_FIELDS) + 1 + 263
    out = bytearray(struct.pack("<BBBBIHH", 0x30, 121, 12, 5, 0, header_len, record))
    out += bytes(16) + bytes([0x00, 0x03]) + bytes(2)
    offset = 1
    for name, kind, width, dec in TREASURY_FIELDS:
        out += name.encode("ascii").ljust(11, b"\0") + kind.encode("ascii")
        out += struct.pack("<IBBB", offset, width, dec, 0) + bytes(13)
        offset += width
    out += b"\x0d" + bytes(263)
    assert len(out) == 584 and record == 117
    return bytes(out) + b"\x1a"


def png(size, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y, size)) for x in range(size)) for y in range(size))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def icon_pixel(x, y, size):
    """A house in white on a rounded blue square, with an orange flame inside."""
    u, v = (x + 0.5) / size, (y + 0.5) / size
    r = 0.18
    cx, cy = min(max(u, r), 1 - r), min(max(v, r), 1 - r)
    if math.hypot(u - cx, v - cy) > r:
        return (0, 0, 0, 0)
    base = (int(20 + 40 * v), int(80 + 60 * v), int(160 + 40 * (1 - v)), 255)
    roof = v >= 0.18 + abs(u - 0.5) * 0.9 and v <= 0.5
    body = 0.2 <= u <= 0.8 and 0.48 <= v <= 0.84
    if roof or body:
        fx, fy = (u - 0.5) / 0.17, (v - 0.62) / 0.2
        flame = fy <= 1 and fx * fx + max(0.0, -fy) * 0.6 + (fy if fy > 0 else 0) ** 2 <= 1 and \
            abs(fx) <= 1 - max(0.0, -fy) * 0.9
        if flame and 0.35 <= v <= 0.82:
            return (240, 120 + int(80 * max(0.0, fy)), 20, 255)
        return (250, 250, 250, 255)
    return base


def icon():
    images = [png(64, icon_pixel), png(32, icon_pixel)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((64, 32), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


if __name__ == "__main__":
    with open(os.path.join(HERE, "ModelTrz.dbf"), "wb") as f:
        f.write(treasury_table())
    with open(os.path.join(HERE, "ico1.ico"), "wb") as f:
        f.write(icon())
