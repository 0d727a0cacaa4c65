// An open table file: header, positional record I/O, record count upkeep and OFD byte-range locks.
#include "DbfFileUtil.h"
#include "Clock.h"
#include "DbfFormat.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

using namespace fileutil;

namespace {

qint64 mtimeOf(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The sibling .cpg of a table (any case of the extension), or empty.
QByteArray readCpg(const QString& path)
{
    const QFileInfo fi(path);
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    for (const char* ext : {".cpg", ".CPG", ".Cpg"}) {
        QFile f(base + QLatin1String(ext));
        if (f.open(QIODevice::ReadOnly))
            return f.read(256);
    }
    return QByteArray();
}

bool preadAll(int fd, char* buf, qint64 len, qint64 offset, qint64* got)
{
    qint64 done = 0;
    while (done < len) {
        ssize_t n = ::pread(fd, buf + done, size_t(len - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *got = done;
            return false;
        }
        if (n == 0)
            break;
        done += n;
    }
    *got = done;
    return true;
}

} // namespace

// Reads and parses the header of an open descriptor; used by open and refresh.
static bool loadHeader(int fd, const QString& path, Header* h, qint64* size, qint64* mtime, quint64* ino,
                       quint64* dev, QString* error)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return fail(error, QStringLiteral("Fisierul %1 nu poate fi citit: %2").arg(shown(path), sysError()));
    QByteArray bytes(32, '\0');
    qint64 got = 0;
    if (!preadAll(fd, bytes.data(), 32, 0, &got))
        return fail(error, QStringLiteral("Fisierul %1 nu poate fi citit: %2").arg(shown(path), sysError()));
    bytes.truncate(got);
    if (got == 32) {
        const qint64 headerLength = quint8(bytes[8]) | (quint8(bytes[9]) << 8);
        const qint64 want = qMin<qint64>(headerLength, st.st_size);
        if (want > 32) {
            bytes.resize(want);
            if (!preadAll(fd, bytes.data(), want, 0, &got))
                return fail(error, QStringLiteral("Fisierul %1 nu poate fi citit: %2").arg(shown(path), sysError()));
            bytes.truncate(got);
        }
    }
    if (!parseHeader(bytes, st.st_size, readCpg(path), path, h, error))
        return false;
    *size = st.st_size;
    *mtime = mtimeOf(st);
    *ino = quint64(st.st_ino);
    *dev = quint64(st.st_dev);
    return true;
}

DbfFile::~DbfFile()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the descriptor also drops its OFD locks
}

std::unique_ptr<DbfFile> DbfFile::open(const QString& path, bool writable, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            fail(error, QStringLiteral("Tabela %1 nu exista.").arg(shown(path)));
        else
            fail(error, QStringLiteral("Fisierul %1 nu poate fi deschis: %2").arg(shown(path), sysError()));
        return nullptr;
    }
    std::unique_ptr<DbfFile> file(new DbfFile());
    file->fd_ = fd;
    file->path_ = path;
    file->writable_ = writable;
    struct stat st;
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        fail(error, QStringLiteral("%1 nu este un fisier obisnuit.").arg(shown(path)));
        return nullptr;
    }
    if (!file->refresh(error))
        return nullptr;
    return file;
}

bool DbfFile::refresh(QString* error)
{
    Header h;
    if (!loadHeader(fd_, path_, &h, &size_, &mtimeNs_, &inode_, &device_, error))
        return false;
    header_ = h;
    codec_ = &TextCodec::forName(header_.codecName);
    return true;
}

bool DbfFile::changedOnDisk() const
{
    struct stat st;
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        return true;
    return quint64(st.st_ino) != inode_ || quint64(st.st_dev) != device_ || st.st_size != size_
        || mtimeOf(st) != mtimeNs_;
}

bool DbfFile::replacedOnDisk() const
{
    struct stat byPath, byFd;
    if (::stat(QFile::encodeName(path_).constData(), &byPath) != 0 || ::fstat(fd_, &byFd) != 0)
        return true;
    return byPath.st_ino != byFd.st_ino || byPath.st_dev != byFd.st_dev;
}

bool DbfFile::readRecords(qint64 index, qint64 count, char* buf, QString* error) const
{
    if (index < 0 || count < 0 || index + count > header_.recordCount)
        return fail(error, QStringLiteral("Tabela %1: inregistrarile %2..%3 nu exista (tabela are %4).")
                               .arg(shown(path_))
                               .arg(index + 1)
                               .arg(index + count)
                               .arg(header_.recordCount));
    const qint64 len = count * header_.recordLength;
    qint64 got = 0;
    if (!preadAll(fd_, buf, len, header_.recordOffset(index), &got))
        return fail(error, QStringLiteral("Fisierul %1 nu poate fi citit: %2").arg(shown(path_), sysError()));
    if (got != len)
        return fail(error, QStringLiteral("Fisierul %1 s-a scurtat in timpul citirii.").arg(shown(path_)));
    return true;
}

