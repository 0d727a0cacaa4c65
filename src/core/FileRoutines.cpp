// Work files and folders, folder removal and moving a file by copy.
#include "FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Gone already, or removed now (a file, or a folder with its contents).
bool freeOrFreed(const QString& path) {
    const QFileInfo fi(path);
    if (!fi.exists() && !fi.isSymLink()) return true;
    if (fi.isDir() && !fi.isSymLink()) return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

QString WorkFileName(const QString& tempFolder, const QString& stem, const QString& ext) {
    if (tempFolder.isEmpty()) return {};
    const QString dir = tempFolder + QStringLiteral("/TmpL226");
    if (!QDir().mkpath(dir)) return {};
    for (int n = 0; n <= 999; ++n) {
        const QString path = dir + u'/' + stem + QString::number(n) + ext;
        const QFileInfo fi(path);
        if (!fi.exists() && !fi.isSymLink()) return path;
        if (!fi.isDir() && QFile::remove(path)) return path;
    }
    return {};
}

QString NewNumberedFolder(const QString& parent, const QString& stem, int limit) {
    if (parent.isEmpty()) return {};
    for (int n = 0; n < limit; ++n) {
        const QString path = parent + u'/' + stem + QString::number(n);
        if (freeOrFreed(path) && QDir().mkpath(path)) return path;
    }
    return {};
}

QString NewTempDir(const QString& tempFolder, const QString& stem) {
    return NewNumberedFolder(tempFolder, stem);
}

bool DeleteFolder(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (path.trimmed().isEmpty() || clean == QStringLiteral("/") || QDir(clean).isRoot()) return false;
    const QFileInfo fi(clean);
    if (!fi.isDir() || fi.isSymLink()) return false;
    return QDir(clean).removeRecursively();
}

bool RenameReplacing(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    if (ec) return false;
    // The rename itself is done; a folder that refuses fsync (some network file systems) keeps
    // the new name in the file system's own order, as the journal's writes do.
    (void)SyncFolder(QFileInfo(to).absolutePath());
    return true;
}

bool SyncFile(QFile& file) {
#ifndef Q_OS_WIN
    return file.handle() >= 0 && ::fsync(file.handle()) == 0;
#else
    return file.flush();
#endif
}

bool SyncFolder(const QString& folder) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

bool MoveByCopy(const QString& source, const QString& target) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QFileInfo si(source), ti(target);
    if (ti.exists() && si.canonicalFilePath() == ti.canonicalFilePath())
        return false; // copying a file onto itself would empty it
    if (!ti.absoluteDir().exists()) return false;
    // The copy goes beside the target and replaces it only when whole and on disk.
    const QString partial =
        ti.absoluteDir().filePath(QStringLiteral(".") + ti.fileName() + QStringLiteral(".tmp"));
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const qint64 n = in.read(block.data(), block.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (out.write(block.constData(), n) != n) {
            ok = false;
            break;
        }
    }
    ok = ok && out.flush() && SyncFile(out); // the source goes next: the copy must be on disk
    out.close();
    in.close();
    if (!ok || !RenameReplacing(partial, target)) {
        QFile::remove(partial);
        return false;
    }
    QFile::remove(source);
    return true;
}
