// An open table file: header, positional record I/O, record count upkeep and OFD byte-range locks.
#include "Clock.h"
#include "DbfFileUtil.h"
#include "DbfFormat.h"
#include "OsFile.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace dbf {

using namespace fileutil;

namespace {

// The sibling .cpg of a table (any case of the extension), or empty.
QByteArray readCpg(const QString& path) {
    const QFileInfo fi(path);
    // completeBaseName drops just the last extension, so stoc.vechi.dbf looks for stoc.vechi.cpg.
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    for (const char* ext : {".cpg", ".CPG", ".Cpg"}) {
        QFile f(base + QLatin1String(ext));
        // The first spelling that opens wins, even when its content is empty, and 256 bytes bound
        // the read.
        if (f.open(QIODevice::ReadOnly)) return f.read(256);
    }
    return QByteArray();
}

QString readError(const QString& path) {
    return QStringLiteral("Fisierul %1 nu poate fi citit: %2").arg(shown(path), os::lastError());
}

} // namespace

// Reads and parses the header of an open file; used by open and refresh.
static bool loadHeader(os::Handle fd, const QString& path, Header* h, os::FileInfo* info, QString* error) {
    if (!os::infoOf(fd, info)) return fail(error, readError(path));
    // The header length is itself in the header, so the fixed 32 bytes are read first and the
    // whole header after them. A shorter file leaves fewer bytes here, and parseHeader refuses it.
    QByteArray bytes(32, '\0');
    qint64 got = 0;
    if (!os::readAt(fd, bytes.data(), 32, 0, &got)) return fail(error, readError(path));
    bytes.truncate(got);
    if (got == 32) {
        const qint64 headerLength = quint8(bytes[8]) | (quint8(bytes[9]) << 8);
        // A damaged length can claim more than the file has; the cap leaves that shortfall for
        // parseHeader to report.
        const qint64 want = qMin<qint64>(headerLength, info->size);
        if (want > 32) {
            bytes.resize(want);
            if (!os::readAt(fd, bytes.data(), want, 0, &got)) return fail(error, readError(path));
            bytes.truncate(got);
        }
    }
    return parseHeader(bytes, info->size, readCpg(path), path, h, error);
}

DbfFile::~DbfFile() {
    os::close(fd_); // also drops its locks
}

std::unique_ptr<DbfFile> DbfFile::open(const QString& path, bool writable, QString* error) {
    // Only a regular file: opening a FIFO for reading waits for a writer forever, a device may
    // do anything. The system layer looks before opening, and again at what it opened.
    os::FileInfo info;
    if (os::infoOf(path, &info) && !info.regular) {
        fail(error, QStringLiteral("%1 nu este un fisier obisnuit.").arg(shown(path)));
        return nullptr;
    }
    const os::Handle fd = os::open(path, writable ? os::Open::ReadWrite : os::Open::Read);
    if (fd == os::kNoHandle) {
        if (os::missing())
            fail(error, QStringLiteral("Tabela %1 nu exista.").arg(shown(path)));
        else
            fail(error,
                 QStringLiteral("Fisierul %1 nu poate fi deschis: %2").arg(shown(path), os::lastError()));
        return nullptr;
    }
    // The object owns the handle from here on, so a failed refresh closes it through the
    // destructor.
    std::unique_ptr<DbfFile> file(new DbfFile());
    file->fd_ = fd;
    file->path_ = path;
    file->writable_ = writable;
    if (!file->refresh(error)) return nullptr;
    return file;
}

bool DbfFile::refresh(QString* error) {
    Header h;
    os::FileInfo info;
    // Everything is read into locals, so a failed refresh leaves the old header, codec and file
    // stamps in place.
    if (!loadHeader(fd_, path_, &h, &info, error)) return false;
    // These stamps were taken before the header bytes were read, so a write landing in between
    // leaves them older than the file and changedOnDisk can still notice it.
    size_ = info.size;
    mtimeNs_ = info.mtimeNs;
    inode_ = info.inode;
    device_ = info.device;
    header_ = h;
    codec_ = &TextCodec::forName(header_.codecName);
    return true;
}

// Looks the file up by path, not by handle, because a file renamed over the path shows there
// alone. A path that cannot be examined counts as changed.
bool DbfFile::changedOnDisk() const {
    os::FileInfo st;
    if (!os::infoOf(path_, &st)) return true;
    return st.inode != inode_ || st.device != device_ || st.size != size_ || st.mtimeNs != mtimeNs_;
}

