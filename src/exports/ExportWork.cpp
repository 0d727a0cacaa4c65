// The work-table folder of the exports, under the run's temporary folder.
#include "ExportWork.h"

QString ExportWorkFolder(const QString& tempFolder) {
    return tempFolder.isEmpty() ? QString() : tempFolder + QStringLiteral("/TmpL226");
}
