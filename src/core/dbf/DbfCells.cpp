// Cell coding: one stored field <-> one SQL value, without heap allocation on the read path.
#include "DbfFormat.h"

#include <QDate>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace dbf {

namespace {

// Each power up to 1e22 is exact as a double, which the division in parseStoredNumber needs. The
// table ends there, so that function sends longer fractions elsewhere before it uses the index.
const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Fields may be padded with NUL bytes as well as blanks, and both count as empty space.
inline bool isBlank(char c) {
    return c == ' ' || c == '\0';
}

// Builds the value from its lowest byte up, so the result does not depend on the machine's byte
// order. The step through quint8 keeps bytes above 0x7F from spreading their sign into the higher
// bits.
qint32 rd32(const char* p) {
    quint32 v = quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8) | (quint32(quint8(p[2])) << 16) |
                (quint32(quint8(p[3])) << 24);
    return qint32(v);
}

// Starts at the highest byte, index 7, and shifts it up as the lower ones follow; wr64 is its
// inverse.
qint64 rd64(const char* p) {
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(p[i]);
    return qint64(v);
}

void wr32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

void wr64(char* p, quint64 v) {
    for (int i = 0; i < 8; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// The month must be 1 to 12, because it indexes the array; both callers test it earlier in the
// same condition. 2000 is a leap year, 1900 is not.
int daysIn(int y, int m) {
    static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return d[m - 1];
}

// Writes *v only on success, so a caller must not use the value after false. The runs read here
// have at most four digits, so the int cannot overflow.
bool digits(const char* p, int n, int* v) {
    int r = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        r = r * 10 + (p[i] - '0');
    }
    *v = r;
    return true;
}

// Exponent forms and very long numbers: the exact general parser (locale-independent).
bool parseGeneral(const char* s, int len, Cell& out, int declaredDecimals) {
    const char* b = s;
    // std::from_chars accepts a leading minus but no plus, so the plus is stepped over.
    if (*b == '+') ++b;
    double d = 0;
    auto r = std::from_chars(b, s + len, d);
    // The whole text has to be used up, so "12abc" is no number. from_chars also reads "inf" and
    // "nan", which the finite test turns away.
    if (r.ec != std::errc() || r.ptr != s + len || !std::isfinite(d)) return false;
    out.kind = Cell::Real;
    out.r = d;
    // In a column without decimals a whole value becomes an integer, so "1.5E3" gives 1500. The
    // limit lies below 2^53, up to which a double holds whole numbers exactly.
    if (declaredDecimals == 0 && d == std::floor(d) && std::fabs(d) < 9.0e15) {
        out.kind = Cell::Integer;
        out.i = qint64(d);
    }
    return true;
}

// Parses a stored number "  -12.50"; false when it is blank or not a number.
bool parseStoredNumber(const char* p, int n, Cell& out, int declaredDecimals) {
    int i = 0;
    while (i < n && isBlank(p[i]))
        ++i;
    int e = n;
    while (e > i && isBlank(p[e - 1]))
        --e;
    if (i == e) return false;
    const char* s = p + i;
    const int len = e - i;
    int k = 0;
    bool neg = false;
    if (s[k] == '-' || s[k] == '+') {
        neg = s[k] == '-';
        ++k;
    }
    // Collects the digits as one whole number and counts those after the point: "-12.50" gives
    // mant 1250 and frac 2, hence 1250 / 100 with the sign put back at the end.
    quint64 mant = 0;
    int nd = 0, frac = 0;
    bool dot = false, overflow = false;
    for (; k < len; ++k) {
        char c = s[k];
        if (c >= '0' && c <= '9') {
            // Tested before the multiplication, while another digit might still not fit. After an
            // overflow mant is meaningless and parseGeneral reads the text again.
            if (mant > (UINT64_MAX - 9) / 10) overflow = true;
            mant = mant * 10 + quint64(c - '0');
            ++nd;
            if (dot) ++frac;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    // Stopping early means a character such as E, so parseGeneral decides whether the text is a
    // number at all. Too many digits or decimals take the same way.
    if (k < len || overflow || frac > 22) return parseGeneral(s, len, out, declaredDecimals);
    // A lone sign or point holds no digit and is not a number.
    if (nd == 0) return false;
    // Stays in integers from end to end, so large whole numbers keep all their digits; through a
    // double they would lose some above 2^53.
    if (declaredDecimals == 0 && frac == 0 && mant <= quint64(INT64_MAX)) {
        out.kind = Cell::Integer;
        out.i = neg ? -qint64(mant) : qint64(mant);
        return true;
    }
    if (mant > (quint64(1) << 53)) return parseGeneral(s, len, out, declaredDecimals);
    // mant and 10^frac are exact doubles, so the quotient is the correctly rounded value.
    double d = double(mant) / kPow10[frac];
    out.kind = Cell::Real;
    out.r = neg ? -d : d;
    return true;
}

// Clearing the string, where a new one could be assigned, lets its buffer serve again when the
// same Cell is used for many fields.
void setText(Cell& out) {
    out.kind = Cell::Text;
    out.text.clear();
}

} // namespace

// Reads one field out of a whole record. Unreadable content becomes Null and is not reported. Only
// the member that belongs to out.kind is meaningful afterwards, since the others may still hold an
// earlier cell's value.
void decodeCell(const FieldDef& f, const char* record, const TextCodec& codec, Cell& out) {
    const char* p = record + f.offset;
    const int w = f.width;
    // The flag is tested before the type, so a field marked null is Null whatever its bytes hold.
    // Bit 10, for example, is bit 2 of the second flag byte. A negative nullBit means the column
    // has no flag.
    if (f.nullBit >= 0 && (quint8(record[f.nullFlagsOffset + f.nullBit / 8]) >> (f.nullBit % 8)) & 1) {
        out.kind = Cell::Null;
        return;
    }
    switch (f.type) {
    case FieldType::Character: {
        int e = w;
        while (e >= 8) { // most of a wide column is padding: skip it eight blanks at a time
            quint64 word;
            // Copied with memcpy because the address need not be aligned for a quint64. All eight
            // bytes compared are the same, so byte order plays no part.
            std::memcpy(&word, p + e - 8, 8);
            if (word != 0x2020202020202020ULL) break;
            e -= 8;
        }
        // Finishes the last few blanks and also takes NUL padding, which the eight-byte loop does
        // not skip.
        while (e > 0 && isBlank(p[e - 1]))
            --e;
        setText(out);
        codec.decodeUtf8(p, e, out.text);
        return;
    }
    case FieldType::Numeric:
    case FieldType::Float:
        if (!parseStoredNumber(p, w, out, f.decimals)) out.kind = Cell::Null;
        return;
    case FieldType::Date: {
        int y, m, d;
        // A blank date already fails as digits. The month is tested before daysIn, which uses it
        // as an index.
        if (!digits(p, 4, &y) || !digits(p + 4, 2, &m) || !digits(p + 6, 2, &d) || y == 0 || m < 1 ||
            m > 12 || d < 1 || d > daysIn(y, m)) {
            out.kind = Cell::Null;
            return;
        }
        // The stored digits are copied with dashes between them: "20240229" becomes "2024-02-29".
        setText(out);
        out.text.append(p, 4);
        out.text.push_back('-');
        out.text.append(p + 4, 2);
        out.text.push_back('-');
        out.text.append(p + 6, 2);
        return;
    }
    case FieldType::Logical:
        switch (p[0]) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            out.kind = Cell::Integer;
            out.i = 1;
            return;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
            out.kind = Cell::Integer;
            out.i = 0;
            return;
        // A blank or any other mark is an unknown value, which is kept apart from false.
        default:
            out.kind = Cell::Null;
            return;
        }
    case FieldType::Memo: {
        setText(out);
        // A four-byte memo field holds its block number in binary, a wider one as text. Both give
        // the number as text, not the memo's content.
        if (w == 4) {
            const quint32 block = quint32(rd32(p));
            // Zero and four blanks both mean that there is no memo; the cell is then empty text,
            // not Null.
            if (block != 0 && block != 0x20202020u) {
                char buf[16];
                auto r = std::to_chars(buf, buf + sizeof buf, block);
                out.text.append(buf, size_t(r.ptr - buf));
            }
            return;
        }
        // Trimmed on both sides, because encodeCell writes the number at the right end of the
        // field.
        int b = 0, e = w;
        while (b < e && isBlank(p[b]))
            ++b;
        while (e > b && isBlank(p[e - 1]))
            --e;
        codec.decodeUtf8(p + b, e - b, out.text);
        return;
    }
    case FieldType::Integer:
        out.kind = Cell::Integer;
        out.i = rd32(p);
        return;
    case FieldType::Currency:
        out.kind = Cell::Real;
        // The stored whole number counts ten-thousandths: 123456 reads as 12.3456.
        out.r = double(rd64(p)) / 10000.0;
        return;
    case FieldType::Double: {
        quint64 bits = quint64(rd64(p));
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Infinities and NaN have no usable value, so they read as Null; encodeCell refuses to
        // store them.
        if (!std::isfinite(d)) {
            out.kind = Cell::Null;
            return;
        }
        out.kind = Cell::Real;
        out.r = d;
        return;
    }
    case FieldType::DateTime: {
        // The first four bytes are the Julian day, the last four the milliseconds since midnight.
        const qint32 jd = rd32(p);
        const qint32 ms = rd32(p + 4);
        const QDate date = QDate::fromJulianDay(jd);
        // A field of zeros fails here by its day number and reads as Null. The year limits keep
        // the text at exactly 19 characters, the length appended below.
        if (jd <= 0 || !date.isValid() || date.year() < 1 || date.year() > 9999 || ms < 0 || ms >= 86400000) {
            out.kind = Cell::Null;
            return;
        }
        char buf[24];
        // Parts of a second are dropped: 45296789 ms is 45296 s, shown as 12:34:56.
        const int secs = ms / 1000;
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                      secs / 3600, (secs / 60) % 60, secs % 60);
        setText(out);
        out.text.append(buf, 19);
        return;
    }
    case FieldType::NullFlags:
        // The flag bytes serve the other columns and have no value of their own.
        out.kind = Cell::Null;
        return;
    }
    out.kind = Cell::Null;
}

