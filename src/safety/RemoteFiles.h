// The request and reply messages of the remote backup exchange: command lines, "#ATTACH" lines,
// "/END", then the attached files' bytes back to back. They are streamed: the sender reads the
// attached files as it sends and the receiver writes each attachment straight into its file, so
// a large archive is never copied into a request or reply file first.
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFile;

namespace remote {

// Longest attachment either side accepts (the archive format's own bound).
inline constexpr qint64 kMaxAttachment = 2147483647;
// Longest header (command and attachment lines) either side reads.
inline constexpr qint64 kMaxHeader = 1 << 20;

struct Attachment {
    QString name; // a bare file name
    QString path; // where its bytes are read from (sending) or were written to (receiving)
    qint64 size = 0;
};

// Whether name may name an attachment on disk: no path separator, drive or parent reference.
[[nodiscard]] bool IsBareAttachmentName(const QString& name);

// The header of a message.
struct RemoteHeader {
    QStringList lines;             // the command lines before the attachment lines and "/END"
    QList<Attachment> attachments; // names and sizes as announced
    qint64 headerSize = 0;         // bytes up to and including the "/END" line
};
// Reads and checks the header at the start of a message of messageSize bytes: "/END" within
// kMaxHeader bytes, each "#ATTACH name : size" with a bare name and a size from 0 to
// kMaxAttachment, no name twice, and the sizes adding up to no more than the bytes after the
// header (the attachments are the message's last bytes). incomplete (when given) is set when the
// bytes end before "/END" and could still be followed by it.
[[nodiscard]] bool ParseRemoteHeader(const QByteArray& bytes, qint64 messageSize, RemoteHeader* header,
                                     QString* error, bool* incomplete = nullptr);

// Sends a message: the lines (CP1250, CR LF), one "#ATTACH" line per attachment whose file
// exists, "/END", then the attachments' bytes read from their files block by block.
class MessageSender {
public:
    MessageSender();
    ~MessageSender();
    [[nodiscard]] bool open(const QStringList& lines, const QList<Attachment>& attachments, QString* error);
    qint64 size() const { return size_; }
    // The next bytes (at most max); empty at the end, or on a read failure (failed() then true).
    QByteArray next(qint64 max);
    [[nodiscard]] bool failed() const { return failed_; }
    const QByteArray& headerBytes() const { return head_; }

private:
    QByteArray head_;
    qint64 headSent_ = 0;
    QList<Attachment> files_;
    int index_ = 0;
    std::unique_ptr<QFile> current_;
    qint64 size_ = 0;
    bool failed_ = false;
};

// Receives a message of an announced size: the header kept in memory and checked, each
// attachment written into folder (beside its final name, renamed when whole). A durable receiver
// (the server, which answers "stored") has each attachment on disk before it is renamed, its
// write-back started as the bytes arrive; otherwise (a reply read into a temporary folder) the
// rename alone makes it whole.
class MessageReceiver {
public:
    enum class Durability { Synced, Renamed };
    MessageReceiver(QString folder, qint64 size, Durability durability = Durability::Renamed);
    ~MessageReceiver();
    // False (with the reason) on a bad header, more bytes than announced, or a write failure.
    [[nodiscard]] bool feed(const QByteArray& bytes, QString* error);
    [[nodiscard]] bool complete() const { return received_ == size_ && stage_ == Stage::Done; }
    qint64 received() const { return received_; }
    const RemoteHeader& header() const { return header_; }
    // Called with each attachment's bytes as they are written (for a check that runs meanwhile).
    std::function<void(const Attachment&, const QByteArray&)> onBytes;

private:
    enum class Stage { Header, Gap, Attachments, Done };
    [[nodiscard]] bool startAttachments(QString* error);
    [[nodiscard]] bool openNext(QString* error);
    [[nodiscard]] bool openFile(const Attachment& a);
    [[nodiscard]] bool writeFile(const char* data, qint64 n);
    [[nodiscard]] bool commitFile(const Attachment& a);
    QString folder_;
    qint64 size_ = 0;
    Durability durability_;
    qint64 written_ = 0, flushedTo_ = 0; // of the current attachment; write-back started up to flushedTo_
    qint64 received_ = 0;
    Stage stage_ = Stage::Header;
    QByteArray head_;
    RemoteHeader header_;
    qint64 gap_ = 0;
    int index_ = -1;
    qint64 left_ = 0;
    std::unique_ptr<QFileDevice> current_;
};

} // namespace remote