bool DbfFile::readAt(qint64 offset, char* buf, qint64 len, QString* error) const
{
    qint64 got = 0;
    if (!preadAll(fd_, buf, len, offset, &got))
        return fail(error, QStringLiteral("Fisierul %1 nu poate fi citit: %2").arg(shown(path_), sysError()));
    if (got != len)
        return fail(error, QStringLiteral("Fisierul %1 este mai scurt decat se astepta.").arg(shown(path_)));
    return true;
}

bool DbfFile::writeAt(qint64 offset, const char* buf, qint64 len, QString* error)
{
    if (!writable_)
        return fail(error, QStringLiteral("Tabela %1 este deschisa doar pentru citire.").arg(shown(path_)));
    if (!pwriteAll(fd_, buf, len, offset))
        return fail(error, QStringLiteral("Fisierul %1 nu poate fi scris: %2").arg(shown(path_), sysError()));
    noteOwnWrite();
    return true;
}

bool DbfFile::truncate(qint64 size, QString* error)
{
    if (!writable_)
        return fail(error, QStringLiteral("Tabela %1 este deschisa doar pentru citire.").arg(shown(path_)));
    int rc;
    do {
        rc = ::ftruncate(fd_, off_t(size));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return fail(error, QStringLiteral("Fisierul %1 nu poate fi scurtat: %2").arg(shown(path_), sysError()));
    noteOwnWrite();
    return true;
}

bool DbfFile::sync(QString* error)
{
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        return fail(error, QStringLiteral("Fisierul %1 nu poate fi salvat pe disc: %2").arg(shown(path_), sysError()));
    return true;
}

qint64 DbfFile::size() const
{
    struct stat st;
    if (::fstat(fd_, &st) == 0)
        return st.st_size;
    return size_;
}

bool DbfFile::writeRecordCount(quint32 count, QString* error)
{
    const QDate today = Clock::today();
    char b[7];
    b[0] = char(qBound(0, today.year() - 1900, 255));
    b[1] = char(today.month());
    b[2] = char(today.day());
    for (int i = 0; i < 4; ++i)
        b[3 + i] = char((count >> (8 * i)) & 0xFF);
    if (!writeAt(1, b, 7, error))
        return false;
    const qint64 end = header_.recordOffset(count);
    const char eof = 0x1A;
    if (!writeAt(end, &eof, 1, error) || !truncate(end + 1, error))
        return false;
    header_.headerRecordCount = count;
    header_.recordCount = count;
    header_.lastUpdate = today;
    return true;
}

void DbfFile::noteOwnWrite()
{
    // Under the exclusive lock only we change the file, so our own writes are not "changes by
    // others"; without it the next changedOnDisk() must still report them.
    struct stat st;
    if (lock_ == LockKind::Exclusive && ::fstat(fd_, &st) == 0) {
        size_ = st.st_size;
        mtimeNs_ = mtimeOf(st);
    }
}

bool DbfFile::lock(LockKind kind, int timeoutMs, QString* error)
{
    if (kind == LockKind::None) {
        unlock();
        return true;
    }
    if (kind == lock_)
        return true;
    if (kind == LockKind::Exclusive && !writable_)
        return fail(error, QStringLiteral("Tabela %1 este deschisa doar pentru citire si nu poate fi blocata "
                                          "pentru scriere.")
                               .arg(shown(path_)));
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = kind == LockKind::Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(kLockOffset);
    fl.l_len = 1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
    int sleepMs = 1;
    for (;;) {
        if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
            lock_ = kind;
            return true;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EACCES)
            return fail(error, QStringLiteral("Tabela %1 nu poate fi blocata: %2").arg(shown(path_), sysError()));
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(error, QStringLiteral("Tabela %1 este folosita de alt calculator sau program; "
                                              "incercati din nou peste putin timp.")
                                   .arg(shown(path_)));
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        sleepMs = qMin(sleepMs * 2, 20);
    }
}

void DbfFile::unlock()
{
    if (lock_ == LockKind::None)
        return;
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(kLockOffset);
    fl.l_len = 1;
    ::fcntl(fd_, F_OFD_SETLK, &fl);
    lock_ = LockKind::None;
}

} // namespace dbf
