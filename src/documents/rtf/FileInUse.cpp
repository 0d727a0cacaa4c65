// Detects documents held open by other programs, so that they are never deleted under them.
#include "FileInUse.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// LibreOffice writes ".~lock.<name>#" beside a document it has open.
bool hasOfficeLockFile(const QFileInfo& info) {
    return QFileInfo::exists(info.absolutePath() + "/.~lock." + info.fileName() + "#");
}

} // namespace

bool IsFileInUse(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return false;
    if (hasOfficeLockFile(info)) return true;
#ifdef Q_OS_UNIX
    // Deleting an open file always succeeds here, so ask for the whole-file write lock the way a
    // Windows share would refuse access: an open-file-description lock conflicts with the record
    // locks editors hold, and it is released with our descriptor, never disturbing theirs.
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false; // unreadable or read-only: removal itself decides
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    const bool busy = ::fcntl(fd, F_OFD_SETLK, &lock) != 0;
    ::close(fd);
    return busy;
#else
    // Windows refuses to open a file for writing while another program has it open.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite)) return true;
    file.close();
    return false;
#endif
}

bool DeleteUnlessInUse(const QString& path) {
    if (!QFileInfo::exists(path)) return true;
    if (IsFileInUse(path)) return false;
    QFile::remove(path);
    return !QFileInfo::exists(path);
}
