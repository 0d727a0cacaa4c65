// The indented XML writer and the number, date and rounding formats of the export files.
#include "XmlOut.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace xmlout {

namespace {

// Turns values into escaped attribute text and assembles indented XML in a byte buffer. A start
// tag stays open after start() so that attributes can follow; the next start(), or end(), closes
// it, and the stack of open names gives both the indent depth and the end tags. The format helpers
// write into small stack buffers and return a length, where 0 means an empty value. The same
// helpers serve the writer and the free functions, so both give identical text. A document ends
// through finish(), or through close() when the caller takes the text out in parts with
// dropPending().
bool allowed(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// UTF-16 to escaped UTF-8 in one pass, dropping what XML 1.0 forbids; written straight into the
// buffer (at most 6 bytes per UTF-16 unit: "&quot;").
void appendEscaped(Bytes& out, QStringView v) {
    const qsizetype n = v.size();
    const auto* p = v.utf16();
    // Room is taken once for the worst case, so the loop writes through a bare pointer; nothing
    // else may touch the buffer until setEnd() records where the text stopped.
    char* o = out.room(size_t(n) * 6);
    const auto put = [&o](const char* s, int len) {
        std::memcpy(o, s, size_t(len));
        o += len;
    };
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"') {
                *o++ = char(c);
                continue;
            }
            switch (c) {
            case '&':
                put("&amp;", 5);
                break;
            case '<':
                put("&lt;", 4);
                break;
            case '>':
                put("&gt;", 4);
                break;
            case '"':
                put("&quot;", 6);
                break;
            // Tab, line feed and carriage return go out as character references because an XML
            // parser turns the literal characters in an attribute value into blanks.
            case '\t':
                put("&#9;", 4);
                break;
            case '\n':
                put("&#10;", 5);
                break;
            case '\r':
                put("&#13;", 5);
                break;
            default:
                break; // other controls are not allowed
            }
            continue;
        }
        if (QChar::isHighSurrogate(c)) {
            // A high half without its partner is dropped alone; the unit after it is still handled
            // on its own in the next round.
            if (i + 1 >= n || !QChar::isLowSurrogate(p[i + 1])) continue; // a lone half
            // The pair is joined and the index moved past the low half, so U+1F600, two units
            // here, comes out as one four-byte sequence rather than two three-byte ones.
            c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
        } else if (QChar::isLowSurrogate(c) || !allowed(c)) {
            continue;
        }
        // From here c is a permitted code point of 0x80 or more; its size picks two, three or four
        // bytes. U+0219 (ș) is below 0x800 and gives C8 99.
        if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        } else {
            *o++ = char(0xF0 | (c >> 18));
            *o++ = char(0x80 | ((c >> 12) & 0x3F));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    out.setEnd(o);
}

// Escaped UTF-8 straight from UTF-8: ASCII and two-byte sequences (every letter with a diacritic
// of the register's code pages) are copied; anything else goes through the UTF-16 path, so the
// result is always that of QString::fromUtf8 followed by appendEscaped.
void appendEscapedUtf8(Bytes& out, const char* s, size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    char* start = out.room(n * 6);
    char* o = start;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != '&' && c != '<' && c != '>' && c != '"') {
                *o++ = char(c);
                continue;
            }
            const char* e = nullptr;
            int len = 0;
            switch (c) {
            case '&':
                e = "&amp;", len = 5;
                break;
            case '<':
                e = "&lt;", len = 4;
                break;
            case '>':
                e = "&gt;", len = 4;
                break;
            case '"':
                e = "&quot;", len = 6;
                break;
            case '\t':
                e = "&#9;", len = 4;
                break;
            case '\n':
                e = "&#10;", len = 5;
                break;
            case '\r':
                e = "&#13;", len = 5;
                break;
            default:
                break; // other controls are not allowed
            }
            // For a dropped control the length is 0; the empty literal keeps a null pointer out of
            // memcpy, which is undefined even for zero bytes.
            std::memcpy(o, e ? e : "", size_t(len));
            o += len;
            continue;
        }
        // Lead bytes start at C2 because C0 and C1 could only begin overlong forms. A valid pair
        // decodes to U+0080 to U+07FF, all of it permitted in XML and free of characters to
        // escape, so both bytes can be copied unchecked.
        if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            *o++ = char(c);
            *o++ = char(p[++i]);
            continue;
        }
        // Moving the end back to start discards what this loop already wrote; without it the
        // beginning of the value would appear twice. The pointers o and start are not used after
        // this, since appendEscaped may make the buffer grow and move.
        out.setEnd(start); // a rarer sequence: the whole value the general way
        appendEscaped(out, QString::fromUtf8(s, qsizetype(n)));
        return;
    }
    out.setEnd(o);
}

