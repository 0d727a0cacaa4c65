// Where the exports of this run keep their work tables: the temporary folder's TmpL226.
#pragma once

#include <QString>

// tempFolder + "/TmpL226" (the run's temporary folder); empty when tempFolder is.
QString ExportWorkFolder(const QString& tempFolder);
