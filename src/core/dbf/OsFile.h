// The operating system under the table files: opening, positional I/O, fsync of files and folders, byte-range
// locks.
//
// The one place the data engine (tables, their rewrites, the journals) talks to the system. The
// POSIX side is OsFilePosix.cpp; the Windows side goes in OsFileWin.cpp behind the same calls
// (LockFileEx for the ranges, FlushFileBuffers for sync, no folder sync).
#pragma once

#include <QString>

#include <cstdint>

namespace dbf::os {

using Handle = std::intptr_t; // a descriptor (POSIX) or a HANDLE's value (Windows)
constexpr Handle kNoHandle = -1;

// What the system says of a file: its identity (device + inode), size, time and kind.
struct FileInfo {
    quint64 device = 0, inode = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    bool regular = false;
};

enum class Open {
    Read,           // existing file, read only
    ReadWrite,      // existing file
    CreateNew,      // a new file; fails when the name exists
    CreateTruncate, // created or emptied
};

// Opens path; kNoHandle on failure (lastError() says why, missing() tells a missing file).
// Never waits: a FIFO or device is refused (only regular files are opened for reading/writing).
Handle open(const QString& path, Open mode);
void close(Handle h);
bool missing(); // the last failure was "no such file"
QString lastError();

bool infoOf(const QString& path, FileInfo* out); // follows links
bool infoOf(Handle h, FileInfo* out);
bool exists(const QString& path);

// Whole reads and writes at an offset, going on after interrupted or short calls. readAt
// stops at the end of the file: got tells how much was read.
bool readAt(Handle h, char* buf, qint64 len, qint64 offset, qint64* got);
bool writeAt(Handle h, const char* buf, qint64 len, qint64 offset);
bool truncate(Handle h, qint64 size);
// Makes the file's data durable; file systems that cannot (read-only, some shares) are not errors.
bool sync(Handle h);
// Makes a folder entry durable (a created, renamed or removed name); a no-op where folders
// cannot be synced.
bool syncFolderOf(const QString& path);
// Nanoseconds this process has spent in sync and syncFolderOf (the benchmarks tell the cost of
// durability from the rest of a commit).
qint64 syncNanoseconds();
bool setModeLike(Handle h, Handle like); // permission bits of like (a replaced file)
bool setModifiedLaterThan(Handle h,
                          qint64 ns); // modification time after ns, as close as the file system keeps

bool remove(const QString& path); // a missing file is no error
bool rename(const QString& from, const QString& to);
// Gives the file a second name; false with alreadyExists set when to is taken. Where hard links
// are missing, a rename that never replaces an existing file.
bool linkNew(const QString& from, const QString& to, bool* alreadyExists);

// Advisory byte-range locks tied to the open handle (OFD locks on Linux, so two handles of one
// process exclude each other; they conflict with other programs' POSIX and Windows range locks).
enum class Lock { Shared, Exclusive, Unlock };
enum class LockResult { Done, Busy, Failed };
LockResult lockRange(Handle h, Lock kind, qint64 start, qint64 length);

} // namespace dbf::os