// Compares the path with the open handle as both are now, not with the stored stamps, so growth in
// place is no replacement.
bool DbfFile::replacedOnDisk() const {
    os::FileInfo byPath, byFd;
    if (!os::infoOf(path_, &byPath) || !os::infoOf(fd_, &byFd)) return true;
    return byPath.inode != byFd.inode || byPath.device != byFd.device;
}

bool DbfFile::readRecords(qint64 index, qint64 count, char* buf, QString* error) const {
    // Checked against the count in memory, not the file as it is now. The message counts from one,
    // so index 4 with count 3 shows as 5..7.
    if (index < 0 || count < 0 || index + count > header_.recordCount)
        return fail(error, QStringLiteral("Tabela %1: inregistrarile %2..%3 nu exista (tabela are %4).")
                               .arg(shown(path_))
                               .arg(index + 1)
                               .arg(index + count)
                               .arg(header_.recordCount));
    const qint64 len = count * header_.recordLength;
    qint64 got = 0;
    if (!os::readAt(fd_, buf, len, header_.recordOffset(index), &got)) return fail(error, readError(path_));
    // Another process may have cut the file since the header was parsed, so a short read is an
    // error and buf may be partly filled.
    if (got != len)
        return fail(error, QStringLiteral("Fisierul %1 s-a scurtat in timpul citirii.").arg(shown(path_)));
    return true;
}

bool DbfFile::readAt(qint64 offset, char* buf, qint64 len, QString* error) const {
    qint64 got = 0;
    if (!os::readAt(fd_, buf, len, offset, &got)) return fail(error, readError(path_));
    if (got != len)
        return fail(error, QStringLiteral("Fisierul %1 este mai scurt decat se astepta.").arg(shown(path_)));
    return true;
}

bool DbfFile::writeAt(qint64 offset, const char* buf, qint64 len, QString* error) {
    if (!writable_)
        return fail(error, QStringLiteral("Tabela %1 este deschisa doar pentru citire.").arg(shown(path_)));
    if (!os::writeAt(fd_, buf, len, offset))
        return fail(error,
                    QStringLiteral("Fisierul %1 nu poate fi scris: %2").arg(shown(path_), os::lastError()));
    noteOwnWrite();
    return true;
}

bool DbfFile::truncate(qint64 size, QString* error) {
    if (!writable_)
        return fail(error, QStringLiteral("Tabela %1 este deschisa doar pentru citire.").arg(shown(path_)));
    if (!os::truncate(fd_, size))
        return fail(error,
                    QStringLiteral("Fisierul %1 nu poate fi scurtat: %2").arg(shown(path_), os::lastError()));
    noteOwnWrite();
    return true;
}

bool DbfFile::sync(QString* error) {
    if (!os::sync(fd_))
        return fail(
            error,
            QStringLiteral("Fisierul %1 nu poate fi salvat pe disc: %2").arg(shown(path_), os::lastError()));
    return true;
}

qint64 DbfFile::size() const {
    os::FileInfo st;
    return os::infoOf(fd_, &st) ? st.size : size_;
}

bool DbfFile::writeRecordCount(quint32 count, QString* error) {
    const QDate today = Clock::today();
    char b[7];
    // The year is one byte counted from 1900, so 2030 becomes 130, and the clamp keeps it from
    // wrapping.
    b[0] = char(qBound(0, today.year() - 1900, 255));
    b[1] = char(today.month());
    b[2] = char(today.day());
    // Lowest byte first: 1000 is 0x3E8 and is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        b[3 + i] = char((count >> (8 * i)) & 0xFF);
    if (!writeAt(1, b, 7, error)) return false;
    // The end marker goes after the last record. Nothing beyond it is cut: bytes there were
    // written by someone else (a record another program appended and has not counted yet is
    // refused earlier, by the writer, see holdsUncountedRecords).
    const qint64 end = header_.recordOffset(count);
    const char eof = 0x1A;
    if (!writeAt(end, &eof, 1, error)) return false;
    // The header in memory follows once both writes have succeeded; fileRecordCount keeps what the
    // last refresh found.
    header_.headerRecordCount = count;
    header_.recordCount = count;
    header_.lastUpdate = today;
    return true;
}

void DbfFile::noteOwnWrite() {
    // Under the exclusive lock only we change the file, so our own writes are not "changes by
    // others"; without it the next changedOnDisk() must still report them.
    os::FileInfo st;
    // The inode and device need no update, since writing through the handle cannot change which
    // file it is.
    if (lock_ == LockKind::Exclusive && os::infoOf(fd_, &st)) {
        size_ = st.size;
        mtimeNs_ = st.mtimeNs;
    }
}