// The general format into buf; returns the length (0 for a value that has no written form).
int formatGeneral(double value, char* buf, int size) {
    if (!std::isfinite(value)) return 0;
    // Negative zero also compares equal to 0, so it is written as "0" and not as "-0".
    if (value == 0) {
        buf[0] = '0';
        return 1;
    }
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 gives "0.3". The general format changes
    // to an exponent for large and very small values, so 1e15 becomes "1e+15".
    const auto r = std::to_chars(buf, buf + size, value, std::chars_format::general, 15);
    return r.ec == std::errc() ? int(r.ptr - buf) : 0;
}

// A number column: integers as they are, reals in the general format.
int formatNumber(const QVariant& value, char* buf, int size) {
    if (value.isNull() || !value.isValid()) return 0;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt: {
        const auto r = std::to_chars(buf, buf + size, value.toLongLong());
        return int(r.ptr - buf);
    }
    case QMetaType::Double:
        return formatGeneral(value.toDouble(), buf, size);
    default:
        break;
    }
    // Other types, text included, are tried as a double: "12.50" comes out as "12.5", and text
    // that is no number gives an empty value.
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? formatGeneral(d, buf, size) : 0;
}

// dd.MM.yyyy into buf; 0 for a day that is no date.
int putDate(int year, int month, int day, char* buf) {
    // The year limit keeps the result at exactly ten characters, which the 12-byte buffers of the
    // callers rely on. The calendar check refuses days such as 30 February.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return 0;
    buf[0] = char('0' + day / 10);
    buf[1] = char('0' + day % 10);
    buf[2] = '.';
    buf[3] = char('0' + month / 10);
    buf[4] = char('0' + month % 10);
    buf[5] = '.';
    buf[6] = char('0' + year / 1000);
    buf[7] = char('0' + year / 100 % 10);
    buf[8] = char('0' + year / 10 % 10);
    buf[9] = char('0' + year % 10);
    return 10;
}

// "YYYY-MM-DD..." text (UTF-16 or UTF-8 units) as dd.MM.yyyy; 0 when it does not start so.
template <typename Unit> int formatDateText(const Unit* p, size_t size, char* buf) {
    const auto digit = [&](int i) { return p[i] >= '0' && p[i] <= '9'; };
    // The size test must come first, as it guards the reads of p[4] to p[9]. Text after the tenth
    // character is ignored, so "2021-12-05 10:30" gives "05.12.2021".
    if (size < 10 || p[4] != '-' || p[7] != '-' || !digit(0) || !digit(1) || !digit(2) || !digit(3) ||
        !digit(5) || !digit(6) || !digit(8) || !digit(9))
        return 0;
    const int year = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
    const int month = (p[5] - '0') * 10 + (p[6] - '0');
    const int day = (p[8] - '0') * 10 + (p[9] - '0');
    return putDate(year, month, day, buf);
}

// "YYYY-MM-DD" (as the engine gives a date) or a QDate as "dd.MM.yyyy"; 0 when empty or unreadable.
int formatDate(const QVariant& value, char* buf) {
    if (value.isNull() || !value.isValid()) return 0;
    if (value.typeId() == QMetaType::QString) {
        const QString t = value.toString();
        return formatDateText(t.utf16(), size_t(t.size()), buf);
    }
    const QDate d = DateOf(value);
    if (!d.isValid()) return 0;
    int day = 0, month = 0, year = 0;
    d.getDate(&year, &month, &day);
    return putDate(year, month, day, buf);
}

} // namespace

void Writer::declaration(const char* line) {
    buf_ += line;
}

void Writer::newLineIndent(int level) {
    static const char blanks[] = "                                                                ";
    // The line break goes before a tag, not after it, so the first line of a document has none in
    // front. Text already dropped counts too, which keeps a later part from running on from the
    // previous one.
    if (anyText()) buf_ += '\n';
    for (qsizetype n = qsizetype(level) * indent_; n > 0;) {
        const qsizetype part = std::min<qsizetype>(n, sizeof blanks - 1);
        buf_.append(blanks, size_t(part));
        n -= part;
    }
}

void Writer::closeOpenTag() {
    if (tagOpen_) {
        buf_ += '>';
        tagOpen_ = false;
    }
}

void Writer::start(const char* name) {
    closeOpenTag();
    // The depth is read before the name is pushed, so the root gets level 0 and its children level
    // 1.
    newLineIndent(int(open_.size()));
    buf_ += '<';
    buf_ += name;
    // The pointer is kept, not a copy, and end() reads it again; the name must stay alive until
    // the element is closed.
    open_.push_back(name);
    tagOpen_ = true;
}

void Writer::beginAttr(const char* name) {
    const size_t n = std::strlen(name);
    // The three extra bytes are the blank, the equals sign and the opening quote; the caller adds
    // the closing quote after the value.
    char* o = buf_.room(n + 3);
    *o++ = ' ';
    std::memcpy(o, name, n);
    o += n;
    *o++ = '=';
    *o++ = '"';
    buf_.setEnd(o);
}

