// Structural operations: create, pack, add/drop columns, change a width, detach the index file.
// Each rewrite goes to a temporary file in the same folder that is renamed over the original.
#include "Clock.h"
#include "DbfFileUtil.h"
#include "DbfFormat.h"
#include "OsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cstring>
#include <functional>

namespace dbf {

using namespace fileutil;

namespace {

// Returns true when the caller must stop, with the error already filled in; false leaves the error
// untouched. This is the reverse of most functions here, where false is the failure.
bool journalPresent(const QString& path, QString* error) {
    if (!QFileInfo::exists(journalPathFor(path))) return false;
    fail(error, QStringLiteral("Tabela %1 are o scriere neterminata (jurnalul %2); deschideti intai baza "
                               "de date in program pentru a fi refacuta, apoi reluati operatia.")
                    .arg(shown(path), shown(journalPathFor(path))));
    return true;
}

// A temporary sibling file, removed unless it was renamed into place.
class TempFile {
public:
    // Call order is create, write as often as needed, finish, then renameOver or linkNew. Leaving
    // the scope earlier closes and deletes the temporary file, so callers can simply return on an
    // error.
    explicit TempFile(const QString& target) : target_(target) {}
    ~TempFile() {
        os::close(fd_);
        if (!name_.isEmpty()) os::remove(name_);
    }
    // like: the file being replaced, whose permissions the new one keeps; none for a new table.
    bool create(const DbfFile* like, QString* error) {
        const QFileInfo fi(target_);
        // Being in the target's own folder keeps the later rename or link within one directory.
        // The leading dot, ".tmp" and the suffix form the pattern that removeStaleTemporaries
        // looks for, so the two must change together.
        const QString stem =
            fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".tmp");
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = stem + QString::number(QRandomGenerator::global()->generate(), 36);
            fd_ = os::open(name, os::Open::CreateNew);
            if (fd_ != os::kNoHandle) {
                // Set only once the file has been created here, so the destructor cannot remove a
                // file that some other program made under a name that was tried.
                name_ = name;
                if (like) os::setModeLike(fd_, like->handle());
                return true;
            }
            // A name that is taken is worth another random try. If nothing exists under it, the
            // open failed for some other reason, which a new name would not cure.
            if (!os::exists(name)) break;
        }
        return fail(error, QStringLiteral("Nu se poate crea un fisier temporar langa %1: %2")
                               .arg(shown(target_), os::lastError()));
    }
    // The offset is absolute, which lets rewrite put the records down first and come back to the
    // header at offset 0.
    bool write(const char* p, qint64 len, qint64 offset, QString* error) {
        if (!os::writeAt(fd_, p, len, offset))
            return fail(error, QStringLiteral("Nu se poate scrie fisierul temporar pentru %1: %2")
                                   .arg(shown(target_), os::lastError()));
        return true;
    }
    // Must succeed before the file gets its final name: the contents are synced first, so that
    // name is not given to data still waiting to reach the disk. The handle is reset so that the
    // destructor does not close the same one twice.
    bool finish(QString* error) {
        if (!os::sync(fd_))
            return fail(error, QStringLiteral("Nu se poate salva pe disc fisierul temporar pentru %1: %2")
                                   .arg(shown(target_), os::lastError()));
        os::close(fd_);
        fd_ = os::kNoHandle;
        return true;
    }
    // Atomically replaces the target.
    bool renameOver(QString* error) {
        if (!os::rename(name_, target_))
            return fail(
                error,
                QStringLiteral("Tabela %1 nu poate fi inlocuita: %2").arg(shown(target_), os::lastError()));
        // An empty name tells the destructor there is nothing left to remove. The folder is synced
        // as well because the rename is a change to the directory, not to the file; its result is
        // not checked, since the replacement has already happened.
        name_.clear();
        os::syncFolderOf(target_);
        return true;
    }
    // Puts the file at the target only when no file is there yet.
    bool linkNew(QString* error) {
        // Tells a target that already exists apart from other link failures, so that each gets its
        // own message.
        bool taken = false;
        if (os::linkNew(name_, target_, &taken)) {
            os::syncFolderOf(target_);
            return true; // a second name: the temporary one is removed by the destructor
        }
        if (taken) return fail(error, QStringLiteral("Tabela %1 exista deja.").arg(shown(target_)));
        return fail(error,
                    QStringLiteral("Tabela %1 nu poate fi creata: %2").arg(shown(target_), os::lastError()));
    }

private:
    QString target_;
    // Empty before create succeeds and after renameOver; at other times it names a file this
    // object still has to delete.
    QString name_;
    os::Handle fd_ = os::kNoHandle;
};

