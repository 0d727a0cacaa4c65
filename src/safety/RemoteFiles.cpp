// The request and reply messages of the remote backup exchange, streamed both ways.
#include "RemoteFiles.h"

#include "DbfFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace remote {
namespace {
// Turns command lines and files into one byte stream and back. MessageSender::open() fixes the
// header and total size, then next() hands out the header followed by each file in announced
// order. On the other side feed() takes blocks cut anywhere, collects them until ParseRemoteHeader
// finds "/END", and writes what follows into one file after another, openNext choosing each
// target. Both sides depend on the announced sizes, because nothing else separates one file from
// the next.
const dbf::TextCodec& cp1250() {
    return dbf::TextCodec::forName("windows-1250");
}
} // namespace

// Applied both when sending and when parsing, because openNext joins a received name to the folder
// as it stands. Refusing the colon keeps out "C:x", which has no slash.
bool IsBareAttachmentName(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

// Starts from the first byte at every call, so the receiver can retry with a longer buffer. The
// error text is filled in the incomplete case too; a caller has to look at incomplete before
// reporting it.
bool ParseRemoteHeader(const QByteArray& bytes, qint64 messageSize, RemoteHeader* header, QString* error,
                       bool* incomplete) {
    *header = {};
    if (incomplete) *incomplete = false;
    qint64 pos = 0;
    QSet<QString> seen;
    qint64 total = 0;
    while (true) {
        const qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0 || end >= kMaxHeader) {
            // More bytes can help only while the limit is not reached and the message has more to
            // come: an unfinished line at 500 of 2000 bytes is incomplete, at 2000 of 2000 it is
            // refused.
            if (incomplete && end < 0 && bytes.size() < kMaxHeader && bytes.size() < messageSize)
                *incomplete = true;
            *error = QStringLiteral("Mesajul primit nu are sfarsitul comenzilor (/END).");
            return false;
        }
        QByteArray raw = bytes.mid(pos, end - pos);
        if (raw.endsWith('\r')) raw.chop(1);
        pos = end + 1;
        const QString line = cp1250().decode(raw.constData(), int(raw.size()));
        const QString key = line.section(QLatin1Char(' '), 0, 0).trimmed().toUpper();
        if (key == QLatin1String("/END")) break;
        if (key != QLatin1String("#ATTACH")) {
            header->lines << line;
            continue;
        }
        const QString rest = line.mid(7).trimmed();
        const qsizetype colon = rest.lastIndexOf(QLatin1String(" : "));
        bool ok = false;
        const QString name = colon < 0 ? QString() : rest.left(colon).trimmed();
        const qint64 size = colon < 0 ? -1 : rest.mid(colon + 3).trimmed().toLongLong(&ok);
        // Names are compared in lower case, so A.ZIP after a.zip counts as a repeat; where the
        // file system ignores case, both would land in one file.
        if (!ok || size < 0 || size > kMaxAttachment || !IsBareAttachmentName(name) ||
            seen.contains(name.toLower())) {
            *error = QStringLiteral("Atasament refuzat: %1").arg(rest.left(80));
            return false;
        }
        seen.insert(name.toLower());
        total += size;
        header->attachments.append({name, QString(), size});
    }
    header->headerSize = pos;
    if (total > messageSize - pos) {
        *error = QStringLiteral("Mesajul primit este mai scurt decat atasamentele anuntate.");
        return false;
    }
    return true;
}

// ---- sending ----

MessageSender::MessageSender() = default;
MessageSender::~MessageSender() = default;

