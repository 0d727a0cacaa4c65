// The stored form of the administrator password and the comparison of a typed password with it.
#include "Scramble.h"

#include "Cp1250.h"

#include <cstdint>

namespace {

// The 32-bit linear congruential generator the stored passwords were made with.
class Generator {
public:
    explicit Generator(uint32_t seed) : state_(seed) {}
    // A number from 0 to n - 1: the upper half of the 64-bit product of the new state and n.
    uint32_t draw(uint32_t n) {
        state_ = state_ * 134775813u + 1u;
        return static_cast<uint32_t>((static_cast<uint64_t>(state_) * n) >> 32);
    }

private:
    uint32_t state_;
};

} // namespace

QByteArray ScrambleBytes(const QByteArray& password) {
    uint32_t seed = 0;
    for (char c : password)
        seed += static_cast<unsigned char>(c);
    Generator r(seed);

    QByteArray s = password;
    const uint32_t inserts = r.draw(30) + 6;
    for (uint32_t n = 0; n < inserts; ++n) {
        const uint32_t p = r.draw(static_cast<uint32_t>(s.size())) + 1; // position before the char
        const char c = static_cast<char>(r.draw(150) + 32);
        s.insert(static_cast<qsizetype>(p) - 1, c);
    }
    const uint32_t swaps = r.draw(50) + 50;
    s.prepend(' ');
    // Positions count from 1 as in the stored form's definition; s[1] is the place of exchange.
    for (uint32_t n = 0; n < swaps; ++n) {
        const uint32_t len = static_cast<uint32_t>(s.size());
        const uint32_t i = r.draw(len - 2) + 2;
        const uint32_t j = r.draw(len - 2) + 2;
        s[0] = s[i - 1];
        s[i - 1] = s[j - 1];
        s[j - 1] = s[0];
    }
    return s;
}

QString Scramble(const QString& password) {
    // The settings file's own code page: comma-below letters are its cedilla letters.
    return cp1250::decode(ScrambleBytes(cp1250::encode(password)));
}

namespace {

// What a settings file gives back for a stored text: trimmed, one pair of enclosing double or
// single quotes off.
QString asReadBack(const QString& text) {
    QString s = text.trimmed();
    if (s.size() >= 2 &&
        ((s.startsWith(u'"') && s.endsWith(u'"')) || (s.startsWith(u'\'') && s.endsWith(u'\''))))
        s = s.mid(1, s.size() - 2);
    return s;
}

} // namespace

bool PasswordMatches(const QString& typed, const QString& stored) {
    // stored has been read back already; reading it back once more could cut it further.
    return asReadBack(Scramble(typed)) == stored;
}