// Removes the hidden temporary files a killed rewrite of this table left (".NAME.tmpXXXX"). Only
// under the table's exclusive lock: no rewrite of it can be running then.
void removeStaleTemporaries(const QString& path) {
    const QFileInfo fi(path);
    QDir dir(fi.absolutePath());
    const QString prefix = QStringLiteral(".") + fi.fileName() + QStringLiteral(".tmp");
    // The table's file name becomes part of a wildcard here, so characters such as [ or ? in it
    // act as a pattern, and QDir matches without regard to case by default. The result can
    // therefore include files of other tables; the loop below checks each name exactly.
    const QStringList entries =
        dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        const QString rest = name.mid(prefix.size());
        bool plain = !rest.isEmpty();
        // The suffix comes from QString::number in base 36, which yields digits and lower-case
        // letters only. For A.dbf, ".A.dbf.tmp1z9k" is removed, while ".A.dbf.tmp" and
        // ".A.dbf.tmp1.bak" stay.
        for (QChar c : rest)
            plain = plain && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'));
        if (plain && name.startsWith(prefix)) dir.remove(name);
    }
}

// Opens the table for a rewrite: exclusive lock on the file the path names now, no pending journal.
std::unique_ptr<DbfFile> openLocked(const QString& path, int timeoutMs, QString* error) {
    // A rewrite replaces the file under the path, so a lock obtained after waiting may belong to a
    // file the path no longer names. Each retry drops that handle and opens the path again. The
    // timeout applies to each attempt, not to the five together.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::unique_ptr<DbfFile> f = DbfFile::open(path, true, error);
        if (!f) return nullptr;
        if (!f->lock(LockKind::Exclusive, timeoutMs, error)) return nullptr;
        if (f->replacedOnDisk()) continue; // another rewrite finished while we waited: lock the new file
        // The header was read before the lock was held, and another writer may have changed the
        // table during the wait, so it is read again before anyone relies on its counts.
        if (!f->refresh(error)) return nullptr;
        // Only now is a journal a crashed writer's: before the lock it may be a commit under way.
        if (journalPresent(path, error)) return nullptr;
        removeStaleTemporaries(path);
        return f;
    }
    fail(error, QStringLiteral("Tabela %1 este rescrisa continuu de alt program; incercati din nou.")
                    .arg(shown(path)));
    return nullptr;
}

// As openLocked, for a rewrite that keeps only the counted records: refuses uncounted ones.
std::unique_ptr<DbfFile> openExclusive(const QString& path, int timeoutMs, QString* error) {
    // Rewrites copy h.recordCount records, so rows beyond the count would be lost without notice.
    // repairRecordCount calls openLocked directly because such rows are exactly what it works on.
    std::unique_ptr<DbfFile> f = openLocked(path, timeoutMs, error);
    if (f && f->holdsUncountedRecords(error)) return nullptr;
    return f;
}

using RecordMapper = std::function<bool(const char* in, QByteArray& out)>; // false: drop the record

