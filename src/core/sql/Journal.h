// Rollback journals of the SQL engine's commits: their file format, hot-journal recovery and crash points.
#pragma once

#include "DbfFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace sql::journal {

// What a table file looked like before a commit touched it.
struct Image {
    QString superPath;      // set when the commit spans several tables
    qint64 size = 0;        // file size
    QByteArray header;      // the first headerLength bytes
    qint64 recordCount = 0; // effective record count
    quint32 recordLength = 0;
    qint64 recordsOffset = 0; // where record 0 starts
    QByteArray tail;          // bytes from the end of the last record to the end of the file
    // The original bytes of a touched record from offset on: the span a commit changes (its other
    // bytes are written back as they were), or the whole record.
    struct Record {
        qint64 index = 0;
        QByteArray bytes;
        quint32 offset = 0;
        Record(qint64 i, QByteArray b, quint32 at = 0) : index(i), bytes(std::move(b)), offset(at) {}
    };
    std::vector<Record> records; // sorted by index
};

// Writes and fsyncs the journal (and its folder entry); bytesWritten, when given, gets its size.
[[nodiscard]] bool write(const QString& journalPath, const Image& image, QString* error,
                         qint64* bytesWritten = nullptr);

enum class ReadResult { Absent, Invalid, Valid };
ReadResult read(const QString& journalPath, Image* out);

// Puts the file back as the image describes and fsyncs it.
[[nodiscard]] bool restore(dbf::DbfFile& file, const Image& image, QString* error);

// The super-journal of a commit over several tables: the list of its table journals.
[[nodiscard]] bool writeSuper(const QString& superPath, const QStringList& journals, QString* error);

// Rolls back a hot journal of file's table when there is one; the caller holds the exclusive
// lock. A journal whose super-journal is gone belongs to a committed transaction (or to one that
// died before writing it, so before touching any table) and is removed; so is a journal whose
// field layout is not the file's (left by another file under this name).
[[nodiscard]] bool recover(dbf::DbfFile& file, QString* error);

// The super-journal name a commit over several tables uses, in the folder of its tables; and
// whether a journal's super-journal path is one the engine could have given it (so a planted
// journal cannot make a reader remove a file elsewhere).
QString superPathFor(const QString& folder, qint64 pid, quint64 random);
[[nodiscard]] bool isOwnSuperPath(const QString& journalPath, const QString& superPath);

[[nodiscard]] bool exists(const QString& path);
[[nodiscard]] bool removeFile(const QString& path, QString* error); // unlink, then fsync the folder
[[nodiscard]] bool syncFolderOf(const QString& path);

// A write or fsync point of a commit. With TERMIVA_CRASH_POINT=N in the environment the process
// ends with _exit(137) when it reaches the Nth point (crash tests); with TERMIVA_CRASH_TORN=1 as
// well, tornWrite runs first (it writes part of what the point was about to write).
// The points exist only in test builds (TERMIVA_CRASH_POINTS); elsewhere they compile to nothing.
#ifdef TERMIVA_CRASH_POINTS
void crashPoint(const std::function<void()>& tornWrite = {});
#else
inline void crashPoint() {}
template <typename TornWrite> inline void crashPoint(TornWrite&&) {}
#endif

} // namespace sql::journal
