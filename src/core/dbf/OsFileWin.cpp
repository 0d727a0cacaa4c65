// The Windows side of the table files' system calls: CreateFileW, overlapped offsets, FlushFileBuffers,
// LockFileEx. Not built on Linux; kept beside the POSIX side so both answer the same calls the same way.
#include "OsFile.h"

#ifdef _WIN32

#include <QFileInfo>

#include <windows.h>

#include <atomic>
#include <chrono>

namespace dbf::os {

namespace {

thread_local DWORD lastCode = 0;

bool failed() {
    lastCode = ::GetLastError();
    return false;
}

HANDLE win(Handle h) {
    return reinterpret_cast<HANDLE>(h);
}
std::wstring wide(const QString& path) {
    return QFileInfo(path).absoluteFilePath().replace(u'/', u'\\').toStdWString();
}

OVERLAPPED at(qint64 offset) {
    OVERLAPPED o{};
    o.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    o.OffsetHigh = DWORD(quint64(offset) >> 32);
    return o;
}

qint64 nsOf(const FILETIME& t) // since 1601, in 100 ns steps
{
    return qint64((quint64(t.dwHighDateTime) << 32 | t.dwLowDateTime) * 100);
}

} // namespace

Handle open(const QString& path, Open mode) {
    DWORD access = GENERIC_READ, disposition = OPEN_EXISTING;
    switch (mode) {
    case Open::Read:
        break;
    case Open::ReadWrite:
        access |= GENERIC_WRITE;
        break;
    case Open::CreateNew:
        access |= GENERIC_WRITE;
        disposition = CREATE_NEW;
        break;
    case Open::CreateTruncate:
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        break;
    }
    // Others may read, write, rename and delete it meanwhile, as on POSIX.
    const HANDLE h =
        ::CreateFileW(wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        failed();
        return kNoHandle;
    }
    if (::GetFileType(h) != FILE_TYPE_DISK) { // pipes and devices are no tables
        ::CloseHandle(h);
        lastCode = ERROR_INVALID_FUNCTION;
        return kNoHandle;
    }
    return reinterpret_cast<Handle>(h);
}

void close(Handle h) {
    if (h != kNoHandle) ::CloseHandle(win(h)); // also releases its range locks
}

bool missing() {
    return lastCode == ERROR_FILE_NOT_FOUND || lastCode == ERROR_PATH_NOT_FOUND;
}

QString lastError() {
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, lastCode, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const QString s = text ? QString::fromWCharArray(text).trimmed() : QString::number(lastCode);
    ::LocalFree(text);
    return s;
}

bool infoOf(Handle h, FileInfo* out) {
    BY_HANDLE_FILE_INFORMATION i;
    if (!::GetFileInformationByHandle(win(h), &i)) return failed();
    out->device = i.dwVolumeSerialNumber;
    out->inode = quint64(i.nFileIndexHigh) << 32 | i.nFileIndexLow;
    out->size = qint64(quint64(i.nFileSizeHigh) << 32 | i.nFileSizeLow);
    out->mtimeNs = nsOf(i.ftLastWriteTime);
    out->regular = !(i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    return true;
}

bool infoOf(const QString& path, FileInfo* out) {
    const HANDLE h = ::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed();
    const bool ok = infoOf(reinterpret_cast<Handle>(h), out);
    ::CloseHandle(h);
    return ok;
}

bool exists(const QString& path) {
    return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool readAt(Handle h, char* buf, qint64 len, qint64 offset, qint64* got) {
    qint64 done = 0;
    while (done < len) {
        OVERLAPPED o = at(offset + done);
        DWORD n = 0;
        const DWORD want = DWORD(qMin<qint64>(len - done, 1 << 30));
        if (!::ReadFile(win(h), buf + done, want, &n, &o)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) break;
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
        OVERLAPPED o = at(offset + done);
        DWORD n = 0;
        if (!::WriteFile(win(h), buf + done, DWORD(qMin<qint64>(len - done, 1 << 30)), &n, &o))
            return failed();
        done += n;
    }
    return true;
}

bool truncate(Handle h, qint64 size) {
    FILE_END_OF_FILE_INFO eof;
    eof.EndOfFile.QuadPart = size;
    return ::SetFileInformationByHandle(win(h), FileEndOfFileInfo, &eof, sizeof eof) || failed();
}

namespace {
std::atomic<qint64> syncedNs{0};
} // namespace

qint64 syncNanoseconds() {
    return syncedNs.load();
}

bool sync(Handle h) {
    const auto start = std::chrono::steady_clock::now();
    const bool flushed = ::FlushFileBuffers(win(h));
    const DWORD saved = ::GetLastError();
    syncedNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                    .count();
    ::SetLastError(saved);
    return flushed || saved == ERROR_ACCESS_DENIED || failed();
}

bool syncFolderOf(const QString&) {
    return true;
} // NTFS makes its folder entries durable itself

bool setModeLike(Handle, Handle) {
    return true;
} // no permission bits to keep

bool setModifiedLaterThan(Handle h, qint64 ns) {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    qint64 want = qMax(nsOf(now), ns + 100);
    const quint64 ticks = quint64(want / 100);
    FILETIME t{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
    return ::SetFileTime(win(h), nullptr, nullptr, &t) || failed();
}

bool remove(const QString& path) {
    return ::DeleteFileW(wide(path).c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND || failed();
}

bool rename(const QString& from, const QString& to) {
    return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           failed();
}

bool linkNew(const QString& from, const QString& to, bool* alreadyExists) {
    *alreadyExists = false;
    if (::CreateHardLinkW(wide(to).c_str(), wide(from).c_str(), nullptr)) return true;
    if (::GetLastError() == ERROR_ALREADY_EXISTS || ::GetLastError() == ERROR_FILE_EXISTS) {
        *alreadyExists = true;
        return failed();
    }
    if (::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) // never replaces
        return true;
    *alreadyExists = ::GetLastError() == ERROR_ALREADY_EXISTS;
    return failed();
}

LockResult lockRange(Handle h, Lock kind, qint64 start, qint64 length) {
    OVERLAPPED o = at(start);
    const DWORD low = DWORD(quint64(length) & 0xFFFFFFFFu), high = DWORD(quint64(length) >> 32);
    if (kind == Lock::Unlock)
        return ::UnlockFileEx(win(h), 0, low, high, &o) || failed() ? LockResult::Done : LockResult::Failed;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == Lock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (::LockFileEx(win(h), flags, 0, low, high, &o)) return LockResult::Done;
    failed();
    return lastCode == ERROR_LOCK_VIOLATION || lastCode == ERROR_IO_PENDING ? LockResult::Busy
                                                                            : LockResult::Failed;
}

} // namespace dbf::os

#endif
