// Fuzzes the workbook reader: compound files and bare workbook streams, then save and re-read.
// Run with LSAN_OPTIONS=suppressions=fuzz/xls/lsan.supp:fast_unwind_on_malloc=0: libgsf itself
// leaks on damaged compound-file directories.
#include "StructureCheck.h"
#include "Workbook.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    xls::Workbook wb;
    QString err;
    const bool ole = bytes.startsWith("\xD0\xCF\x11\xE0");
    if (!(ole ? wb.openBytes(bytes, &err) : wb.parseStream(bytes, &err))) return 0;
    // What was read must save into a sound stream that reads back the same.
    const QByteArray out = wb.serialize();
    if (!xls::checkStructure(out).isEmpty()) std::abort();
    xls::Workbook again;
    if (!again.parseStream(out, &err) || again.serialize() != out) std::abort();
    // Edits that are refused are part of the run: whatever is left must still save soundly.
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const int r = std::max(0, wb.lastRow(s) / 2);
        if (wb.insertRowCopies(s, r, 2, &err)) {
            (void)wb.setText(s, r, 0, QStringLiteral("x"), &err);
            (void)wb.setNumber(s, r + 1, 1, 2.5, &err);
        }
    }
    if (wb.sheetCount() > 1) (void)wb.deleteSheet(0, &err);
    (void)wb.insertSheetCopies(0, 1, 1, &err);
    if (!xls::checkStructure(wb.serialize()).isEmpty()) std::abort();
    return 0;
}