namespace {

// A decimal number as digit text: sign, integer digits, fraction digits (exact).
struct Decimal {
    bool neg = false;
    // A value below one leaves this empty, so whoever prints it must supply the 0.
    std::string intDigits; // without leading zeros
    std::string fracDigits;
};

// Parses plain decimal text ("-12.345", "+7", ".5"); false for anything else.
bool parseDecimalText(const char* s, size_t n, Decimal* d) {
    size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    while (n > i && (s[n - 1] == ' ' || s[n - 1] == '\t'))
        --n;
    if (i == n) return false;
    if (s[i] == '-' || s[i] == '+') {
        d->neg = s[i] == '-';
        ++i;
    }
    bool dot = false, any = false;
    for (; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            // Zeros are dropped only until the first other integer digit: "00.50" gives no integer
            // digits and the fraction "50", while "100" keeps its zeros.
            if (dot)
                d->fracDigits.push_back(c);
            else if (!(d->intDigits.empty() && c == '0'))
                d->intDigits.push_back(c);
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    // At least one digit is needed, so "-" and "." alone are refused.
    return any;
}

bool decimalFromDouble(double v, Decimal* d) {
    if (!std::isfinite(v)) return false;
    // Fixed notation can be long: 309 digits for the largest doubles and over 320 characters for
    // the smallest, with room left for sign and point.
    char buf[400];
    // Shortest text that reads back as v: rounding it gives what the user typed, not binary noise.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    if (r.ec != std::errc()) return false;
    return parseDecimalText(buf, size_t(r.ptr - buf), d);
}

bool decimalFromText(const std::string& t, Decimal* d) {
    if (parseDecimalText(t.data(), t.size(), d)) return true;
    // Exponent forms such as 1.5E3.
    size_t b = 0, e = t.size();
    while (b < e && t[b] == ' ')
        ++b;
    while (e > b && t[e - 1] == ' ')
        --e;
    if (b < e && t[b] == '+') ++b;
    double v = 0;
    auto r = std::from_chars(t.data() + b, t.data() + e, v);
    if (b == e || r.ec != std::errc() || r.ptr != t.data() + e) return false;
    *d = Decimal();
    // The reset above is needed because the first parse may have stored digits before it failed:
    // "1.5E3" leaves "1" and "5" behind when it stops at the E.
    return decimalFromDouble(v, d);
}

// Rounds half away from zero to exactly `decimals` fraction digits.
void roundDecimal(Decimal* d, int decimals) {
    // With no digit to drop, the fraction is only filled with zeros: 12.5 at two decimals becomes
    // 12.50.
    if (int(d->fracDigits.size()) <= decimals) {
        d->fracDigits.append(size_t(decimals - int(d->fracDigits.size())), '0');
        return;
    }
    // The first dropped digit decides alone, which is exact because the digits are decimal text.
    // The sign is kept apart, so -2.345 becomes -2.35 just as 2.345 becomes 2.35.
    const bool up = d->fracDigits[size_t(decimals)] >= '5';
    d->fracDigits.resize(size_t(decimals));
    if (!up) return;
    // Both parts are joined so that a carry can cross the point. For 9.996 at two decimals, "999"
    // turns to "000", a 1 goes in front, and "1000" splits into 10 and 00.
    std::string all = d->intDigits + d->fracDigits;
    int i = int(all.size()) - 1;
    while (i >= 0 && all[size_t(i)] == '9') {
        all[size_t(i)] = '0';
        --i;
    }
    if (i >= 0)
        all[size_t(i)]++;
    else
        all.insert(all.begin(), '1');
    // Split by counting from the right, since the carry may have made the integer part one digit
    // longer.
    d->intDigits = all.substr(0, all.size() - size_t(decimals));
    d->fracDigits = all.substr(all.size() - size_t(decimals));
}

QString colName(const FieldDef& f) {
    return QString::fromLatin1(f.name);
}

// Returns false so that a caller can set the message and leave in one statement; error may be
// null.
bool fail(QString* error, const QString& m) {
    if (error) *error = m;
    return false;
}

QString shownValue(const Cell& v) {
    switch (v.kind) {
    case Cell::Integer:
        return QString::number(v.i);
    case Cell::Real:
        return QString::number(v.r, 'g', 17);
    case Cell::Text:
        // Cut to 40 characters to keep a long text from filling the message.
        return QString::fromUtf8(v.text.data(), qsizetype(v.text.size())).left(40);
    default:
        return QString();
    }
}

// The value as an exact decimal; false with a message when it is not a number.
bool toDecimal(const FieldDef& f, const Cell& v, Decimal* d, QString* error) {
    bool ok = false;
    switch (v.kind) {
    case Cell::Integer:
        d->neg = v.i < 0;
        // Negated as an unsigned number, because the lowest qint64 has no positive counterpart in
        // its own type.
        d->intDigits = std::to_string(v.i < 0 ? -(quint64(v.i)) : quint64(v.i));
        // Zero is held as no integer digits, as parseDecimalText leaves it.
        if (d->intDigits == "0") d->intDigits.clear();
        ok = true;
        break;
    case Cell::Real:
        ok = decimalFromDouble(v.r, d);
        break;
    case Cell::Text:
        ok = decimalFromText(v.text, d);
        break;
    default:
        break;
    }
    if (!ok)
        return fail(
            error,
            QStringLiteral("Valoarea '%1' nu este un numar (coloana %2).").arg(shownValue(v), colName(f)));
    return true;
}

// Tells which values the number, date and logical columns store as null. A number is not empty
// even when it is 0, and a text of blanks is.
bool isEmptyValue(const Cell& v) {
    if (v.kind == Cell::Null) return true;
    if (v.kind != Cell::Text) return false;
    for (char c : v.text) {
        if (c != ' ') return false;
    }
    return true;
}

// Parses the accepted date texts into y/m/d.
bool parseDateText(const std::string& t, int* y, int* m, int* d, int* secs) {
    *secs = 0;
    std::string s = t;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    size_t b = 0;
    while (b < s.size() && s[b] == ' ')
        ++b;
    s = s.substr(b);
    bool ok = false;
    std::string timePart;
    // Three forms are accepted: "2024-02-29", "20240229" and "29.02.2024". Only the first may
    // carry a time, after a blank or a T. The size is tested before the separators so that no
    // index runs past the end.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
        ok = digits(s.data(), 4, y) && digits(s.data() + 5, 2, m) && digits(s.data() + 8, 2, d);
        if (s.size() > 10) {
            if (s[10] != ' ' && s[10] != 'T') return false;
            timePart = s.substr(11);
        }
    } else if (s.size() == 8) {
        ok = digits(s.data(), 4, y) && digits(s.data() + 4, 2, m) && digits(s.data() + 6, 2, d);
    } else if (s.size() == 10 && s[2] == '.' && s[5] == '.') {
        ok = digits(s.data(), 2, d) && digits(s.data() + 3, 2, m) && digits(s.data() + 6, 4, y);
    }
    // ok comes first because a failed parse may leave the year, month or day unset.
    if (!ok || *y < 1 || *m < 1 || *m > 12 || *d < 1 || *d > daysIn(*y, *m)) return false;
    if (!timePart.empty()) {
        // Seconds are optional and count as 0 when absent; hours and minutes are required once a
        // time is given.
        int hh, mm, ss = 0;
        if (timePart.size() < 5 || timePart[2] != ':' || !digits(timePart.data(), 2, &hh) ||
            !digits(timePart.data() + 3, 2, &mm))
            return false;
        if (timePart.size() >= 8 && timePart[5] == ':' && !digits(timePart.data() + 6, 2, &ss)) return false;
        if (hh > 23 || mm > 59 || ss > 59) return false;
        *secs = hh * 3600 + mm * 60 + ss;
    }
    return true;
}

} // namespace