// Writes header (with the final count patched in) and mapped records to a temp file, renames it.
bool rewrite(DbfFile& src, QByteArray header, int newRecordLength, const RecordMapper& map, QString* error) {
    // On every failure before the rename the source table is left as it was, and tmp removes its
    // own file on the way out.
    TempFile tmp(src.path());
    if (!tmp.create(&src, error)) return false;
    const Header& h = src.header();
    // About 1 MiB of records is read at a time: with 100-byte records that is 1048576 / 100 =
    // 10485. The inner qMax avoids a division by zero, the outer one keeps the loop advancing when
    // a record is larger than the block.
    const qint64 chunk = qMax<qint64>(1, (1 << 20) / qMax<int>(1, h.recordLength));
    // The same out buffer serves all records and still holds the previous one when map is called,
    // so a mapper must overwrite it completely and keep its size.
    QByteArray in, out(newRecordLength, ' '), outBuf;
    qint64 written = 0;
    // Records start right after the header, so header must already have its final size. It is
    // written last, because the number of kept records is known only after the loop.
    qint64 pos = header.size();
    for (qint64 i = 0; i < h.recordCount; i += chunk) {
        const qint64 n = qMin(chunk, h.recordCount - i);
        in.resize(n * h.recordLength);
        if (!src.readRecords(i, n, in.data(), error)) return false;
        outBuf.clear();
        for (qint64 k = 0; k < n; ++k) {
            if (map(in.constData() + k * h.recordLength, out)) {
                outBuf.append(out);
                ++written;
            }
        }
        if (!tmp.write(outBuf.constData(), outBuf.size(), pos, error)) return false;
        pos += outBuf.size();
    }
    // The count field in the header has four bytes; a larger number would be cut off silently.
    if (written > qint64(UINT32_MAX))
        return fail(error, QStringLiteral("Tabela %1 are prea multe inregistrari.").arg(shown(src.path())));
    const QDate today = Clock::today();
    // Bytes 1 to 3 hold the date of the change, with the year counted from 1900: 2024 is stored as
    // 124. Bytes 4 to 7 hold the count, lowest byte first: 300 becomes 2C 01 00 00.
    header[1] = char(qBound(0, today.year() - 1900, 255));
    header[2] = char(today.month());
    header[3] = char(today.day());
    for (int b = 0; b < 4; ++b)
        header[4 + b] = char((quint64(written) >> (8 * b)) & 0xFF);
    header[28] = 0; // any index file no longer matches the rows
    // The end marker goes at pos, directly after the last kept record, or directly after the
    // header when no record was kept.
    const char eof = 0x1A;
    if (!tmp.write(header.constData(), header.size(), 0, error) || !tmp.write(&eof, 1, pos, error))
        return false;
    // The rename is reached only if the sync succeeded. The caller's handle still refers to the
    // replaced file afterwards, which is what replacedOnDisk reports to those waiting for the
    // lock.
    return tmp.finish(error) && tmp.renameOver(error);
}

// Restructuring writes the plain layout; refuse tables whose columns that layout cannot keep.
bool plainLayout(const DbfFile& f, QString* error) {
    // Needed by restructure, which builds a new header from the field list. packTable skips this
    // check because it carries the old header bytes over unchanged.
    for (const FieldDef& d : f.header().fields) {
        switch (d.type) {
        case FieldType::Character:
        case FieldType::Numeric:
        case FieldType::Float:
        case FieldType::Date:
        case FieldType::Logical:
            break;
        default:
            return fail(error, QStringLiteral("Tabela %1 are coloana %2 de un tip care nu poate fi pastrat "
                                              "la schimbarea structurii.")
                                   .arg(shown(f.path()), QString::fromLatin1(d.name)));
        }
    }
    if (!f.header().systemFields.isEmpty())
        return fail(error,
                    QStringLiteral("Tabela %1 are coloane ascunse care nu pot fi pastrate la schimbarea "
                                   "structurii.")
                        .arg(shown(f.path())));
    return true;
}

// The offset is left out on purpose: layoutFields works out new positions once the list of columns
// is final.
FieldSpec specOf(const FieldDef& d) {
    FieldSpec s;
    s.name = QString::fromLatin1(d.name);
    s.type = d.type;
    s.width = d.width;
    s.decimals = d.decimals;
    return s;
}

// The zero count is a placeholder that rewrite overwrites with the number of records written.
QByteArray headerFor(const DbfFile& f, const QList<FieldDef>& fields) {
    QByteArray h = buildHeader(fields, 0, Clock::today());
    h[29] = char(f.header().languageDriver); // the bytes keep their code page
    return h;
}

// Always returns false, so a caller can return it directly. The table's name is added only when
// the message does not already contain it, and a null error is accepted.
bool withContext(const QString& path, QString* error) {
    if (error && !error->contains(shown(path)))
        *error = QStringLiteral("Tabela %1: %2").arg(shown(path), *error);
    return false;
}

// Copies kept fields (old index -> new index) into a blank new record.
struct FieldCopy {
    int from;
    int to;
};

} // namespace

QString journalPathFor(const QString& tablePath) {
    return tablePath + QStringLiteral("-journal");
}

