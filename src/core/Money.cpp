// Fixed-point money with four decimals: parsing, rounding, formatting.
#include "Money.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr qint64 pow10(int n) {
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// a / b rounded half away from zero (b != 0).
qint64 divRound(__int128 a, __int128 b) {
    __int128 q = a / b;
    const __int128 r = a % b;
    const __int128 absR = r < 0 ? -r : r;
    const __int128 absB = b < 0 ? -b : b;
    if (absR * 2 >= absB) q += ((a < 0) != (b < 0)) ? -1 : 1;
    return qint64(q);
}

} // namespace

Money Money::fromDouble(double value) {
    const double scaled = value * double(kScale);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18) return Money();
    return fromUnits(qint64(std::llround(scaled)));
}

std::optional<Money> Money::parse(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
    qint64 whole = 0;
    int wholeDigits = 0;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        if (++wholeDigits > 14) return std::nullopt; // beyond any amount the program keeps
        whole = whole * 10 + (t[i].unicode() - '0');
        ++i;
    }
    qint64 frac = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
            const int d = t[i].unicode() - '0';
            if (fracDigits < 4)
                frac = frac * 10 + d;
            else if (fracDigits == 4)
                roundUp = d >= 5;
            ++fracDigits;
            ++i;
        }
    }
    if (i != t.size() || wholeDigits + fracDigits == 0) return std::nullopt;
    for (int k = std::min(fracDigits, 4); k < 4; ++k)
        frac *= 10;
    qint64 units = whole * kScale + frac + (roundUp ? 1 : 0);
    return fromUnits(negative ? -units : units);
}

Money Money::rounded(int decimals) const {
    decimals = std::clamp(decimals, 0, 4);
    const qint64 step = pow10(4 - decimals);
    return fromUnits(divRound(units_, step) * step);
}

QString Money::toString(int decimals) const {
    decimals = std::clamp(decimals, 0, 4);
    const qint64 u = rounded(decimals).units();
    const qint64 a = u < 0 ? -u : u;
    QString s = QString::number(a / kScale);
    if (decimals > 0) {
        const qint64 frac = (a % kScale) / pow10(4 - decimals);
        s += u'.' + QStringLiteral("%1").arg(frac, decimals, 10, QChar(u'0'));
    }
    return u < 0 ? u'-' + s : s;
}

Money Money::operator/(qint64 n) const {
    if (n == 0) return Money();
    return fromUnits(divRound(units_, n));
}

Money Money::times(Money factor) const {
    return fromUnits(divRound(__int128(units_) * factor.units_, kScale));
}
