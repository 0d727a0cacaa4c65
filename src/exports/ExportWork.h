// Where the exports of this run keep their work tables: the temporary folder's TmpL226.
#pragma once

#include <QString>

// AppContext::instance()->tempFolder + "/TmpL226"; empty without a context.
QString ExportWorkFolder();
