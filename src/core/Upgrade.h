// The version-keyed upgrade of a data folder, run at every start.
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "Version.h"

class AppContext;

// Writes the missing embedded files of the data folder again (the template store's
// ExtractMissingFiles). May be empty: the refresh steps then only delete the named files.
using ExtractMissingFilesFn = std::function<void()>;

// Upgrades the context's data folder through its database: reads SERVER/Versiune of its settings
// (absent = 0), stores the current version at once, inspects Cereri's columns once, then runs
// the thirteen steps whose conditions hold. stepsRun (when given) receives the numbers of the
// steps that ran. A failed width change is ignored (it is tried again at the next start); a
// failed statement stops the upgrade with a message.
[[nodiscard]] bool UpgradeDataFolder(AppContext& context,
                                     const ExtractMissingFilesFn& extractMissingFiles = {},
                                     QList<int>* stepsRun = nullptr, QString* error = nullptr);
