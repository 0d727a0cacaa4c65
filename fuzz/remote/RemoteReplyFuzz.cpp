// Fuzz target: a reply file from the backup server read as the client reads it.
#include "RemoteFiles.h"
#include "RemoteProtocol.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    remote::RemoteHeader header;
    QString error;
    if (remote::ParseRemoteHeader(bytes, qint64(size), &header, &error)) {
        qint64 total = 0;
        for (const remote::Attachment& a : header.attachments) {
            if (!remote::IsBareAttachmentName(a.name) || a.size < 0)
                __builtin_trap(); // the reader let a bad attachment through
            total += a.size;
        }
        if (header.headerSize + total > qint64(size)) __builtin_trap();
        (void)remote::InterpretReply(header.lines);
    }
    return 0;
}
