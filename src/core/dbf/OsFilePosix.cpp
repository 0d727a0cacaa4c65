// The POSIX side of the table files' system calls: open, pread/pwrite, fsync, OFD byte-range locks.
#include "OsFile.h"

#ifndef _WIN32

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf::os {

namespace {

thread_local int lastErrno = 0;

bool failed() {
    lastErrno = errno;
    return false;
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

int fdOf(Handle h) {
    return int(h);
}

void fill(const struct stat& st, FileInfo* out) {
    out->device = quint64(st.st_dev);
    out->inode = quint64(st.st_ino);
    out->size = qint64(st.st_size);
    out->mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    out->regular = S_ISREG(st.st_mode);
}

} // namespace

Handle open(const QString& path, Open mode) {
    const QByteArray p = native(path);
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (mode) {
    case Open::Read:
        flags |= O_RDONLY | O_NONBLOCK;
        break;
    case Open::ReadWrite:
        flags |= O_RDWR | O_NONBLOCK;
        break;
    case Open::CreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    case Open::CreateTruncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    }
    if (mode == Open::Read || mode == Open::ReadWrite) {
        // A FIFO opened for reading waits for a writer, a device may do anything: look first.
        struct stat st;
        if (::stat(p.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            lastErrno = EINVAL;
            return kNoHandle;
        }
    }
    const int fd = ::open(p.constData(), flags, 0666);
    if (fd < 0) {
        failed();
        return kNoHandle;
    }
    if (mode == Open::Read || mode == Open::ReadWrite) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { // the name changed in between
            ::close(fd);
            lastErrno = EINVAL;
            return kNoHandle;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return Handle(fd);
}

void close(Handle h) {
    if (h != kNoHandle) ::close(fdOf(h)); // closing the descriptor also drops its OFD locks
}

bool missing() {
    return lastErrno == ENOENT;
}

QString lastError() {
    if (lastErrno == EINVAL) return QStringLiteral("nu este un fisier obisnuit");
    return QString::fromLocal8Bit(std::strerror(lastErrno));
}

bool infoOf(const QString& path, FileInfo* out) {
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0) return failed();
    fill(st, out);
    return true;
}

bool infoOf(Handle h, FileInfo* out) {
    struct stat st;
    if (::fstat(fdOf(h), &st) != 0) return failed();
    fill(st, out);
    return true;
}

bool exists(const QString& path) {
    struct stat st;
    return ::stat(native(path).constData(), &st) == 0;
}

bool readAt(Handle h, char* buf, qint64 len, qint64 offset, qint64* got) {
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pread(fdOf(h), buf + done, size_t(len - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            *got = done;
            return failed();
        }
        if (n == 0) break;
        done += n;
    }
    *got = done;
    return true;
}

bool writeAt(Handle h, const char* buf, qint64 len, qint64 offset) {
    qint64 done = 0;
    while (done < len) {
        const ssize_t n = ::pwrite(fdOf(h), buf + done, size_t(len - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed();
        }
        done += n;
    }
    return true;
}

bool truncate(Handle h, qint64 size) {
    int rc;
    do {
        rc = ::ftruncate(fdOf(h), off_t(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0 || failed();
}

namespace {
std::atomic<qint64> syncedNs{0};

// fsync, its time added to syncedNs.
int timedFsync(int fd) {
    const auto start = std::chrono::steady_clock::now();
    const int rc = ::fsync(fd);
    const int saved = errno;
    syncedNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                    .count();
    errno = saved;
    return rc;
}
} // namespace

qint64 syncNanoseconds() {
    return syncedNs.load();
}

bool sync(Handle h) {
    if (timedFsync(fdOf(h)) == 0 || errno == EINVAL || errno == EROFS) return true;
    return failed();
}

bool syncFolderOf(const QString& path) {
    const int fd =
        ::open(native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failed();
    const bool ok = timedFsync(fd) == 0 || errno == EINVAL;
    if (!ok) failed();
    ::close(fd);
    return ok;
}

bool setModeLike(Handle h, Handle like) {
    struct stat st;
    if (::fstat(fdOf(like), &st) != 0) return failed();
    return ::fchmod(fdOf(h), st.st_mode & 07777) == 0 || failed();
}

bool setModifiedLaterThan(Handle h, qint64 ns) {
    struct stat st;
    if (::fstat(fdOf(h), &st) != 0) return failed();
    auto nsOf = [](const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    if (nsOf(st.st_mtim) > ns) return true;
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Now, else the smallest step the file system keeps (some keep microseconds, some seconds).
    for (qint64 step : {qint64(0), qint64(1000), qint64(1000000), qint64(1000000000), qint64(2000000000)}) {
        const qint64 want = step == 0 ? nsOf(now) : ns + step;
        if (want <= ns) continue;
        const struct timespec times[2] = {{0, UTIME_OMIT},
                                          {time_t(want / 1000000000), long(want % 1000000000)}};
        if (::futimens(fdOf(h), times) != 0) return failed();
        if (::fstat(fdOf(h), &st) == 0 && nsOf(st.st_mtim) > ns) return true;
    }
    return false;
}

bool remove(const QString& path) {
    return ::unlink(native(path).constData()) == 0 || errno == ENOENT || failed();
}

bool rename(const QString& from, const QString& to) {
    return ::rename(native(from).constData(), native(to).constData()) == 0 || failed();
}

bool linkNew(const QString& from, const QString& to, bool* alreadyExists) {
    *alreadyExists = false;
    if (::link(native(from).constData(), native(to).constData()) == 0) return true;
    if (errno == EEXIST) {
        *alreadyExists = true;
        return failed();
    }
    // Some network file systems have no hard links: a rename, checked first.
    if (exists(to)) {
        *alreadyExists = true;
        return false;
    }
    return rename(from, to);
}

LockResult lockRange(Handle h, Lock kind, qint64 start, qint64 length) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = kind == Lock::Exclusive ? F_WRLCK : kind == Lock::Shared ? F_RDLCK : F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    for (;;) {
        if (::fcntl(fdOf(h), F_OFD_SETLK, &fl) == 0) return LockResult::Done;
        if (errno == EINTR) continue;
        failed();
        return errno == EAGAIN || errno == EACCES ? LockResult::Busy : LockResult::Failed;
    }
}

} // namespace dbf::os

#endif
