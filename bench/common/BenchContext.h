// The run of a benchmark program: a throwaway program folder with its context installed, the
// database open on its data folder and the program's tables made.
#pragma once

#include "AppContext.h"
#include "Tables.h"

#include <QString>

// False with the reason when a step fails; the context is installed once its folders exist.
inline bool OpenBenchContext(AppContext& ctx, const QString& folder, QString* error,
                             const QString& stationFolder = {}) {
    ctx.setProgramFolder(folder);
    ctx.stationFolder = stationFolder.isEmpty() ? folder : stationFolder;
    if (!ctx.createFolders(error)) return false;
    AppContext::setInstance(&ctx);
    return ctx.openDatabase(error) && EnsureTables(ctx, error);
}
