// Walks the parsed-expression tokens of a formula and moves the cell references they hold.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace xls::fml {

// How a reference to a moved sheet is recognised: plain refs when the formula sits on the
// edited sheet, 3D refs through their XTI index.
struct RowShift {
    int at = 0;    // first row that moves (0-based)
    int count = 0; // rows inserted
    bool plainRefsHit = false;
    std::function<bool(uint16_t ixti)> xtiHits; // 3D refs whose sheet is the edited one
    // 3D refs over several sheets, the edited one among them: one rectangle cannot follow rows
    // that move on one of its sheets only.
    std::function<bool(uint16_t ixti)> xtiSpans;
};

// Why an insertion cannot be applied to a formula as it stands.
enum class Unsafe { No, SheetSpan, AreaCache };
// SheetSpan: a reference over several sheets covers rows that move. AreaCache: the formula keeps
// rectangles of a moving area in its extra data, and the caller has none to rewrite.
[[nodiscard]] Unsafe unsafeShift(const QByteArray& rgce, bool withExtra, const RowShift& s);
// The extra data (array constants, area rectangles) matches the tokens that need it.
[[nodiscard]] bool extraIsValid(const QByteArray& rgce, const QByteArray& rgcb);

// Size in bytes of the token at p (the ptg byte included), or -1 when unknown or truncated.
[[nodiscard]] int tokenSize(const char* p, int remaining);
[[nodiscard]] bool isValid(const QByteArray& rgce);

// Applies an insertion of rows to every reference; false when a token cannot be read.
[[nodiscard]] bool shiftRows(QByteArray& rgce, const RowShift& s);
// The same, with the formula's extra data: the rectangles of moved areas follow too.
[[nodiscard]] bool shiftRows(QByteArray& rgce, QByteArray* rgcb, const RowShift& s);
// Formula copied delta rows down (or up): relative row parts follow, absolute ones stay.
[[nodiscard]] bool offsetRelativeRows(QByteArray& rgce, int delta);
// Shared-formula tokens (offsets from the cell) made absolute for the cell at row, col.
[[nodiscard]] bool unshare(QByteArray& rgce, int row, int col);
// Any 3D reference or external name in the formula.
[[nodiscard]] bool has3dRefs(const QByteArray& rgce);
// 3D references through XTIs for which hits() is true become reference errors.
[[nodiscard]] bool invalidate3d(QByteArray& rgce, const std::function<bool(uint16_t)>& hits);
// Remaps XTI indexes of 3D tokens.
[[nodiscard]] bool remapXti(QByteArray& rgce, const std::function<uint16_t(uint16_t)>& map);
// Rewrites defined-name indexes (1-based); map returns 0 for a removed name.
[[nodiscard]] bool remapNames(QByteArray& rgce, const std::function<int(int)>& map);
// The target of a formula made only of a PtgExp/PtgTbl (row, col), or false.
[[nodiscard]] bool expTarget(const QByteArray& rgce, int* row, int* col);

} // namespace xls::fml
