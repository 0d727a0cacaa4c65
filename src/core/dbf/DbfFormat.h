// The dBASE table file format: header, field descriptors, cell coding, file access and locks.
//
// This module knows nothing of SQL or Qt Widgets. The SQL engine (src/core/sql) builds on it:
// it reads records through DbfFile, decodes them with decodeCell, and performs its own
// journalled writes of whole records through DbfFile's raw write calls.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace dbf {

enum class FieldType : char {
    Character = 'C',
    Numeric = 'N',
    Float = 'F',
    Date = 'D',
    Logical = 'L',
    Memo = 'M', // read-only: read as text (or empty when the memo file is absent)
    // Binary types of the later (VFP) layout, read and written in their stored forms.
    Integer = 'I',   // 4-byte little-endian integer -> Integer
    Currency = 'Y',  // 8-byte integer of ten-thousandths -> Real
    Double = 'B',    // 8-byte IEEE double -> Real
    DateTime = 'T',  // 4-byte Julian day + 4-byte milliseconds -> Text 'YYYY-MM-DD HH:MM:SS'
    NullFlags = '0', // hidden system column holding null bits; never in Header::fields
};

// One column as stored in the header.
struct FieldDef {
    QByteArray name; // upper-case ASCII as stored, at most 10 characters
    FieldType type = FieldType::Character;
    int width = 0;           // bytes in the record
    int decimals = 0;        // N and F only
    int offset = 0;          // byte offset inside the record; offset 0 is the deletion flag
    int nullBit = -1;        // bit in the hidden null-flags column (nullable VFP columns), else -1
    int nullFlagsOffset = 0; // record offset of that column when nullBit >= 0
};

// A column as the user asks for it when creating or restructuring a table.
struct FieldSpec {
    QString name;
    FieldType type = FieldType::Character;
    int width = 0;
    int decimals = 0;
};

// Parses "NAME CHAR(32), N DECIMAL(10,2), D DATE, F LOGICAL, I INTEGER" (types case-insensitive;
// also NUMERIC(p,s), FLOAT(p,s), BOOLEAN). DECIMAL(p,s) becomes N with width p and s decimals;
// DATE is D(8); LOGICAL L(1). Returns false with a message in Romanian on a bad list.
[[nodiscard]] bool parseColumnSpecs(const QString& text, QList<FieldSpec>* out, QString* error);

// Everything the header says, plus what the file size allows.
struct Header {
    quint8 version = 0x03; // 0x03, 0x04, 0x30 (VFP), 0x83, 0x8B
    QDate lastUpdate;
    quint32 headerRecordCount = 0; // as stored in bytes 4..7
    qint64 recordCount = 0;        // effective: min(header count, whole records the file holds)
    qint64 fileRecordCount = 0;    // whole records the file holds (the end marker is no record)
    quint16 headerLength = 0;
    quint16 recordLength = 0;
    quint8 mdxFlag = 0;        // byte 28
    quint8 languageDriver = 0; // byte 29
    QByteArray codecName;      // resolved: from .cpg, else language driver, else windows-1250
    QList<FieldDef> fields;
    QList<FieldDef> systemFields; // hidden columns (the VFP null flags), zero-filled when blank

    int fieldIndex(const QByteArray& upperName) const; // -1 when absent; name compare is case-insensitive
    qint64 recordOffset(qint64 index) const { return qint64(headerLength) + index * recordLength; }
};

// Parses a header from the leading bytes of a file (at least headerLength bytes, or the whole
// file when shorter). fileSize gives the effective record count. cpgText is the content of a
// sibling .cpg file, or empty. Returns false with a message naming fileName on any inconsistency
// (too short, header length not matching the descriptors, record length not matching the field
// widths, unknown field type, zero or negative widths).
[[nodiscard]] bool parseHeader(const QByteArray& bytes, qint64 fileSize, const QByteArray& cpgText,
                               const QString& fileName, Header* out, QString* error);

// Serialises a header for version 0x03, language driver 0xC8, today's date, no .mdx flag.
QByteArray buildHeader(const QList<FieldDef>& fields, quint32 recordCount, const QDate& today);

// Turns specs into stored fields with offsets; false with a message on bad names/widths.
[[nodiscard]] bool layoutFields(const QList<FieldSpec>& specs, QList<FieldDef>* out, QString* error);

