// The data-folder lock: an OFD byte-range lock on Termiva.lck, shared while a program works, exclusive for a
// restore.
#include "FolderLock.h"

#include "DbfFormat.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

// Guards a data folder with one byte of a lock file, kept open for as long as the lock is held.
// acquire opens the file, then retries lockAs until it succeeds or the time runs out, and only
// then records the mode. The descriptor, mode and folder form one state: -1 marks no file or no
// lock, and release resets all three.
DataFolderLock::~DataFolderLock() {
    release();
}

DataFolderLock& DataFolderLock::process() {
    static DataFolderLock lock;
    return lock;
}

void DataFolderLock::release() {
    if (fd_ >= 0) {
#ifdef Q_OS_WIN
        _close(fd_);
#else
        ::close(fd_); // the only descriptor of its description: the OFD lock goes with it
#endif
    }
    fd_ = -1;
    mode_ = -1;
    folder_.clear();
}

bool DataFolderLock::lockAs(Mode mode) {
#ifdef Q_OS_WIN
    HANDLE h = HANDLE(_get_osfhandle(fd_));
    OVERLAPPED ov = {};
    ov.OffsetHigh = 0x100; // 2^40
    // LockFileEx does not convert a range this handle already holds, so the old lock goes first
    // and is taken again below if the new one is refused.
    if (mode_ >= 0) UnlockFileEx(h, 0, 1, 0, &ov);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(h, flags, 0, 1, 0, &ov)) return true;
    if (mode_ >= 0) // put the old lock back
        LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY | (mode_ == Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0, 1, 0,
                   &ov);
    return false;
#else
    // Zeroing matters: the OFD commands demand l_pid to be 0.
    struct flock fl = {};
    fl.l_type = mode == Exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = dbf::kLockOffset;
    fl.l_len = 1;
    // Converting an OFD lock is atomic: a refused conversion keeps the lock as it was.
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
    // EINVAL means the kernel does not know OFD locks; the classic record lock on the same byte
    // takes over.
    if (errno == EINVAL) return ::fcntl(fd_, F_SETLK, &fl) == 0;
    return false;
#endif
}

bool DataFolderLock::acquire(const QString& folder, Mode mode, int timeoutMs, QString* error) {
    const QString clean = QDir::cleanPath(folder);
    // Another folder means another lock file, so the old folder's lock is given up before the new
    // one is tried.
    if (fd_ >= 0 && clean != folder_) release();
    if (fd_ < 0) {
        const QByteArray path = QFile::encodeName(QDir(clean).filePath(fileName()));
#ifdef Q_OS_WIN
        fd_ = _open(path.constData(), _O_RDWR | _O_CREAT | _O_BINARY, 0666);
#else
        fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
#endif
        if (fd_ < 0) {
            if (error)
                *error = QStringLiteral("Nu pot deschide fisierul de blocare din %1")
                             .arg(QDir::toNativeSeparators(clean));
            return false;
        }
        folder_ = clean;
    }
    // A repeated request for the same mode returns without touching the lock.
    if (mode_ == mode) return true;
    QDeadlineTimer deadline(timeoutMs);
    int pause = 1;
    // The first try comes before the deadline check, so a timeout of 0 still makes one attempt.
    while (!lockAs(Mode(mode))) {
        if (deadline.hasExpired()) {
            if (error)
                *error = mode == Exclusive
                             ? QStringLiteral("Baza de date este folosita si de alt program sau calculator.")
                             : QStringLiteral("Baza de date este in curs de restaurare pe alt calculator.");
            // With no earlier lock the file is closed again, so folder() does not name a folder
            // that is not held.
            if (mode_ < 0) release();
            return false;
        }
        QThread::msleep(pause);
        // Pauses run 1, 2, 4, 8, 16, then 20 ms: quick for short conflicts, light on long ones.
        pause = std::min(pause * 2, 20);
    }
    mode_ = mode;
    return true;
}
