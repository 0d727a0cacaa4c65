// Walks a Workbook stream on its own (without the editor) and reports broken structure.
#include "StructureCheck.h"

#include "Biff.h"
#include "OleStorage.h"

#include <map>
#include <set>
#include <vector>

namespace xls {

namespace {

struct Rec {
    uint32_t pos;
    uint16_t type;
    QByteArray d;
};

bool isCell(uint16_t t) {
    return t == rt::Blank || t == rt::Number || t == rt::Label || t == rt::BoolErr || t == rt::Formula ||
           t == rt::Rk || t == rt::MulRk || t == rt::MulBlank || t == rt::LabelSst || t == rt::RString;
}

} // namespace

QStringList checkStructure(const QByteArray& s) {
    QStringList problems;
    std::vector<Rec> recs;
    std::map<uint32_t, size_t> at;
    uint32_t pos = 0;
    while (pos + 4 <= uint32_t(s.size())) {
        const uint16_t type = rd16(s, int(pos)), len = rd16(s, int(pos) + 2);
        if (len > kMaxRecordData)
            problems << QStringLiteral("record 0x%1 at %2 has %3 bytes")
                            .arg(type, 4, 16, QLatin1Char('0'))
                            .arg(pos)
                            .arg(len);
        if (pos + 4 + len > uint32_t(s.size())) {
            problems << QStringLiteral("record at %1 runs past the end").arg(pos);
            return problems;
        }
        at[pos] = recs.size();
        recs.push_back({pos, type, s.mid(int(pos) + 4, len)});
        pos += 4 + len;
    }
    if (recs.empty() || recs[0].type != rt::Bof) return problems << QStringLiteral("no BOF at the start");
    uint32_t sstUnique = 0;
    std::vector<uint32_t> sheetPos;
    size_t i = 0;
    for (; i < recs.size() && recs[i].type != rt::Eof; ++i) {
        if (recs[i].type == rt::BoundSheet && recs[i].d.size() >= 4) sheetPos.push_back(rd32(recs[i].d, 0));
        if (recs[i].type == rt::Sst && recs[i].d.size() >= 8) {
            sstUnique = rd32(recs[i].d, 4);
            if (i + 1 < recs.size()) {
                size_t k = i + 1;
                while (k < recs.size() && recs[k].type == rt::Continue)
                    ++k;
                if (k >= recs.size() || recs[k].type != rt::ExtSst)
                    problems << QStringLiteral("SST is not followed by EXTSST");
            }
        }
    }
    for (size_t sh = 0; sh < sheetPos.size(); ++sh) {
        auto it = at.find(sheetPos[sh]);
        if (it == at.end() || recs[it->second].type != rt::Bof) {
            problems << QStringLiteral("sheet %1: offset %2 is not a BOF").arg(sh + 1).arg(sheetPos[sh]);
            continue;
        }
        size_t k = it->second;
        const QByteArray& bof = recs[k].d;
        if (bof.size() >= 4 && rd16(bof, 2) != 0x0010) continue; // charts and modules carry no cell table
        int depth = 0;
        std::vector<const Rec*> sheet;
        for (; k < recs.size(); ++k) {
            if (recs[k].type == rt::Bof) ++depth;
            if (depth == 1) sheet.push_back(&recs[k]);
            if (recs[k].type == rt::Eof && --depth == 0) break;
        }
        const QString tag = QStringLiteral("sheet %1: ").arg(sh + 1);
        int rMin = -1, rMax = -1, cMin = -1, cMax = -1;
        auto use = [&](int r, int c) {
            if (rMin < 0 || r < rMin) rMin = r;
            rMax = std::max(rMax, r);
            if (cMin < 0 || c < cMin) cMin = c;
            cMax = std::max(cMax, c);
        };
        const Rec* dims = nullptr;
        const Rec* index = nullptr;
        std::set<uint32_t> anchors; // SHRFMLA/ARRAY/TABLE first cells
        std::vector<std::pair<int, int>> expTargets;
        for (size_t j = 0; j < sheet.size(); ++j) {
            const Rec& r = *sheet[j];
            if (r.type == rt::Dimensions) dims = &r;
            if (r.type == rt::Index) index = &r;
            if (isCell(r.type) && r.d.size() >= 4) {
                const int row = rd16(r.d, 0), col = rd16(r.d, 2);
                if (r.type == rt::MulRk || r.type == rt::MulBlank) {
                    const int last = rd16(r.d, int(r.d.size()) - 2);
                    use(row, col);
                    use(row, last);
                } else {
                    use(row, col);
                }
                if (r.type == rt::LabelSst && r.d.size() >= 10 && rd32(r.d, 6) >= sstUnique)
                    problems << tag + QStringLiteral("LABELSST at row %1 names string %2 of %3")
                                          .arg(row + 1)
                                          .arg(rd32(r.d, 6))
                                          .arg(sstUnique);
                if (r.type == rt::Formula && r.d.size() >= 27 && rd16(r.d, 20) == 5 &&
                    (r.d[22] == 0x01 || r.d[22] == 0x02))
                    expTargets.emplace_back(rd16(r.d, 23), rd16(r.d, 25));
            }
            if ((r.type == rt::SharedFormula || r.type == rt::Array || r.type == rt::Table) &&
                r.d.size() >= 6)
                anchors.insert(uint32_t(rd16(r.d, 0)) << 8 | uint8_t(r.d[4]));
        }
        for (const auto& [row, col] : expTargets)
            if (!anchors.count(uint32_t(row) << 8 | uint32_t(col)))
                problems << tag + QStringLiteral(
                                      "formula points at a missing shared/array formula at row %1, column %2")
                                      .arg(row + 1)
                                      .arg(col + 1);
        if (!dims) {
            problems << tag + QStringLiteral("no DIMENSIONS");
        } else if (dims->d.size() >= 12) {
            const uint32_t r1 = rd32(dims->d, 0), r2 = rd32(dims->d, 4);
            const uint16_t c1 = rd16(dims->d, 8), c2 = rd16(dims->d, 10);
            const bool empty = rMin < 0;
            if (empty ? (r2 != 0 || c2 != 0)
                      : (r1 != uint32_t(rMin) || r2 != uint32_t(rMax + 1) || c1 != cMin || c2 != cMax + 1))
                problems << tag + QStringLiteral("DIMENSIONS %1-%2 x %3-%4 against used %5-%6 x %7-%8")
                                      .arg(r1)
                                      .arg(r2)
                                      .arg(c1)
                                      .arg(c2)
                                      .arg(rMin)
                                      .arg(rMax + 1)
                                      .arg(cMin)
                                      .arg(cMax + 1);
        }
        if (index && index->d.size() >= 16) {
            const int n = (int(index->d.size()) - 16) / 4;
            const uint32_t ibXF = rd32(index->d, 12);
            if (ibXF) {
                auto x = at.find(ibXF);
                if (x == at.end() || recs[x->second].type != rt::DefColWidth)
                    problems << tag + QStringLiteral("INDEX does not point at DEFCOLWIDTH");
            }
            for (int b = 0; b < n; ++b) {
                const uint32_t p = rd32(index->d, 16 + 4 * b);
                auto d = at.find(p);
                if (d == at.end() || recs[d->second].type != rt::DbCell) {
                    problems << tag + QStringLiteral("INDEX entry %1 does not point at a DBCELL").arg(b);
                    continue;
                }
                const QByteArray& db = recs[d->second].d;
                if (db.size() < 4) continue;
                const uint32_t firstRow = p - rd32(db, 0);
                auto fr = at.find(firstRow);
                if (fr == at.end() || recs[fr->second].type != rt::Row) {
                    problems << tag + QStringLiteral("DBCELL %1 does not point at a ROW").arg(b);
                    continue;
                }
                uint32_t cur = firstRow + 20;
                for (int e = 0; 4 + 2 * e + 2 <= db.size(); ++e) {
                    cur += rd16(db, 4 + 2 * e);
                    auto c = at.find(cur);
                    if (c == at.end() ||
                        !(isCell(recs[c->second].type) || recs[c->second].type == rt::DbCell ||
                          recs[c->second].type == rt::Row))
                        problems << tag + QStringLiteral("DBCELL %1 entry %2 does not point at a cell")
                                              .arg(b)
                                              .arg(e);
                }
            }
        } else if (rMin >= 0) {
            problems << tag + QStringLiteral("no INDEX");
        }
    }
    return problems;
}

QStringList checkStructureFile(const QString& path) {
    OleFile f;
    QString err;
    if (!readOleFile(path, f, &err)) return {err};
    const OleEntry* wb = f.find(QStringLiteral("Workbook"));
    if (!wb) return {QStringLiteral("no Workbook stream")};
    return checkStructure(wb->data);
}

} // namespace xls