// Single-byte code page <-> UTF-8, with fast tables. windows-1250 stores the comma-below letters
// (U+0218..U+021B) as their cedilla forms (S/s/T/t cedilla). Characters the code page lacks are
// written as '?' (encodeUtf8Into also reports them, for writers that must refuse them).
class TextCodec {
public:
    static const TextCodec& forName(const QByteArray& codecName); // unknown names -> windows-1250
    QByteArray name() const { return name_; }
    // Appends the UTF-8 form of len bytes to out.
    void decodeUtf8(const char* bytes, int len, std::string& out) const;
    QString decode(const char* bytes, int len) const;
    QByteArray encode(const QString& text) const;
    QByteArray encodeUtf8(const char* utf8, int len) const;
    // Writes at most capacity code-page bytes for the UTF-8 text; returns how many were written.
    // unmappable (when given) is set to the first character written that the page lacks, else 0.
    int encodeUtf8Into(const char* utf8, int len, char* out, int capacity,
                       char32_t* unmappable = nullptr) const;

private:
    QByteArray name_;
    std::string toUtf8_[256];
    char utf8Of_[256][4] = {}; // the same bytes for the hot path; [3] holds the length
    // UTF-16 code unit -> byte, 0 when absent (byte 0 itself is never text)
    std::unique_ptr<unsigned char[]> fromUnicode_;
    friend struct TextCodecFactory;
};

// Canonical code page name ("windows-1250", "ibm852", ...) for a .cpg text or alias; empty when
// no single-byte table is known for it.
QByteArray canonicalCodecName(const QByteArray& raw);
// Code page named by a language driver byte; empty when the byte names none we know.
QByteArray codecForLanguageDriver(quint8 ldid);

// A cell value as the SQL layer sees it.
struct Cell {
    enum Kind { Null, Integer, Real, Text };
    Kind kind = Null;
    qint64 i = 0;
    double r = 0.0;
    std::string text; // UTF-8
};

// Decodes one field of a record (record points at the deletion flag byte).
//   C -> Text with trailing blanks cut ('' for a blank field; never Null)
//   N/F with 0 decimals -> Integer; with decimals -> Real; blank -> Null; unparsable -> Null
//   D -> Text 'YYYY-MM-DD'; blank or invalid -> Null
//   L -> Integer 1 (T t Y y) / 0 (F f N n) / Null ('?' or blank)
//   M -> Text of the block number as stored, trimmed (memo contents are not read)
//   I -> Integer; Y, B -> Real; T -> Text 'YYYY-MM-DD HH:MM:SS' (0 -> Null)
//   a nullable column whose bit in the hidden null flags is set -> Null
void decodeCell(const FieldDef& f, const char* record, const TextCodec& codec, Cell& out);

// Encodes a value into its field of a record buffer.
//   C: text (numbers are written as text) in the code page, padded with blanks, cut at width;
//      a character the table's code page lacks is an error naming the column.
//   N/F: right-aligned, exactly f.decimals decimals, '.' separator, locale-independent, rounded
//        half away from zero; text that parses as a number is accepted; Null -> blanks.
//        A value that does not fit the width is an error, never a silent cut.
//   D: 'YYYY-MM-DD', 'YYYYMMDD' or 'dd.MM.yyyy'; Null or '' -> blanks; anything else an error.
//   L: 1/0, 'T'/'F'/'Y'/'N' (any case); Null -> '?'... stored as blank.
//   M: only the block number as decodeCell gave it (the memo text is read-only).
//   I, Y: rounded half away from zero, overflow an error; B: any finite number; T: date[ time].
// Returns false with a message naming the column on an error; the buffer is then unchanged.
[[nodiscard]] bool encodeCell(const FieldDef& f, const Cell& value, const TextCodec& codec, char* record,
                              QString* error);

// A blank record (deletion flag ' ', every field blank) of the header's record length.
QByteArray blankRecord(const Header& h);

// Advisory whole-table locks: OFD byte-range locks on a byte far beyond any data (so they never
// block plain reads on shares with mandatory locking). Never flock(). Shared for reading,
// exclusive for writing and restructuring. A wait ends after timeoutMs with an error.
// The exclusive lock also takes, for other dBASE programs working in the same folder, the
// header/append and whole-file lock bytes of the two locking schemes common dBASE-family drivers
// use: the Clipper-style scheme (append lock at byte 1,000,000,000, file lock over the next
// 1,000,000,000 bytes, record N at 1,000,000,000 + N) and the FoxPro-style schemes (lock base
// 0x40000000 going forward, or 0x7FFFFFFE going back for tables with a structural index; the
// file lock is the range next to the base, the append lock the base byte). One range from
// 1,000,000,000 to 0x7FFFFFFE inclusive covers all of them, so such a program cannot append or
// lock the file while we commit or restructure, and we wait while it holds any of them.
enum class LockKind { None, Shared, Exclusive };

// An open table file. Not copyable; closes its descriptor on destruction.
class DbfFile {
public:
    ~DbfFile();
    DbfFile(const DbfFile&) = delete;
    DbfFile& operator=(const DbfFile&) = delete;

    // Opens and parses the header. Read-only opens use O_RDONLY. Errors name the file.
    static std::unique_ptr<DbfFile> open(const QString& path, bool writable, QString* error);

