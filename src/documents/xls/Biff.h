// Little-endian byte helpers and record identifiers of the Excel 97 workbook stream.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>

namespace xls {

namespace rt { // record types used by the editor
// Gives the record numbers and size limits of the workbook stream, and the helpers that read,
// overwrite and append its fields inside byte arrays. The helpers copy raw bytes in the host's own
// order, which matches the stream on a little-endian machine. The array versions add an offset and
// pass on to the pointer versions, and none of them checks bounds, so callers must prove the field
// fits first.
constexpr uint16_t Formula = 0x0006, Eof = 0x000A, Note = 0x001C, ExternSheet = 0x0017, Name = 0x0018,
                   HPageBreaks = 0x001B, FilePass = 0x002F, Continue = 0x003C, Window1 = 0x003D,
                   DefColWidth = 0x0055, BoundSheet = 0x0085, MulRk = 0x00BD, MulBlank = 0x00BE,
                   RString = 0x00D6, DbCell = 0x00D7, MergedCells = 0x00E5, MsoDrawingGroup = 0x00EB,
                   MsoDrawing = 0x00EC, Sst = 0x00FC, LabelSst = 0x00FD, ExtSst = 0x00FF, SupBook = 0x01AE,
                   CondFmt = 0x01B0, Cf = 0x01B1, DVal = 0x01B2, HLink = 0x01B8, Dv = 0x01BE,
                   RecalcId = 0x01C1, Dimensions = 0x0200, Blank = 0x0201, Number = 0x0203, Label = 0x0204,
                   BoolErr = 0x0205, String = 0x0207, Row = 0x0208, Index = 0x020B, Array = 0x0221,
                   DefaultRowHeight = 0x0225, Window2 = 0x023E, Table = 0x0236, Rk = 0x027E, Bof = 0x0809,
                   ChartFormula = 0x1051, HLinkTooltip = 0x0800, SharedFormula = 0x04BC, CondFmt12 = 0x0879,
                   Cf12 = 0x087A, CfEx = 0x087B;
}

// Counts data bytes without the record header; longer content has to go on in Continue records.
constexpr int kMaxRecordData = 8224;
// These are counts, so with 0-based indexes the last row is 65535 and the last column 255.
constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;

// Copying with memcpy allows any offset, since record fields are often unaligned. The bytes 34 12
// read as 0x1234.
[[nodiscard]] inline uint16_t rd16(const char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
[[nodiscard]] inline uint32_t rd32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
[[nodiscard]] inline double rdDouble(const char* p) {
    double v;
    std::memcpy(&v, p, 8);
    return v;
}
inline void wr16(char* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}
inline void wr32(char* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
[[nodiscard]] inline uint16_t rd16(const QByteArray& a, int off) {
    return rd16(a.constData() + off);
}
[[nodiscard]] inline uint32_t rd32(const QByteArray& a, int off) {
    return rd32(a.constData() + off);
}
// data() detaches a shared array first, so other copies of it keep their old bytes.
inline void wr16(QByteArray& a, int off, uint16_t v) {
    wr16(a.data() + off, v);
}
inline void wr32(QByteArray& a, int off, uint32_t v) {
    wr32(a.data() + off, v);
}
inline void put16(QByteArray& a, uint16_t v) {
    char b[2];
    wr16(b, v);
    a.append(b, 2);
}
inline void put32(QByteArray& a, uint32_t v) {
    char b[4];
    wr32(b, v);
    a.append(b, 4);
}
inline void putDouble(QByteArray& a, double v) {
    char b[8];
    std::memcpy(b, &v, 8);
    a.append(b, 8);
}

// No length field is kept; the size of data serves as the record's length.
struct Record {
    uint16_t type = 0;
    QByteArray data;
};

// A row/column rectangle, 0-based and inclusive.
struct Range {
    // The default is not an empty range: it covers the single cell 0,0.
    int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    [[nodiscard]] bool contains(int r, int c) const { return r >= r1 && r <= r2 && c >= c1 && c <= c2; }
};

} // namespace xls