// The inverse of decodeCell. Each case makes its checks before its first write, so false leaves
// the field and its null bit as they were. Every successful path also sets or clears the null bit.
bool encodeCell(const FieldDef& f, const Cell& value, const TextCodec& codec, char* record, QString* error) {
    char* p = record + f.offset;
    const int w = f.width;
    // Changes this column's bit alone, because up to eight columns share the byte. Columns without
    // a flag are skipped.
    auto setNull = [&](bool isNull) {
        if (f.nullBit < 0) return;
        char& b = record[f.nullFlagsOffset + f.nullBit / 8];
        const quint8 bit = quint8(1u << (f.nullBit % 8));
        b = char(isNull ? (quint8(b) | bit) : (quint8(b) & ~bit));
    };

    switch (f.type) {
    case FieldType::Character: {
        int n = 0;
        if (value.kind == Cell::Text) {
            // Encoded aside first: a refused value leaves the record as it was.
            thread_local std::string buf;
            // Sized to the field, and the same width is given to the encoder as its limit, so the
            // copy below cannot run past the column.
            buf.resize(size_t(w));
            char32_t missing = 0;
            n = codec.encodeUtf8Into(value.text.data(), int(value.text.size()), buf.data(), w, &missing);
            if (missing) {
                const QString ch = QString::fromUcs4(&missing, 1);
                return fail(error,
                            QStringLiteral("Coloana %1: caracterul \"%2\" (U+%3) nu exista in pagina de cod "
                                           "a tabelei (%4).")
                                .arg(QString::fromLatin1(f.name), ch)
                                .arg(quint32(missing), 4, 16, QLatin1Char('0'))
                                .arg(QString::fromLatin1(codec.name())));
            }
            std::memcpy(p, buf.data(), size_t(n));
        } else if (value.kind == Cell::Integer || value.kind == Cell::Real) {
            // Both forms are shorter than 64 characters, so the conversion cannot run out of room.
            char buf[64];
            auto r = value.kind == Cell::Integer ? std::to_chars(buf, buf + sizeof buf, value.i)
                                                 : std::to_chars(buf, buf + sizeof buf, value.r);
            n = qMin(int(r.ptr - buf), w);
            std::memcpy(p, buf, size_t(n));
        }
        // For Null n is still 0, so the whole field is blanked.
        std::memset(p + n, ' ', size_t(w - n));
        // Only a real Null sets the flag; unlike in the number columns, an empty text is a value
        // here.
        setNull(value.kind == Cell::Null && f.nullBit >= 0);
        return true;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        if (isEmptyValue(value)) {
            // Blanks read back as Null even in a column that has no null bit.
            std::memset(p, ' ', size_t(w));
            setNull(true);
            return true;
        }
        Decimal d;
        if (!toDecimal(f, value, &d, error)) return false;
        // Rounded before the width test, since rounding can add a digit: 99.96 at one decimal
        // becomes 100.0 and needs five characters.
        roundDecimal(&d, f.decimals);
        std::string text;
        // A value rounded to zero loses its sign: -0.004 at two decimals is stored as 0.00.
        const bool zero = d.intDigits.find_first_not_of('0') == std::string::npos &&
                          d.fracDigits.find_first_not_of('0') == std::string::npos;
        if (d.neg && !zero) text.push_back('-');
        text += d.intDigits.empty() ? std::string("0") : d.intDigits;
        if (f.decimals > 0) {
            text.push_back('.');
            text += d.fracDigits;
        }
        // A number that is too wide is refused, because cutting it would store a different value.
        if (int(text.size()) > w)
            return fail(error,
                        QStringLiteral("Valoarea %1 nu incape in coloana %2 (%3 caractere, %4 zecimale).")
                            .arg(QString::fromStdString(text), colName(f))
                            .arg(w)
                            .arg(f.decimals));
        // Right-aligned: 12.5 in a width of 8 with two decimals is three blanks and "12.50".
        std::memset(p, ' ', size_t(w - int(text.size())));
        std::memcpy(p + w - int(text.size()), text.data(), text.size());
        setNull(false);
        return true;
    }
    case FieldType::Date: {
        if (isEmptyValue(value)) {
            std::memset(p, ' ', 8);
            setNull(true);
            return true;
        }
        int y, m, d, secs;
        // A date column has no room for a time, so any time but midnight is refused and not
        // silently dropped.
        if (value.kind != Cell::Text || !parseDateText(value.text, &y, &m, &d, &secs) || secs != 0)
            return fail(error, QStringLiteral("Valoarea '%1' nu este o data calendaristica (coloana %2).")
                                   .arg(shownValue(value), colName(f)));
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        std::memcpy(p, buf, 8);
        setNull(false);
        return true;
    }
    case FieldType::Logical: {
        // A blank stands for no value. It stays for Null and blank text, while other text that
        // leaves it unchanged is an error below.
        char c = ' ';
        if (value.kind == Cell::Integer) {
            c = value.i ? 'T' : 'F';
        } else if (value.kind == Cell::Real) {
            c = value.r != 0 ? 'T' : 'F';
        } else if (value.kind == Cell::Text && !isEmptyValue(value)) {
            std::string t = value.text;
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
            if (t.size() == 1) {
                switch (t[0]) {
                case 'T':
                case 't':
                case 'Y':
                case 'y':
                case '1':
                    c = 'T';
                    break;
                case 'F':
                case 'f':
                case 'N':
                case 'n':
                case '0':
                    c = 'F';
                    break;
                default:
                    break;
                }
            }
            if (c == ' ')
                return fail(error, QStringLiteral("Valoarea '%1' nu este o valoare logica (coloana %2).")
                                       .arg(shownValue(value), colName(f)));
        }
        p[0] = c;
        setNull(c == ' ');
        return true;
    }
    case FieldType::Memo: {
        // Only the stored block reference can be written back (as read); the memo text is not edited.
        std::string t;
        if (value.kind == Cell::Integer && value.i > 0)
            t = std::to_string(value.i);
        else if (value.kind == Cell::Text)
            t = value.text;
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        while (!t.empty() && t.front() == ' ')
            t.erase(t.begin());
        // Ten digits are enough for the largest 32-bit block number, 4294967295, and keep
        // std::stoull below from overflowing.
        if (t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos)
            return fail(
                error,
                QStringLiteral("Coloana %1 este de tip memo si nu poate fi modificata.").arg(colName(f)));
        if (w == 4) {
            quint64 block = t.empty() ? 0 : std::stoull(t);
            // Ten digits can still exceed 32 bits, as 9999999999 does, and wr32 would keep only
            // the low part.
            if (block > 0xFFFFFFFFull)
                return fail(
                    error,
                    QStringLiteral("Coloana %1 este de tip memo si nu poate fi modificata.").arg(colName(f)));
            wr32(p, quint32(block));
        } else {
            std::memset(p, ' ', size_t(w));
            std::memcpy(p + w - int(t.size()), t.data(), t.size());
        }
        setNull(value.kind == Cell::Null && f.nullBit >= 0);
        return true;
    }
    case FieldType::Integer:
    case FieldType::Currency: {
        if (isEmptyValue(value)) {
            // Zero bytes are themselves a valid number, so without a null bit an empty value reads
            // back as 0.
            std::memset(p, 0, size_t(w));
            setNull(true);
            return true;
        }
        Decimal d;
        if (!toDecimal(f, value, &d, error)) return false;
        // Currency is stored in ten-thousandths. The text "12.34565" rounds to 12.3457, and its
        // joined digits give 123457.
        const int scale = f.type == FieldType::Currency ? 4 : 0;
        roundDecimal(&d, scale);
        const std::string digitsText = d.intDigits + d.fracDigits;
        qint64 v = 0;
        // Eighteen digits fit a qint64 whatever they are, so the loop below needs no overflow test
        // of its own.
        bool overflow = digitsText.size() > 18;
        if (!overflow) {
            for (char c : digitsText)
                v = v * 10 + (c - '0');
        }
        if (d.neg) v = -v;
        // Tested after the sign is applied, because the negative range reaches one further than
        // the positive.
        if (f.type == FieldType::Integer && (v < INT32_MIN || v > INT32_MAX)) overflow = true;
        if (overflow)
            return fail(
                error,
                QStringLiteral("Valoarea %1 nu incape in coloana %2.").arg(shownValue(value), colName(f)));
        if (f.type == FieldType::Integer)
            wr32(p, quint32(qint32(v)));
        else
            wr64(p, quint64(v));
        setNull(false);
        return true;
    }
    case FieldType::Double: {
        if (isEmptyValue(value)) {
            std::memset(p, 0, 8);
            setNull(true);
            return true;
        }
        double v = 0;
        bool ok = true;
        if (value.kind == Cell::Integer) {
            v = double(value.i);
        } else if (value.kind == Cell::Real) {
            v = value.r;
        } else {
            std::string t = value.text;
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
            // Blank text was handled above, so a non-blank character is found here. The plus is
            // skipped because std::from_chars does not accept it.
            size_t b = t.find_first_not_of(' ');
            if (b != std::string::npos && t[b] == '+') ++b;
            auto r = std::from_chars(t.data() + b, t.data() + t.size(), v);
            ok = r.ec == std::errc() && r.ptr == t.data() + t.size();
        }
        // Infinity and NaN are refused because decodeCell would read them back as Null.
        if (!ok || !std::isfinite(v))
            return fail(error, QStringLiteral("Valoarea '%1' nu este un numar (coloana %2).")
                                   .arg(shownValue(value), colName(f)));
        quint64 bits;
        std::memcpy(&bits, &v, sizeof v);
        wr64(p, bits);
        setNull(false);
        return true;
    }
    case FieldType::DateTime: {
        if (isEmptyValue(value)) {
            // Day number 0 is not a date to decodeCell, so this reads back as Null even without a
            // null bit.
            std::memset(p, 0, 8);
            setNull(true);
            return true;
        }
        int y, m, d, secs;
        if (value.kind != Cell::Text || !parseDateText(value.text, &y, &m, &d, &secs))
            return fail(error, QStringLiteral("Valoarea '%1' nu este o data calendaristica (coloana %2).")
                                   .arg(shownValue(value), colName(f)));
        // parseDateText has accepted the date, so the Julian day is valid. The time is at most
        // 86399 seconds, or 86399000 ms, which fits the four bytes.
        wr32(p, quint32(qint32(QDate(y, m, d).toJulianDay())));
        wr32(p + 4, quint32(secs * 1000));
        setNull(false);
        return true;
    }
    // The flag bytes change only through setNull, when another column is written, so a direct
    // write ends in the error below.
    case FieldType::NullFlags:
        break;
    }
    return fail(error, QStringLiteral("Coloana %1 nu poate fi scrisa.").arg(colName(f)));
}

} // namespace dbf
