// Walks the parsed-expression tokens of a formula and moves the cell references they hold.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace xls::fml {

// How a reference to a moved sheet is recognised: plain refs when the formula sits on the
// edited sheet, 3D refs through their XTI index.
struct RowShift {
    int at = 0;        // first row that moves (0-based)
    int count = 0;     // rows inserted
    bool plainRefsHit = false;
    std::function<bool(uint16_t ixti)> xtiHits; // 3D refs whose sheet is the edited one
};

// Size in bytes of the token at p (the ptg byte included), or -1 when unknown or truncated.
int tokenSize(const char* p, int remaining);
bool isValid(const QByteArray& rgce);

// Applies an insertion of rows to every reference; false when a token cannot be read.
bool shiftRows(QByteArray& rgce, const RowShift& s);
// Formula copied delta rows down (or up): relative row parts follow, absolute ones stay.
bool offsetRelativeRows(QByteArray& rgce, int delta);
// Shared-formula tokens (offsets from the cell) made absolute for the cell at row, col.
bool unshare(QByteArray& rgce, int row, int col);
// Any 3D reference or external name in the formula.
bool has3dRefs(const QByteArray& rgce);
// 3D references through XTIs for which hits() is true become reference errors.
bool invalidate3d(QByteArray& rgce, const std::function<bool(uint16_t)>& hits);
// Remaps XTI indexes of 3D tokens.
bool remapXti(QByteArray& rgce, const std::function<uint16_t(uint16_t)>& map);
// Rewrites defined-name indexes (1-based); map returns 0 for a removed name.
bool remapNames(QByteArray& rgce, const std::function<int(int)>& map);
// The target of a formula made only of a PtgExp/PtgTbl (row, col), or false.
bool expTarget(const QByteArray& rgce, int* row, int* col);

} // namespace xls::fml