// The columns are laid out before the disk is touched, so a bad definition leaves nothing behind.
// The existence check gives an early answer; linkNew repeats it at the moment of creation, in case
// another program made the table in between. A leftover journal under this name also stops the
// creation.
bool createTable(const QString& path, const QList<FieldSpec>& columns, QString* error) {
    QList<FieldDef> fields;
    if (!layoutFields(columns, &fields, error)) return withContext(path, error);
    if (QFileInfo::exists(path))
        return fail(error, QStringLiteral("Tabela %1 exista deja.").arg(shown(path)));
    if (journalPresent(path, error)) return false;
    TempFile tmp(path);
    if (!tmp.create(nullptr, error)) return false;
    // An empty table is just the header followed by the end marker.
    QByteArray bytes = buildHeader(fields, 0, Clock::today());
    bytes.append(char(0x1A));
    if (!tmp.write(bytes.constData(), bytes.size(), 0, error) || !tmp.finish(error)) return false;
    return tmp.linkNew(error);
}

// Removes the records marked as deleted and keeps the order of the rest. The header is taken over
// byte for byte, so column definitions are not interpreted; rewrite then updates the date, the
// count and the index flag.
bool packTable(const QString& path, QString* error, int timeoutMs) {
    std::unique_ptr<DbfFile> f = openExclusive(path, timeoutMs, error);
    if (!f) return false;
    const Header& h = f->header();
    QByteArray header(h.headerLength, '\0');
    if (!f->readAt(0, header.data(), header.size(), error)) return false;
    return rewrite(
        *f, header, h.recordLength,
        [](const char* in, QByteArray& out) {
            // The first byte of a record is its deletion mark. Returning false leaves the record
            // out of both the output and the count.
            if (in[0] == '*') return false;
            std::memcpy(out.data(), in, size_t(out.size()));
            return true;
        },
        error);
}

namespace {

// Common path of the three column operations. plan lists the new columns and which old field feeds
// which new one, and sets the error itself when it refuses; copy then moves one field of one
// record. Deleted records are carried over, unlike in packTable.
bool restructure(const QString& path, int timeoutMs, QString* error,
                 const std::function<bool(const DbfFile&, QList<FieldSpec>*, QList<FieldCopy>*)>& plan,
                 const std::function<void(const FieldDef&, const char*, const FieldDef&, char*)>& copy) {
    std::unique_ptr<DbfFile> f = openExclusive(path, timeoutMs, error);
    if (!f) return false;
    if (!plainLayout(*f, error)) return false;
    QList<FieldSpec> specs;
    QList<FieldCopy> copies;
    if (!plan(*f, &specs, &copies)) return false;
    QList<FieldDef> fields;
    if (!layoutFields(specs, &fields, error)) return withContext(path, error);
    Header nh;
    nh.fields = fields;
    // Offsets count from the start of the record, including the deletion mark, so the end of the
    // last field is the record length: offset 11 and width 8 give 19. This needs at least one
    // column, which is why dropColumns refuses to remove them all.
    nh.recordLength = quint16(fields.last().offset + fields.last().width);
    const QByteArray blank = blankRecord(nh);
    const QList<FieldDef> oldFields = f->header().fields;
    return rewrite(
        *f, headerFor(*f, fields), nh.recordLength,
        [&](const char* in, QByteArray& out) {
            // Starting from the blank record clears what the previous record left in out, and
            // gives blank contents to new columns and to any part a copy does not fill.
            std::memcpy(out.data(), blank.constData(), size_t(blank.size()));
            out[0] = in[0] == '*' ? '*' : ' ';
            for (const FieldCopy& c : copies)
                copy(oldFields[c.from], in, fields[c.to], out.data());
            return true;
        },
        error);
}

// Copies from the left, up to the shorter width: going from 10 to 6 keeps the first 6 bytes, going
// from 6 to 10 leaves the last 4 as they were in the blank record.
void copySame(const FieldDef& from, const char* in, const FieldDef& to, char* out) {
    std::memcpy(out + to.offset, in + from.offset, size_t(qMin(from.width, to.width)));
}

} // namespace

