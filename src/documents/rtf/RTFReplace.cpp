// Line-by-line RTF template filling: header copy, body copies with placeholder values, page breaks.
#include "RTFReplace.h"

#include "Cp1250.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "FileInUse.h"

#include <cstring>
#include <vector>

namespace {

// Fills RTF templates as raw bytes, line by line. BeginDoc writes the template's part before the
// first "\pard"; each AppendBody adds the rest with the placeholders replaced but without the
// final brace, and EndDoc supplies that brace. RTFSursa and RTFDest must be set first, and the
// fields go in after BeginDoc, since it and the append calls empty the lists. FillFromMarker is a
// separate way that makes the whole file in one call. names_ and values_ run in parallel, and
// continuation_ remembers the next value of a repeated name.
const QByteArray kPard = QByteArrayLiteral("\\pard");
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// Changes ASCII letters only, so accented letters of the ANSI code page match only in the same
// case.
inline char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
inline char upAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

QByteArray upperAscii(QByteArray s) {
    for (char& c : s)
        c = upAscii(c);
    return s;
}

QByteArray lowerAscii(QByteArray s) {
    for (char& c : s)
        c = foldAscii(c);
    return s;
}

// A name with no letters at all, such as "[12345]", also counts as having no lower case.
bool hasLowerAscii(const char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] >= 'a' && p[i] <= 'z') return true;
    return false;
}

// First position >= from where needle stands in hay, folding only ASCII letters; -1 if none.
qsizetype findNoCase(const QByteArray& hay, const QByteArray& needle, qsizetype from) {
    const qsizetype n = needle.size();
    // An empty name would otherwise match at each position and fill text where no placeholder
    // stands.
    if (n == 0) return -1;
    const char* h = hay.constData();
    const char* nd = needle.constData();
    const char first = foldAscii(nd[0]);
    const bool letter = first >= 'a' && first <= 'z';
    // Negative when the needle is longer than the text, so the loop below does not run.
    const qsizetype last = hay.size() - n;
    for (qsizetype i = from; i <= last; ++i) {
        if (!letter) { // names start with "[": let memchr find the candidates
            // The byte count runs up to the last possible start. With 10 bytes of text, a needle
            // of 3 and i at 2, last is 7 and positions 2 to 7 are searched.
            const void* hit = std::memchr(h + i, first, size_t(last - i + 1));
            if (!hit) return -1;
            i = static_cast<const char*>(hit) - h;
        } else if (foldAscii(h[i]) != first) {
            continue;
        }
        qsizetype j = 1;
        while (j < n && foldAscii(h[i + j]) == foldAscii(nd[j]))
            ++j;
        if (j == n) return i;
    }
    return -1;
}

// The result is how much deeper the line leaves the group nesting: "{\b x}" gives 0 and "}}" gives
// -2. AppendBody adds these up to find the end of the document.
int braceBalance(const QByteArray& line) {
    int balance = 0;
    for (char c : line) {
        if (c == '{')
            ++balance;
        else if (c == '}')
            --balance;
    }
    return balance;
}

// Blanks and control characters (bytes up to 0x20) off both ends.
QByteArray trimControls(const QByteArray& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// The lines of a text file; CR LF, LF and a lone CR each end a line. A final terminator opens
// no further line.
std::vector<QByteArray> splitLines(const QByteArray& data) {
    std::vector<QByteArray> lines;
    const char* p = data.constData();
    const qsizetype n = data.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] == '\n' || p[i] == '\r') {
            lines.emplace_back(p + start, i - start);
            // Steps over the LF of a CR LF pair, which would otherwise add an empty line after
            // each real one.
            if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.emplace_back(p + start, n - start);
    return lines;
}

bool readTemplate(const QString& path, std::vector<QByteArray>* lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    *lines = splitLines(file.readAll());
    // readAll returns what it got even when reading fails, so the error state has to be asked
    // separately.
    return file.error() == QFileDevice::NoError;
}

// Index of the first line holding "\pard" and the offset of it in that line; false if none.
bool findPard(const std::vector<QByteArray>& lines, size_t* index, qsizetype* offset) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const qsizetype p = lines[i].indexOf(kPard);
        if (p >= 0) {
            *index = i;
            *offset = p;
            return true;
        }
    }
    return false;
}