void Writer::attr(const char* name, QStringView value) {
    if (!tagOpen_) return; // attributes belong right after their start tag
    beginAttr(name);
    appendEscaped(buf_, value);
    buf_ += '"';
}

void Writer::attrUtf8(const char* name, const char* utf8, size_t size) {
    if (!tagOpen_) return;
    beginAttr(name);
    appendEscapedUtf8(buf_, utf8, size);
    buf_ += '"';
}

void Writer::attr(const char* name, const char* ascii) {
    if (!tagOpen_) return;
    beginAttr(name);
    buf_ += ascii;
    buf_ += '"';
}

void Writer::attr(const char* name, qint64 value) {
    if (!tagOpen_) return;
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    beginAttr(name);
    buf_.append(buf, size_t(r.ptr - buf));
    buf_ += '"';
}

void Writer::number(const char* name, const QVariant& value) {
    if (!tagOpen_) return;
    char buf[40];
    const int n = formatNumber(value, buf, sizeof buf);
    // The attribute is written even when n is 0, so a null number appears as name="" instead of
    // being left out.
    beginAttr(name);
    buf_.append(buf, size_t(n));
    buf_ += '"';
}

void Writer::number(const char* name, double value) {
    if (!tagOpen_) return;
    char buf[40];
    const int n = formatGeneral(value, buf, sizeof buf);
    beginAttr(name);
    buf_.append(buf, size_t(n));
    buf_ += '"';
}

void Writer::date(const char* name, const QVariant& value) {
    if (!tagOpen_) return;
    char buf[12];
    const int n = formatDate(value, buf);
    beginAttr(name);
    buf_.append(buf, size_t(n));
    buf_ += '"';
}

void Writer::dateUtf8(const char* name, const char* text, size_t size) {
    if (!tagOpen_) return;
    char buf[12];
    const int n = formatDateText(text, size, buf);
    beginAttr(name);
    buf_.append(buf, size_t(n));
    buf_ += '"';
}

void Writer::end() {
    if (open_.empty()) return;
    const char* name = open_.back();
    open_.pop_back();
    // A start tag still open means nothing was nested, so the element closes itself on the same
    // line. Otherwise the end tag gets its own line at the depth its start tag had.
    if (tagOpen_) {
        buf_ += "/>";
        tagOpen_ = false;
        return;
    }
    newLineIndent(int(open_.size()));
    buf_ += "</";
    buf_ += name;
    buf_ += '>';
}

void Writer::close() {
    while (!open_.empty())
        end();
    // The text ends with one line feed, and a second call adds no other. If the buffer has just
    // been dropped, the last dropped character stands in for its last byte.
    if (anyText() && (buf_.empty() ? lastDropped_ : buf_.back()) != '\n') buf_ += '\n';
}

void Writer::finish() {
    close();
    out_ = QByteArray(buf_.data(), qsizetype(buf_.size()));
    buf_.clear();
}

void Writer::resumeInside(const char* name) {
    open_.push_back(name);
    tagOpen_ = false;
    // Pretends that the text so far ended with the parent's tag, so the first child begins on a
    // new line, one level in.
    lastDropped_ = '>';
}

void Writer::dropPending() {
    // The last character is remembered before clearing; dropping an empty buffer leaves the
    // earlier one in place.
    if (!buf_.empty()) lastDropped_ = buf_.back();
    buf_.clear();
}

QString XmlSafe(const QString& text) {
    bool clean = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // A quick test that may be too strict: valid surrogate pairs and private-use characters
        // also fail it, and the slower loop below then keeps them.
        if (u < 0x20 ? (u != 0x9 && u != 0xA && u != 0xD) : (u >= 0xD800 || u == 0xFFFE)) {
            clean = false;
            break;
        }
    }
    if (clean) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (!c.isSurrogate() && allowed(c.unicode())) out += c;
    }
    return out;
}

QString GeneralNumber(double value) {
    char buf[40];
    return QString::fromLatin1(buf, formatGeneral(value, buf, sizeof buf));
}

QString GeneralNumber(const QVariant& value) {
    char buf[40];
    return QString::fromLatin1(buf, formatNumber(value, buf, sizeof buf));
}

QDate DateOf(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return QDate();
    if (value.typeId() == QMetaType::QDate) return value.toDate();
    // Cutting to ten characters lets text with a time after the date still be read as a date.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QString DayMonthYear(const QVariant& value) {
    char buf[12];
    return QString::fromLatin1(buf, formatDate(value, buf));
}

qint64 RoundHalfEven(double x) {
    if (!std::isfinite(x)) return 0;
    const double floor = std::floor(x);
    const double diff = x - floor;
    double r;
    if (diff > 0.5)
        r = floor + 1;
    else if (diff < 0.5)
        r = floor;
    else
        r = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    return qint64(r);
}

} // namespace xmlout
