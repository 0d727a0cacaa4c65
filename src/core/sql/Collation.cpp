// The "RO" collation: Romanian letter order over the engine's texts, and the base letter of a character.
#include "Collation.h"

#include <QString>

#include <array>

#include <sqlite3.h>

namespace sql {
namespace {

// The order of a character at the first level: its base letter, then the place of Romanian
// letters after their base (ă 1, â 2; î 1; ș 1; ț 1); other accented letters tie with the base.
int PrimaryWeight(QChar c) {
    const QChar lower = c.toLower();
    switch (lower.unicode()) {
    case 0x0103:
        return 'a' * 4 + 1; // ă
    case 0x00E2:
        return 'a' * 4 + 2; // â
    case 0x00EE:
        return 'i' * 4 + 1; // î
    case 0x0219:            // ș
    case 0x015F:
        return 's' * 4 + 1; // ş
    case 0x021B:            // ț
    case 0x0163:
        return 't' * 4 + 1; // ţ
    default:
        break;
    }
    return BaseLetter(c).unicode() * 4;
}

struct CharKey {
    int weight;
    bool lower;
};

CharKey SlowKey(char32_t cp) {
    if (cp > 0xFFFF) return {int(cp) * 4, false};
    const QChar c{char16_t(cp)};
    return {PrimaryWeight(c), c.isLower()};
}

// The keys of the characters names are written with, worked out once.
constexpr char32_t kTabled = 0x250; // Latin-1 and the Latin Extended-A and -B blocks
const std::array<CharKey, kTabled>& Table() {
    static const std::array<CharKey, kTabled> table = [] {
        std::array<CharKey, kTabled> t{};
        for (char32_t cp = 0; cp < kTabled; ++cp)
            t[cp] = SlowKey(cp);
        return t;
    }();
    return table;
}

inline CharKey KeyOf(char32_t cp) {
    return cp < kTabled ? Table()[cp] : SlowKey(cp);
}

// One pass: the first difference of letters decides; between the same letters the first
// difference of case, then of the characters themselves.
template <class Next> int CompareSequences(Next nextA, Next nextB) {
    int caseOrder = 0, rawOrder = 0;
    for (;;) {
        char32_t a = 0, b = 0;
        const bool hasA = nextA(a), hasB = nextB(b);
        if (!hasA || !hasB) {
            if (hasA != hasB) return hasA ? 1 : -1;
            return caseOrder ? caseOrder : rawOrder;
        }
        if (a == b) continue;
        const CharKey ka = KeyOf(a), kb = KeyOf(b);
        if (ka.weight != kb.weight) return ka.weight < kb.weight ? -1 : 1;
        if (!caseOrder && ka.lower != kb.lower) caseOrder = ka.lower ? -1 : 1;
        if (!rawOrder) rawOrder = a < b ? -1 : 1;
    }
}

// Code points of a UTF-8 text, as the engine hands it over; a byte that starts no valid
// sequence stands for itself.
struct Utf8Reader {
    const unsigned char* at;
    const unsigned char* end;
    bool operator()(char32_t& cp) {
        if (at >= end) return false;
        const unsigned char lead = *at++;
        int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        cp = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : more == 1 ? lead & 0x1F : lead;
        if (end - at < more) more = 0, cp = lead;
        for (int i = 0; i < more; ++i)
            cp = (cp << 6) | (*at++ & 0x3F);
        return true;
    }
};

struct Utf16Reader {
    QStringView text;
    qsizetype i = 0;
    bool operator()(char32_t& cp) {
        if (i >= text.size()) return false;
        cp = text[i++].unicode();
        return true;
    }
};

int Collate(void*, int lenA, const void* a, int lenB, const void* b) {
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    return CompareSequences(Utf8Reader{pa, pa + lenA}, Utf8Reader{pb, pb + lenB});
}

} // namespace

QChar BaseLetter(QChar c) {
    if (c.unicode() < 0x80) return c.toLower();
    QChar lower = c.toLower();
    switch (lower.unicode()) {
    case 0x0219:
        return u's'; // ș, without a decomposition in older tables
    case 0x021B:
        return u't';
    default:
        break;
    }
    const QString d = lower.decomposition();
    if (!d.isEmpty() && lower.decompositionTag() == QChar::Canonical) return d.at(0).toLower();
    return lower;
}

int CompareRomanian(QStringView a, QStringView b) {
    return CompareSequences(Utf16Reader{a}, Utf16Reader{b});
}

bool RegisterRomanianCollation(sqlite3* db) {
    return sqlite3_create_collation_v2(db, kRomanianCollation, SQLITE_UTF8, nullptr, &Collate, nullptr) ==
           SQLITE_OK;
}

} // namespace sql