    const QString& path() const { return path_; }
    const Header& header() const { return header_; }
    const TextCodec& codec() const { return *codec_; }
    std::intptr_t handle() const { return fd_; } // the system's handle (see OsFile.h)

    // Re-reads the header and file size (after another process changed the file).
    [[nodiscard]] bool refresh(QString* error);
    // True when the path now names another file (renamed over) or size/mtime changed since the
    // last open/refresh; the caller then refreshes or reopens.
    [[nodiscard]] bool changedOnDisk() const;
    [[nodiscard]] bool replacedOnDisk() const; // the path names a different inode than our descriptor

    // Reads count whole records starting at index into buf (count * recordLength bytes).
    [[nodiscard]] bool readRecords(qint64 index, qint64 count, char* buf, QString* error) const;
    // Raw positional I/O for the journalled writer.
    [[nodiscard]] bool readAt(qint64 offset, char* buf, qint64 len, QString* error) const;
    [[nodiscard]] bool writeAt(qint64 offset, const char* buf, qint64 len, QString* error);
    [[nodiscard]] bool truncate(qint64 size, QString* error);
    [[nodiscard]] bool sync(QString* error);
    qint64 size() const;
    // The modification time in ns, and moving it past ns (others see a same-size commit only by
    // the time, see the engine's commit).
    qint64 modifiedNs() const;
    void stampModifiedAfter(qint64 ns);

    // Writes header bytes 1..7 (today's date and the record count) and, after the last
    // record, the 0x1A end marker (never cutting the file: what lies beyond is left as it is).
    [[nodiscard]] bool writeRecordCount(quint32 count, QString* error);

    [[nodiscard]] bool lock(LockKind kind, int timeoutMs, QString* error);
    void unlock();
    // True (with a message) when the file holds whole records beyond the header's count: another
    // program appended and did not count them, or a copy was cut. Writers refuse such a table
    // (a write would set the count and lose those records); repairRecordCount mends it.
    bool holdsUncountedRecords(QString* error) const;
    LockKind lockKind() const { return lock_; }

private:
    DbfFile() = default;
    void noteOwnWrite();
    QString path_;
    std::intptr_t fd_ = -1;
    bool writable_ = false;
    Header header_;
    const TextCodec* codec_ = nullptr;
    qint64 size_ = 0;
    qint64 mtimeNs_ = 0;
    quint64 inode_ = 0, device_ = 0;
    LockKind lock_ = LockKind::None;
};

// Where a table's lock byte range starts: far beyond any real file size.
constexpr qint64 kLockOffset = qint64(1) << 40;
// The other dBASE programs' lock bytes (see LockKind): [1,000,000,000, 0x7FFFFFFE].
constexpr qint64 kForeignLockStart = 1000000000;
constexpr qint64 kForeignLockLength = qint64(0x7FFFFFFE) - kForeignLockStart + 1;
constexpr int kDefaultBusyTimeoutMs = 5000;

// Structural operations. Each takes the exclusive lock (timeoutMs), writes the result to a
// temporary file in the same folder, fsyncs it and renames it over the original, so a crash
// leaves either the old or the new file. Each returns false with a Romanian message naming the
// file on error, the original untouched.
[[nodiscard]] bool createTable(const QString& path, const QList<FieldSpec>& columns, QString* error);
[[nodiscard]] bool packTable(const QString& path, QString* error, int timeoutMs = kDefaultBusyTimeoutMs);
[[nodiscard]] bool addColumns(const QString& path, const QList<FieldSpec>& columns, QString* error,
                              int timeoutMs = kDefaultBusyTimeoutMs);
[[nodiscard]] bool dropColumns(const QString& path, const QStringList& columns, QString* error,
                               int timeoutMs = kDefaultBusyTimeoutMs);
// Keeps every row; values longer than a reduced width are cut (numbers that no longer fit
// become blank).
[[nodiscard]] bool setColumnWidth(const QString& path, const QString& column, int width, QString* error,
                                  int timeoutMs = kDefaultBusyTimeoutMs);
// Sets the header's record count to the whole records the file holds, after keeping a copy of
// the file beside it (backupPath, when given, tells its name; empty when nothing needed mending).
// Exclusive lock; refuses a table with a pending journal.
bool repairRecordCount(const QString& path, QString* backupPath, QString* error,
                       int timeoutMs = kDefaultBusyTimeoutMs);
// Writes 0 at header byte 28 and deletes the sibling .mdx (any case). Does nothing when the file
// cannot be opened.
void detachIndex(const QString& path);

// The sibling journal a writer leaves while applying a commit (owned by the SQL engine). A
// structural operation refuses to run while a journal exists (looked for under the lock, so a
// commit in progress is waited for, not mistaken for a crashed one).
QString journalPathFor(const QString& tablePath); // path + "-journal"

} // namespace dbf
