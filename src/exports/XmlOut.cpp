// The indented XML writer and the number, date and rounding formats of the export files.
#include "XmlOut.h"

#include <cmath>

namespace xmlout {

namespace {

bool allowed(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void appendEscaped(QByteArray& out, const QString& value) {
    const QString v = XmlSafe(value);
    qsizetype plain = 0; // start of the run not yet written
    const auto flush = [&](qsizetype upTo) {
        if (upTo > plain) out += QStringView(v).mid(plain, upTo - plain).toUtf8();
    };
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char* rep = nullptr;
        switch (v[i].unicode()) {
        case '&':
            rep = "&amp;";
            break;
        case '<':
            rep = "&lt;";
            break;
        case '>':
            rep = "&gt;";
            break;
        case '"':
            rep = "&quot;";
            break;
        case '\t':
            rep = "&#9;";
            break;
        case '\n':
            rep = "&#10;";
            break;
        case '\r':
            rep = "&#13;";
            break;
        default:
            continue;
        }
        flush(i);
        out += rep;
        plain = i + 1;
    }
    flush(v.size());
}

} // namespace

void Writer::declaration(const char* line) {
    out_ += line;
}

void Writer::newLineIndent(int level) {
    if (!out_.isEmpty()) out_ += '\n';
    out_.append(qsizetype(level) * indent_, ' ');
}

void Writer::closeOpenTag() {
    if (tagOpen_) {
        out_ += '>';
        tagOpen_ = false;
    }
}

void Writer::start(const char* name) {
    closeOpenTag();
    newLineIndent(int(open_.size()));
    out_ += '<';
    out_ += name;
    open_.push_back(name);
    tagOpen_ = true;
}

void Writer::attr(const char* name, const QString& value) {
    if (!tagOpen_) return; // attributes belong right after their start tag
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    appendEscaped(out_, value);
    out_ += '"';
}

void Writer::attr(const char* name, qint64 value) {
    if (!tagOpen_) return;
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    out_ += QByteArray::number(value);
    out_ += '"';
}

void Writer::end() {
    if (open_.empty()) return;
    const char* name = open_.back();
    open_.pop_back();
    if (tagOpen_) {
        out_ += "/>";
        tagOpen_ = false;
        return;
    }
    newLineIndent(int(open_.size()));
    out_ += "</";
    out_ += name;
    out_ += '>';
}

void Writer::finish() {
    while (!open_.empty())
        end();
    if (!out_.isEmpty() && !out_.endsWith('\n')) out_ += '\n';
}

QString XmlSafe(const QString& text) {
    bool clean = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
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
    if (!std::isfinite(value)) return QString();
    if (value == 0) return QStringLiteral("0"); // also for -0
    return QString::number(value, 'g', 15);
}

QString GeneralNumber(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return QString();
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(value.toLongLong());
    default:
        break;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? GeneralNumber(d) : QString();
}

QDate DateOf(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return QDate();
    if (value.typeId() == QMetaType::QDate) return value.toDate();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QString DayMonthYear(const QVariant& value) {
    const QDate d = DateOf(value);
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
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
