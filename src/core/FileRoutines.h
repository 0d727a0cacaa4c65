// Work files and folders under the temporary folder, folder removal and moving a file by copy.
#pragma once

#include <QString>

// A free name <tempFolder>/TmpL226/<stem><n><ext> for n = 0..999 (the run's temporary folder, which
// the database also knows as its scratch folder): the first that does not exist or can be
// deleted. Creates TmpL226 when missing. Empty when no name is free or tempFolder is empty.
QString WorkFileName(const QString& tempFolder, const QString& stem, const QString& ext);
// A fresh folder <tempFolder>/<stem><n> for n = 0..99 (the first that does not exist or can be
// emptied and removed), created. Empty when none is free or tempFolder is empty.
QString NewTempDir(const QString& tempFolder, const QString& stem);
// The same rule under any parent folder (the engine private folder uses program/TMPn).
QString NewNumberedFolder(const QString& parent, const QString& stem, int limit = 100);
// Deletes a folder with its contents; true when it is gone. Refuses an empty path and '/'.
[[nodiscard]] bool DeleteFolder(const QString& path);
// Copies source beside target, makes the copy durable, renames it over target and then erases
// the source: an existing target stays whole until the copy is complete. False when either file
// cannot be opened or the copy fails; the source and any existing target are then kept as they
// were and no partial file is left.
[[nodiscard]] bool MoveByCopy(const QString& source, const QString& target);

class QFile;
// Renames from over to, replacing an existing to (on every system), then syncs to's folder.
[[nodiscard]] bool RenameReplacing(const QString& from, const QString& to);
// Makes an open file's written bytes durable (true where the system has no such call).
[[nodiscard]] bool SyncFile(QFile& file);
// Makes the folder's entries (created, renamed, removed files) durable.
[[nodiscard]] bool SyncFolder(const QString& folder);
