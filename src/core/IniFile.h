// INI settings files with the profile semantics the program's settings have always had.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Rules: section and key names compare case-insensitively; values are trimmed (and one pair of
// enclosing quotes removed) on reading; the file is CP1250 with CR LF line ends; lines the
// program does not understand are kept as they are. Every call opens the file, acts and closes
// it: nothing is cached, so a value written by another workstation is seen at once.
//
// Writes are atomic and serialised between processes: a write takes an exclusive OFD byte-range
// lock on the sibling file "<name>.lck" (far beyond its data), reads the current file, changes
// it, writes a temporary file in the same folder, fsyncs it and renames it over the original.
// The lock sits on a fixed sibling rather than on the settings file itself because the rename
// replaces the settings file's inode, and a lock on the old inode would no longer guard
// anything. Readers need no lock: they always see a whole old or whole new file.
namespace ini {

// The parsed content of one settings file, kept line by line so that a rewrite changes only
// what was asked.
class Document {
public:
    static Document fromBytes(const QByteArray& bytes);
    QByteArray toBytes() const; // CP1250, CR LF

    [[nodiscard]] bool hasKey(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    // Replaces the first matching key of the first matching section, else appends the key after
    // the section's last entry, else appends the section at the end of the file.
    void setValue(const QString& section, const QString& key, const QString& value);
    void removeKey(const QString& section, const QString& key);
    void removeSection(const QString& section);
    QStringList sections() const;
    QStringList keys(const QString& section) const;

private:
    QStringList lines_;
};

// Loads a file; a missing or unreadable file is an empty document.
Document load(const QString& path);

QString readString(const QString& path, const QString& section, const QString& key,
                   const QString& fallback = {});
[[nodiscard]] bool writeString(const QString& path, const QString& section, const QString& key,
                               const QString& value, QString* error = nullptr);
[[nodiscard]] bool removeKey(const QString& path, const QString& section, const QString& key,
                             QString* error = nullptr);
[[nodiscard]] bool removeSection(const QString& path, const QString& section, QString* error = nullptr);

// Read-modify-write under the file's exclusive lock: loads, calls change, and saves when change
// returns true. A lock that cannot be had within timeoutMs, or a failed save, returns false with
// a message; the file is then unchanged.
[[nodiscard]] bool update(const QString& path, const std::function<bool(Document&)>& change,
                          QString* error = nullptr, int timeoutMs = 10000);

// Number values: written as plain decimal text with a point, no thousands separators, no
// trailing zeros (124, 1.0065); read back rounded to four decimals; absent or unreadable = 0.
QString formatNumber(double value);
double parseNumber(const QString& text, bool* ok = nullptr);

} // namespace ini