bool addColumns(const QString& path, const QList<FieldSpec>& columns, QString* error, int timeoutMs) {
    if (columns.isEmpty())
        return fail(error,
                    QStringLiteral("Nu s-a cerut nicio coloana noua pentru tabela %1.").arg(shown(path)));
    return restructure(
        path, timeoutMs, error,
        [&](const DbfFile& f, QList<FieldSpec>* specs, QList<FieldCopy>* copies) {
            const QList<FieldDef>& old = f.header().fields;
            // Existing columns keep their index, as the new ones are appended after them. New
            // columns get no copy entry and so stay blank in the existing records.
            for (int i = 0; i < old.size(); ++i) {
                specs->append(specOf(old[i]));
                copies->append({i, i});
            }
            for (const FieldSpec& s : columns) {
                if (f.header().fieldIndex(s.name.trimmed().toLatin1()) >= 0)
                    return fail(error, QStringLiteral("Tabela %1 are deja coloana %2.")
                                           .arg(shown(path), s.name.trimmed().toUpper()));
                specs->append(s);
            }
            return true;
        },
        copySame);
}

bool dropColumns(const QString& path, const QStringList& columns, QString* error, int timeoutMs) {
    if (columns.isEmpty())
        return fail(error,
                    QStringLiteral("Nu s-a cerut nicio coloana de sters din tabela %1.").arg(shown(path)));
    return restructure(
        path, timeoutMs, error,
        [&](const DbfFile& f, QList<FieldSpec>* specs, QList<FieldCopy>* copies) {
            const QList<FieldDef>& old = f.header().fields;
            // Marking first and building the list afterwards makes it harmless to name a column
            // twice, and an unknown name stops the operation before anything is written.
            QList<bool> dropped(old.size(), false);
            for (const QString& c : columns) {
                const int i = f.header().fieldIndex(c.trimmed().toLatin1());
                if (i < 0)
                    return fail(error, QStringLiteral("Tabela %1 nu are coloana %2.")
                                           .arg(shown(path), c.trimmed().toUpper()));
                dropped[i] = true;
            }
            for (int i = 0; i < old.size(); ++i) {
                if (dropped[i]) continue;
                // The copy entry comes before the append, while the size of specs is still the new
                // index of this column. Dropping column 1 of three gives the pairs 0 to 0 and 2 to
                // 1.
                copies->append({i, int(specs->size())});
                specs->append(specOf(old[i]));
            }
            if (specs->isEmpty())
                return fail(error,
                            QStringLiteral("Tabela %1 nu poate ramane fara nicio coloana.").arg(shown(path)));
            return true;
        },
        copySame);
}

bool setColumnWidth(const QString& path, const QString& column, int width, QString* error, int timeoutMs) {
    return restructure(
        path, timeoutMs, error,
        [&](const DbfFile& f, QList<FieldSpec>* specs, QList<FieldCopy>* copies) {
            const QList<FieldDef>& old = f.header().fields;
            const int target = f.header().fieldIndex(column.trimmed().toLatin1());
            if (target < 0)
                return fail(error, QStringLiteral("Tabela %1 nu are coloana %2.")
                                       .arg(shown(path), column.trimmed().toUpper()));
            const FieldType t = old[target].type;
            if (t != FieldType::Character && t != FieldType::Numeric && t != FieldType::Float)
                return fail(
                    error,
                    QStringLiteral("Latimea coloanei %1 din tabela %2 nu poate fi schimbata (tipul ei are "
                                   "latime fixa).")
                        .arg(QString::fromLatin1(old[target].name), shown(path)));
            // The columns keep their order and number; only the target's width differs. The
            // requested width is not checked here but goes through layoutFields with the other
            // columns.
            for (int i = 0; i < old.size(); ++i) {
                FieldSpec s = specOf(old[i]);
                if (i == target) s.width = width;
                specs->append(s);
                copies->append({i, i});
            }
            return true;
        },
        [](const FieldDef& from, const char* in, const FieldDef& to, char* out) {
            if (from.width == to.width || to.type == FieldType::Character) {
                copySame(from, in, to, out); // text is cut at the new width; the rest stays blank
                return;
            }
            // Numbers keep their stored text right-aligned; one that no longer fits becomes blank.
            const char* p = in + from.offset;
            // Trims blanks and zero bytes on both sides, leaving the number's text in b to e. "
            // 12.50" going from 8 to 6 has 5 characters and lands at position 1, as " 12.50"; at
            // width 4 nothing is copied. A field that is entirely blank gives b equal to e and
            // stays blank.
            int b = 0, e = from.width;
            while (b < e && (p[b] == ' ' || p[b] == '\0'))
                ++b;
            while (e > b && (p[e - 1] == ' ' || p[e - 1] == '\0'))
                --e;
            if (e - b <= to.width) std::memcpy(out + to.offset + to.width - (e - b), p + b, size_t(e - b));
        });
}

