// Reading, editing and writing of Excel 97 workbook streams, record by record.
#include "Workbook.h"

#include "FormulaRefs.h"

// GCC does not follow the size checks before the reads below and warns about QByteArray's
// shared empty buffer.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif

#include <QFile>

#include <algorithm>
#include <cmath>
#include <set>
#include <type_traits>

namespace xls {

namespace {

// Equal texts, compared inline: the fill asks this for most of the cells it writes.
inline bool sameText(QStringView a, QStringView b) {
    // Different texts of one length mostly differ at an end (a name, a running number).
    const qsizetype n = b.size();
    return a.size() == n && (n == 0 || (a.data()[0] == b.data()[0] && a.data()[n - 1] == b.data()[n - 1] &&
                                        std::memcmp(a.data(), b.data(), size_t(n) * 2) == 0));
}

const QString kDamaged = QStringLiteral("Registrul Excel este deteriorat: ");

struct PosRecord {
    uint32_t pos;
    Record rec;
};

bool splitRecords(const QByteArray& s, std::vector<PosRecord>& out, QString* error) {
    int pos = 0;
    const int n = int(s.size());
    while (pos + 4 <= n) {
        const uint16_t type = rd16(s, pos);
        const uint16_t len = rd16(s, pos + 2);
        if (pos + 4 + len > n) {
            if (type == 0 && len == 0) break;
            if (error) *error = kDamaged + QStringLiteral("inregistrare trunchiata");
            return false;
        }
        if (len > kMaxRecordData) {
            if (error) *error = kDamaged + QStringLiteral("inregistrare prea lunga");
            return false;
        }
        out.push_back({uint32_t(pos), Record{type, s.mid(pos + 4, len)}});
        pos += 4 + len;
    }
    return true;
}

bool isCellRecord(uint16_t t) {
    switch (t) {
    case rt::Row:
    case rt::Blank:
    case rt::Number:
    case rt::Label:
    case rt::BoolErr:
    case rt::Formula:
    case rt::String:
    case rt::Rk:
    case rt::MulRk:
    case rt::MulBlank:
    case rt::LabelSst:
    case rt::RString:
    case rt::SharedFormula:
    case rt::Array:
    case rt::Table:
    case rt::DbCell:
        return true;
    default:
        return false;
    }
}

double rkToDouble(uint32_t rk) {
    double v;
    if (rk & 2) {
        v = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return (rk & 1) ? v / 100.0 : v;
}

bool doubleToRk(double v, uint32_t* rk) {
    // Whole numbers in range, the common case, are exact as they are.
    if (v >= -536870912.0 && v <= 536870911.0) {
        const int32_t i = int32_t(v);
        if (double(i) == v) {
            *rk = (uint32_t(i) << 2) | 2u;
            return true;
        }
    }
    for (int div = 0; div < 2; ++div) {
        const double w = div ? v * 100.0 : v;
        if (std::isfinite(w) && std::floor(w) == w && w >= -536870912.0 && w <= 536870911.0) {
            const uint32_t r = (uint32_t(int32_t(w)) << 2) | 2u | uint32_t(div);
            if (rkToDouble(r) == v) {
                *rk = r;
                return true;
            }
        }
        uint64_t bits;
        std::memcpy(&bits, &w, 8);
        if ((bits & 0xFFFFFFFFull) == 0) {
            const uint32_t r = uint32_t(bits >> 32) & 0xFFFFFFFCu;
            if (rkToDouble(r | uint32_t(div)) == v) {
                *rk = r | uint32_t(div);
                return true;
            }
        }
    }
    return false;
}

// Reads character data that may continue across CONTINUE segments (each continuation of
// characters restarts with an option byte) and plain bytes that continue without one.
class SegReader {
public:
    explicit SegReader(std::vector<QByteArray> segs) : segs_(std::move(segs)) {}
    bool atEnd() const {
        size_t s = seg_;
        int p = pos_;
        while (s < segs_.size() && p >= segs_[s].size()) {
            ++s;
            p = 0;
        }
        return s >= segs_.size();
    }
    bool bytes(int n, QByteArray* out) {
        while (n > 0) {
            if (!normalise()) return false;
            const int take = std::min(n, int(segs_[seg_].size()) - pos_);
            if (out) out->append(segs_[seg_].constData() + pos_, take);
            pos_ += take;
            n -= take;
        }
        return true;
    }
    bool u8(uint8_t* v) {
        QByteArray b;
        if (!bytes(1, &b)) return false;
        *v = uint8_t(b[0]);
        return true;
    }
    bool u16(uint16_t* v) {
        QByteArray b;
        if (!bytes(2, &b)) return false;
        *v = rd16(b, 0);
        return true;
    }
    bool u32(uint32_t* v) {
        QByteArray b;
        if (!bytes(4, &b)) return false;
        *v = rd32(b, 0);
        return true;
    }
    bool chars(int cch, bool high, QString* out) {
        out->reserve(cch);
        while (cch > 0) {
            if (pos_ >= segs_[seg_].size()) {
                ++seg_;
                pos_ = 0;
                if (seg_ >= segs_.size() || segs_[seg_].isEmpty()) return false;
                high = uint8_t(segs_[seg_][0]) & 1;
                pos_ = 1;
                continue;
            }
            const int width = high ? 2 : 1;
            const int avail = (int(segs_[seg_].size()) - pos_) / width;
            if (avail <= 0) return false;
            const int take = std::min(cch, avail);
            const char* p = segs_[seg_].constData() + pos_;
            if (high) {
                for (int i = 0; i < take; ++i)
                    out->append(QChar(rd16(p + 2 * i)));
            } else {
                for (int i = 0; i < take; ++i)
                    out->append(QChar(uint8_t(p[i])));
            }
            pos_ += take * width;
            cch -= take;
        }
        return true;
    }

private:
    bool normalise() {
        while (seg_ < segs_.size() && pos_ >= segs_[seg_].size()) {
            ++seg_;
            pos_ = 0;
        }
        return seg_ < segs_.size();
    }
    std::vector<QByteArray> segs_;
    size_t seg_ = 0;
    int pos_ = 0;
};

// XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit count) inside one record.
bool readUnicode(const QByteArray& d, int& off, bool shortCount, QString* out) {
    const int need = shortCount ? 2 : 3;
    if (off + need > d.size()) return false;
    const int cch = shortCount ? uint8_t(d[off]) : rd16(d, off);
    off += shortCount ? 1 : 2;
    const bool high = uint8_t(d[off]) & 1;
    const bool rich = uint8_t(d[off]) & 8;
    const bool ext = uint8_t(d[off]) & 4;
    ++off;
    int cRun = 0;
    uint32_t cbExt = 0;
    if (rich) {
        if (off + 2 > d.size()) return false;
        cRun = rd16(d, off);
        off += 2;
    }
    if (ext) {
        if (off + 4 > d.size()) return false;
        cbExt = rd32(d, off);
        off += 4;
    }
    const int bytes = cch * (high ? 2 : 1);
    if (off + bytes > d.size()) return false;
    out->clear();
    for (int i = 0; i < cch; ++i)
        out->append(high ? QChar(rd16(d, off + 2 * i)) : QChar(uint8_t(d[off + i])));
    off += bytes;
    const qint64 tail = qint64(cRun) * 4 + cbExt;
    if (off + tail > d.size()) return false;
    off += int(tail);
    return true;
}

QByteArray unicodeBytes(const QString& s, bool shortCount) {
    QByteArray b;
    bool high = false;
    for (QChar ch : s)
        if (ch.unicode() > 0xFF) {
            high = true;
            break;
        }
    if (shortCount)
        b.append(char(s.size()));
    else
        put16(b, uint16_t(s.size()));
    b.append(char(high ? 1 : 0));
    for (QChar ch : s) {
        if (high)
            put16(b, ch.unicode());
        else
            b.append(char(ch.unicode()));
    }
    return b;
}

} // namespace

Workbook::Workbook() {
    recentText_.fill(-1);
}
Workbook::~Workbook() = default;

bool Workbook::open(const QString& path, QString* error) {
    if (!QFile::exists(path)) {
        if (error) *error = QStringLiteral("Nu gasesc fisierul ") + path;
        return false;
    }
    OleFile f;
    return readOleFile(path, f, error) && adoptOle(std::move(f), error);
}

bool Workbook::openBytes(const QByteArray& bytes, QString* error) {
    OleFile f;
    return readOleBytes(bytes, f, error) && adoptOle(std::move(f), error);
}

// Keeps a read compound file and parses its Workbook stream.
bool Workbook::adoptOle(OleFile&& f, QString* error) {
    const OleEntry* wb = f.find(QStringLiteral("Workbook"));
    if (!wb || wb->isStorage) {
        if (error)
            *error = QStringLiteral("Fisierul nu este un registru Excel 97 (lipseste fluxul Workbook)");
        return false;
    }
    ole_ = std::move(f);
    return parseStream(ole_.find(QStringLiteral("Workbook"))->data, error);
}

bool Workbook::parseStream(const QByteArray& stream, QString* error) {
    hintSheet_ = -1;
    globals_.clear();
    strings_.clear();
    chars_.clear();
    rich_.clear();
    plainIndex_.clear();
    recentText_.fill(-1);
    sheets_.clear();
    active_ = 0;
    std::vector<PosRecord> recs;
    if (!splitRecords(stream, recs, error)) return false;
    if (recs.empty() || recs[0].rec.type != rt::Bof || recs[0].rec.data.size() < 4 ||
        rd16(recs[0].rec.data, 0) != 0x0600 || rd16(recs[0].rec.data, 2) != 0x0005) {
        if (error) *error = QStringLiteral("Fisierul nu este un registru Excel 97 (BIFF8)");
        return false;
    }
    size_t i = 0;
    std::vector<Record> globals;
    for (; i < recs.size(); ++i) {
        globals.push_back(recs[i].rec);
        if (recs[i].rec.type == rt::Eof) break;
    }
    if (i >= recs.size()) {
        if (error) *error = kDamaged + QStringLiteral("lipseste sfarsitul datelor globale");
        return false;
    }
    if (!parseGlobals(globals, error)) return false;
    // Each sheet substream starts at its BOUNDSHEET offset and ends at the matching EOF.
    std::map<uint32_t, size_t> byPos;
    for (size_t k = 0; k < recs.size(); ++k)
        byPos[recs[k].pos] = k;
    int sheetNo = 0;
    for (const auto& g : globals) {
        if (g.type != rt::BoundSheet || g.data.size() < 8) continue;
        Sheet& s = sheets_[sheetNo++];
        const uint32_t at = rd32(g.data, 0);
        auto it = byPos.find(at);
        if (it == byPos.end() || recs[it->second].rec.type != rt::Bof) {
            if (error)
                *error =
                    kDamaged + QStringLiteral("foaia \"") + s.name + QStringLiteral("\" nu poate fi gasita");
            return false;
        }
        std::vector<Record> sub;
        int depth = 0;
        size_t k = it->second;
        for (; k < recs.size(); ++k) {
            sub.push_back(recs[k].rec);
            if (recs[k].rec.type == rt::Bof)
                ++depth;
            else if (recs[k].rec.type == rt::Eof && --depth == 0)
                break;
        }
        if (k >= recs.size()) {
            if (error)
                *error =
                    kDamaged + QStringLiteral("foaia \"") + s.name + QStringLiteral("\" este incompleta");
            return false;
        }
        if (!parseSheet(s, std::move(sub), error)) return false;
    }
    // Placeholders in the globals: all BOUNDSHEETs at the first one, the SST where it was.
    std::vector<Record> kept;
    bool boundDone = false, sstDone = false;
    for (auto& g : globals) {
        if (g.type == rt::BoundSheet) {
            if (!boundDone) kept.push_back(Record{rt::BoundSheet, {}});
            boundDone = true;
        } else if (g.type == rt::Sst) {
            if (!sstDone) kept.push_back(Record{rt::Sst, {}});
            sstDone = true;
        } else if (g.type == rt::ExtSst ||
                   (g.type == rt::Continue && !kept.empty() && kept.back().type == rt::Sst)) {
            // rebuilt with the SST
        } else {
            kept.push_back(std::move(g));
        }
    }
    if (!boundDone) {
        if (error) *error = kDamaged + QStringLiteral("registrul nu are foi");
        return false;
    }
    if (!sstDone) kept.insert(kept.end() - 1, Record{rt::Sst, {}});
    // Spreadsheet programs recompute everything when the recalculation id is older than theirs.
    auto recalc =
        std::find_if(kept.begin(), kept.end(), [](const Record& r) { return r.type == rt::RecalcId; });
    QByteArray rid;
    put16(rid, rt::RecalcId);
    put16(rid, 0);
    put32(rid, 0);
    if (recalc != kept.end()) {
        recalc->data = rid;
    } else {
        auto before = std::find_if(kept.begin(), kept.end(), [](const Record& r) {
            return r.type == rt::MsoDrawingGroup || r.type == rt::Sst;
        });
        kept.insert(before, Record{rt::RecalcId, rid});
    }
    globals_ = std::move(kept);
    for (const auto& g : globals_)
        if (g.type == rt::Window1 && g.data.size() >= 12)
            active_ = std::clamp<int>(rd16(g.data, 10), 0, sheetCount() - 1);
    return true;
}

bool Workbook::parseGlobals(const std::vector<Record>& recs, QString* error) {
    for (size_t i = 0; i < recs.size(); ++i) {
        const Record& r = recs[i];
        if (r.type == rt::FilePass) {
            if (error) *error = QStringLiteral("Registrul este protejat cu parola si nu poate fi completat");
            return false;
        }
        if (r.type == rt::BoundSheet) {
            if (r.data.size() < 8) {
                if (error) *error = kDamaged + QStringLiteral("descriere de foaie scurta");
                return false;
            }
            Sheet s;
            s.visibility = uint8_t(r.data[4]);
            s.kind = uint8_t(r.data[5]);
            int off = 6;
            if (!readUnicode(r.data, off, true, &s.name)) {
                if (error) *error = kDamaged + QStringLiteral("nume de foaie");
                return false;
            }
            sheets_.push_back(std::move(s));
        } else if (r.type == rt::Sst) {
            std::vector<QByteArray> segs{r.data.mid(8)};
            if (r.data.size() < 8) {
                if (error) *error = kDamaged + QStringLiteral("tabela de texte");
                return false;
            }
            const uint32_t unique = rd32(r.data, 4);
            for (size_t k = i + 1; k < recs.size() && recs[k].type == rt::Continue; ++k)
                segs.push_back(recs[k].data);
            SegReader rd(std::move(segs));
            for (uint32_t n = 0; n < unique && !rd.atEnd(); ++n) {
                uint16_t cch;
                uint8_t flags;
                QString text;
                QByteArray runs, ext;
                uint16_t cRun = 0;
                uint32_t cbExt = 0;
                bool ok = rd.u16(&cch) && rd.u8(&flags);
                if (ok && (flags & 8)) ok = rd.u16(&cRun);
                if (ok && (flags & 4)) ok = rd.u32(&cbExt);
                ok = ok && rd.chars(cch, flags & 1, &text);
                ok = ok && rd.bytes(int(cRun) * 4, &runs);
                ok = ok && cbExt < (1u << 24) && rd.bytes(int(cbExt), &ext);
                if (!ok) {
                    if (error) *error = kDamaged + QStringLiteral("tabela de texte trunchiata");
                    return false;
                }
                StringEntry e;
                e.off = uint32_t(chars_.size());
                e.len = uint32_t(text.size());
                chars_.insert(chars_.end(), text.utf16(), text.utf16() + text.size());
                if (!runs.isEmpty() || !ext.isEmpty()) {
                    e.rich = int32_t(rich_.size());
                    rich_.emplace_back(runs, ext);
                }
                strings_.push_back(e);
            }
        }
    }
    plainIndex_.reserve(strings_.size());
    for (size_t k = 0; k < strings_.size(); ++k) {
        if (strings_[k].rich < 0) { // rich texts are kept as read; new texts are plain
            const QStringView t = stringText(k);
            const uint32_t h = TextIndex::hashOf(t);
            size_t at = 0;
            if (plainIndex_.find(t, h, *this, &at) < 0) plainIndex_.insertAt(at, h, int(k));
        }
    }
    return true;
}

bool Workbook::parseSheet(Sheet& s, std::vector<Record> recs, QString* error) {
    const uint16_t bofKind = recs[0].data.size() >= 4 ? rd16(recs[0].data, 2) : 0;
    const bool cellSheet = bofKind == 0x0010 || bofKind == 0x0040;
    if (cellSheet != (s.kind == 0 || s.kind == 1)) {
        if (error)
            *error =
                kDamaged + QStringLiteral("foaia \"") + s.name + QStringLiteral("\" nu are tipul declarat");
        return false;
    }
    if (!cellSheet) {
        s.parsed = false;
        s.raw = std::move(recs);
        return true;
    }
    s.parsed = true;
    auto bad = [&](const char* what) {
        if (error)
            *error = kDamaged + QStringLiteral("foaia \"") + s.name + QStringLiteral("\": ") +
                     QString::fromLatin1(what);
        return false;
    };
    int state = 0; // 0 before the cell table, 1 in it, 2 after it
    int depth = 0;
    Cell* lastFormula = nullptr;
    auto put = [&](int row, int col, Cell c) -> bool {
        if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) return false;
        Cell& slot = s.cells[Sheet::key(row, col)];
        slot = std::move(c);
        lastFormula = slot.type == Cell::Formula ? &slot : nullptr;
        return true;
    };
    for (size_t i = 0; i < recs.size(); ++i) {
        Record& r = recs[i];
        const QByteArray& d = r.data;
        if (i > 0 && r.type == rt::Bof) {
            ++depth;
        }
        if (depth > 0) {
            (state == 0 ? s.pre : s.post).push_back(std::move(r));
            if (recs[i].type == rt::Eof) --depth;
            continue;
        }
        if (!isCellRecord(r.type)) {
            if (state == 1) state = 2;
            if (r.type == rt::Index) {
                if (state == 0 && s.indexAt < 0) s.indexAt = int(s.pre.size());
                continue;
            }
            if (r.type == rt::Dimensions && (state != 0 || s.dimensionsAt >= 0))
                continue; // one DIMENSIONS, before the cells, rebuilt on save
            if (state == 0) {
                if (r.type == rt::Dimensions) s.dimensionsAt = int(s.pre.size());
                if (r.type == rt::DefColWidth) s.defColWidthAt = int(s.pre.size());
                s.pre.push_back(std::move(r));
            } else {
                s.post.push_back(std::move(r));
            }
            continue;
        }
        if (state == 0) state = 1;
        const int n = int(d.size());
        switch (r.type) {
        case rt::Row:
            if (n < 16) return bad("rand scurt");
            s.rows[rd16(d, 0)] = d.left(16);
            break;
        case rt::Blank: {
            if (n < 6) return bad("celula scurta");
            Cell c;
            c.xf = rd16(d, 4);
            if (!put(rd16(d, 0), rd16(d, 2), c)) return bad("celula in afara foii");
            break;
        }
        case rt::Number: {
            if (n < 14) return bad("numar scurt");
            Cell c;
            c.type = Cell::Number;
            c.xf = rd16(d, 4);
            c.setNumber(rdDouble(d.constData() + 6));
            if (!put(rd16(d, 0), rd16(d, 2), c)) return bad("celula in afara foii");
            break;
        }
        case rt::Rk: {
            if (n < 10) return bad("numar scurt");
            Cell c;
            c.type = Cell::Number;
            c.xf = rd16(d, 4);
            c.setNumber(rkToDouble(rd32(d, 6)));
            if (!put(rd16(d, 0), rd16(d, 2), c)) return bad("celula in afara foii");
            break;
        }
        case rt::MulRk: {
            if (n < 6 || (n - 6) % 6 != 0) return bad("sir de numere");
            const int row = rd16(d, 0), first = rd16(d, 2), count = (n - 6) / 6;
            for (int k = 0; k < count; ++k) {
                Cell c;
                c.type = Cell::Number;
                c.xf = rd16(d, 4 + 6 * k);
                c.setNumber(rkToDouble(rd32(d, 6 + 6 * k)));
                if (!put(row, first + k, c)) return bad("celula in afara foii");
            }
            break;
        }
        case rt::MulBlank: {
            if (n < 6 || (n - 6) % 2 != 0) return bad("sir de celule goale");
            const int row = rd16(d, 0), first = rd16(d, 2), count = (n - 6) / 2;
            for (int k = 0; k < count; ++k) {
                Cell c;
                c.xf = rd16(d, 4 + 2 * k);
                if (!put(row, first + k, c)) return bad("celula in afara foii");
            }
            break;
        }
        case rt::LabelSst: {
            if (n < 10) return bad("text scurt");
            Cell c;
            c.type = Cell::Text;
            c.xf = rd16(d, 4);
            const uint32_t idx = rd32(d, 6);
            c.w[0] = uint32_t(idx < strings_.size() ? int(idx) : internText(QString()));
            if (!put(rd16(d, 0), rd16(d, 2), c)) return bad("celula in afara foii");
            break;
        }
        case rt::Label:
        case rt::RString: {
            int off = 6;
            QString t;
            if (n < 6 || !readUnicode(d, off, false, &t)) return bad("text");
            Cell c = Cell::text(rd16(d, 4), internText(t));
            if (!put(rd16(d, 0), rd16(d, 2), c)) return bad("celula in afara foii");
            break;
        }
        case rt::BoolErr: {
            if (n < 8) return bad("valoare logica");
            Cell c = Cell::boolErrCell(rd16(d, 4), uint8_t(d[6]), uint8_t(d[7]));
            if (!put(rd16(d, 0), rd16(d, 2), c)) return bad("celula in afara foii");
            break;
        }
        case rt::Formula: {
            if (n < 22) return bad("formula scurta");
            const int cce = rd16(d, 20);
            if (22 + cce > n) return bad("formula trunchiata");
            FormulaData f;
            f.head = d.mid(6, 14);
            f.rgce = d.mid(22, cce);
            f.rgcb = d.mid(22 + cce);
            Cell c = Cell::formulaCell(rd16(d, 4), addFormula(std::move(f)));
            if (!put(rd16(d, 0), rd16(d, 2), c)) return bad("celula in afara foii");
            break;
        }
        case rt::String:
            if (lastFormula) // its entry is its own until the sheet is read
                formulas_[lastFormula->formula()].stringResult = d;
            break;
        case rt::SharedFormula:
        case rt::Array:
        case rt::Table: {
            if (n < 8) return bad("formula comuna");
            Anchored a;
            a.type = r.type;
            a.range = Range{rd16(d, 0), rd16(d, 2), uint8_t(d[4]), uint8_t(d[5])};
            a.data = d;
            if (a.range.r1 > a.range.r2 || a.range.c1 > a.range.c2) return bad("domeniu de formula");
            (r.type == rt::SharedFormula ? s.shared : s.arrays)[Sheet::key(a.range.r1, a.range.c1)] = a;
            break;
        }
        default: // DBCELL: rebuilt on save
            break;
        }
        if (r.type != rt::Formula && r.type != rt::String && r.type != rt::SharedFormula &&
            r.type != rt::Array && r.type != rt::Table)
            lastFormula = nullptr;
    }
    // Shared and array formulas are written after the formula of their first cell, and every
    // formula made of a PtgExp needs its target: without them the file cannot be kept whole.
    for (const auto* anchored : {&s.shared, &s.arrays})
        for (const auto& [k, a] : *anchored) {
            auto c = s.cells.find(k);
            if (c == s.cells.end() || c->second.type != Cell::Formula)
                return bad("formula comuna fara celula de inceput");
        }
    for (const auto& [k, c] : s.cells) {
        int r, col;
        if (c.type == Cell::Formula && fml::expTarget(formula(c).rgce, &r, &col)) {
            // The target is read as stored: a column past the sheet's 256 is no cell at all (and
            // masking it would match a shared formula the saved token does not point at).
            const uint32_t target = Sheet::key(r, col & 0xFF);
            if (col < 0 || col > 0xFF || (!s.shared.count(target) && !s.arrays.count(target)))
                return bad("formula comuna lipsa");
        }
    }
    if (state == 0) { // no cell table: everything after DIMENSIONS (or after BOF) follows it
        size_t cut = s.dimensionsAt >= 0 ? size_t(s.dimensionsAt) + 1 : std::min<size_t>(1, s.pre.size());
        s.post.insert(s.post.begin(), std::make_move_iterator(s.pre.begin() + cut),
                      std::make_move_iterator(s.pre.end()));
        s.pre.erase(s.pre.begin() + cut, s.pre.end());
        if (s.defColWidthAt >= int(cut)) s.defColWidthAt = -1;
        if (s.indexAt > int(cut)) s.indexAt = int(cut);
    }
    if (s.pre.empty() || s.pre[0].type != rt::Bof) return bad("inceput lipsa");
    if (s.post.empty() || s.post.back().type != rt::Eof) return bad("sfarsit lipsa");
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

class StreamWriter {
public:
    // In memory (sink null) out is sized ahead to the caller's estimate; with a sink, out is a
    // window that goes to the sink whenever it is full, so a large workbook is never held whole
    // and the window stays in cache. n counts what the window holds, flushed what went before.
    explicit StreamWriter(StreamSink* sink = nullptr, qsizetype window = 0) : sink_(sink) {
        if (window > 0) out.resize(window);
    }
    QByteArray out;
    qsizetype n = 0;
    qint64 flushed = 0;
    bool failed = false;
    uint32_t pos() const { return uint32_t(flushed + n); }
    char* take(qsizetype len) {
        if (n + len > out.size()) {
            if (sink_ && n > 0) flush();
            if (n + len > out.size()) out.resize(std::max(n + len, out.size() * 2));
        }
        char* p = out.data() + n;
        n += len;
        return p;
    }
    char* putRecord(uint16_t type, const QByteArray& d) {
        char* p = take(4 + d.size());
        wr16(p, type);
        wr16(p + 2, uint16_t(d.size()));
        std::memcpy(p + 4, d.constData(), size_t(d.size()));
        return p;
    }
    void putRaw(const char* p, int len) { std::memcpy(take(len), p, size_t(len)); }
    void putRecord(const Record& r) { putRecord(r.type, r.data); }
    // Rewrites four bytes written earlier at stream position at.
    void patch32(uint32_t at, uint32_t v) {
        if (qint64(at) >= flushed) {
            wr32(out.data() + (qint64(at) - flushed), v);
            return;
        }
        // Offsets land in runs (an INDEX record's table): neighbours are sent as one.
        if (!patches_.empty() && patches_.back().first + patches_.back().second.size() == qint64(at)) {
            put32(patches_.back().second, v);
        } else {
            QByteArray b;
            put32(b, v);
            patches_.emplace_back(qint64(at), b);
        }
    }
    QByteArray finish() {
        out.resize(n);
        return out;
    }
    // Sends what is left and the late offsets to the sink.
    bool finishToSink() {
        if (n > 0) flush();
        for (const auto& [at, b] : patches_)
            if (!failed && !sink_->patch(at, b.constData(), b.size())) failed = true;
        return !failed;
    }

private:
    void flush() {
        if (!failed && !sink_->write(out.constData(), n)) failed = true;
        flushed += n;
        n = 0;
    }
    StreamSink* sink_ = nullptr;
    std::vector<std::pair<qint64, QByteArray>> patches_;
};

// What one text takes in the SST at most: count, options, run count, phonetic size, its
// characters at two bytes each, the runs and the phonetic block.
qsizetype sstEntryBound(const StringEntry& e, const std::vector<std::pair<QByteArray, QByteArray>>& rich) {
    return 9 + 2 * qsizetype(e.len) +
           (e.rich >= 0 ? rich[size_t(e.rich)].first.size() + rich[size_t(e.rich)].second.size() : 0);
}

// The SST and its CONTINUE records are written in place into one pre-sized stretch of the
// stream: the strings are the bulk of a filled workbook, and a buffer per record or per
// string costs more than the copy itself.
template <typename Strings, typename Chars>
void writeSst(StreamWriter& w, const std::vector<uint32_t>& list, uint32_t total, const Strings& strings,
              const Chars& allChars, const std::vector<std::pair<QByteArray, QByteArray>>& rich) {
    static const QByteArray none;
    qsizetype bound = 12;
    for (uint32_t k : list)
        bound += sstEntryBound(strings[k], rich);
    bound += 5 * (bound / (kMaxRecordData - 16) + 2); // CONTINUE headers and option bytes
    char* p = w.take(bound);
    char* const start = w.out.data();
    const qint64 base = w.flushed; // stream position of start
    char* rec = p;                 // the current record's header
    auto used = [&]() { return int(p - rec - 4); };
    auto open = [&](uint16_t type) {
        rec = p;
        wr16(p, type);
        p += 4;
    };
    auto close = [&]() { wr16(rec + 2, uint16_t(used())); };
    const int n = int(list.size());
    const int dsst = std::max(8, n / 128 + 1);
    QByteArray ext(2 + 8 * ((n + dsst - 1) / dsst), '\0');
    wr16(ext.data(), uint16_t(dsst));
    char* extAt = ext.data() + 2;
    open(rt::Sst);
    wr32(p, total);
    wr32(p + 4, uint32_t(list.size()));
    p += 8;
    auto appendSplit = [&](const QByteArray& b, int unit) {
        int off = 0;
        while (off < b.size()) {
            int room = kMaxRecordData - used();
            room -= room % unit;
            if (room <= 0) {
                close();
                open(rt::Continue);
                continue;
            }
            const int take = std::min<int>(room, int(b.size()) - off);
            std::memcpy(p, b.constData() + off, size_t(take));
            p += take;
            off += take;
        }
    };
    for (int i = 0; i < n; ++i) {
        const StringEntry& e = strings[list[i]];
        const QByteArray& runs = e.rich >= 0 ? rich[size_t(e.rich)].first : none;
        const QByteArray& extRst = e.rich >= 0 ? rich[size_t(e.rich)].second : none;
        const char16_t* chars = allChars.data() + e.off;
        const int cch = int(e.len);
        char16_t any = 0;
        for (int k = 0; k < cch; ++k)
            any |= chars[k];
        const bool high = any > 0xFF;
        const int width = high ? 2 : 1;
        const int headSize = 3 + (runs.isEmpty() ? 0 : 2) + (extRst.isEmpty() ? 0 : 4);
        if (used() + headSize + width > kMaxRecordData) {
            close();
            open(rt::Continue);
        }
        if (i % dsst == 0) {
            wr32(extAt, uint32_t(base + (p - start)));
            wr16(extAt + 4, uint16_t(4 + used()));
            extAt += 8;
        }
        wr16(p, uint16_t(cch));
        p[2] = char((high ? 1 : 0) | (runs.isEmpty() ? 0 : 8) | (extRst.isEmpty() ? 0 : 4));
        p += 3;
        if (!runs.isEmpty()) {
            wr16(p, uint16_t(runs.size() / 4));
            p += 2;
        }
        if (!extRst.isEmpty()) {
            wr32(p, uint32_t(extRst.size()));
            p += 4;
        }
        int done = 0;
        while (done < cch) {
            const int avail = (kMaxRecordData - used()) / width;
            if (avail <= 0) {
                close();
                open(rt::Continue);
                *p++ = char(high ? 1 : 0); // characters continue with their option byte
                continue;
            }
            const int take = std::min(avail, cch - done);
            if (high) {
                std::memcpy(p, chars + done, size_t(take) * 2); // little-endian UTF-16 as stored
            } else {
                for (int k = 0; k < take; ++k)
                    p[k] = char(chars[done + k]);
            }
            p += qsizetype(take) * width;
            done += take;
        }
        appendSplit(runs, 4);
        appendSplit(extRst, 1);
    }
    close();
    w.n = p - start;
    ext.resize(extAt - ext.constData());
    w.putRecord(rt::ExtSst, ext);
}

void emitCellRun(StreamWriter& w, const Sheet& s, const std::deque<FormulaData>& formulas, int row,
                 const std::vector<int>& remap, CellMap::const_iterator begin, CellMap::const_iterator end) {
    auto it = begin;
    while (it != end) {
        const int col = int(it->first & 0xFF);
        const Cell& c = it->second;
        // Runs of blanks and of RK numbers in adjacent columns go into one record.
        if (c.type == Cell::Blank || c.type == Cell::Number) {
            uint32_t rks[kMaxCols]; // each number's RK, found once while the run is measured
            const bool isRk = c.type == Cell::Number && doubleToRk(c.number(), &rks[0]);
            auto j = std::next(it);
            int last = col;
            while (
                j != end && int(j->first & 0xFF) == last + 1 && j->second.type == c.type &&
                (c.type == Cell::Blank || (isRk && doubleToRk(j->second.number(), &rks[last + 1 - col])))) {
                ++last;
                ++j;
            }
            if (last > col && (c.type == Cell::Blank || isRk)) {
                const int each = c.type == Cell::Number ? 6 : 2;
                const int len = 6 + each * (last - col + 1);
                char* p = w.take(4 + len);
                wr16(p, c.type == Cell::Blank ? rt::MulBlank : rt::MulRk);
                wr16(p + 2, uint16_t(len));
                wr16(p + 4, uint16_t(row));
                wr16(p + 6, uint16_t(col));
                p += 8;
                int i = 0;
                for (auto k = it; k != j; ++k, ++i, p += each) {
                    wr16(p, k->second.xf);
                    if (c.type == Cell::Number) wr32(p + 2, rks[i]);
                }
                wr16(p, uint16_t(last));
                it = j;
                continue;
            }
        }
        // Small cell records go out through one fixed buffer.
        char buf[4 + 14];
        wr16(buf + 4, uint16_t(row));
        wr16(buf + 6, uint16_t(col));
        wr16(buf + 8, c.xf);
        auto small = [&](uint16_t type, int len) {
            wr16(buf, type);
            wr16(buf + 2, uint16_t(len));
            w.putRaw(buf, 4 + len);
        };
        QByteArray d;
        switch (c.type) {
        case Cell::Blank:
            small(rt::Blank, 6);
            break;
        case Cell::Number: {
            uint32_t rk;
            const double v = c.number();
            if (doubleToRk(v, &rk)) {
                wr32(buf + 10, rk);
                small(rt::Rk, 10);
            } else {
                std::memcpy(buf + 10, &v, 8);
                small(rt::Number, 14);
            }
            break;
        }
        case Cell::Text:
            wr32(buf + 10, uint32_t(remap[size_t(c.sst())]));
            small(rt::LabelSst, 10);
            break;
        case Cell::BoolErr:
            buf[10] = char(c.boolErr(0));
            buf[11] = char(c.boolErr(1));
            small(rt::BoolErr, 8);
            break;
        case Cell::Formula: {
            d.append(buf + 4, 6);
            const FormulaData& f = formulas[c.formula()];
            d.append(f.head);
            put16(d, uint16_t(f.rgce.size()));
            d.append(f.rgce);
            d.append(f.rgcb);
            w.putRecord(rt::Formula, d);
            const uint32_t k = it->first;
            if (auto a = s.arrays.find(k); a != s.arrays.end())
                w.putRecord(a->second.type, a->second.data);
            else if (auto sh = s.shared.find(k); sh != s.shared.end())
                w.putRecord(rt::SharedFormula, sh->second.data);
            if (!f.stringResult.isNull()) w.putRecord(rt::String, f.stringResult);
            break;
        }
        }
        ++it;
    }
}

QByteArray defaultRow(int row, uint16_t height) {
    QByteArray d(16, '\0');
    wr16(d, 0, uint16_t(row));
    wr16(d, 6, height);
    wr16(d, 12, 0x0100);
    wr16(d, 14, 0x000F);
    return d;
}

void writeSheet(StreamWriter& w, const Sheet& s, const std::deque<FormulaData>& formulas, bool active,
                const std::vector<int>& remap) {
    if (!s.parsed) {
        for (const auto& r : s.raw)
            w.putRecord(r);
        return;
    }
    // Rows of the cell table (with their cells) and the used range, in one pass.
    struct RowSpan {
        int row;
        CellMap::const_iterator lo, hi;
        RowMap::const_iterator rec; // its ROW data, or end()
    };
    std::vector<RowSpan, Recycling<RowSpan>> spans;
    spans.reserve(s.rows.size() + 64);
    int rMin = -1, rMax = -1, cMin = -1, cMax = -1;
    {
        auto rit = s.rows.begin();
        auto it = s.cells.begin();
        while (it != s.cells.end() || rit != s.rows.end()) {
            const int cellRow = it != s.cells.end() ? int(it->first >> 8) : kMaxRows;
            const int recRow = rit != s.rows.end() ? rit->first : kMaxRows;
            const int r = std::min(cellRow, recRow);
            auto lo = it;
            while (it != s.cells.end() && int(it->first >> 8) == r) {
                const int col = int(it->first & 0xFF);
                if (cMin < 0 || col < cMin) cMin = col;
                cMax = std::max(cMax, col);
                ++it;
            }
            if (lo != it) {
                if (rMin < 0) rMin = r;
                rMax = r;
            }
            auto rec = s.rows.end();
            if (recRow == r) rec = rit++;
            spans.push_back({r, lo, it, rec});
        }
    }
    std::vector<std::pair<size_t, size_t>> blocks; // [first, last) indexes into spans
    for (size_t i = 0; i < spans.size(); ++i) {
        if (blocks.empty() || spans[blocks.back().first].row / 32 != spans[i].row / 32)
            blocks.emplace_back(i, i);
        blocks.back().second = i + 1;
    }
    uint16_t defHeight = 0x00FF;
    for (const auto& r : s.pre)
        if (r.type == rt::DefaultRowHeight && r.data.size() >= 4) defHeight = rd16(r.data, 2);

    QByteArray dims;
    put32(dims, uint32_t(rMin < 0 ? 0 : rMin));
    put32(dims, uint32_t(rMin < 0 ? 0 : rMax + 1));
    put16(dims, uint16_t(cMin < 0 ? 0 : cMin));
    put16(dims, uint16_t(cMin < 0 ? 0 : cMax + 1));
    put16(dims, 0);
    QByteArray index;
    put32(index, 0);
    put32(index, uint32_t(spans.empty() ? 0 : spans.front().row));
    put32(index, uint32_t(spans.empty() ? 0 : spans.back().row + 1));
    put32(index, 0);
    const int indexAt = s.indexAt >= 0 ? s.indexAt : 1;
    uint32_t indexPos = 0;
    uint32_t defColPos = 0;
    auto emitIndex = [&]() {
        indexPos = w.pos();
        QByteArray d = index;
        d.append(QByteArray(int(4 * blocks.size()), '\0'));
        w.putRecord(rt::Index, d);
    };
    for (int i = 0; i < int(s.pre.size()); ++i) {
        if (i == indexAt) emitIndex();
        const Record& r = s.pre[i];
        if (i == s.dimensionsAt) {
            w.putRecord(rt::Dimensions, dims);
            continue;
        }
        if (r.type == rt::DefColWidth) defColPos = w.pos();
        w.putRecord(r);
    }
    if (indexAt >= int(s.pre.size())) emitIndex();
    if (s.dimensionsAt < 0) w.putRecord(rt::Dimensions, dims);
    w.patch32(indexPos + 4 + 12, defColPos);

    for (size_t b = 0; b < blocks.size(); ++b) {
        const uint32_t firstRowPos = w.pos();
        for (size_t i = blocks[b].first; i < blocks[b].second; ++i) {
            const RowSpan& sp = spans[i];
            const auto rec = sp.rec;
            char* d =
                w.putRecord(rt::Row, rec != s.rows.end() ? rec->second : defaultRow(sp.row, defHeight)) + 4;
            wr16(d, uint16_t(sp.row));
            wr16(d + 2, sp.lo != sp.hi ? uint16_t(sp.lo->first & 0xFF) : 0);
            wr16(d + 4, sp.lo != sp.hi ? uint16_t((std::prev(sp.hi)->first & 0xFF) + 1) : 0);
        }
        uint32_t prev = firstRowPos + 20;
        QByteArray db;
        put32(db, 0);
        for (size_t i = blocks[b].first; i < blocks[b].second; ++i) {
            const RowSpan& sp = spans[i];
            const uint32_t at = w.pos();
            emitCellRun(w, s, formulas, sp.row, remap, sp.lo, sp.hi);
            const uint32_t cellPos = sp.lo != sp.hi ? at : prev;
            put16(db, uint16_t(cellPos - prev));
            prev = cellPos;
        }
        const uint32_t dbPos = w.pos();
        wr32(db, 0, dbPos - firstRowPos);
        w.putRecord(rt::DbCell, db);
        w.patch32(indexPos + 4 + 16 + uint32_t(4 * b), dbPos);
    }
    for (const auto& r : s.post) {
        if (r.type == rt::Window2 && r.data.size() >= 2) {
            QByteArray d = r.data;
            uint16_t g = rd16(d, 0);
            g = active ? (g | 0x0600) : (g & ~0x0600);
            wr16(d, 0, g);
            w.putRecord(rt::Window2, d);
        } else {
            w.putRecord(r);
        }
    }
}

} // namespace

QByteArray Workbook::serialize() {
    QByteArray out;
    (void)writeStream(nullptr, &out); // only a sink can fail to take the bytes
    return out;
}

bool Workbook::writeStream(StreamSink* sink, QByteArray* memory) {
    std::vector<int> remap(strings_.size(), -1);
    std::vector<uint32_t> used;
    used.reserve(strings_.size());
    uint32_t total = 0;
    qsizetype formulaBytes = 0;
    for (const auto& s : sheets_)
        for (const auto& [k, c] : s.cells)
            if (c.type == Cell::Formula) {
                const FormulaData& f = formula(c);
                formulaBytes += 12 + f.head.size() + f.rgce.size() + f.rgcb.size() + f.stringResult.size();
            } else if (c.type == Cell::Text) {
                ++total;
                if (remap[size_t(c.sst())] < 0) {
                    remap[size_t(c.sst())] = int(used.size());
                    used.push_back(uint32_t(c.sst()));
                }
            }
    // To a sink the stream goes through a window of this size.
    constexpr qsizetype kWindow = 256 * 1024;
    StreamWriter w(sink, sink ? kWindow : 0);
    // In memory the stream is sized once to an upper bound, so it never grows by copying: 18
    // bytes fit any plain cell record, and each row adds its ROW record and a share of its
    // block's DBCELL. Through a sink the window is enough.
    auto upperBound = [&]() {
        qsizetype estimate = formulaBytes;
        for (const auto& s : sheets_) {
            estimate += qsizetype(s.cells.size()) * 18 + 4096;
            estimate += qsizetype(s.rows.size()) * 22 + 72;
            if (!s.cells.empty()) estimate += qsizetype((s.cells.rbegin()->first >> 8) + 1) * 22 + 72;
            for (const auto* list : {&s.pre, &s.post, &s.raw})
                for (const auto& r : *list)
                    estimate += 4 + r.data.size();
        }
        for (const auto& g : globals_)
            estimate += 4 + g.data.size() + 16;
        qsizetype sstBytes = 12;
        for (uint32_t k : used)
            sstBytes += sstEntryBound(strings_[k], rich_);
        estimate +=
            sstBytes + 5 * (sstBytes / (kMaxRecordData - 16) + 2) + 8 * qsizetype(used.size() / 8 + 2);
        for (const auto& s : sheets_) {
            estimate += 16 + 2 * s.name.size();
            for (const auto& a : s.shared)
                estimate += 4 + a.second.data.size();
            for (const auto& a : s.arrays)
                estimate += 4 + a.second.data.size();
        }
        return estimate;
    };
    if (!sink) w.out.resize(upperBound());
    std::vector<uint32_t> plyPos;
    for (const auto& g : globals_) {
        if (g.type == rt::BoundSheet && g.data.isEmpty()) {
            for (const auto& s : sheets_) {
                QByteArray d;
                put32(d, 0);
                d.append(char(s.visibility));
                d.append(char(s.kind));
                d.append(unicodeBytes(s.name, true));
                plyPos.push_back(w.pos() + 4);
                w.putRecord(rt::BoundSheet, d);
            }
        } else if (g.type == rt::Sst && g.data.isEmpty()) {
            writeSst(w, used, total, strings_, chars_, rich_);
        } else if (g.type == rt::Window1 && g.data.size() >= 18) {
            QByteArray d = g.data;
            wr16(d, 10, uint16_t(active_));
            if (rd16(d, 12) >= sheets_.size()) wr16(d, 12, 0);
            wr16(d, 14, 1);
            w.putRecord(rt::Window1, d);
        } else {
            w.putRecord(g);
        }
    }
    for (size_t i = 0; i < sheets_.size(); ++i) {
        w.patch32(plyPos[i], w.pos());
        writeSheet(w, sheets_[i], formulas_, int(i) == active_, remap);
    }
    if (sink) return w.finishToSink();
    *memory = w.finish();
    return true;
}

bool Workbook::save(const QString& path, QString* error) {
    // The Workbook stream is written while the file is composed, never held whole.
    OleFile f = ole_;
    const QString name = QStringLiteral("Workbook");
    if (OleEntry* wb = f.find(name)) {
        wb->data.clear();
    } else {
        OleEntry e;
        e.path = name;
        f.entries.insert(f.entries.begin(), e);
    }
    return writeOleFile(path, f, error, name,
                        [this](StreamSink& sink) { return writeStream(&sink, nullptr); });
}

// ---------------------------------------------------------------------------------------------
// Reading cells and sheets

uint32_t Workbook::addFormula(FormulaData f) {
    formulas_.push_back(std::move(f));
    return uint32_t(formulas_.size() - 1);
}

uint32_t Workbook::TextIndex::hashOf(QStringView t) {
    // The table lives only in memory, so any well-mixed hash of this process will do: four
    // UTF-16 units at a time, multiplied and folded.
    const char* p = reinterpret_cast<const char*>(t.data());
    size_t left = size_t(t.size()) * 2;
    uint64_t h = 0x9E3779B97F4A7C15ull ^ left;
    auto mix = [&](uint64_t v) {
        h ^= v;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    };
    for (; left >= 8; p += 8, left -= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        mix(v);
    }
    if (left > 0) {
        uint64_t v = 0;
        std::memcpy(&v, p, left);
        mix(v);
    }
    h *= 0x94D049BB133111EBull;
    return uint32_t(h ^ (h >> 32));
}

void Workbook::TextIndex::reserve(size_t n) {
    size_t want = 16;
    while (want < 2 * (used + n))
        want *= 2;
    if (want <= table.size()) return;
    auto old = std::move(table);
    table.assign(want, Slot{0, -1});
    const size_t mask = want - 1;
    for (const Slot& s : old)
        if (s.index >= 0) {
            size_t i = s.hash & mask;
            while (table[i].index >= 0)
                i = (i + 1) & mask;
            table[i] = s;
        }
}

int Workbook::TextIndex::find(QStringView t, uint32_t h, const Workbook& book, size_t* at) const {
    if (table.empty()) {
        *at = 0;
        return -1;
    }
    const size_t mask = table.size() - 1;
    size_t i = h & mask;
    while (table[i].index >= 0) {
        if (table[i].hash == h && sameText(book.stringText(size_t(table[i].index)), t)) return table[i].index;
        i = (i + 1) & mask;
    }
    *at = i;
    return -1;
}

void Workbook::TextIndex::insertAt(size_t at, uint32_t h, int index) {
    table[at] = Slot{h, index};
    ++used;
}

void Workbook::reserveTexts(size_t n) {
    n = std::min<size_t>(n, 1u << 20);
    strings_.reserve(strings_.size() + n);
    plainIndex_.reserve(n / 2);
}

int Workbook::internText(QStringView t) {
    const uint32_t h = TextIndex::hashOf(t);
    size_t at = 0;
    const int found = plainIndex_.find(t, h, *this, &at);
    if (found >= 0) return found;
    if (2 * (plainIndex_.used + 1) > plainIndex_.table.size()) {
        plainIndex_.reserve(std::max<size_t>(plainIndex_.used, 16));
        (void)plainIndex_.find(t, h, *this, &at); // still absent: only its slot in the new table is wanted
    }
    StringEntry e;
    e.off = uint32_t(chars_.size());
    e.len = uint32_t(t.size());
    chars_.insert(chars_.end(), t.utf16(), t.utf16() + t.size());
    strings_.push_back(e);
    plainIndex_.insertAt(at, h, int(strings_.size() - 1));
    return int(strings_.size() - 1);
}

void Workbook::setActiveSheet(int index) {
    if (index >= 0 && index < sheetCount()) active_ = index;
}

QString Workbook::sheetName(int index) const {
    return index >= 0 && index < sheetCount() ? sheets_[index].name : QString();
}

QString Workbook::fitSheetName(const QString& name) {
    QString out;
    for (QChar ch : name.trimmed()) {
        if (QStringLiteral("[]:*?/\\").contains(ch) || ch.unicode() < 0x20)
            out += QLatin1Char('_');
        else
            out += ch;
    }
    out = out.left(31);
    while (out.startsWith(QLatin1Char('\'')))
        out.remove(0, 1);
    while (out.endsWith(QLatin1Char('\'')))
        out.chop(1);
    return out.isEmpty() ? QStringLiteral("Foaie") : out;
}

bool Workbook::setSheetName(int index, const QString& name, QString* error) {
    if (index < 0 || index >= sheetCount()) {
        if (error) *error = QStringLiteral("Foaia ceruta nu exista in registru");
        return false;
    }
    if (name.isEmpty() || name.size() > 31 || fitSheetName(name) != name) {
        if (error)
            *error = QStringLiteral("Numele de foaie \"") + name +
                     QStringLiteral("\" nu este permis (cel mult 31 de caractere, fara [ ] : * ? / \\)");
        return false;
    }
    for (int i = 0; i < sheetCount(); ++i)
        if (i != index && sheets_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            if (error) *error = QStringLiteral("Exista deja o foaie cu numele \"") + name + QLatin1Char('"');
            return false;
        }
    sheets_[index].name = name;
    return true;
}

int Workbook::lastRow(int sheet) const {
    if (sheet < 0 || sheet >= sheetCount() || sheets_[sheet].cells.empty()) return -1;
    return int(sheets_[sheet].cells.rbegin()->first >> 8);
}

int Workbook::lastCol(int sheet) const {
    if (sheet < 0 || sheet >= sheetCount()) return -1;
    int c = -1;
    for (const auto& [k, cell] : sheets_[sheet].cells)
        c = std::max(c, int(k & 0xFF));
    return c;
}

CellValue Workbook::value(int sheet, int row, int col) const {
    CellValue v;
    if (sheet < 0 || sheet >= sheetCount() || row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        return v;
    const auto& cells = sheets_[sheet].cells;
    auto it = cells.find(Sheet::key(row, col));
    if (it == cells.end()) return v;
    const Cell& c = it->second;
    switch (c.type) {
    case Cell::Blank:
        break;
    case Cell::Number:
        v.kind = CellValue::Number;
        v.number = c.number();
        break;
    case Cell::Text:
        v.kind = CellValue::Text;
        v.text = stringText(size_t(c.sst())).toString();
        break;
    case Cell::BoolErr:
        v.kind = c.boolErr(1) ? CellValue::Error : CellValue::Bool;
        v.number = c.boolErr(0);
        break;
    case Cell::Formula: {
        v.isFormula = true;
        const FormulaData& fd = formula(c);
        const QByteArray& h = fd.head;
        if (uint8_t(h[6]) == 0xFF && uint8_t(h[7]) == 0xFF) {
            switch (uint8_t(h[0])) {
            case 0: {
                v.kind = CellValue::Text;
                int off = 0;
                if (!fd.stringResult.isEmpty()) readUnicode(fd.stringResult, off, false, &v.text);
                break;
            }
            case 1:
                v.kind = CellValue::Bool;
                v.number = uint8_t(h[2]);
                break;
            case 2:
                v.kind = CellValue::Error;
                v.number = uint8_t(h[2]);
                break;
            default:
                break;
            }
        } else {
            v.kind = CellValue::Number;
            v.number = rdDouble(h.constData());
        }
        break;
    }
    }
    return v;
}

QString Workbook::text(int sheet, int row, int col) const {
    const CellValue v = value(sheet, row, col);
    switch (v.kind) {
    case CellValue::Empty:
        return QString();
    case CellValue::Text:
        return v.text;
    case CellValue::Number:
        return QString::number(v.number, 'g', 15);
    case CellValue::Bool:
        return v.number ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellValue::Error:
        return QStringLiteral("#N/A");
    }
    return QString();
}

bool Workbook::isFormula(int sheet, int row, int col) const {
    if (sheet < 0 || sheet >= sheetCount()) return false;
    auto it = sheets_[sheet].cells.find(Sheet::key(row, col));
    return it != sheets_[sheet].cells.end() && it->second.type == Cell::Formula;
}

// ---------------------------------------------------------------------------------------------
// Editing cells

void Workbook::unshareSheet(Sheet& s) {
    if (s.shared.empty()) return;
    for (auto& [k, c] : s.cells) {
        if (c.type != Cell::Formula) continue;
        int r, col;
        if (!fml::expTarget(formula(c).rgce, &r, &col) || formula(c).rgce[0] != 0x01) continue;
        auto sh = s.shared.find(Sheet::key(r, col));
        if (sh == s.shared.end()) continue;
        const QByteArray& d = sh->second.data;
        if (d.size() < 10) continue;
        const int cce = rd16(d, 8);
        if (10 + cce > d.size()) continue;
        FormulaData f = formula(c);
        f.rgce = d.mid(10, cce);
        f.rgcb = d.mid(10 + cce);
        // A token that cannot be read ends the walk: the cell keeps the tokens as far as they
        // could be made its own, and the rest as stored (a row insertion refuses such a formula).
        (void)fml::unshare(f.rgce, int(k >> 8), int(k & 0xFF));
        wr16(f.head, 8, rd16(f.head, 8) & ~0x0008); // no longer shared
        c.w[0] = addFormula(std::move(f));
    }
    s.shared.clear();
}

void Workbook::unshareSheetsWith3dRefs() {
    for (auto& s : sheets_) {
        if (!s.parsed) continue;
        bool shared3d = false;
        for (const auto& [k, a] : s.shared)
            if (a.data.size() >= 10 && fml::has3dRefs(a.data.mid(10, rd16(a.data, 8)))) shared3d = true;
        if (shared3d) unshareSheet(s);
    }
}

bool Workbook::editable(int sheet, QString* error) {
    if (sheet < 0 || sheet >= sheetCount()) {
        if (error) *error = QStringLiteral("Foaia ceruta nu exista in registru");
        return false;
    }
    if (!sheets_[sheet].parsed) {
        if (error)
            *error = QStringLiteral("Foaia \"") + sheets_[sheet].name +
                     QStringLiteral("\" nu este o foaie de calcul");
        return false;
    }
    unshareSheet(sheets_[sheet]);
    return true;
}

bool Workbook::writeCell(int sheet, int row, int col, Cell c, QString* error) {
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) {
        if (error) *error = QStringLiteral("Celula (%1, %2) este in afara foii").arg(row + 1).arg(col + 1);
        return false;
    }
    if (!editable(sheet, error)) return false;
    Sheet& s = sheets_[sheet];
    for (const auto& [k, a] : s.arrays)
        if (a.range.contains(row, col)) {
            if (error)
                *error = QStringLiteral("Celula (%1, %2) face parte dintr-o formula matriceala")
                             .arg(row + 1)
                             .arg(col + 1);
            return false;
        }
    const uint32_t k = Sheet::key(row, col);
    auto it = s.cells.end();
    if (hintSheet_ == sheet) {
        for (size_t h = hint_; h < hint_ + 4 && h < s.cells.size() && s.cells.at(h).first <= k; ++h)
            if (s.cells.at(h).first == k) {
                it = s.cells.begin() + long(h);
                break;
            }
    }
    if (it == s.cells.end()) it = s.cells.lower_bound(k);
    if (it != s.cells.end() && it->first == k) {
        c.xf = it->second.xf;
        it->second = std::move(c);
        hintSheet_ = sheet;
        hint_ = size_t(it - s.cells.begin());
        return true;
    } else {
        c.xf = 15;
        auto rit = s.rows.find(row);
        if (rit != s.rows.end() && (rd16(rit->second, 12) & 0x0080)) {
            c.xf = rd16(rit->second, 14) & 0x0FFF;
        } else {
            for (const auto& r : s.pre)
                if (r.type == 0x007D && r.data.size() >= 8 && col >= rd16(r.data, 0) &&
                    col <= rd16(r.data, 2))
                    c.xf = rd16(r.data, 6);
        }
        if (c.type == Cell::Blank && c.xf == 15) return true; // nothing to keep for an unformatted empty cell
    }
    hint_ = size_t(s.cells.emplace_hint(it, k, std::move(c)) - s.cells.begin());
    hintSheet_ = sheet;
    return true;
}

bool Workbook::putNumber(Cell& c, double v, QString* error) {
    if (!std::isfinite(v)) {
        if (error) *error = QStringLiteral("Valoare numerica nepermisa");
        return false;
    }
    c = Cell::number(c.xf, v);
    return true;
}

bool Workbook::putText(Cell& c, const QString& t, int col, QString* error) {
    if (t.isEmpty()) {
        putBlank(c);
        return true;
    }
    if (t.size() > 32767) {
        if (error) *error = QStringLiteral("Textul este prea lung pentru o celula");
        return false;
    }
    // A column often repeats the text above it (a locality, a month): the last text of each
    // column is checked first, which costs one comparison against memory still in cache.
    int& recent = recentText_[size_t(col) & 0xFF];
    if (recent < 0 || size_t(recent) >= strings_.size() || !sameText(stringText(size_t(recent)), t))
        recent = internText(t);
    c = Cell::text(c.xf, recent);
    return true;
}

bool Workbook::setText(int sheet, int row, int col, const QString& t, QString* error) {
    Cell c;
    return putText(c, t, col, error) && writeCell(sheet, row, col, c, error);
}

bool Workbook::setNumber(int sheet, int row, int col, double v, QString* error) {
    Cell c;
    return putNumber(c, v, error) && writeCell(sheet, row, col, c, error);
}

bool Workbook::setBlank(int sheet, int row, int col, QString* error) {
    return writeCell(sheet, row, col, Cell{}, error);
}

// ---------------------------------------------------------------------------------------------
// Links between sheets: EXTERNSHEET, SUPBOOK and NAME

namespace {

struct NameView {
    int rgceOff = 0;
    int cce = 0;
    int itab = 0;
};

bool nameView(const QByteArray& d, NameView* v) {
    if (d.size() < 15) return false;
    const int cch = uint8_t(d[3]);
    v->cce = rd16(d, 4);
    v->itab = rd16(d, 8);
    v->rgceOff = 15 + cch * ((uint8_t(d[14]) & 1) ? 2 : 1);
    return v->rgceOff + v->cce <= d.size();
}

// Applies fn to the tokens of every NAME record; false when one cannot be read.
template <typename F> bool forEachNameFormula(std::vector<Record>& globals, F&& fn) {
    for (auto& g : globals) {
        if (g.type != rt::Name) continue;
        NameView v;
        if (!nameView(g.data, &v)) continue;
        QByteArray rgce = g.data.mid(v.rgceOff, v.cce);
        if (!fn(rgce)) return false;
        g.data.replace(v.rgceOff, v.cce, rgce);
    }
    return true;
}

// Range rule for formatting (conditional formats, validations): a range holding the row grows.
void growSpan(int& a, int& b, int at, int count) {
    if (a > at) {
        a += count;
        b += count;
    } else if (b >= at) {
        b += count;
    }
    a = std::min(a, kMaxRows - 1);
    b = std::min(b, kMaxRows - 1);
}

// A cell-area list: count (u16) followed by Ref8U entries; returns the new list bytes.
QByteArray growSqref(const QByteArray& d, int off, int* end, int at, int count, Range* bound) {
    QByteArray out;
    if (off + 2 > d.size()) {
        *end = off;
        return out;
    }
    const int n = rd16(d, off);
    put16(out, uint16_t(n));
    int p = off + 2;
    bool first = true;
    for (int i = 0; i < n && p + 8 <= d.size(); ++i, p += 8) {
        int a = rd16(d, p), b = rd16(d, p + 2);
        growSpan(a, b, at, count);
        put16(out, uint16_t(a));
        put16(out, uint16_t(b));
        out.append(d.mid(p + 4, 4));
        const Range r{a, b, rd16(d, p + 4), rd16(d, p + 6)};
        if (first) {
            *bound = r;
            first = false;
        } else {
            bound->r1 = std::min(bound->r1, r.r1);
            bound->r2 = std::max(bound->r2, r.r2);
            bound->c1 = std::min(bound->c1, r.c1);
            bound->c2 = std::max(bound->c2, r.c2);
        }
    }
    *end = p;
    return out;
}

void writeRef8(QByteArray& d, int off, const Range& r) {
    wr16(d, off, uint16_t(r.r1));
    wr16(d, off + 2, uint16_t(r.r2));
    wr16(d, off + 4, uint16_t(r.c1));
    wr16(d, off + 6, uint16_t(r.c2));
}

// Offset of the two formulas of a DV record (after its four strings), or -1.
int dvFormulaOffset(const QByteArray& d) {
    int off = 4;
    for (int i = 0; i < 4; ++i) {
        QString ignored;
        if (!readUnicode(d, off, false, &ignored)) return -1;
    }
    return off;
}

// Where the formulas of a conditional format or validation record lie (offset, length).
// False for a record whose formulas cannot be found, so that nothing moves past them unseen.
bool sheetRecordFormulas(const Record& r, std::vector<std::pair<int, int>>* out) {
    const QByteArray& d = r.data;
    const int n = int(d.size());
    out->clear();
    switch (r.type) {
    case rt::Cf: {
        if (n < 6) return true;
        const int cce1 = rd16(d, 2), cce2 = rd16(d, 4);
        const int off = n - cce1 - cce2;
        if (off < 6) return true;
        out->emplace_back(off, cce1);
        out->emplace_back(off + cce1, cce2);
        return true;
    }
    case rt::Cf12: { // header 12, type, operator, two lengths, differential format, formulas
        if (n < 22) return false;
        const int cce1 = rd16(d, 14), cce2 = rd16(d, 16);
        const uint32_t cbDxf = rd32(d, 18);
        if (cbDxf > uint32_t(n)) return false;
        int off = 22 + (cbDxf == 0 ? 2 : int(cbDxf));
        if (off + cce1 + cce2 + 2 > n) return false;
        out->emplace_back(off, cce1);
        out->emplace_back(off + cce1, cce2);
        off += cce1 + cce2;
        const int cce3 = rd16(d, off); // the formula that says when the rule applies
        if (off + 2 + cce3 > n) return false;
        out->emplace_back(off + 2, cce3);
        return true;
    }
    case rt::Dv: {
        int off = dvFormulaOffset(d);
        for (int k = 0; k < 2 && off >= 0; ++k) {
            if (off + 4 > n || off + 4 + rd16(d, off) > n) return true;
            out->emplace_back(off + 4, rd16(d, off));
            off += 4 + rd16(d, off);
        }
        return true;
    }
    default:
        return true;
    }
}

} // namespace

int Workbook::selfSupBook() const {
    int idx = 0;
    for (const auto& g : globals_) {
        if (g.type != rt::SupBook) continue;
        if (g.data.size() == 4 && rd16(g.data, 2) == 0x0401) return idx;
        ++idx;
    }
    return -1;
}

std::vector<Workbook::Xti> Workbook::readXti() const {
    std::vector<Xti> x;
    for (const auto& g : globals_)
        if (g.type == rt::ExternSheet && g.data.size() >= 2) {
            const int n = rd16(g.data, 0);
            for (int i = 0; i < n && 2 + 6 * i + 6 <= g.data.size(); ++i)
                x.push_back({rd16(g.data, 2 + 6 * i), int16_t(rd16(g.data, 4 + 6 * i)),
                             int16_t(rd16(g.data, 6 + 6 * i))});
            break;
        }
    return x;
}

void Workbook::writeXti(const std::vector<Xti>& x) {
    QByteArray d;
    put16(d, uint16_t(x.size()));
    for (const auto& e : x) {
        put16(d, e.supBook);
        put16(d, uint16_t(e.first));
        put16(d, uint16_t(e.last));
    }
    for (auto& g : globals_)
        if (g.type == rt::ExternSheet) {
            g.data = d;
            return;
        }
    // A new EXTERNSHEET needs the self-reference SUPBOOK before it, after the last SUPBOOK.
    auto at = globals_.end() - 1;
    for (auto it = globals_.begin(); it != globals_.end(); ++it)
        if (it->type == rt::SupBook) at = it + 1;
    globals_.insert(at, Record{rt::ExternSheet, d});
}

void Workbook::updateSupBookCount() {
    for (auto& g : globals_)
        if (g.type == rt::SupBook && g.data.size() == 4 && rd16(g.data, 2) == 0x0401)
            wr16(g.data, 0, uint16_t(sheets_.size()));
}

// ---------------------------------------------------------------------------------------------
// Row insertion

// The formulas of the workbook, as row insertion sees them.
struct Workbook::FormulaSite {
    enum Kind : uint8_t { Shared, Cell, Array, Chart, Name, Rule };
    Kind kind = Cell;
    int sheet = -1;          // the sheet holding it; -1 for a defined name
    uint32_t key = 0;        // Shared, Cell, Array: the cell (anchor) key
    uint16_t recordType = 0; // Rule: CF, CF12 or DV
    int formulas = 0;        // Rule: how many of its formulas were found
    bool readable = true;    // Rule: false when its formulas cannot be found (the tokens are empty)
};

enum class Workbook::Visit : uint8_t {
    Stop,    // the walk ends here, returning false
    Keep,    // the formula stays as it was
    Changed, // the tokens (and extra data) given back replace the formula's
};

// One sheet's formulas: shared, cell and array formulas of a worksheet, then chart series (in
// chart sheets and in charts inside sheets). Book is const for a walk that changes nothing.
template <typename Book, typename Fn> bool Workbook::visitSheetFormulas(Book& book, int si, Fn& fn) {
    constexpr bool writes = !std::is_const_v<Book>;
    auto& s = book.sheets_[size_t(si)];
    if (s.parsed) {
        for (auto& [k, a] : s.shared) {
            const int cce = a.data.size() >= 10 ? rd16(a.data, 8) : 0;
            QByteArray rgce = a.data.size() >= 10 ? a.data.mid(10, cce) : QByteArray();
            const Visit v = fn(FormulaSite{FormulaSite::Shared, si, k}, rgce, nullptr);
            if (v == Visit::Stop) return false;
            if constexpr (writes)
                if (v == Visit::Changed && 10 + cce <= a.data.size()) a.data.replace(10, cce, rgce);
        }
        for (auto& [k, c] : s.cells) {
            if (c.type != Cell::Formula) continue;
            QByteArray rgce = book.formula(c).rgce, rgcb = book.formula(c).rgcb;
            const Visit v = fn(FormulaSite{FormulaSite::Cell, si, k}, rgce, &rgcb);
            if (v == Visit::Stop) return false;
            if constexpr (writes)
                if (v == Visit::Changed) {
                    FormulaData f = book.formula(c);
                    f.rgce = std::move(rgce);
                    f.rgcb = std::move(rgcb);
                    c.w[0] = book.addFormula(std::move(f));
                }
        }
        for (auto& [k, a] : s.arrays) {
            if (a.type != rt::Array || a.data.size() < 14) continue;
            const int cce = rd16(a.data, 12);
            if (14 + cce > a.data.size()) continue;
            QByteArray rgce = a.data.mid(14, cce);
            const Visit v = fn(FormulaSite{FormulaSite::Array, si, k}, rgce, nullptr);
            if (v == Visit::Stop) return false;
            if constexpr (writes)
                if (v == Visit::Changed) a.data.replace(14, cce, rgce);
        }
    }
    for (auto* list : {&s.pre, &s.post, &s.raw})
        for (auto& r : *list) {
            if (r.type != rt::ChartFormula || r.data.size() < 8) continue;
            const int cce = rd16(r.data, 6);
            if (8 + cce > r.data.size()) continue;
            QByteArray rgce = r.data.mid(8, cce);
            const Visit v = fn(FormulaSite{FormulaSite::Chart, si}, rgce, nullptr);
            if (v == Visit::Stop) return false;
            if constexpr (writes)
                if (v == Visit::Changed) r.data.replace(8, cce, rgce);
        }
    return true;
}

// Every formula an insertion of rows on sheet edited may move: the sheets' own (worksheets
// first, then the others), the defined names, and the conditional formats and validations of
// the edited sheet. fn(site, tokens, extra data or null) sees copies; false when it stopped.
template <typename Book, typename Fn> bool Workbook::visitFormulas(Book& book, int edited, Fn&& fn) {
    constexpr bool writes = !std::is_const_v<Book>;
    for (int pass = 0; pass < 2; ++pass)
        for (int si = 0; si < book.sheetCount(); ++si)
            if (book.sheets_[size_t(si)].parsed == (pass == 0) && !visitSheetFormulas(book, si, fn))
                return false;
    for (auto& g : book.globals_) {
        NameView n;
        if (g.type != rt::Name || !nameView(g.data, &n)) continue;
        QByteArray rgce = g.data.mid(n.rgceOff, n.cce);
        const Visit v = fn(FormulaSite{FormulaSite::Name}, rgce, nullptr);
        if (v == Visit::Stop) return false;
        if constexpr (writes)
            if (v == Visit::Changed) g.data.replace(n.rgceOff, n.cce, rgce);
    }
    int depth = 0; // records of a chart inside the sheet are the chart's
    std::vector<std::pair<int, int>> at;
    for (auto& r : book.sheets_[size_t(edited)].post) {
        if (r.type == rt::Bof) {
            ++depth;
            continue;
        }
        if (r.type == rt::Eof) {
            if (depth > 0) --depth;
            continue;
        }
        if (depth > 0) continue;
        FormulaSite site{FormulaSite::Rule, edited, 0, r.type};
        if (!sheetRecordFormulas(r, &at)) {
            site.readable = false;
            QByteArray none;
            if (fn(site, none, nullptr) == Visit::Stop) return false;
            continue;
        }
        site.formulas = int(at.size());
        for (const auto& [off, len] : at) {
            QByteArray rgce = r.data.mid(off, len);
            const Visit v = fn(site, rgce, nullptr);
            if (v == Visit::Stop) return false;
            if constexpr (writes)
                if (v == Visit::Changed) r.data.replace(off, len, rgce);
        }
    }
    return true;
}

// The shift of an insertion of count rows at row of sheet; plainRefsHit is set per formula.
fml::RowShift Workbook::rowShift(int sheet, int row, int count) const {
    fml::RowShift rs;
    rs.at = row;
    rs.count = count;
    auto xti = std::make_shared<const std::vector<Xti>>(readXti());
    const int self = selfSupBook();
    rs.xtiHits = [xti, self, sheet](uint16_t ix) {
        const auto& x = *xti;
        return ix < x.size() && int(x[ix].supBook) == self && x[ix].first == sheet && x[ix].last == sheet;
    };
    rs.xtiSpans = [xti, self, sheet](uint16_t ix) {
        const auto& x = *xti;
        if (ix >= x.size() || int(x[ix].supBook) != self) return false;
        const int lo = std::min(x[ix].first, x[ix].last), hi = std::max(x[ix].first, x[ix].last);
        return lo != hi && lo <= sheet && sheet <= hi;
    };
    return rs;
}

// Plain references name the sheet that holds the formula: they move when that is the edited one.
bool Workbook::plainRefsHit(const FormulaSite& f, int edited) {
    switch (f.kind) {
    case FormulaSite::Shared:
    case FormulaSite::Cell:
    case FormulaSite::Array:
        return f.sheet == edited;
    case FormulaSite::Rule:
        return true;
    case FormulaSite::Chart: // series refer by 3D references only
    case FormulaSite::Name:
        return false;
    }
    return false;
}

bool Workbook::insertRowCopies(int sheet, int row, int count, QString* error, const RowFill& fill) {
    hintSheet_ = -1;
    if (!checkRowInsertion(sheet, row, count, error)) return false;
    if (count < 0) return true;
    if (count == 0) {
        if (!fill) return true;
        Sheet& t = sheets_[sheet];
        unshareSheet(t);
        auto lo = t.cells.lower_bound(Sheet::key(row, 0)), hi = t.cells.lower_bound(Sheet::key(row + 1, 0));
        return fill(0, lo == hi ? nullptr : &*lo, size_t(hi - lo));
    }
    return applyRowInsertion(sheet, row, count, fill);
}

bool Workbook::checkRowInsertion(int sheet, int row, int count, QString* error) const {
    if (sheet < 0 || sheet >= sheetCount() || !sheets_[sheet].parsed) {
        if (error)
            *error = QStringLiteral("Foaia ceruta nu exista in registru sau nu este o foaie de calcul");
        return false;
    }
    if (row < 0 || row >= kMaxRows) {
        if (error) *error = QStringLiteral("Randul %1 este in afara foii").arg(row + 1);
        return false;
    }
    if (count <= 0) return true;
    const Sheet& t = sheets_[sheet];
    int last = std::max(lastRow(sheet), row);
    if (!t.rows.empty()) last = std::max(last, t.rows.rbegin()->first);
    if (last + count >= kMaxRows) {
        if (error)
            *error =
                QStringLiteral("Foaia \"%1\" nu mai are loc pentru %2 randuri noi").arg(t.name).arg(count);
        return false;
    }
    for (const auto& [k, a] : t.arrays) {
        if (a.range.r1 < row && a.range.r2 >= row) {
            if (error)
                *error =
                    QStringLiteral("Inserarea de randuri ar desparti o formula matriceala din foaia \"%1\"")
                        .arg(t.name);
            return false;
        }
        if (a.range.r1 == row) {
            if (error)
                *error = QStringLiteral(
                             "Randul %1 din foaia \"%2\" contine o formula matriceala si nu poate fi copiat")
                             .arg(row + 1)
                             .arg(t.name);
            return false;
        }
    }
    auto refuse = [&](const QString& why) {
        if (error) *error = why;
        return Visit::Stop;
    };
    auto cellWhere = [this](int si, uint32_t k) {
        return QStringLiteral("O formula din foaia \"%1\" (randul %2)")
            .arg(sheets_[si].name)
            .arg((k >> 8) + 1);
    };
    // The edited sheet's own formulas are read first: they are the ones that move for sure.
    auto readable = [&](const FormulaSite& f, QByteArray& rgce, QByteArray*) {
        return f.kind != FormulaSite::Cell || fml::isValid(rgce)
                   ? Visit::Keep
                   : refuse(cellWhere(f.sheet, f.key) + QStringLiteral(" nu poate fi mutata"));
    };
    if (!visitSheetFormulas(*this, sheet, readable)) return false;

    fml::RowShift rs = rowShift(sheet, row, count);
    auto movable = [&](const QByteArray& rgce, bool withExtra, const QString& where) {
        switch (fml::unsafeShift(rgce, withExtra, rs)) {
        case fml::Unsafe::No:
            return Visit::Keep;
        case fml::Unsafe::SheetSpan:
            return refuse(
                where +
                QStringLiteral(
                    " se refera la un domeniu din mai multe foi, care s-ar muta doar in foaia \"%1\"; "
                    "randurile nu au fost inserate")
                    .arg(t.name));
        case fml::Unsafe::AreaCache:
            return refuse(
                where +
                QStringLiteral(
                    " pastreaza domenii calculate care nu pot fi mutate; randurile nu au fost inserate"));
        }
        return Visit::Stop;
    };
    // Every formula that may move must be readable, and movable, before anything changes.
    return visitFormulas(*this, sheet, [&](const FormulaSite& f, QByteArray& rgce, QByteArray* rgcb) {
        rs.plainRefsHit = plainRefsHit(f, sheet);
        switch (f.kind) {
        case FormulaSite::Shared:
            if (!fml::isValid(rgce))
                return refuse(cellWhere(f.sheet, f.key) + QStringLiteral(" nu poate fi mutata"));
            return movable(rgce, false, cellWhere(f.sheet, f.key));
        case FormulaSite::Cell: {
            if (!fml::isValid(rgce) || !fml::extraIsValid(rgce, *rgcb))
                return refuse(cellWhere(f.sheet, f.key) + QStringLiteral(" nu poate fi mutata"));
            if (movable(rgce, true, cellWhere(f.sheet, f.key)) == Visit::Stop) return Visit::Stop;
            if (f.sheet != sheet || int(f.key >> 8) != row || rgcb->isEmpty()) return Visit::Keep;
            // Copies move their relative references; kept area rectangles could not follow.
            QByteArray moved = rgce;
            (void)fml::offsetRelativeRows(moved, 1); // its tokens were read above
            if (moved != rgce &&
                fml::unsafeShift(rgce, false, fml::RowShift{0, 1, true, {}, {}}) == fml::Unsafe::AreaCache)
                return refuse(cellWhere(f.sheet, f.key) +
                              QStringLiteral(" pastreaza domenii calculate care nu pot fi "
                                             "copiate; randurile nu au fost inserate"));
            return Visit::Keep;
        }
        case FormulaSite::Array:
            return movable(rgce, false, cellWhere(f.sheet, f.key));
        case FormulaSite::Chart:
            return movable(rgce, false,
                           QStringLiteral("Un grafic din foaia \"%1\"").arg(sheets_[f.sheet].name));
        case FormulaSite::Name:
            if (!fml::isValid(rgce))
                return refuse(
                    QStringLiteral("Un nume definit in registru are o formula care nu poate fi mutata"));
            return movable(rgce, false, QStringLiteral("Un nume definit in registru"));
        case FormulaSite::Rule: {
            const QString where =
                f.recordType == rt::Dv
                    ? QStringLiteral("O validare din foaia \"%1\"").arg(t.name)
                    : QStringLiteral("O formatare conditionala din foaia \"%1\"").arg(t.name);
            if (!f.readable)
                return refuse(where + QStringLiteral(" nu poate fi citita; randurile nu au fost inserate"));
            if (!fml::isValid(rgce))
                return refuse(where + QStringLiteral(" are o formula care nu poate fi mutata"));
            return movable(rgce, false, where);
        }
        }
        return Visit::Stop;
    });
}

namespace {

// A first and last row of something that lies over rows: it moves down when it starts at or
// below row, and grows when it only ends there.
void spanShift(int& a, int& b, int row, int count) {
    if (a >= row) {
        a += count;
        b += count;
    } else if (b >= row) {
        b += count;
    }
    b = std::min(b, kMaxRows - 1);
}

// A first and a last row stored as two 16-bit numbers at first and last in d.
void shiftStored(QByteArray& d, int first, int last, int row, int count) {
    int a = rd16(d, first), b = rd16(d, last);
    spanShift(a, b, row, count);
    wr16(d, first, uint16_t(a));
    wr16(d, last, uint16_t(b));
}

// ROW data keeps its stale row number: saving writes the number from the key, so the copies
// share one buffer.
void insertRowRecords(Sheet& t, int row, int count) {
    RowMap rows;
    rows.reserve(t.rows.size() + size_t(count));
    for (auto& [r, d] : t.rows) {
        if (r == row)
            for (int k = 0; k < count; ++k)
                rows.emplace_hint(rows.end(), row + k, d);
        rows.emplace_hint(rows.end(), r >= row ? r + count : r, std::move(d));
    }
    t.rows = std::move(rows);

    std::map<uint32_t, Anchored> arrays;
    for (auto& [k, a] : t.arrays) {
        if (a.range.r1 >= row) {
            a.range.r1 += count;
            a.range.r2 += count;
            wr16(a.data, 0, uint16_t(a.range.r1));
            wr16(a.data, 2, uint16_t(a.range.r2));
        }
        arrays[Sheet::key(a.range.r1, a.range.c1)] = a;
    }
    t.arrays = std::move(arrays);

    for (auto& r : t.pre) {
        if (r.type == rt::HPageBreaks && r.data.size() >= 2) {
            const int n = rd16(r.data, 0);
            for (int i = 0; i < n && 2 + 6 * i + 6 <= r.data.size(); ++i) {
                const int br = rd16(r.data, 2 + 6 * i);
                if (br >= row) wr16(r.data, 2 + 6 * i, uint16_t(std::min(br + count, kMaxRows - 1)));
            }
        }
    }
}

// The records of the sheet that lie over rows: merges (the data row's are copied), the ranges
// of conditional formats and validations (their formulas have moved already), links, notes
// and the anchors of drawings.
void moveSheetRecords(Sheet& t, int row, int count) {
    std::vector<Range> merges;
    std::vector<size_t> mergeRecs;
    std::vector<size_t> drawings;
    int depth = 0;
    for (size_t i = 0; i < t.post.size(); ++i) {
        Record& r = t.post[i];
        QByteArray& d = r.data;
        if (r.type == rt::Bof) {
            ++depth;
            continue;
        }
        if (r.type == rt::Eof) {
            if (depth > 0) --depth;
            continue;
        }
        if (depth > 0) continue;
        switch (r.type) {
        case rt::MergedCells: {
            const int n = d.size() >= 2 ? rd16(d, 0) : 0;
            for (int m = 0; m < n && 2 + 8 * m + 8 <= d.size(); ++m) {
                Range g{rd16(d, 2 + 8 * m), rd16(d, 4 + 8 * m), rd16(d, 6 + 8 * m), rd16(d, 8 + 8 * m)};
                if (g.r1 == row && g.r2 == row) {
                    for (int k = 0; k < count; ++k)
                        merges.push_back(Range{row + k, row + k, g.c1, g.c2});
                }
                spanShift(g.r1, g.r2, row, count);
                merges.push_back(g);
            }
            mergeRecs.push_back(i);
            break;
        }
        case rt::CondFmt: {
            if (d.size() < 14) break;
            int end = 0;
            Range bound{};
            const QByteArray sq = growSqref(d, 12, &end, row, count, &bound);
            d = d.left(4) + QByteArray(8, '\0') + sq + d.mid(end);
            writeRef8(d, 4, bound);
            break;
        }
        case rt::CondFmt12: {
            if (d.size() < 26) break;
            int end = 0;
            Range bound{};
            const QByteArray sq = growSqref(d, 24, &end, row, count, &bound);
            d = d.left(16) + QByteArray(8, '\0') + sq + d.mid(end);
            writeRef8(d, 16, bound);
            writeRef8(d, 4, bound);
            break;
        }
        case rt::Cf12:
        case rt::CfEx:
            if (d.size() >= 12) {
                int a = rd16(d, 4), b = rd16(d, 6);
                growSpan(a, b, row, count);
                wr16(d, 4, uint16_t(a));
                wr16(d, 6, uint16_t(b));
            }
            break;
        case rt::Dv: {
            // The range list follows the two formulas; a record cut short is left as read.
            int off = dvFormulaOffset(d);
            if (off < 0 || off + 4 > d.size()) break;
            bool whole = true;
            for (int k = 0; k < 2 && whole; ++k) {
                whole = off + 4 <= d.size() && off + 4 + rd16(d, off) <= d.size();
                if (whole) off += 4 + rd16(d, off);
            }
            if (!whole) break;
            int end = 0;
            Range bound{};
            const QByteArray sq = growSqref(d, off, &end, row, count, &bound);
            d = d.left(off) + sq + d.mid(end);
            break;
        }
        case rt::HLink:
            if (d.size() >= 8) shiftStored(d, 0, 2, row, count);
            break;
        case rt::HLinkTooltip:
            if (d.size() >= 10) shiftStored(d, 2, 4, row, count);
            break;
        case rt::Note:
            if (d.size() >= 4 && rd16(d, 0) >= row) wr16(d, 0, uint16_t(rd16(d, 0) + count));
            break;
        case rt::MsoDrawing:
            drawings.push_back(i);
            break;
        default:
            break;
        }
    }
    if (!mergeRecs.empty()) {
        std::vector<Record> rebuilt;
        for (size_t m = 0; m < merges.size(); m += 1026) {
            QByteArray d;
            const size_t n = std::min<size_t>(1026, merges.size() - m);
            put16(d, uint16_t(n));
            for (size_t k = 0; k < n; ++k) {
                d.append(QByteArray(8, '\0'));
                writeRef8(d, int(2 + 8 * k), merges[m + k]);
            }
            rebuilt.push_back(Record{rt::MergedCells, d});
        }
        const size_t at = mergeRecs.front();
        for (auto k = mergeRecs.rbegin(); k != mergeRecs.rend(); ++k)
            t.post.erase(t.post.begin() + long(*k));
        t.post.insert(t.post.begin() + long(at), rebuilt.begin(), rebuilt.end());
        // the drawing indexes collected above may have moved
        drawings.clear();
        depth = 0;
        for (size_t i = 0; i < t.post.size(); ++i) {
            const uint16_t ty = t.post[i].type;
            if (ty == rt::Bof)
                ++depth;
            else if (ty == rt::Eof && depth > 0)
                --depth;
            else if (depth == 0 && ty == rt::MsoDrawing)
                drawings.push_back(i);
        }
    }
    if (!drawings.empty()) {
        // The drawing records together form one stream of drawing containers.
        QByteArray all;
        for (size_t i : drawings)
            all += t.post[i].data;
        std::function<void(int, int, int)> walk = [&](int off, int end, int level) {
            while (off + 8 <= end && level < 16) {
                const uint16_t ver = rd16(all, off);
                const uint16_t type = rd16(all, off + 2);
                const uint32_t len = rd32(all, off + 4);
                const int body = off + 8;
                const int stop = int(std::min<qint64>(qint64(body) + len, end));
                if ((ver & 0x000F) == 0x000F) {
                    walk(body, stop, level + 1);
                } else if (type == 0xF010 && len >= 18 && body + 18 <= end) {
                    shiftStored(all, body + 6, body + 14, row, count);
                }
                off = stop;
            }
        };
        walk(0, int(all.size()), 0);
        int off = 0;
        for (size_t i : drawings) {
            const int n = int(t.post[i].data.size());
            t.post[i].data = all.mid(off, n);
            off += n;
        }
    }
}

} // namespace

// Past the check nothing is refused: the formulas move, the cells of the data row are copied
// (and filled) and the sheet's records that lie over rows follow.
bool Workbook::applyRowInsertion(int sheet, int row, int count, const RowFill& fill) {
    // Shared formulas are unshared where they would move: on the edited sheet, and elsewhere
    // when they reach it through 3D references.
    Sheet& t = sheets_[sheet];
    unshareSheet(t);
    unshareSheetsWith3dRefs();
    fml::RowShift rs = rowShift(sheet, row, count);
    // The walk is never stopped here; the check has read every token of the cells, names and
    // rules, so their shift cannot fail.
    (void)visitFormulas(*this, sheet, [&](const FormulaSite& f, QByteArray& rgce, QByteArray* rgcb) {
        if (f.kind == FormulaSite::Shared) return Visit::Keep; // those that move were unshared above
        if (f.kind == FormulaSite::Rule && f.recordType == rt::Dv && f.formulas != 2)
            return Visit::Keep; // a validation cut short is left as read
        rs.plainRefsHit = plainRefsHit(f, sheet);
        const QByteArray before = rgce, extraBefore = rgcb ? *rgcb : QByteArray();
        const bool read = rgcb ? fml::shiftRows(rgce, rgcb, rs) : fml::shiftRows(rgce, rs);
        // A chart series the check could not read whole stays as it is; an array formula keeps
        // what moved up to a token that cannot be read.
        if (!read && f.kind == FormulaSite::Chart) return Visit::Keep;
        return rgce == before && (!rgcb || *rgcb == extraBefore) ? Visit::Keep : Visit::Changed;
    });
    const bool filled = insertCellCopies(t, row, count, fill);
    insertRowRecords(t, row, count);
    moveSheetRecords(t, row, count);
    return filled;
}

// Cells: rows above stay, copies of the data row, then the moved rows. fill sets the copies'
// values as they are made; false when it stopped.
bool Workbook::insertCellCopies(Sheet& t, int row, int count, const RowFill& fill) {
    std::vector<std::pair<int, Cell>> rowCells;
    for (auto& [k, c] : t.cells)
        if (int(k >> 8) == row) rowCells.emplace_back(int(k & 0xFF), c);
    CellMap cells;
    cells.reserve(t.cells.size() + size_t(count) * rowCells.size());
    auto it = t.cells.begin();
    for (; it != t.cells.end() && int(it->first >> 8) < row; ++it)
        cells.append(it->first, std::move(it->second));
    bool filling = bool(fill), filled = true;
    auto fillRow = [&](int index, size_t from) {
        if (filling && !fill(index, from < cells.size() ? &cells.at(from) : nullptr, cells.size() - from))
            filling = filled = false;
    };
    for (int k = 0; k < count; ++k) {
        const int delta = k - count;
        const size_t from = cells.size();
        for (const auto& [col, c] : rowCells) {
            Cell copy = c;
            if (c.type == Cell::Formula) {
                QByteArray rgce = formula(c).rgce;
                // The check read every token of the sheet's formulas, so the copy moves whole.
                (void)fml::offsetRelativeRows(rgce, delta);
                if (rgce != formula(c).rgce) {
                    FormulaData f = formula(c);
                    f.rgce = rgce;
                    copy.w[0] = addFormula(std::move(f));
                }
            }
            cells.append(Sheet::key(row + k, col), std::move(copy));
        }
        fillRow(k, from);
    }
    {
        const size_t from = cells.size();
        for (; it != t.cells.end() && int(it->first >> 8) == row; ++it)
            cells.append(Sheet::key(row + count, int(it->first & 0xFF)), std::move(it->second));
        fillRow(count, from);
    }
    for (; it != t.cells.end(); ++it)
        cells.append(Sheet::key(int(it->first >> 8) + count, int(it->first & 0xFF)), std::move(it->second));
    t.cells = std::move(cells);
    return filled;
}

// ---------------------------------------------------------------------------------------------
// Sheet copies and deletion

namespace {

// Visits the records of a drawing stream; fn(offset of header, ver/instance, type, length).
template <typename F> void walkDrawing(const QByteArray& all, int off, int end, int level, F&& fn) {
    while (off + 8 <= end && level < 16) {
        const uint16_t ver = rd16(all, off);
        const uint32_t len = rd32(all, off + 4);
        const int stop = int(std::min<qint64>(qint64(off) + 8 + len, end));
        fn(off, ver, rd16(all, off + 2), len);
        if ((ver & 0x000F) == 0x000F) walkDrawing(all, off + 8, stop, level + 1, fn);
        off = stop;
    }
}

} // namespace

// A copied sheet needs its own drawing number and shape ids, registered in the workbook's
// drawing group; otherwise spreadsheet programs see two sheets owning the same shapes.
bool Workbook::renumberDrawing(Sheet& c, QString* error) {
    auto fail = [&]() {
        if (error)
            *error = QStringLiteral("Desenele foii \"") + c.name + QStringLiteral("\" nu pot fi copiate");
        return false;
    };
    // The drawing group: MSODRAWINGGROUP and its CONTINUE records.
    int groupAt = -1, groupEnd = -1;
    for (int i = 0; i < int(globals_.size()); ++i)
        if (globals_[i].type == rt::MsoDrawingGroup) {
            groupAt = i;
            groupEnd = i + 1;
            while (groupEnd < int(globals_.size()) && globals_[groupEnd].type == rt::Continue)
                ++groupEnd;
            break;
        }
    if (groupAt < 0) return fail();
    QByteArray group;
    for (int i = groupAt; i < groupEnd; ++i)
        group += globals_[i].data;
    int fdgg = -1, dggContainer = -1;
    walkDrawing(group, 0, int(group.size()), 0, [&](int off, uint16_t, uint16_t type, uint32_t len) {
        if (type == 0xF000 && dggContainer < 0) dggContainer = off;
        if (type == 0xF006 && fdgg < 0 && len >= 16) fdgg = off;
    });
    if (fdgg < 0 || dggContainer < 0) return fail();
    const int fb = fdgg + 8;
    uint32_t spidMax = rd32(group, fb), cidcl = rd32(group, fb + 4), cspSaved = rd32(group, fb + 8),
             cdgSaved = rd32(group, fb + 12);
    if (cidcl == 0 || fb + 16 + qint64(cidcl - 1) * 8 > group.size()) return fail();
    uint32_t maxDg = 0;
    for (uint32_t k = 0; k + 1 < cidcl; ++k)
        maxDg = std::max(maxDg, rd32(group, fb + 16 + int(k) * 8));
    // The copy's drawing stream.
    std::vector<size_t> recs;
    QByteArray all;
    int depth = 0; // inside a chart's own substream
    for (size_t i = 0; i < c.post.size(); ++i) {
        const uint16_t type = c.post[i].type;
        if (type == rt::Bof)
            ++depth;
        else if (type == rt::Eof && depth > 0)
            --depth;
        else if (type == rt::MsoDrawing && depth == 0) {
            recs.push_back(i);
            all += c.post[i].data;
        }
    }
    int fdg = -1;
    uint32_t csp = 0;
    std::vector<int> shapes;
    bool wide = false;
    walkDrawing(all, 0, int(all.size()), 0, [&](int off, uint16_t, uint16_t type, uint32_t len) {
        if (type == 0xF008 && len >= 8 && fdg < 0) fdg = off;
        if (type == 0xF00A && len >= 8) shapes.push_back(off);
    });
    if (fdg < 0) return fail();
    maxDg = std::max<uint32_t>(maxDg, rd16(all, fdg) >> 4);
    for (const auto& s : sheets_)
        for (const auto& r : s.post)
            if (r.type == rt::MsoDrawing && r.data.size() >= 24 && rd16(r.data, 10) == 0xF008)
                maxDg = std::max<uint32_t>(maxDg, rd16(r.data, 8) >> 4);
    const uint32_t newDg = maxDg + 1;
    if (newDg > 0x0FFF) return fail();
    const uint32_t base = cidcl * 1024; // the new cluster's first shape id
    uint32_t last = base;
    for (int off : shapes) {
        const uint32_t spid = rd32(all, off + 8);
        if (spid / 1024 != rd32(all, fdg + 12) / 1024) wide = true;
        const uint32_t ns = base + (spid % 1024);
        wr32(all, off + 8, ns);
        last = std::max(last, ns);
    }
    if (wide) return fail(); // shapes over several clusters
    // Pictures of the copy use the same images: each image's reference count goes up, or a
    // spreadsheet program that drops unreferenced images would take them from the original too.
    std::vector<uint32_t> blips;
    bool badProps = false;
    walkDrawing(all, 0, int(all.size()), 0, [&](int off, uint16_t verInst, uint16_t type, uint32_t len) {
        if (type != 0xF00B && type != 0xF121 && type != 0xF122) return;
        const int props = verInst >> 4;
        if (qint64(props) * 6 > qint64(len) || off + 8 + qint64(props) * 6 > all.size()) {
            badProps = true;
            return;
        }
        for (int k = 0; k < props; ++k) {
            const uint16_t opid = rd16(all, off + 8 + 6 * k);
            const uint32_t op = rd32(all, off + 10 + 6 * k);
            if ((opid & 0x4000) && !(opid & 0x8000) && op > 0) blips.push_back(op);
        }
    });
    std::vector<int> fbse;
    walkDrawing(group, 0, int(group.size()), 0, [&](int off, uint16_t, uint16_t type, uint32_t len) {
        if (type == 0xF007 && len >= 28 && off + 8 + 28 <= group.size()) fbse.push_back(off);
    });
    if (badProps) return fail();
    for (uint32_t b : blips) {
        if (b > fbse.size()) return fail();
        const int at = fbse[b - 1] + 8 + 24;
        wr32(group, at, rd32(group, at) + 1);
    }
    csp = rd32(all, fdg + 8);
    wr16(all, fdg, uint16_t((newDg << 4) | (rd16(all, fdg) & 0x000F)));
    wr32(all, fdg + 12, last);
    int off = 0;
    for (size_t i : recs) {
        const int n = int(c.post[i].data.size());
        c.post[i].data = all.mid(off, n);
        off += n;
    }
    // One more cluster in the drawing group.
    QByteArray idcl;
    put32(idcl, newDg);
    put32(idcl, last % 1024 + 1);
    const int insertAt = fb + 16 + int(cidcl - 1) * 8;
    group.insert(insertAt, idcl);
    wr32(group, fb, std::max(spidMax, last + 1));
    wr32(group, fb + 4, cidcl + 1);
    wr32(group, fb + 8, cspSaved + csp);
    wr32(group, fb + 12, cdgSaved + 1);
    wr32(group, fdgg + 4, rd32(group, fdgg + 4) + 8);
    wr32(group, dggContainer + 4, rd32(group, dggContainer + 4) + 8);
    std::vector<Record> split;
    for (int p = 0; p < group.size(); p += kMaxRecordData)
        split.push_back(
            Record{split.empty() ? rt::MsoDrawingGroup : rt::Continue, group.mid(p, kMaxRecordData)});
    globals_.erase(globals_.begin() + groupAt, globals_.begin() + groupEnd);
    globals_.insert(globals_.begin() + groupAt, split.begin(), split.end());
    return true;
}

bool Workbook::insertSheetCopies(int source, int position, int count, QString* error) {
    hintSheet_ = -1;
    if (source < 0 || source >= sheetCount() || position < 0 || position > sheetCount()) {
        if (error) *error = QStringLiteral("Foaia ceruta nu exista in registru");
        return false;
    }
    if (count <= 0) return true;
    if (sheetCount() + count > 4096) {
        if (error) *error = QStringLiteral("Prea multe foi in registru");
        return false;
    }
    const Sheet& src = sheets_[source];
    if (!src.parsed) {
        if (error)
            *error = QStringLiteral("Foaia \"") + src.name +
                     QStringLiteral("\" nu este o foaie de calcul si nu poate fi copiata");
        return false;
    }
    // Charts inside the sheet are substreams of its own (BOF .. EOF); their series (BRAI)
    // name their ranges by 3D references, which must be readable to be pointed at the copy.
    bool hasDrawing = false;
    std::vector<size_t> chartSeries; // indexes into post of the charts' BRAI records
    {
        int depth = 0;
        for (size_t i = 0; i < src.post.size(); ++i) {
            const Record& r = src.post[i];
            if (r.type == rt::Bof)
                ++depth;
            else if (r.type == rt::Eof && depth > 0)
                --depth;
            else if (depth == 0)
                hasDrawing = hasDrawing || r.type == rt::MsoDrawing;
            else if (r.type == rt::MsoDrawing) { // a chart with drawings of its own
                if (error)
                    *error = QStringLiteral("Foaia \"") + src.name +
                             QStringLiteral("\" contine un grafic cu desene proprii si nu poate fi copiata");
                return false;
            } else if (r.type == rt::ChartFormula) {
                if (r.data.size() < 8 || 8 + rd16(r.data, 6) > r.data.size() ||
                    !fml::isValid(r.data.mid(8, rd16(r.data, 6)))) {
                    if (error)
                        *error = QStringLiteral("Un grafic din foaia \"") + src.name +
                                 QStringLiteral("\" nu poate fi citit; foaia nu poate fi copiata");
                    return false;
                }
                chartSeries.push_back(i);
            }
        }
    }
    if (hasDrawing) {
        Workbook probe;
        probe.globals_ = globals_;
        Sheet trial = src;
        if (!probe.renumberDrawing(trial, error)) return false;
    }
    // Sheet numbers at or after the insertion point move; XTI spans that straddle it widen.
    auto xti = readXti();
    const int self = selfSupBook();
    const int srcAfter = source >= position ? source + count : source;
    for (auto& x : xti) {
        if (int(x.supBook) != self || x.first < 0) continue;
        if (x.first >= position) x.first = int16_t(x.first + count);
        if (x.last >= position) x.last = int16_t(x.last + count);
    }
    for (auto& g : globals_)
        if (g.type == rt::Name && g.data.size() >= 10) {
            const int itab = rd16(g.data, 8);
            if (itab > position) wr16(g.data, 8, uint16_t(itab + count));
        }
    // Local names of the source (print area and titles) are repeated for every copy.
    std::vector<Record> newNames;
    std::vector<int> ownXti; // per copy, the XTI pointing at it
    for (int k = 0; k < count; ++k) {
        const int idx = position + k;
        int found = -1;
        for (size_t i = 0; i < xti.size(); ++i)
            if (int(xti[i].supBook) == self && xti[i].first == idx && xti[i].last == idx) found = int(i);
        ownXti.push_back(found);
    }
    bool needXti = false;
    for (const auto& g : globals_) {
        NameView v;
        if (g.type != rt::Name || !nameView(g.data, &v) || v.itab != srcAfter + 1) continue;
        needXti = true;
    }
    // A 3D reference to the source sheet alone: in a copy of a chart it names the copy.
    auto toSource = [&](uint16_t ix) {
        return ix < xti.size() && int(xti[ix].supBook) == self && xti[ix].first == srcAfter &&
               xti[ix].last == srcAfter;
    };
    for (size_t i : chartSeries) {
        QByteArray rgce = src.post[i].data.mid(8, rd16(src.post[i].data, 6));
        (void)fml::remapXti(rgce, [&](uint16_t ix) -> uint16_t { // only looks: every index stays
            needXti = needXti || toSource(ix);
            return ix;
        });
    }
    if (needXti && self < 0) {
        if (error)
            *error =
                QStringLiteral("Registrul nu are tabela de legaturi intre foi; foaia nu poate fi copiata");
        return false;
    }
    if (needXti)
        for (int k = 0; k < count; ++k)
            if (ownXti[k] < 0) {
                xti.push_back({uint16_t(self), int16_t(position + k), int16_t(position + k)});
                ownXti[k] = int(xti.size() - 1);
            }
    for (const auto& g : globals_) {
        NameView v;
        if (g.type != rt::Name || !nameView(g.data, &v) || v.itab != srcAfter + 1) continue;
        for (int k = 0; k < count; ++k) {
            QByteArray d = g.data;
            wr16(d, 8, uint16_t(position + k + 1));
            QByteArray rgce = d.mid(v.rgceOff, v.cce);
            // Past a token that cannot be read the formula stays as stored, as it was read.
            (void)fml::remapXti(
                rgce, [&](uint16_t ix) -> uint16_t { return toSource(ix) ? uint16_t(ownXti[k]) : ix; });
            d.replace(v.rgceOff, v.cce, rgce);
            newNames.push_back(Record{rt::Name, d});
        }
    }
    if (!xti.empty() || needXti) writeXti(xti);
    if (!newNames.empty()) {
        auto at = globals_.end();
        for (auto it = globals_.begin(); it != globals_.end(); ++it)
            if (it->type == rt::Name) at = it + 1;
        if (at == globals_.end()) {
            for (auto it = globals_.begin(); it != globals_.end(); ++it)
                if (it->type == rt::ExternSheet) at = it + 1;
        }
        globals_.insert(at, newNames.begin(), newNames.end());
    }
    std::vector<Sheet> copies;
    for (int k = 0; k < count; ++k) {
        Sheet c = src;
        if (hasDrawing && !renumberDrawing(c, error)) return false;
        for (size_t i : chartSeries) {
            QByteArray& d = c.post[i].data;
            QByteArray rgce = d.mid(8, rd16(d, 6));
            // Past a token that cannot be read the series stays as stored, as it was read.
            (void)fml::remapXti(
                rgce, [&](uint16_t ix) -> uint16_t { return toSource(ix) ? uint16_t(ownXti[k]) : ix; });
            d.replace(8, rgce.size(), rgce);
        }
        c.visibility = 0;
        QString base = src.name.left(25);
        for (int n = 2;; ++n) {
            const QString cand = base + QStringLiteral(" (%1)").arg(n);
            bool taken = false;
            for (const auto& s : sheets_)
                taken = taken || s.name.compare(cand, Qt::CaseInsensitive) == 0;
            for (const auto& s : copies)
                taken = taken || s.name.compare(cand, Qt::CaseInsensitive) == 0;
            if (!taken) {
                c.name = cand;
                break;
            }
        }
        copies.push_back(std::move(c));
    }
    sheets_.insert(sheets_.begin() + position, copies.begin(), copies.end());
    if (active_ >= position) active_ += count;
    updateSupBookCount();
    return true;
}

bool Workbook::deleteSheet(int index, QString* error) {
    hintSheet_ = -1;
    if (index < 0 || index >= sheetCount()) {
        if (error) *error = QStringLiteral("Foaia ceruta nu exista in registru");
        return false;
    }
    if (sheetCount() == 1) {
        if (error) *error = QStringLiteral("Registrul trebuie sa pastreze cel putin o foaie");
        return false;
    }
    auto xti = readXti();
    const int self = selfSupBook();
    auto gone = [&](uint16_t ix) {
        return ix < xti.size() && int(xti[ix].supBook) == self && xti[ix].first == index &&
               xti[ix].last == index;
    };
    unshareSheetsWith3dRefs();
    // Names local to the deleted sheet go; the indexes of the names after them close up.
    std::vector<int> nameMap;
    int kept = 0;
    std::vector<Record> globals;
    for (auto& g : globals_) {
        if (g.type == rt::Name) {
            NameView v;
            const bool local = nameView(g.data, &v) && v.itab == index + 1;
            nameMap.push_back(local ? 0 : ++kept);
            if (local) continue;
            if (v.itab > index + 1) wr16(g.data, 8, uint16_t(v.itab - 1));
        }
        globals.push_back(std::move(g));
    }
    globals_ = std::move(globals);
    auto mapName = [&](int n) { return n >= 1 && n <= int(nameMap.size()) ? nameMap[n - 1] : n; };
    // The sheet is gone whatever a formula holds: references are fixed as far as their tokens
    // can be read, and a token that cannot be read is kept as stored.
    auto fix = [&](QByteArray& rgce) {
        (void)fml::invalidate3d(rgce, gone);
        (void)fml::remapNames(rgce, mapName);
        return true;
    };
    for (int si = 0; si < sheetCount(); ++si) {
        if (si == index || !sheets_[si].parsed) continue;
        for (auto& [k, c] : sheets_[si].cells)
            if (c.type == Cell::Formula) {
                QByteArray rgce = formula(c).rgce;
                fix(rgce);
                if (rgce != formula(c).rgce) {
                    FormulaData f = formula(c);
                    f.rgce = rgce;
                    c.w[0] = addFormula(std::move(f));
                }
            }
    }
    forEachNameFormula(globals_, fix);
    for (int si = 0; si < sheetCount(); ++si)
        for (auto* list : {&sheets_[si].pre, &sheets_[si].post, &sheets_[si].raw})
            for (auto& r : *list)
                if (si != index && r.type == rt::ChartFormula && r.data.size() >= 8 &&
                    8 + rd16(r.data, 6) <= r.data.size()) {
                    QByteArray rgce = r.data.mid(8, rd16(r.data, 6));
                    fix(rgce);
                    r.data.replace(8, rgce.size(), rgce);
                }
    for (auto& x : xti) {
        if (int(x.supBook) != self || x.first < 0) continue;
        if (x.first == index && x.last == index) {
            x.first = x.last = -1; // a deleted sheet
            continue;
        }
        if (x.first > index) x.first = int16_t(x.first - 1);
        if (x.last >= index) x.last = int16_t(x.last - 1);
    }
    if (!xti.empty()) writeXti(xti);
    sheets_.erase(sheets_.begin() + index);
    if (active_ > index || active_ >= sheetCount()) active_ = std::max(0, active_ - 1);
    updateSupBookCount();
    return true;
}

} // namespace xls