// Sizes are recorded now because the header and size() must be final before the first byte goes
// out. All positions are reset, so the same object can be opened again for another message.
bool MessageSender::open(const QStringList& lines, const QList<Attachment>& attachments, QString* error) {
    head_.clear();
    for (const QString& line : lines)
        head_ += cp1250().encode(line) + "\r\n";
    files_.clear();
    size_ = 0;
    for (const Attachment& a : attachments) {
        const QFileInfo info(a.path);
        if (!info.isFile()) continue; // only attachments that exist are announced
        if (!IsBareAttachmentName(a.name) || info.size() > kMaxAttachment) {
            *error = QStringLiteral("Fisierul %1 nu poate fi trimis.").arg(a.name);
            return false;
        }
        files_.append({a.name, a.path, info.size()});
        size_ += info.size();
        head_ += cp1250().encode(QStringLiteral("#ATTACH %1 : %2").arg(a.name).arg(info.size())) + "\r\n";
    }
    head_ += "/END\r\n";
    size_ += head_.size();
    headSent_ = 0;
    index_ = 0;
    current_.reset();
    failed_ = false;
    return true;
}

// Header and file bytes never share a block, so a result shorter than max does not mean the end.
// max must be positive, as an empty result does.
QByteArray MessageSender::next(qint64 max) {
    if (headSent_ < head_.size()) {
        const QByteArray part = head_.mid(headSent_, max);
        headSent_ += part.size();
        return part;
    }
    while (index_ < files_.size()) {
        if (!current_) {
            current_ = std::make_unique<QFile>(files_[index_].path);
            if (!current_->open(QIODevice::ReadOnly) || current_->size() != files_[index_].size) {
                failed_ = true; // the file changed since it was announced
                return {};
            }
        }
        const QByteArray block = current_->read(max);
        if (!block.isEmpty()) return block;
        // An empty read is the file's end only at the announced size; otherwise the receiver would
        // take the next file's bytes for this one's. An empty file passes at once, 0 being equal
        // to 0.
        if (current_->pos() != files_[index_].size) {
            failed_ = true;
            return {};
        }
        current_.reset();
        ++index_;
    }
    return {};
}

// ---- receiving ----

MessageReceiver::MessageReceiver(QString folder, qint64 size, Durability durability)
    : folder_(std::move(folder)), size_(size), durability_(durability) {}
MessageReceiver::~MessageReceiver() = default; // an unfinished attachment is discarded

// Either class writes under another name until commitFile. The ".part" file is made in the
// destination folder so that the final rename stays within one directory.
bool MessageReceiver::openFile(const Attachment& a) {
    written_ = flushedTo_ = 0;
    if (durability_ == Durability::Synced) {
        current_ = std::make_unique<QSaveFile>(a.path);
        return current_->open(QIODevice::WriteOnly);
    }
    auto part = std::make_unique<QTemporaryFile>(QDir(folder_).filePath(QStringLiteral("XXXXXX.part")));
    const bool ok = part->open();
    current_ = std::move(part);
    return ok;
}

bool MessageReceiver::writeFile(const char* data, qint64 n) {
    if (current_->write(data, n) != n) return false;
    written_ += n;
#ifdef Q_OS_LINUX
    // The disk starts on what has arrived, so the sync at the end waits only for the last part.
    constexpr qint64 kWriteBack = 8 << 20;
    // With blocks of 3 MiB the first write-back comes at 9 MiB and covers all 9. flush() goes
    // first because the kernel does not know of bytes still in Qt's buffer. This only starts the
    // writing; commit() does the sync.
    if (durability_ == Durability::Synced && written_ - flushedTo_ >= kWriteBack && current_->flush()) {
        ::sync_file_range(current_->handle(), flushedTo_, written_ - flushedTo_, SYNC_FILE_RANGE_WRITE);
        flushedTo_ = written_;
    }
#endif
    return true;
}

bool MessageReceiver::commitFile(const Attachment& a) {
    bool ok;
    if (durability_ == Durability::Synced) {
        ok = static_cast<QSaveFile*>(current_.get())->commit();
    } else {
        auto* part = static_cast<QTemporaryFile*>(current_.get());
        ok = part->flush();
        part->close();
        // From here the destructor no longer deletes the file, so a failed flush or rename is
        // cleaned up by hand below. QFile::rename does not replace an existing file: a.path has to
        // be free.
        part->setAutoRemove(false);
        ok = ok && QFile::rename(part->fileName(), a.path);
        if (!ok) QFile::remove(part->fileName());
    }
    current_.reset();
    return ok;
}