// Raises the header's count to the number of records found in the file, after making a copy of the
// whole file. On success, an empty backupPath tells the caller that nothing needed repair.
bool repairRecordCount(const QString& path, QString* backupPath, QString* error, int timeoutMs) {
    if (backupPath) backupPath->clear();
    std::unique_ptr<DbfFile> f = openLocked(path, timeoutMs, error);
    if (!f) return false;
    const Header& h = f->header();
    // Only a header that counts too few records is changed; one that is equal or higher counts as
    // success without a copy.
    if (h.fileRecordCount <= qint64(h.headerRecordCount)) return true;
    if (h.fileRecordCount > qint64(UINT32_MAX))
        return fail(error, QStringLiteral("Tabela %1 are prea multe inregistrari.").arg(shown(path)));
    // The copy first, durably, under a name no table scan attaches.
    const QString copy = path + QDateTime::currentDateTime().toString(
                                    QStringLiteral(".'inainte-de-reparare'-yyyyMMdd-HHmmss-zzz'.bak'"));
    // The target here is the copy, not the table. It is put in place with linkNew, so a copy that
    // already exists under that name is not overwritten and the repair stops instead.
    TempFile tmp(copy);
    if (!tmp.create(f.get(), error)) return false;
    const qint64 size = f->size();
    QByteArray buf;
    // The step is the size of the block just copied, and the last block is shortened to what
    // remains: 2.5 MiB goes over as 1, 1 and 0.5 MiB.
    for (qint64 at = 0; at < size; at += buf.size()) {
        buf.resize(int(qMin<qint64>(1 << 20, size - at)));
        if (!f->readAt(at, buf.data(), buf.size(), error) ||
            !tmp.write(buf.constData(), buf.size(), at, error))
            return false;
    }
    if (!tmp.finish(error) || !tmp.linkNew(error)) return false;
    // Header bytes 4..7 only: the records and whatever follows them stay as they are.
    const quint32 n = quint32(h.fileRecordCount);
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = char((n >> (8 * i)) & 0xFF);
    // The table is changed in place, under the exclusive lock, and only after the copy has been
    // synced and given its name.
    if (!f->writeAt(4, b, 4, error) || !f->sync(error)) return false;
    if (backupPath) *backupPath = copy;
    return f->refresh(error);
}

// Clears the index flag at byte 28 and then deletes the .mdx files that share the table's base
// name. Nothing is reported to the caller, whatever happens.
void detachIndex(const QString& path) {
    const os::Handle fd = os::open(path, os::Open::ReadWrite);
    if (fd == os::kNoHandle) return;
    os::FileInfo st;
    // Writing byte 28 of a shorter file would lengthen it, so such a file is left alone, along
    // with any index file beside it.
    if (!os::infoOf(fd, &st) || st.size < 32) {
        os::close(fd);
        return;
    }
    // Best effort, as documented: a flag that cannot be cleared leaves the table as readable
    // as before (the index file is what the engine never uses), so a failure changes nothing.
    const char zero = 0;
    (void)os::writeAt(fd, &zero, 1, 28);
    (void)os::sync(fd);
    os::close(fd);
    const QFileInfo fi(path);
    QDir dir(fi.absolutePath());
    // The base name runs up to the last dot, so "A.B.dbf" matches "a.b.MDX" but not "A.mdx". The
    // folder is listed without a pattern and compared by hand, so that special characters in the
    // name have no meaning and case does not matter.
    const QString stem = fi.completeBaseName();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : entries) {
        const QFileInfo e(name);
        if (e.completeBaseName().compare(stem, Qt::CaseInsensitive) == 0 &&
            e.suffix().compare(QLatin1String("mdx"), Qt::CaseInsensitive) == 0)
            dir.remove(name);
    }
}

} // namespace dbf
