// Work files and folders under the temporary folder, folder removal and moving a file by copy.
#pragma once

#include <QString>

// A free name Temp/TmpL226/<stem><n><ext> for n = 0..999: the first that does not exist or can
// be deleted. Creates TmpL226 when missing. Empty when no name is free.
QString WorkFileName(const QString& stem, const QString& ext);
// A fresh folder Temp/<stem><n> for n = 0..99 (the first that does not exist or can be emptied
// and removed), created. Empty when none is free.
QString NewTempDir(const QString& stem);
// The same rule under any parent folder (the engine private folder uses program/TMPn).
QString NewNumberedFolder(const QString& parent, const QString& stem, int limit = 100);
// Deletes a folder with its contents; true when it is gone. Refuses an empty path and '/'.
[[nodiscard]] bool DeleteFolder(const QString& path);
// Copies source to target (replacing it), makes the copy durable, then erases the source.
// False when either file cannot be opened or the copy fails; the source is then kept and no
// partial target is left.
[[nodiscard]] bool MoveByCopy(const QString& source, const QString& target);
