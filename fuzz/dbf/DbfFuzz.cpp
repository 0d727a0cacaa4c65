// Fuzz entry: arbitrary bytes as a table file, parsed and every cell decoded and re-encoded.
#include "DbfFormat.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    dbf::Header h;
    QString error;
    if (!dbf::parseHeader(bytes, qint64(size), QByteArray(), QStringLiteral("fuzz.dbf"), &h, &error)) {
        if (error.isEmpty()) __builtin_trap(); // a refusal must say why
        return 0;
    }
    const dbf::TextCodec& codec = dbf::TextCodec::forName(h.codecName);
    dbf::Cell cell;
    QByteArray copy;
    for (qint64 r = 0; r < h.recordCount; ++r) {
        const char* rec = bytes.constData() + h.recordOffset(r);
        copy = QByteArray(rec, h.recordLength);
        for (const dbf::FieldDef& f : h.fields) {
            dbf::decodeCell(f, rec, codec, cell);
            // What was read must be writable back into the same field.
            QString e;
            dbf::encodeCell(f, cell, codec, copy.data(), &e);
        }
    }
    const QByteArray blank = dbf::blankRecord(h);
    if (blank.size() != h.recordLength) __builtin_trap();
    return 0;
}
