// Small file helpers the table file and its structural rewrites share: messages and whole writes.
#pragma once

#include <QDir>
#include <QString>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace dbf::fileutil {

// A path as the user's system writes it, for messages.
inline QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// The text of the last system error.
inline QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Sets the message (when asked for) and returns false.
inline bool fail(QString* error, const QString& m)
{
    if (error)
        *error = m;
    return false;
}

// Writes all of len bytes at offset, going on after interrupted or short writes.
[[nodiscard]] inline bool pwriteAll(int fd, const char* buf, qint64 len, qint64 offset)
{
    qint64 done = 0;
    while (done < len) {
        ssize_t n = ::pwrite(fd, buf + done, size_t(len - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace dbf::fileutil