bool writeAll(const QString& path, QIODevice::OpenMode mode, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(mode)) return false;
    const bool ok = file.write(bytes) == bytes.size();
    // flush runs even after a short write, and its result counts too: buffered bytes may fail only
    // when they reach the disk.
    return file.flush() && ok;
}

TRTFReplace::Opener& opener() {
    static TRTFReplace::Opener fn = [](const QString& path) {
#ifdef Q_OS_WIN
        return QProcess::startDetached("cmd", {"/c", "start", "", QDir::toNativeSeparators(path)},
                                       QFileInfo(path).absolutePath());
#else
        // True means that the launcher was started, not that a program has shown the document.
        return QProcess::startDetached("xdg-open", {path}, QFileInfo(path).absolutePath());
#endif
    };
    return fn;
}

} // namespace

QByteArray TRTFReplace::toAnsi(const QString& text) {
    return cp1250::encode(text);
}

QString TRTFReplace::fromAnsi(const QByteArray& bytes) {
    return cp1250::decode(bytes);
}

// Makes a value fit to stand inside RTF text. Braces would open or close groups, so "{A}" becomes
// "(A)", and two byte values are written as RTF hex escapes. Backslashes pass unchanged, so
// control words in a value take effect.
QByteArray TRTFReplace::escapeValue(const QByteArray& value) {
    QByteArray out;
    out.reserve(value.size() + 8);
    for (char c : value) {
        switch (static_cast<unsigned char>(c)) {
        case '{':
            out += '(';
            break;
        case '}':
            out += ')';
            break;
        case 0xAA:
            out += "\\'aa";
            break;
        case 0xDE:
            out += "\\'de";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void TRTFReplace::setOpener(Opener fn) {
    opener() = std::move(fn);
}

void TRTFReplace::clearFields() {
    names_.clear();
    values_.clear();
    continuation_ = -1; // an index into the emptied list would point nowhere
}

// Tries basePath with 0 to 99, so "Cerere" gives "Cerere0.rtf" first. An existing file that is not
// in use is deleted and its name taken; one in use is passed over. If none can be had, RTFDest
// stays as it was.
bool TRTFReplace::NumberedDest(const QString& basePath) {
    for (int n = 0; n < 100; ++n) {
        const QString candidate = basePath + QString::number(n) + ".rtf";
        if (DeleteUnlessInUse(candidate)) {
            RTFDest = candidate;
            return true;
        }
    }
    return false;
}

bool TRTFReplace::BeginDoc() {
    clearFields();
    // Tested before the destination is opened, because opening truncates it: a missing template
    // leaves an older document alone.
    if (RTFSursa.isEmpty() || !QFileInfo::exists(RTFSursa)) return false;
    QFile dest(RTFDest);
    if (RTFDest.isEmpty() || !dest.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    std::vector<QByteArray> lines;
    size_t pardLine = 0;
    qsizetype pardAt = 0;
    if (!readTemplate(RTFSursa, &lines) || lines.empty() || !findPard(lines, &pardLine, &pardAt)) {
        // An unreadable, empty or "\pard"-less template makes no document.
        dest.close();
        dest.remove();
        return false;
    }
    QByteArray out;
    for (size_t i = 0; i < pardLine; ++i)
        out += lines[i] + kCrLf;
    // Text before "\pard" on the same line still belongs to the header; AppendBody starts its
    // copies exactly at pardAt, so nothing is lost or doubled.
    const QByteArray head = trimControls(lines[pardLine].left(pardAt));
    if (!head.isEmpty()) out += head + kCrLf;
    const bool ok = dest.write(out) == out.size() && dest.flush();
    dest.close();
    return ok;
}

void TRTFReplace::AddField(const QString& name, const QString& value) {
    AddAnsiField(toAnsi(name), toAnsi(value));
}

// The value is escaped here, once, and later inserted as it is. The same name may be added several
// times in a row; fillLine then gives out the values one after another.
void TRTFReplace::AddAnsiField(const QByteArray& name, const QByteArray& value) {
    names_.append(name);
    values_.append(escapeValue(value));
}

// Replaces the names in one line and spreads a repeated name over several calls through
// continuation_. With "[A]" added as 1, 2 and 3, the line "x [A]" gives "x 1" and leaves index 1,
// the next call gives "x 2" and leaves 2, and the third gives "x 3" and sets -1. AppendBody calls
// again until it sees -1. Equal names must be added next to each other, as only neighbours are
// counted as a group.
QByteArray TRTFReplace::fillLine(const QByteArray& line) {
    const int n = int(names_.size());
    bool candidate = false;
    for (char c : line)
        if (firsts_[static_cast<unsigned char>(c)]) {
            candidate = true;
            break;
        }
    if (!candidate) {
        continuation_ = -1;
        return line;
    }

    QByteArray work = line;
    bool touched = false;
    // A reference, so the changes below stay in the member for the next call.
    int& r = continuation_;
    if (r >= n) r = -1;
    for (int k = 0; k < n; ++k) {
        qsizetype p = findNoCase(work, names_[k], 0);
        while (p >= 0) {
            touched = true;
            // Jumps to the value whose turn it is. A second placeholder of that name on the same
            // line also comes through here and takes the following value.
            if (r >= 0 && names_[r] == names_[k]) k = r;
            QByteArray v = values_[k];
            const qsizetype len = names_[k].size();
            // The case is taken from the template's spelling, not from the added name: "[NUME]"
            // turns Ion into ION, "[Nume]" leaves it. Names of four bytes or fewer, such as "[A]",
            // do not change the case.
            if (len > 4 && !hasLowerAscii(work.constData() + p, len)) v = upperAscii(v);
            work.remove(p, len);
            // An empty value becomes a dotted line in the document instead of vanishing.
            if (v.isEmpty()) v = "..........";
            work.insert(p, v);
            int g = 1;
            // Counts the values left in the group from k on; g of 1 means this was the last one.
            while (k + g < n && names_[k + g] == names_[k])
                ++g;
            if (g == 1 && r >= 0 && names_[r] == names_[k]) r = -1;
            if (g > 1) {
                r = k + 1;
                // Moves to the last entry of the group, so the outer loop does not treat its other
                // values as new names.
                k = k + g - 1;
            }
            // Searching goes on behind the inserted value, so a value that contains its own name
            // cannot loop forever. Names added later are still looked for in the whole line,
            // inserted values included.
            p = findNoCase(work, names_[k], p + v.size());
        }
    }
    // A line without a placeholder must end the repetition, or AppendBody would write it again.
    if (!touched) r = -1;
    return work;
}

bool TRTFReplace::AppendBody(int copies) {
    std::vector<QByteArray> lines;
    size_t index = 0;
    qsizetype pardAt = 0;
    QByteArray out;
    bool ok = readTemplate(RTFSursa, &lines) && findPard(lines, &index, &pardAt);
    // Most lines hold no placeholder: fillLine skips those where no name's first letter occurs.
    std::memset(firsts_, 0, sizeof firsts_);
    for (const QByteArray& name : names_) {
        if (!name.isEmpty()) {
            // Both cases are marked because findNoCase ignores ASCII case.
            firsts_[static_cast<unsigned char>(foldAscii(name[0]))] = true;
            firsts_[static_cast<unsigned char>(upAscii(name[0]))] = true;
        }
    }
    if (ok) {
        const size_t pardLine = index;
        for (int copy = 1; copy <= copies; ++copy) {
            index = pardLine;
            QByteArray line = lines[index].mid(pardAt);
            // Stands between copies, not before the first one; with copies at 0 nothing is added
            // to the document.
            if (copy > 1) out += "\\page" + kCrLf;
            // The 1 stands for the document's own group, opened in the header that BeginDoc wrote.
            // For "\pard {\b", "x}" and "}" the depth goes 2, 1, 0, and the line that reaches 0 is
            // handled after the loop.
            int depth = 1 + braceBalance(line);
            while (index + 1 < lines.size() && depth != 0) {
                // Empty template lines are left out of the document.
                if (!line.isEmpty()) {
                    out += fillLine(line) + kCrLf;
                    // One written line per further value of a repeated name (bounded for safety).
                    for (int guard = 0; continuation_ != -1 && guard <= names_.size(); ++guard)
                        out += fillLine(line) + kCrLf;
                    // The next template line begins again with the first value of each repeated
                    // name.
                    continuation_ = -1;
                }
                line = lines[++index];
                // Braces are counted in the template line, before filling, so the values have no
                // effect on the depth.
                depth += braceBalance(line);
            }
            QByteArray last = trimControls(line);
            // Takes off the document's closing brace, so that further bodies can follow; EndDoc
            // writes it once. The template's last body line must therefore end with that brace.
            last.chop(1);
            if (!last.isEmpty()) out += fillLine(last) + kCrLf;
        }
        ok = writeAll(RTFDest, QIODevice::WriteOnly | QIODevice::Append, out);
    }
    // Done on failure too: fields have to be added again for each AppendBody call.
    clearFields();
    return ok;
}

// Empties the fields as well, so call it before adding those of the next body.
bool TRTFReplace::AppendPageBreak() {
    clearFields();
    return writeAll(RTFDest, QIODevice::WriteOnly | QIODevice::Append, " \\par \\page " + kCrLf);
}

// Writes the closing brace that AppendBody cut off. Text appended after it would lie outside the
// document's group.
bool TRTFReplace::EndDoc() {
    clearFields();
    return writeAll(RTFDest, QIODevice::WriteOnly | QIODevice::Append, "}" + kCrLf);
}

// Searches in a capital copy that is kept the same length as the result, so a position found in
// one is valid in the other. Unlike fillLine it keeps the value's case, leaves empty values empty
// and uses the first value of a repeated name for each occurrence.
QByteArray TRTFReplace::fillLineFromMarker(const QByteArray& line) const {
    QByteArray work = line;
    QByteArray upper = upperAscii(line);
    for (qsizetype k = 0; k < names_.size(); ++k) {
        const QByteArray name = upperAscii(names_[k]);
        if (name.isEmpty()) continue;
        const QByteArray& value = values_[k];
        const QByteArray valueLower = lowerAscii(value);
        qsizetype p = upper.indexOf(name);
        while (p >= 0) {
            work.remove(p, name.size()).insert(p, value);
            // The value goes into the search copy in lower case, so a later name that has a letter
            // is not found inside it: a value "[B]" stands there as "[b]" and is left alone.
            upper.remove(p, name.size()).insert(p, valueLower);
            p = upper.indexOf(name, p + value.size());
        }
    }
    return work;
}

bool TRTFReplace::FillFromMarker(const QString& marker) {
    const QByteArray mark = toAnsi(marker);
    std::vector<QByteArray> lines;
    // Read before the destination is truncated, so an unreadable template leaves an existing file
    // as it was.
    bool ok = readTemplate(RTFSursa, &lines);
    QFile dest(RTFDest);
    if (!ok || RTFDest.isEmpty() || !dest.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Fields are cleared on each way out but not at the start, so here they are added before
        // the call, unlike with BeginDoc.
        clearFields();
        return false;
    }
    // An empty marker matches nowhere, so the template is then copied unchanged.
    QByteArray out;
    bool filling = false;
    for (const QByteArray& line : lines) {
        // The marker is compared with exact case. Once found, filling stays on, and the marker's
        // own line is filled as well.
        if (!filling && !mark.isEmpty() && line.contains(mark)) filling = true;
        out += (filling ? fillLineFromMarker(line) : line) + kCrLf;
    }
    ok = dest.write(out) == out.size() && dest.flush();
    dest.close();
    clearFields();
    return ok;
}

bool TRTFReplace::OpenDoc() const {
    if (RTFDest.isEmpty() || !QFileInfo::exists(RTFDest)) return false;
    // A bare name such as "Cerere0.rtf" is refused, while "C:/temp/Cerere0.rtf" goes on to the
    // opener.
    if (!RTFDest.contains('/') && !RTFDest.contains('\\')) return false; // no folder part
    return opener()(RTFDest);
}
