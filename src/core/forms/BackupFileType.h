// Registering Termiva as the opener of its backup files (*.G21) with the desktop.
#pragma once

#include "Startup.h"

#include <QString>

inline constexpr const char* kBackupMimeType = "application/x-termiva-backup";

// On Linux: a shared-mime-info type for *.G21 under dataHome/mime/packages and a desktop entry
// under dataHome/applications that opens such a file with executable (icon: iconPath). When
// both already hold exactly this content nothing is written. With refreshDesktop the desktop's
// caches are rebuilt and the entry made the default opener (programs started, not waited for).
// On Windows the same goes into the current user's class registry. False when a file could not
// be written (the caller ignores it).
bool RegisterBackupFileType(const QString& dataHome, const QString& executable, const QString& iconPath,
                            bool refreshDesktop);

// The text of the desktop entry and of the mime type file (exposed for tests).
QString BackupDesktopEntry(const QString& executable, const QString& iconPath);
QString BackupMimeTypeXml();
