// The work-table folder of the exports, under the run's temporary folder.
#include "ExportWork.h"

#include "AppContext.h"

QString ExportWorkFolder() {
    const AppContext* ctx = AppContext::instance();
    return ctx ? ctx->tempFolder + QStringLiteral("/TmpL226") : QString();
}
