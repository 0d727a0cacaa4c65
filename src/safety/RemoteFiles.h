// The request and reply files of the remote backup exchange: command lines, "#ATTACH" lines,
// "/END", then the attached files' bytes back to back.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace remote {

// Longest attachment either side accepts (the archive format's own bound).
inline constexpr qint64 kMaxAttachment = 2147483647;
// Longest header (command and attachment lines) either side reads.
inline constexpr qint64 kMaxHeader = 1 << 20;

struct Attachment {
    QString name;  // a bare file name
    QString path;  // where its bytes are read from (writing) or were written to (reading)
    qint64 size = 0;
};

// Writes lines (CP1250, CR LF), one "#ATTACH name : size" line per attachment whose file
// exists, "/END", then the attachments' bytes. Written beside path and renamed when whole.
bool WriteRemoteFile(const QString& path, const QStringList& lines,
                     const QList<Attachment>& attachments, QString* error);

// The header of a request or reply file.
struct RemoteHeader {
    QStringList lines;              // the command lines before the attachment lines and "/END"
    QList<Attachment> attachments;  // names and sizes as announced (path empty)
    qint64 headerSize = 0;          // bytes up to and including "/END\r\n"
};
// Reads and checks the header: "/END" within kMaxHeader bytes, each "#ATTACH" well formed with a
// bare name (no separator, drive or parent reference) and a size from 0 to kMaxAttachment, no
// name twice, and the sizes adding up to no more than the bytes after the header.
bool ReadRemoteHeader(const QString& path, RemoteHeader* header, QString* error);
// The same over bytes in memory (the fuzz target and small replies).
bool ParseRemoteHeader(const QByteArray& bytes, qint64 fileSize, RemoteHeader* header, QString* error);

// Writes each attachment, taken from the end of the file, into folder under its name (each
// beside its final name and renamed when whole); attachment paths are filled in.
bool ExtractAttachments(const QString& path, RemoteHeader* header, const QString& folder,
                        QString* error);

// Whether name may name an attachment on disk.
bool IsBareAttachmentName(const QString& name);

} // namespace remote