void DbfFile::stampModifiedAfter(qint64 ns) {
    if (os::setModifiedLaterThan(fd_, ns)) noteOwnWrite();
}

qint64 DbfFile::modifiedNs() const {
    os::FileInfo st;
    return os::infoOf(fd_, &st) ? st.mtimeNs : mtimeNs_;
}

namespace {

// Makes one attempt with no waiting; a busy range and a failure both give false. Used for
// unlocking and downgrading.
bool setRange(os::Handle fd, os::Lock type, qint64 start, qint64 len) {
    return os::lockRange(fd, type, start, len) == os::LockResult::Done;
}

} // namespace

bool DbfFile::lock(LockKind kind, int timeoutMs, QString* error) {
    if (kind == LockKind::None) {
        unlock();
        return true;
    }
    // Locks are not counted: taking the same kind twice still needs one unlock, which releases it
    // for both.
    if (kind == lock_) return true;
    if (kind == LockKind::Exclusive && !writable_)
        return fail(error, QStringLiteral("Tabela %1 este deschisa doar pentru citire si nu poate fi blocata "
                                          "pentru scriere.")
                               .arg(shown(path_)));
    // Our own byte first (our processes queue on it), then for a write the other programs' range.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
    auto take = [&](os::Lock type, qint64 start, qint64 len) {
        int sleepMs = 1;
        for (;;) {
            const os::LockResult r = os::lockRange(fd_, type, start, len);
            if (r == os::LockResult::Done) return true;
            if (r == os::LockResult::Failed)
                return fail(
                    error,
                    QStringLiteral("Tabela %1 nu poate fi blocata: %2").arg(shown(path_), os::lastError()));
            // Tested after an attempt, so a timeout of zero still tries once.
            if (std::chrono::steady_clock::now() >= deadline)
                return fail(error, QStringLiteral("Tabela %1 este folosita de alt calculator sau program; "
                                                  "incercati din nou peste putin timp.")
                                       .arg(shown(path_)));
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
            // Waits double from 1 ms up to a ceiling of 20: 1, 2, 4, 8, 16, 20.
            sleepMs = qMin(sleepMs * 2, 20);
        }
    };
    // Taking a range this handle already holds converts it, so moving between shared and exclusive
    // needs no unlock first.
    if (!take(kind == LockKind::Exclusive ? os::Lock::Exclusive : os::Lock::Shared, kLockOffset, 1))
        return false; // what was held is held still
    if (kind == LockKind::Exclusive) {
        if (!take(os::Lock::Exclusive, kForeignLockStart, kForeignLockLength)) {
            // Back to what we held: a shared lock (a downgrade never waits) or none.
            if (lock_ == LockKind::Shared && setRange(fd_, os::Lock::Shared, kLockOffset, 1)) return false;
            // Also reached when the downgrade fails: lock_ must then say None, or later calls
            // would take a lost lock for a held one.
            setRange(fd_, os::Lock::Unlock, kLockOffset, 1);
            lock_ = LockKind::None;
            return false;
        }
    } else if (lock_ == LockKind::Exclusive) {
        setRange(fd_, os::Lock::Unlock, kForeignLockStart, kForeignLockLength);
    }
    lock_ = kind;
    return true;
}

void DbfFile::unlock() {
    if (lock_ == LockKind::None) return;
    // Given back in reverse order, so another of our processes that gets the byte does not find
    // the range still held by us.
    if (lock_ == LockKind::Exclusive) setRange(fd_, os::Lock::Unlock, kForeignLockStart, kForeignLockLength);
    setRange(fd_, os::Lock::Unlock, kLockOffset, 1);
    lock_ = LockKind::None;
}

bool DbfFile::holdsUncountedRecords(QString* error) const {
    // Judged from the header of the last refresh, so refresh under the lock first to see a recent
    // append. With 103 records in the file and 100 in the header the answer is true; a file
    // holding fewer than its header says gives false.
    if (header_.fileRecordCount <= qint64(header_.headerRecordCount)) return false;
    fail(error,
         QStringLiteral("Tabela %1 contine %2 inregistrari, dar antetul ei numara doar %3; nu se scrie in "
                        "ea pana nu este reparata (dbfsql --repair %1, sau reporniti programul, care o "
                        "repara la verificarea bazei de date).")
             .arg(shown(path_))
             .arg(header_.fileRecordCount)
             .arg(header_.headerRecordCount));
    return true;
}

} // namespace dbf