bool MessageReceiver::openNext(QString* error) {
    // The index starts at -1. Empty attachments are committed right here, since no byte will
    // arrive in feed() to finish them: for sizes 0, 0, 5 one call creates two empty files and
    // returns with the third open.
    while (++index_ < header_.attachments.size()) {
        Attachment& a = header_.attachments[index_];
        a.path = QDir(folder_).filePath(a.name);
        if (!openFile(a)) {
            *error = QStringLiteral("Atasamentul %1 nu poate fi scris.").arg(a.name);
            return false;
        }
        left_ = a.size;
        if (left_ > 0) return true;
        if (!commitFile(a)) {
            *error = QStringLiteral("Atasamentul %1 nu poate fi scris.").arg(a.name);
            return false;
        }
    }
    stage_ = Stage::Done;
    return true;
}

bool MessageReceiver::startAttachments(QString* error) {
    qint64 total = 0;
    for (const Attachment& a : header_.attachments)
        total += a.size;
    // A 1000-byte message with a 100-byte header and 850 bytes of attachments has a gap of 50.
    // ParseRemoteHeader has already ruled out a negative result.
    gap_ = size_ - header_.headerSize - total; // bytes between "/END" and the attachments
    stage_ = gap_ > 0 ? Stage::Gap : Stage::Attachments;
    return stage_ == Stage::Gap || openNext(error);
}

bool MessageReceiver::feed(const QByteArray& bytes, QString* error) {
    if (received_ + bytes.size() > size_) {
        *error = QStringLiteral("S-a primit mai mult decat s-a anuntat.");
        return false;
    }
    received_ += bytes.size();
    qint64 at = 0;
    if (stage_ == Stage::Header) {
        head_ += bytes;
        bool incomplete = false;
        if (!ParseRemoteHeader(head_, size_, &header_, error, &incomplete)) return incomplete;
        // What follows the header in this block belongs to the attachments.
        const QByteArray rest = head_.mid(header_.headerSize);
        head_.clear();
        if (!startAttachments(error)) return false;
        return rest.isEmpty() || [&] {
            // These bytes were counted on entry and the inner call counts them again: for a
            // 300-byte block with a 100-byte header, 200 are taken off and added back. The stage
            // has left Header, so it recurses only once.
            received_ -= rest.size();
            return feed(rest, error);
        }();
    }
    while (at < bytes.size()) {
        if (stage_ == Stage::Gap) {
            const qint64 skip = qMin<qint64>(gap_, bytes.size() - at);
            gap_ -= skip;
            at += skip;
            if (gap_ == 0) {
                stage_ = Stage::Attachments;
                if (!openNext(error)) return false;
            }
            continue;
        }
        if (stage_ != Stage::Attachments) {
            *error = QStringLiteral("S-a primit mai mult decat s-a anuntat.");
            return false;
        }
        const qint64 n = qMin<qint64>(left_, bytes.size() - at);
        // The callback runs before the write, so it may have seen a block whose write then fails.
        // A block lying wholly in one attachment is passed on without a copy.
        if (onBytes && n > 0)
            onBytes(header_.attachments[index_], at == 0 && n == bytes.size() ? bytes : bytes.mid(at, n));
        if (!writeFile(bytes.constData() + at, n)) {
            *error =
                QStringLiteral("Atasamentul %1 nu poate fi scris.").arg(header_.attachments[index_].name);
            return false;
        }
        at += n;
        left_ -= n;
        if (left_ == 0) {
            if (!commitFile(header_.attachments[index_])) {
                *error =
                    QStringLiteral("Atasamentul %1 nu poate fi scris.").arg(header_.attachments[index_].name);
                return false;
            }
            if (!openNext(error)) return false;
        }
    }
    if (stage_ == Stage::Attachments && index_ >= header_.attachments.size()) stage_ = Stage::Done;
    return true;
}

} // namespace remote
