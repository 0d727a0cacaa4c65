// Reads and writes OLE2 compound files through libgsf: one stream replaced, every other entry kept.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace xls {

// One entry of a compound file, flattened: storages carry their children by path.
struct OleEntry {
    QString path; // "Workbook", "_VBA_PROJECT_CUR/VBA/dir", ...
    bool isStorage = false;
    QByteArray data;    // streams only
    QByteArray classId; // 16 bytes for storages (may be empty)
};

struct OleFile {
    std::vector<OleEntry> entries; // in file order, parents before children
    QByteArray rootClassId;

    [[nodiscard]] const OleEntry* find(const QString& path) const;
    [[nodiscard]] OleEntry* find(const QString& path);
};

// Where a stream made while the file is written goes: bytes in order, and a few rewritten
// later (offsets known only once what follows them is written).
class StreamSink {
public:
    virtual ~StreamSink() = default;
    [[nodiscard]] virtual bool write(const char* data, qint64 len) = 0;
    [[nodiscard]] virtual bool patch(qint64 at, const char* data, qint64 len) = 0;
};
using StreamProducer = std::function<bool(StreamSink& sink)>;

[[nodiscard]] bool readOleFile(const QString& path, OleFile& out, QString* error);
[[nodiscard]] bool readOleBytes(const QByteArray& bytes, OleFile& out, QString* error);
// Writes a new file; an existing file at path is an error, never replaced.
// The entry named producedPath, when given, is written by produce instead of from its data.
[[nodiscard]] bool writeOleFile(const QString& path, const OleFile& file, QString* error,
                                const QString& producedPath = {}, const StreamProducer& produce = {});

} // namespace xls
