// The "RO" collation: Romanian letter order over the engine's texts, and the base letter of a character.
#include "Collation.h"

#include <QString>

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

int Collate(void*, int lenA, const void* a, int lenB, const void* b) {
    const QStringView va(static_cast<const char16_t*>(a), lenA / 2);
    const QStringView vb(static_cast<const char16_t*>(b), lenB / 2);
    return CompareRomanian(va, vb);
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
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int wa = PrimaryWeight(a[i]), wb = PrimaryWeight(b[i]);
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // The same letters: small letters first, then the characters themselves.
    for (qsizetype i = 0; i < n; ++i) {
        const bool la = a[i].isLower(), lb = b[i].isLower();
        if (la != lb) return la ? -1 : 1;
    }
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return a[i].unicode() < b[i].unicode() ? -1 : 1;
    return 0;
}

bool RegisterRomanianCollation(sqlite3* db) {
    return sqlite3_create_collation_v2(db, kRomanianCollation, SQLITE_UTF16_ALIGNED, nullptr, &Collate,
                                       nullptr) == SQLITE_OK;
}

} // namespace sql
