// Fuzz entry: arbitrary bytes as a .G21 archive, read entry by entry as an unpack would.
#include "Archive.h"

#include <QSet>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QSet<QString> seen;
    QString error;
    const bool ok = ReadArchiveBytes(bytes, &error, [&](const QString& name, const QByteArray& content) {
        // Whatever is handed out could be written: a bare name, once, with some content.
        if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(u':') ||
            name == QLatin1String("..") || seen.contains(name.toUpper()) || content.isEmpty())
            __builtin_trap();
        seen.insert(name.toUpper());
    });
    if (!ok && error.isEmpty()) __builtin_trap(); // a refusal must say why
    return 0;
}
