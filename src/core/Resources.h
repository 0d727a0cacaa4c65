// Writing the program's embedded files (templates, icon, updater) out to disk.
#pragma once

#include <QString>

// The embedded file is the Qt resource ":/res/<TYPE>/<NAME>" (type and name upper-cased, e.g.
// ":/res/RTF/MODCERERE"). Deletes path first; when it is gone, writes the resource there and
// returns true. False when the old file cannot be deleted, the resource does not exist or the
// file cannot be written.
[[nodiscard]] bool WriteResourceFile(const QString& type, const QString& name, const QString& path);
// True when the program carries a resource of that type and name.
[[nodiscard]] bool HasResourceFile(const QString& type, const QString& name);
