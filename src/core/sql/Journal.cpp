// Rollback journals of the SQL engine's commits: their file format, hot-journal recovery and crash points.
#include "Journal.h"

#include "OsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <cstring>

namespace sql::journal {

namespace {

// Journals of this version (magic ...3) keep of each record the span the commit changes, with
// its offset, and end with a word-wise checksum. Those of earlier versions are still read, so an
// upgrade after a crash rolls back: whole records with the same checksum (...2), or with a
// byte-wise FNV-1a (...1). Super-journals keep FNV-1a: they are small.
constexpr char kMagic[8] = {'T', 'R', 'V', 'J', 'R', 'N', 'L', '1'};
constexpr char kMagic2[8] = {'T', 'R', 'V', 'J', 'R', 'N', 'L', '2'};
constexpr char kMagic3[8] = {'T', 'R', 'V', 'J', 'R', 'N', 'L', '3'};

quint64 fnv1a(const char* p, qint64 n) {
    quint64 h = 1469598103934665603ULL;
    for (qint64 i = 0; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ULL;
    }
    return h;
}

// FNV-1a over 8-byte little-endian words (the tail byte-wise), then mixed: as good at telling a
// torn or damaged journal as the byte-wise form, eight times fewer multiplications.
quint64 wordSum(const char* p, qint64 n) {
    quint64 h = 1469598103934665603ULL ^ quint64(n);
    qint64 i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        h ^= w;
        h *= 1099511628211ULL;
        h ^= h >> 29;
    }
    for (; i < n; ++i) {
        h ^= static_cast<unsigned char>(p[i]);
        h *= 1099511628211ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

template <typename T> void put(QByteArray& b, T v) {
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
}
void putBytes(QByteArray& b, const QByteArray& v) {
    put<quint32>(b, quint32(v.size()));
    b.append(v);
}

struct Reader {
    const QByteArray& b;
    qint64 pos = 0;
    bool ok = true;
    template <typename T> T get() {
        T v{};
        if (pos + qint64(sizeof v) > b.size()) {
            ok = false;
            return v;
        }
        std::memcpy(&v, b.constData() + pos, sizeof v);
        pos += sizeof v;
        return v;
    }
    QByteArray bytes(qint64 n) {
        if (n < 0 || pos + n > b.size()) {
            ok = false;
            return {};
        }
        QByteArray r = b.mid(pos, n);
        pos += n;
        return r;
    }
    QByteArray sized() { return bytes(get<quint32>()); }
};

QString sysError(const QString& what, const QString& path) {
    return QStringLiteral("%1 %2: %3").arg(what, path, dbf::os::lastError());
}

// Writes a whole small file in two halves (a crash point between them leaves a torn file).
bool writeFileDurably(const QString& path, const QByteArray& data, QString* error) {
    crashPoint();
    const dbf::os::Handle fd = dbf::os::open(path, dbf::os::Open::CreateTruncate);
    if (fd == dbf::os::kNoHandle) {
        if (error) *error = sysError(QStringLiteral("Nu se poate crea jurnalul"), path);
        return false;
    }
    const qint64 half = data.size() / 2;
    bool ok = dbf::os::writeAt(fd, data.constData(), half, 0);
    if (ok) {
        crashPoint([&] { dbf::os::writeAt(fd, data.constData() + half, (data.size() - half) / 2, half); });
        ok = dbf::os::writeAt(fd, data.constData() + half, data.size() - half, half);
    }
    if (ok) {
        crashPoint();
        ok = dbf::os::sync(fd);
    }
    if (!ok && error) *error = sysError(QStringLiteral("Nu se poate scrie jurnalul"), path);
    dbf::os::close(fd);
    // The journal's own bytes are synced above. A folder that refuses fsync (some network file
    // systems do) leaves the new name to the file system's ordering; refusing every write there
    // would make the shared data folder unusable, so the write stands.
    if (ok) (void)syncFolderOf(path);
    return ok;
}

bool readWholeFile(const QString& path, QByteArray* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *out = f.readAll();
    return true;
}

} // namespace

#ifdef TERMIVA_CRASH_POINTS
void crashPoint(const std::function<void()>& tornWrite) {
    static const long target = [] {
        const char* v = std::getenv("TERMIVA_CRASH_POINT");
        return v ? std::strtol(v, nullptr, 10) : 0L;
    }();
    static const bool torn = [] {
        const char* v = std::getenv("TERMIVA_CRASH_TORN");
        return v && *v == '1';
    }();
    static long reached = 0;
    if (target > 0 && ++reached == target) {
        if (torn && tornWrite) tornWrite();
        std::_Exit(137);
    }
}
#endif

bool exists(const QString& path) {
    return dbf::os::exists(path);
}

bool syncFolderOf(const QString& path) {
    return dbf::os::syncFolderOf(path);
}

bool removeFile(const QString& path, QString* error) {
    crashPoint();
    if (!dbf::os::remove(path)) {
        if (error) *error = sysError(QStringLiteral("Nu se poate sterge jurnalul"), path);
        return false;
    }
    // As in write: a folder that refuses fsync keeps the removal in the file system's order.
    (void)syncFolderOf(path);
    return true;
}

bool write(const QString& journalPath, const Image& image, QString* error, qint64* bytesWritten) {
    qint64 size = 64 + image.superPath.size() * 3 + image.header.size() + image.tail.size();
    for (const auto& rec : image.records)
        size += 16 + rec.bytes.size();
    QByteArray b;
    b.reserve(size);
    b.append(kMagic3, sizeof kMagic3);
    putBytes(b, image.superPath.toUtf8());
    put<qint64>(b, image.size);
    putBytes(b, image.header);
    put<qint64>(b, image.recordCount);
    put<quint32>(b, image.recordLength);
    put<qint64>(b, image.recordsOffset);
    putBytes(b, image.tail);
    put<quint32>(b, quint32(image.records.size()));
    for (const auto& rec : image.records) {
        put<qint64>(b, rec.index);
        put<quint32>(b, rec.offset);
        put<quint32>(b, quint32(rec.bytes.size()));
        b.append(rec.bytes);
    }
    put<quint64>(b, wordSum(b.constData(), b.size()));
    if (bytesWritten) *bytesWritten = b.size();
    return writeFileDurably(journalPath, b, error);
}

ReadResult read(const QString& journalPath, Image* out) {
    QByteArray b;
    if (!exists(journalPath) || !readWholeFile(journalPath, &b)) return ReadResult::Absent;
    if (b.size() < qint64(sizeof kMagic + 8)) return ReadResult::Invalid;
    const bool v3 = std::memcmp(b.constData(), kMagic3, sizeof kMagic3) == 0;
    const bool v2 = std::memcmp(b.constData(), kMagic2, sizeof kMagic2) == 0;
    if (!v3 && !v2 && std::memcmp(b.constData(), kMagic, sizeof kMagic) != 0) return ReadResult::Invalid;
    quint64 stored;
    std::memcpy(&stored, b.constData() + b.size() - 8, 8);
    if ((v3 || v2 ? wordSum(b.constData(), b.size() - 8) : fnv1a(b.constData(), b.size() - 8)) != stored)
        return ReadResult::Invalid;
    Reader r{b};
    r.pos = sizeof kMagic;
    Image img;
    img.superPath = QString::fromUtf8(r.sized());
    img.size = r.get<qint64>();
    img.header = r.sized();
    img.recordCount = r.get<qint64>();
    img.recordLength = r.get<quint32>();
    img.recordsOffset = r.get<qint64>();
    img.tail = r.sized();
    const quint32 n = r.get<quint32>();
    for (quint32 i = 0; i < n && r.ok; ++i) {
        const qint64 index = r.get<qint64>();
        if (!v3) {
            img.records.emplace_back(index, r.bytes(img.recordLength));
            continue;
        }
        const quint32 offset = r.get<quint32>(), length = r.get<quint32>();
        if (quint64(offset) + length > img.recordLength) return ReadResult::Invalid;
        img.records.emplace_back(index, r.bytes(length), offset);
    }
    if (!r.ok || r.pos != b.size() - 8) return ReadResult::Invalid;
    *out = std::move(img);
    return ReadResult::Valid;
}

bool restore(dbf::DbfFile& file, const Image& image, QString* error) {
    for (const auto& rec : image.records)
        if (!rec.bytes.isEmpty() &&
            !file.writeAt(image.recordsOffset + rec.index * image.recordLength + rec.offset,
                          rec.bytes.constData(), rec.bytes.size(), error))
            return false;
    const qint64 end = image.recordsOffset + image.recordCount * image.recordLength;
    if (!image.tail.isEmpty() && !file.writeAt(end, image.tail.constData(), image.tail.size(), error))
        return false;
    if (!file.writeAt(0, image.header.constData(), image.header.size(), error)) return false;
    if (!file.truncate(image.size, error)) return false;
    return file.sync(error);
}

bool writeSuper(const QString& superPath, const QStringList& journals, QString* error) {
    QByteArray b(kMagic, sizeof kMagic);
    b.append(journals.join(QLatin1Char('\n')).toUtf8());
    put<quint64>(b, fnv1a(b.constData(), b.size()));
    return writeFileDurably(superPath, b, error);
}

namespace {
// False for a super-journal cut short (its writer died before finishing it, so before applying anything).
bool readSuper(const QString& superPath, QStringList* journals) {
    QByteArray b;
    if (!readWholeFile(superPath, &b) || b.size() < qint64(sizeof kMagic + 8) ||
        std::memcmp(b.constData(), kMagic, sizeof kMagic) != 0)
        return false;
    quint64 stored;
    std::memcpy(&stored, b.constData() + b.size() - 8, 8);
    if (fnv1a(b.constData(), b.size() - 8) != stored) return false;
    *journals = QString::fromUtf8(b.mid(sizeof kMagic, b.size() - sizeof kMagic - 8))
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return true;
}
// A commit only ever writes header bytes 1..7: the lengths and the field descriptors of the file
// a journal was written for are still the ones on disk.
bool belongsTo(const dbf::Header& h, const QByteArray& headerNow, const Image& img) {
    return img.header.size() == h.headerLength && img.recordLength == h.recordLength &&
           img.recordsOffset == h.headerLength && img.header.size() >= 32 &&
           headerNow.mid(8, 4) == img.header.mid(8, 4) && headerNow.mid(32) == img.header.mid(32);
}
} // namespace

QString superPathFor(const QString& folder, qint64 pid, quint64 random) {
    return QDir(folder).absolutePath() +
           QStringLiteral("/.termiva-%1-%2.super").arg(pid).arg(random, 16, 16, QLatin1Char('0'));
}

bool isOwnSuperPath(const QString& journalPath, const QString& superPath) {
    static const QRegularExpression name(QStringLiteral("^\\.termiva-[0-9]{1,10}-[0-9a-f]{16}\\.super$"));
    const QFileInfo s(superPath), j(journalPath);
    return s.isAbsolute() && !superPath.contains(QLatin1String("/../")) &&
           !superPath.contains(QLatin1String("/./")) && name.match(s.fileName()).hasMatch() &&
           QDir::cleanPath(s.absolutePath()) == QDir::cleanPath(j.absolutePath());
}

bool recover(dbf::DbfFile& file, QString* error) {
    const QString jpath = dbf::journalPathFor(file.path());
    Image img;
    switch (read(jpath, &img)) {
    case ReadResult::Absent:
        return true;
    case ReadResult::Invalid:
        // A journal is complete before the table is touched: a torn one means nothing was applied.
        return removeFile(jpath, error);
    case ReadResult::Valid:
        break;
    }
    // The engine names a super-journal only beside its journals, with its own pattern. A journal
    // naming anything else was not written by it: nothing it says is acted on (no file removed,
    // nothing restored), and the table waits for someone to look at it.
    if (!img.superPath.isEmpty() && !isOwnSuperPath(jpath, img.superPath)) {
        if (error)
            *error = QStringLiteral(
                         "Jurnalul %1 al tabelei nu a fost scris de program (numeste fisierul %2, din afara "
                         "dosarului sau cu alt nume); nu a fost folosit. Mutati jurnalul din dosar dupa "
                         "ce il verificati, apoi reluati operatia.")
                         .arg(QDir::toNativeSeparators(jpath), QDir::toNativeSeparators(img.superPath));
        return false;
    }
    QByteArray headerNow(file.header().headerLength, Qt::Uninitialized);
    if (!file.readAt(0, headerNow.data(), headerNow.size(), error)) return false;
    if (!belongsTo(file.header(), headerNow, img))
        return removeFile(jpath, error); // left by another file under this name
    if (!img.superPath.isEmpty() && !exists(img.superPath))
        return removeFile(jpath, error) &&
               file.refresh(error); // committed, or stopped before applying anything
    // A commit over tables in several folders keeps one super-journal per folder; those of the
    // other folders name the first one, whose removal is the commit point. It is only looked at.
    QStringList journals;
    const bool superRead = !img.superPath.isEmpty() && readSuper(img.superPath, &journals);
    if (superRead && !journals.isEmpty() && journals.first().startsWith(QLatin1Char('='))) {
        const QString primary = journals.takeFirst().mid(1);
        if (!isOwnSuperPath(primary, primary)) {
            if (error)
                *error = QStringLiteral(
                             "Jurnalul %1 al tabelei nu a fost scris de program; nu a fost folosit. Mutati "
                             "jurnalul din dosar dupa ce il verificati, apoi reluati operatia.")
                             .arg(QDir::toNativeSeparators(jpath));
            return false;
        }
        if (!exists(primary)) { // committed: this folder's super-journal goes with its last journal
            if (!removeFile(jpath, error)) return false;
            bool anyLeft = false;
            for (const QString& j : journals)
                anyLeft = anyLeft || exists(j);
            // Committed: the super-journal names no journal left, and one that stays is read only
            // through a journal that names it.
            if (!anyLeft) (void)removeFile(img.superPath, nullptr);
            return file.refresh(error);
        }
    }
    if (!restore(file, img, error)) return false;
    if (!removeFile(jpath, error)) return false;
    if (!img.superPath.isEmpty()) {
        bool anyLeft = false;
        if (superRead)
            for (const QString& j : journals)
                anyLeft = anyLeft || exists(j);
        // The super-journal names no journal left; one that stays is ignored by every reader.
        if (!anyLeft) (void)removeFile(img.superPath, nullptr);
    }
    return file.refresh(error);
}

} // namespace sql::journal
