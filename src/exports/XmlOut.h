// A small indented XML writer with attributes in the order given, and the value formats of the exports.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace xmlout {

// A growing byte buffer with no bounds checks or zero-filling on its hot paths.
class Bytes {
public:
    void reserve(size_t n) {
        if (n > cap_) grow(n);
    }
    char* room(size_t n) // at least n writable bytes at the end
    {
        if (len_ + n > cap_) grow(len_ + n);
        return data_.get() + len_;
    }
    void setEnd(const char* end) { len_ = size_t(end - data_.get()); }
    void append(const char* s, size_t n) {
        std::memcpy(room(n), s, n);
        len_ += n;
    }
    Bytes& operator+=(const char* s) {
        append(s, std::strlen(s));
        return *this;
    }
    Bytes& operator+=(char c) {
        *room(1) = c;
        ++len_;
        return *this;
    }
    [[nodiscard]] bool empty() const { return len_ == 0; }
    char back() const { return data_[len_ - 1]; }
    const char* data() const { return data_.get(); }
    size_t size() const { return len_; }
    void clear() { len_ = 0; }

private:
    void grow(size_t need) {
        const size_t cap = std::max(need, cap_ * 2 + 4096);
        std::unique_ptr<char[]> bigger(new char[cap]);
        if (len_) std::memcpy(bigger.get(), data_.get(), len_);
        data_ = std::move(bigger);
        cap_ = cap;
    }
    std::unique_ptr<char[]> data_;
    size_t len_ = 0, cap_ = 0;
};

// Writes one element per line, `indent` blanks per level, attributes in the order they are
// added, elements without children closed as <name .../>. Attribute values are escaped and
// characters XML 1.0 does not allow are dropped. Names are the caller's fixed literals.
class Writer {
public:
    // The text goes into out when finish() is called.
    explicit Writer(QByteArray& out, int indent = 2) : out_(out), indent_(indent) {}
    void reserve(qsizetype bytes) { buf_.reserve(size_t(bytes)); }
    // The declaration line exactly as given, e.g. <?xml version="1.0" encoding="UTF-8"?>.
    void declaration(const char* line);
    void start(const char* name);
    void attr(const char* name, QStringView value);
    void attr(const char* name, const QString& value) { attr(name, QStringView(value)); }
    void attr(const char* name, qint64 value);
    // UTF-8 text as the engine gives it, escaped like a QString value.
    void attrUtf8(const char* name, const char* utf8, size_t size);
    // A value that needs no escaping: a constant of the format, already in its final form.
    void attr(const char* name, const char* ascii);
    // A number column in the general format, a date column as dd.MM.yyyy ("" when empty).
    void number(const char* name, const QVariant& value);
    void number(const char* name, double value);
    void date(const char* name, const QVariant& value);
    void dateUtf8(const char* name, const char* text, size_t size); // "YYYY-MM-DD" text
    void end();
    // Closes every element still open and hands the text to out.
    void finish();

    // For a text written out in parts: the part not yet taken, which the caller writes somewhere
    // and then drops; close() closes every element still open without handing anything to out.
    const char* pendingData() const { return buf_.data(); }
    size_t pendingSize() const { return buf_.size(); }
    void dropPending();
    void close();
    // Starts as the continuation of a text in which element `name` is open and its start tag
    // closed, at the top level: for the parts of one document written by separate writers.
    void resumeInside(const char* name);
    // Closes the last start tag now: it takes no more attributes.
    void closeStartTag() { closeOpenTag(); }
    // Text another writer made for this place of the document, taken as it is.
    void raw(const char* text, size_t size) { buf_.append(text, size); }
    // Leaves the innermost open element without writing its end tag: its text goes on elsewhere.
    void leave() {
        closeOpenTag();
        if (!open_.empty()) open_.pop_back();
    }

private:
    void closeOpenTag();
    bool anyText() const { return !buf_.empty() || lastDropped_ != 0; }
    void newLineIndent(int level);
    void beginAttr(const char* name);

    QByteArray& out_;
    Bytes buf_;
    int indent_;
    std::vector<const char*> open_;
    bool tagOpen_ = false; // the last start tag still takes attributes
    char lastDropped_ = 0; // the last character of the parts already taken
};

// The text with the characters XML 1.0 forbids removed (controls other than tab, line feed and
// carriage return, lone surrogates, U+FFFE and U+FFFF).
QString XmlSafe(const QString& text);

// The shortest form with at most 15 significant digits, a point, no trailing zeros (1234.5, 300,
// 0, 33.3333333333333); an invalid or null value gives "".
QString GeneralNumber(const QVariant& value);
QString GeneralNumber(double value);
// "dd.MM.yyyy"; a null, empty or unreadable date gives "".
QString DayMonthYear(const QVariant& value);
// Nearest whole number, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
qint64 RoundHalfEven(double x);
// A column read as a date: QDate, or "YYYY-MM-DD" text as the engine gives it.
QDate DateOf(const QVariant& value);

} // namespace xmlout
