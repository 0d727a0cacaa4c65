// The .G21 backup archive: writing (entries compressed in parallel) and reading (streamed, checked).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Layout, all integers 32-bit signed little-endian: count N (>= 1), then N entries of
// name length L, L name bytes (a bare file name in windows-1250), size S (>= 1, the bytes
// before compression) and one complete zlib stream (level 9, window 15, memory level 8,
// default strategy). The compressed length is not stored: a reader inflates each stream to its
// end and the next entry starts at the byte after its Adler-32 trailer.

// Called as entries pass: position (0-based entry being done, or count when all are) of total.
using ArchiveProgress = std::function<void(int position, int total)>;

// Files the engine keeps beside its tables while it works: rollback journals ("-journal"),
// super-journals (".termiva-*.super"), lock files ("*.lck") and half-written siblings of an
// atomic rewrite (".<name>.tmp*"). They are never archived, extracted or restored.
[[nodiscard]] bool IsEngineSideFile(const QString& fileName);

// Whether name may be an entry: a bare file name of 1 to 255 bytes in windows-1250, without
// separators of either system, drive letters, NUL or control characters, and not "." or "..".
[[nodiscard]] bool IsBareEntryName(const QByteArray& name);

// Writes the archive of files (full paths; each entry named by the file's name, in list order)
// to target, by a sibling file that is synced and renamed over target: an existing target stays
// whole until the new archive is complete. The entries are compressed by up to `threads` workers
// (0: one per core), each file read in blocks; the bytes are the same for every thread count.
// Empty files, files over 2^31-1 bytes and names that are not bare entry names are errors.
[[nodiscard]] bool WriteArchive(const QStringList& files, const QString& target, QString* error = nullptr,
                                const ArchiveProgress& progress = {}, int threads = 0);

// Unpacks every entry into folder (which must exist), each file written beside its final name and
// renamed into place, replacing a file of that name. Refused before anything is written: a count
// the file cannot hold. Refused when reached: a name that is not a bare entry name or repeats an
// earlier one (letter case aside), a size below 1, a damaged or short stream. Entries already
// unpacked then stay; nothing is ever written outside folder. Engine side files are skipped.
// True when every entry was unpacked; names (when given) receives the files written.
[[nodiscard]] bool ExtractArchive(const QString& archive, const QString& folder, QString* error = nullptr,
                                  const ArchiveProgress& progress = {}, QStringList* names = nullptr);

// The same reader over bytes in memory, writing nothing: every check of ExtractArchive, the
// contents handed to sink (name, bytes) when given. For the fuzz target and small readers.
[[nodiscard]] bool ReadArchiveBytes(const QByteArray& archive, QString* error = nullptr,
                                    const std::function<void(const QString&, const QByteArray&)>& sink = {});

// The same checks over an archive of size bytes that arrives block by block (an upload checked
// while it arrives): more() gives the next block, empty at the end. Blocks after the last entry
// are not asked for.
[[nodiscard]] bool CheckArchiveStream(qint64 size, const std::function<QByteArray()>& more,
                                      QString* error = nullptr);
