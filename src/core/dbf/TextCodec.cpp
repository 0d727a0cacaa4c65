// Single-byte code page tables: byte -> UTF-8 and UTF-16 -> byte, built once per code page.
#include "DbfFormat.h"

#include "CodePageTables.h"
#include "Cp1250.h"

#include <cstring>
#include <map>
#include <mutex>

namespace dbf {

namespace {

// Appends the UTF-8 form of one BMP code point.
void appendUtf8(std::string& s, char32_t c) {
    if (c < 0x80) {
        s.push_back(char(c));
    } else if (c < 0x800) {
        s.push_back(char(0xC0 | (c >> 6)));
        s.push_back(char(0x80 | (c & 0x3F)));
    } else {
        s.push_back(char(0xE0 | (c >> 12)));
        s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        s.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Next code point of a UTF-8 sequence; invalid sequences give U+FFFD and consume one byte.
char32_t nextUtf8(const unsigned char*& p, const unsigned char* end) {
    unsigned char b = *p++;
    if (b < 0x80) return b;
    int extra;
    char32_t c;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else
        return 0xFFFD;
    if (end - p < extra) return 0xFFFD;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return c;
}

} // namespace

struct TextCodecFactory {
    static std::unique_ptr<TextCodec> make(const detail::CodePageTable& t) {
        auto codec = std::make_unique<TextCodec>();
        codec->name_ = t.name;
        codec->fromUnicode_.reset(new unsigned char[0x10000]());
        for (int b = 0; b < 256; ++b) {
            char32_t cp = b < 0x80 ? char32_t(b) : char32_t(t.upper[b - 0x80]);
            if (b == 0) cp = ' '; // a NUL inside text is padding from some writers
            std::string& s = codec->toUtf8_[b];
            appendUtf8(s, cp);
            std::memcpy(codec->utf8Of_[b], s.data(), s.size());
            codec->utf8Of_[b][3] = char(s.size());
            if (b != 0 && codec->fromUnicode_[cp] == 0)
                codec->fromUnicode_[cp] = static_cast<unsigned char>(b);
        }
        // Romanian comma-below letters are stored as their cedilla forms where the page lacks them.
        static const char16_t commaBelow[4] = {0x0218, 0x0219, 0x021A, 0x021B};
        static const char16_t cedilla[4] = {0x015E, 0x015F, 0x0162, 0x0163};
        for (int i = 0; i < 4; ++i) {
            if (codec->fromUnicode_[commaBelow[i]] == 0)
                codec->fromUnicode_[commaBelow[i]] = codec->fromUnicode_[cedilla[i]];
        }
        return codec;
    }
};

QByteArray canonicalCodecName(const QByteArray& raw) {
    QByteArray n;
    for (char c : raw) {
        if (c >= 'A' && c <= 'Z')
            n.append(char(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            n.append(c);
    }
    if (n.startsWith("windows"))
        n = n.mid(7);
    else if (n.startsWith("ansi"))
        n = n.mid(4);
    else if (n.startsWith("ibm") || n.startsWith("oem"))
        n = n.mid(3);
    else if (n.startsWith("cp"))
        n = n.mid(2);
    else if (n.startsWith("iso8859"))
        n = "8859" + n.mid(7);
    else if (n == "latin1")
        n = "88591";
    else if (n == "latin2")
        n = "88592";
    if (n == "88591") return "iso-8859-1";
    if (n == "88592") return "iso-8859-2";
    if (n == "874") return "windows-874";
    if (n.size() == 4 && n.startsWith("125"))
        n = "windows-" + n;
    else
        n = "ibm" + n;
    for (int i = 0; i < detail::kCodePageCount; ++i) {
        if (n == detail::kCodePages[i].name) return n;
    }
    return QByteArray();
}

const TextCodec& TextCodec::forName(const QByteArray& codecName) {
    static std::mutex mutex;
    static std::map<QByteArray, std::unique_ptr<TextCodec>> codecs;
    QByteArray canonical = canonicalCodecName(codecName);
    if (canonical.isEmpty()) canonical = "windows-1250";
    std::lock_guard<std::mutex> guard(mutex);
    auto it = codecs.find(canonical);
    if (it != codecs.end()) return *it->second;
    for (int i = 0; i < detail::kCodePageCount; ++i) {
        if (canonical == detail::kCodePages[i].name) {
            auto& slot = codecs[canonical];
            slot = TextCodecFactory::make(detail::kCodePages[i]);
            return *slot;
        }
    }
    return forName("windows-1250"); // not reached: every canonical name has a table
}

void TextCodec::decodeUtf8(const char* bytes, int len, std::string& out) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + len;
    while (p < end) {
        const unsigned char* run = p;
        // Plain ASCII goes through in one copy; test eight bytes at a time.
        while (end - p >= 8) {
            quint64 w;
            std::memcpy(&w, p, 8);
            const quint64 zero = (w - 0x0101010101010101ULL) & ~w & 0x8080808080808080ULL;
            if ((w & 0x8080808080808080ULL) | zero) break;
            p += 8;
        }
        while (p < end && *p < 0x80 && *p != 0)
            ++p;
        if (p > run) out.append(reinterpret_cast<const char*>(run), size_t(p - run));
        while (p < end && (*p >= 0x80 || *p == 0)) {
            const char* u = utf8Of_[*p];
            out.append(u, size_t(u[3]));
            ++p;
        }
    }
}

QString TextCodec::decode(const char* bytes, int len) const {
    std::string s;
    s.reserve(size_t(len) + 8);
    decodeUtf8(bytes, len, s);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QByteArray TextCodec::encode(const QString& text) const {
    QByteArray out;
    out.reserve(text.size());
    const QChar* p = text.constData();
    const QChar* end = p + text.size();
    for (; p < end; ++p) {
        char16_t u = p->unicode();
        if (QChar::isHighSurrogate(u) && p + 1 < end && p[1].isLowSurrogate()) {
            ++p;
            out.append('?');
            continue;
        }
        unsigned char b = fromUnicode_[u];
        out.append(b ? char(b) : '?');
    }
    return out;
}

QByteArray TextCodec::encodeUtf8(const char* utf8, int len) const {
    QByteArray out(len, Qt::Uninitialized);
    int n = encodeUtf8Into(utf8, len, out.data(), len);
    out.truncate(n);
    return out;
}

int TextCodec::encodeUtf8Into(const char* utf8, int len, char* out, int capacity,
                              char32_t* unmappable) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* end = p + len;
    int n = 0;
    if (unmappable) *unmappable = 0;
    while (p < end && n < capacity) {
        if (*p < 0x80 && *p != 0) { // ASCII is itself in every page we know
            out[n++] = char(*p++);
            continue;
        }
        char32_t c = nextUtf8(p, end);
        unsigned char b = c < 0x10000 ? fromUnicode_[c] : 0;
        if (!b && unmappable && !*unmappable) *unmappable = c ? c : 0xFFFD;
        out[n++] = b ? char(b) : '?';
    }
    return n;
}

} // namespace dbf

namespace cp1250 {

namespace {
const dbf::TextCodec& table() {
    static const dbf::TextCodec& codec = dbf::TextCodec::forName("windows-1250");
    return codec;
}
} // namespace

QByteArray encode(const QString& text) {
    return table().encode(text);
}
QString decode(const QByteArray& bytes) {
    return table().decode(bytes.constData(), int(bytes.size()));
}
QString decode(const char* bytes, int len) {
    return table().decode(bytes, len);
}

} // namespace cp1250
