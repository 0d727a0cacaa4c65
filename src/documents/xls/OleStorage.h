// Reads and writes OLE2 compound files through libgsf: one stream replaced, every other entry kept.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace xls {

// One entry of a compound file, flattened: storages carry their children by path.
struct OleEntry {
    QString path;        // "Workbook", "_VBA_PROJECT_CUR/VBA/dir", ...
    bool isStorage = false;
    QByteArray data;     // streams only
    QByteArray classId;  // 16 bytes for storages (may be empty)
};

struct OleFile {
    std::vector<OleEntry> entries; // in file order, parents before children
    QByteArray rootClassId;

    const OleEntry* find(const QString& path) const;
    OleEntry* find(const QString& path);
};

bool readOleFile(const QString& path, OleFile& out, QString* error);
bool readOleBytes(const QByteArray& bytes, OleFile& out, QString* error);
// Writes a new file; an existing file at path is an error, never replaced.
bool writeOleFile(const QString& path, const OleFile& file, QString* error);

} // namespace xls
