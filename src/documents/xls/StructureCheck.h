// Independent structure check of a saved workbook stream: offsets, sizes, used range, formulas.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace xls {

// Problems found in a Workbook stream; empty when it is sound.
[[nodiscard]] QStringList checkStructure(const QByteArray& workbookStream);
// The same for a compound file on disk.
[[nodiscard]] QStringList checkStructureFile(const QString& path);

} // namespace xls
