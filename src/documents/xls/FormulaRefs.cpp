// Token walking for formula references: insertion shifts, copies, unsharing and sheet remaps.
#include "FormulaRefs.h"

#include "Biff.h"

#include <algorithm>
#include <vector>

namespace xls::fml {

namespace {

constexpr uint16_t kRowRel = 0x8000;
constexpr uint16_t kColRel = 0x4000;

// Normalised token id: class bits folded for operand tokens.
inline int baseOf(uint8_t ptg) {
    return ptg >= 0x20 ? ((ptg & 0x1F) | 0x20) : ptg;
}

template <typename F> bool forEach(QByteArray& rgce, F&& f) {
    int pos = 0;
    const int n = int(rgce.size());
    while (pos < n) {
        const int sz = tokenSize(rgce.constData() + pos, n - pos);
        if (sz <= 0) return false;
        if (!f(pos, baseOf(uint8_t(rgce[pos])))) return false;
        pos += sz;
    }
    return true;
}

// Turns an operand into its error form of the same size, keeping its class bits.
void toError(QByteArray& rgce, int pos, int base) {
    const uint8_t cls = uint8_t(rgce[pos]) & 0x60;
    int err = base;
    switch (base) {
    case 0x24:
    case 0x2C:
        err = 0x2A;
        break;
    case 0x25:
    case 0x2D:
        err = 0x2B;
        break;
    case 0x3A:
        err = 0x3C;
        break;
    case 0x3B:
        err = 0x3D;
        break;
    default:
        return;
    }
    rgce[pos] = char(cls | (err & 0x1F));
}

// Shifts one absolute row; false when it leaves the sheet.
bool shiftRow(int& r, const RowShift& s) {
    if (r >= s.at) r += s.count;
    return r < kMaxRows;
}

// Shifts or widens an absolute row interval; false when it leaves the sheet.
bool shiftSpan(int& a, int& b, const RowShift& s) {
    if (a == 0 && b == kMaxRows - 1) return true; // whole columns stay whole columns
    if (a > b) std::swap(a, b);
    if (a >= s.at) {
        a += s.count;
        b += s.count;
    } else if (b >= s.at) {
        b += s.count;
    }
    if (a >= kMaxRows) return false;
    if (b >= kMaxRows) b = kMaxRows - 1;
    return true;
}

bool shiftRefAt(QByteArray& rgce, int rowOff, int colOff, bool relIsOffset, const RowShift& s) {
    const uint16_t col = rd16(rgce, colOff);
    if (relIsOffset && (col & kRowRel)) return true;
    int r = rd16(rgce, rowOff);
    if (!shiftRow(r, s)) return false;
    wr16(rgce, rowOff, uint16_t(r));
    return true;
}

bool shiftAreaAt(QByteArray& rgce, int r1Off, int r2Off, int c1Off, int c2Off, bool relIsOffset,
                 const RowShift& s) {
    const bool rel1 = relIsOffset && (rd16(rgce, c1Off) & kRowRel);
    const bool rel2 = relIsOffset && (rd16(rgce, c2Off) & kRowRel);
    int a = rd16(rgce, r1Off), b = rd16(rgce, r2Off);
    if (rel1 || rel2) {
        if (!rel1 && !shiftRow(a, s)) return false;
        if (!rel2 && !shiftRow(b, s)) return false;
    } else {
        const bool swapped = a > b;
        if (swapped) std::swap(a, b);
        if (!shiftSpan(a, b, s)) return false;
        if (swapped) std::swap(a, b);
    }
    wr16(rgce, r1Off, uint16_t(a));
    wr16(rgce, r2Off, uint16_t(b));
    return true;
}

} // namespace

int tokenSize(const char* p, int remaining) {
    if (remaining < 1) return -1;
    const uint8_t ptg = uint8_t(p[0]);
    int sz = -1;
    if (ptg < 0x20) {
        switch (ptg) {
        case 0x01:
        case 0x02:
            sz = 5;
            break;
        case 0x17:
            if (remaining < 3) return -1;
            sz = 3 + uint8_t(p[1]) * ((uint8_t(p[2]) & 1) ? 2 : 1);
            break;
        case 0x19:
            if (remaining < 4) return -1;
            sz = 4;
            if (uint8_t(p[1]) & 0x04) sz += 2 * (rd16(p + 2) + 1);
            break;
        case 0x1C:
        case 0x1D:
            sz = 2;
            break;
        case 0x1E:
            sz = 3;
            break;
        case 0x1F:
            sz = 9;
            break;
        default:
            if (ptg >= 0x03 && ptg <= 0x16) sz = 1;
            break;
        }
    } else if (ptg < 0x80) {
        switch (baseOf(ptg)) {
        case 0x20:
            sz = 8;
            break;
        case 0x21:
        case 0x29:
        case 0x2E:
        case 0x2F:
            sz = 3;
            break;
        case 0x22:
            sz = 4;
            break;
        case 0x23:
        case 0x24:
        case 0x2A:
        case 0x2C:
            sz = 5;
            break;
        case 0x25:
        case 0x2B:
        case 0x2D:
            sz = 9;
            break;
        case 0x26:
        case 0x27:
        case 0x28:
            sz = 7;
            break;
        case 0x39:
        case 0x3A:
        case 0x3C:
            sz = 7;
            break;
        case 0x3B:
        case 0x3D:
            sz = 11;
            break;
        default:
            break;
        }
    }
    if (sz < 0 || sz > remaining) return -1;
    return sz;
}

bool isValid(const QByteArray& rgce) {
    QByteArray copy = rgce;
    return forEach(copy, [](int, int) { return true; });
}

namespace {

// Offsets in rgcb of the extra data of each token that has some, in token order: for an area
// cache its rectangle count, -1 for array constants. False when the data runs short.
bool extraLayout(const QByteArray& rgce, const QByteArray& rgcb, std::vector<std::pair<int, int>>* out) {
    int at = 0;
    const int n = int(rgcb.size());
    QByteArray copy = rgce;
    return forEach(copy, [&](int pos, int base) {
        if (base == 0x20) { // array constant: columns - 1, rows - 1, then the values
            if (at + 3 > n) return false;
            const int cells = (uint8_t(rgcb[at]) + 1) * (rd16(rgcb, at + 1) + 1);
            at += 3;
            for (int k = 0; k < cells; ++k) {
                if (at + 1 > n) return false;
                const uint8_t t = uint8_t(rgcb[at]);
                if (t == 0x02) {
                    if (at + 4 > n) return false;
                    at += 4 + rd16(rgcb, at + 1) * ((uint8_t(rgcb[at + 3]) & 1) ? 2 : 1);
                } else if (t == 0x00 || t == 0x01 || t == 0x04 || t == 0x10) {
                    at += 9;
                } else {
                    return false;
                }
                if (at > n) return false;
            }
            if (out) out->emplace_back(pos, -1);
        } else if (base == 0x26) { // area cache: count, then rectangles of 8 bytes
            if (at + 2 > n || at + 2 + 8 * rd16(rgcb, at) > n) return false;
            if (out) out->emplace_back(pos, at);
            at += 2 + 8 * rd16(rgcb, at);
        }
        return true;
    });
}

// Whether a token refers to the edited sheet, and whether its rows would move.
bool tokenHits(const QByteArray& rgce, int pos, int base, const RowShift& s) {
    switch (base) {
    case 0x24:
    case 0x25:
    case 0x2C:
    case 0x2D:
        return s.plainRefsHit;
    case 0x3A:
    case 0x3B:
        return s.xtiHits && s.xtiHits(rd16(rgce, pos + 1));
    default:
        return false;
    }
}

// Start of the area caches whose subexpression refers to the edited sheet.
std::vector<int> hitAreaCaches(const QByteArray& rgce, const RowShift& s) {
    std::vector<int> hits;
    std::vector<std::pair<int, int>> open; // token position, end of its subexpression
    QByteArray copy = rgce;
    forEach(copy, [&](int pos, int base) {
        while (!open.empty() && pos >= open.back().second)
            open.pop_back();
        if (tokenHits(rgce, pos, base, s))
            for (const auto& o : open)
                if (std::find(hits.begin(), hits.end(), o.first) == hits.end()) hits.push_back(o.first);
        if (base == 0x26) open.emplace_back(pos, pos + 7 + rd16(rgce, pos + 5));
        return true;
    });
    return hits;
}

} // namespace

bool extraIsValid(const QByteArray& rgce, const QByteArray& rgcb) {
    return extraLayout(rgce, rgcb, nullptr);
}

Unsafe unsafeShift(const QByteArray& rgce, bool withExtra, const RowShift& s) {
    Unsafe why = Unsafe::No;
    QByteArray copy = rgce;
    forEach(copy, [&](int pos, int base) {
        if ((base == 0x3A || base == 0x3B) && s.xtiSpans && s.xtiSpans(rd16(rgce, pos + 1))) {
            int a = rd16(rgce, pos + 3), b = a;
            if (base == 0x3B) {
                b = rd16(rgce, pos + 5);
                if (std::min(a, b) == 0 && std::max(a, b) == kMaxRows - 1)
                    return true; // whole columns stay whole columns
            }
            if (std::max(a, b) >= s.at) why = Unsafe::SheetSpan;
        }
        return true;
    });
    if (why == Unsafe::No && !withExtra && !hitAreaCaches(rgce, s).empty()) why = Unsafe::AreaCache;
    return why;
}

bool shiftRows(QByteArray& rgce, QByteArray* rgcb, const RowShift& s) {
    if (rgcb && !rgcb->isEmpty()) {
        std::vector<std::pair<int, int>> layout;
        if (!extraLayout(rgce, *rgcb, &layout)) return false;
        const std::vector<int> hits = hitAreaCaches(rgce, s);
        for (const auto& [pos, at] : layout) {
            if (at < 0 || std::find(hits.begin(), hits.end(), pos) == hits.end()) continue;
            const int count = rd16(*rgcb, at);
            for (int k = 0; k < count; ++k) {
                const int r = at + 2 + 8 * k;
                int a = rd16(*rgcb, r), b = rd16(*rgcb, r + 2);
                if (a > b) std::swap(a, b);
                if (shiftSpan(a, b, s)) {
                    wr16(*rgcb, r, uint16_t(a));
                    wr16(*rgcb, r + 2, uint16_t(b));
                }
            }
        }
    }
    return shiftRows(rgce, s);
}

bool shiftRows(QByteArray& rgce, const RowShift& s) {
    return forEach(rgce, [&](int pos, int base) {
        switch (base) {
        case 0x01:
        case 0x02: // PtgExp / PtgTbl point at the anchor cell of the same sheet
            if (s.plainRefsHit) {
                int r = rd16(rgce, pos + 1);
                if (shiftRow(r, s)) wr16(rgce, pos + 1, uint16_t(r));
            }
            break;
        case 0x24:
        case 0x2C:
            if (s.plainRefsHit && !shiftRefAt(rgce, pos + 1, pos + 3, base == 0x2C, s))
                toError(rgce, pos, base);
            break;
        case 0x25:
        case 0x2D:
            if (s.plainRefsHit && !shiftAreaAt(rgce, pos + 1, pos + 3, pos + 5, pos + 7, base == 0x2D, s))
                toError(rgce, pos, base);
            break;
        case 0x3A:
            if (s.xtiHits && s.xtiHits(rd16(rgce, pos + 1)) && !shiftRefAt(rgce, pos + 3, pos + 5, false, s))
                toError(rgce, pos, base);
            break;
        case 0x3B:
            if (s.xtiHits && s.xtiHits(rd16(rgce, pos + 1)) &&
                !shiftAreaAt(rgce, pos + 3, pos + 5, pos + 7, pos + 9, false, s))
                toError(rgce, pos, base);
            break;
        default:
            break;
        }
        return true;
    });
}

bool offsetRelativeRows(QByteArray& rgce, int delta) {
    auto moveRow = [&](int rowOff, int colOff) {
        if (!(rd16(rgce, colOff) & kRowRel)) return true;
        const int r = int(rd16(rgce, rowOff)) + delta;
        if (r < 0 || r >= kMaxRows) return false;
        wr16(rgce, rowOff, uint16_t(r));
        return true;
    };
    return forEach(rgce, [&](int pos, int base) {
        switch (base) {
        case 0x24:
            if (!moveRow(pos + 1, pos + 3)) toError(rgce, pos, base);
            break;
        case 0x25:
            if (!(moveRow(pos + 1, pos + 5) && moveRow(pos + 3, pos + 7))) toError(rgce, pos, base);
            break;
        case 0x3A:
            if (!moveRow(pos + 3, pos + 5)) toError(rgce, pos, base);
            break;
        case 0x3B:
            if (!(moveRow(pos + 3, pos + 7) && moveRow(pos + 5, pos + 9))) toError(rgce, pos, base);
            break;
        default:
            break;
        }
        return true;
    });
}

bool unshare(QByteArray& rgce, int row, int col) {
    auto fix = [&](int rowOff, int colOff) {
        const uint16_t cw = rd16(rgce, colOff);
        int r = rd16(rgce, rowOff);
        int c = cw & 0x00FF;
        if (cw & kRowRel) r = (row + int16_t(r)) & 0xFFFF;
        if (cw & kColRel) c = (col + int8_t(c)) & 0xFF;
        wr16(rgce, rowOff, uint16_t(r));
        wr16(rgce, colOff, uint16_t((cw & 0xC000) | c));
    };
    return forEach(rgce, [&](int pos, int base) {
        const uint8_t cls = uint8_t(rgce[pos]) & 0x60;
        if (base == 0x2C) {
            fix(pos + 1, pos + 3);
            rgce[pos] = char(cls | 0x04);
        } else if (base == 0x2D) {
            fix(pos + 1, pos + 5);
            fix(pos + 3, pos + 7);
            rgce[pos] = char(cls | 0x05);
        }
        return true;
    });
}

bool has3dRefs(const QByteArray& rgce) {
    QByteArray copy = rgce;
    bool found = false;
    const bool ok = forEach(copy, [&](int, int base) {
        if (base == 0x39 || base == 0x3A || base == 0x3B) found = true;
        return true;
    });
    return found || !ok;
}

bool invalidate3d(QByteArray& rgce, const std::function<bool(uint16_t)>& hits) {
    return forEach(rgce, [&](int pos, int base) {
        if ((base == 0x3A || base == 0x3B) && hits(rd16(rgce, pos + 1))) toError(rgce, pos, base);
        return true;
    });
}

bool remapXti(QByteArray& rgce, const std::function<uint16_t(uint16_t)>& map) {
    return forEach(rgce, [&](int pos, int base) {
        if (base == 0x39 || base == 0x3A || base == 0x3B || base == 0x3C || base == 0x3D)
            wr16(rgce, pos + 1, map(rd16(rgce, pos + 1)));
        return true;
    });
}

bool remapNames(QByteArray& rgce, const std::function<int(int)>& map) {
    return forEach(rgce, [&](int pos, int base) {
        if (base == 0x23) {
            const int to = map(rd16(rgce, pos + 1));
            if (to > 0) {
                wr16(rgce, pos + 1, uint16_t(to));
            } else {
                // A removed name reads as #REF! in a token of the same length: (((#REF!))).
                rgce[pos] = 0x1C;
                rgce[pos + 1] = 0x17;
                rgce[pos + 2] = 0x15;
                rgce[pos + 3] = 0x15;
                rgce[pos + 4] = 0x15;
            }
        }
        return true;
    });
}

bool expTarget(const QByteArray& rgce, int* row, int* col) {
    if (rgce.size() != 5 || (rgce[0] != 0x01 && rgce[0] != 0x02)) return false;
    *row = rd16(rgce, 1);
    *col = rd16(rgce, 3);
    return true;
}

} // namespace xls::fml
