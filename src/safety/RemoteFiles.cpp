// The request and reply files of the remote backup exchange.
#include "RemoteFiles.h"

#include "dbf/DbfFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace remote {
namespace {

const dbf::TextCodec& cp1250() { return dbf::TextCodec::forName("windows-1250"); }

bool copyRange(QFile& from, qint64 size, QIODevice& to) {
    QByteArray block;
    while (size > 0) {
        block = from.read(qMin<qint64>(size, 1 << 20));
        if (block.isEmpty() || to.write(block) != block.size())
            return false;
        size -= block.size();
    }
    return true;
}

} // namespace

bool IsBareAttachmentName(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32)
            return false;
    return true;
}

bool WriteRemoteFile(const QString& path, const QStringList& lines,
                     const QList<Attachment>& attachments, QString* error) {
    QByteArray head;
    for (const QString& line : lines)
        head += cp1250().encode(line) + "\r\n";
    QList<Attachment> present;
    for (const Attachment& a : attachments) {
        const QFileInfo info(a.path);
        if (!info.isFile())
            continue; // only attachments that exist are announced
        if (!IsBareAttachmentName(a.name) || info.size() > kMaxAttachment) {
            *error = QStringLiteral("Fisierul %1 nu poate fi trimis.").arg(a.name);
            return false;
        }
        present.append({a.name, a.path, info.size()});
        head += cp1250().encode(QStringLiteral("#ATTACH %1 : %2").arg(a.name).arg(info.size())) + "\r\n";
    }
    head += "/END\r\n";
    QSaveFile out(path);
    bool ok = out.open(QIODevice::WriteOnly) && out.write(head) == head.size();
    for (const Attachment& a : present) {
        QFile in(a.path);
        ok = ok && in.open(QIODevice::ReadOnly) && copyRange(in, a.size, out);
    }
    if (!ok || !out.commit()) {
        *error = QStringLiteral("Fisierul de comanda %1 nu poate fi scris.").arg(path);
        return false;
    }
    return true;
}

bool ParseRemoteHeader(const QByteArray& bytes, qint64 fileSize, RemoteHeader* header, QString* error) {
    *header = {};
    qint64 pos = 0;
    QSet<QString> seen;
    qint64 total = 0;
    while (true) {
        const qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0 || end >= kMaxHeader) {
            *error = QStringLiteral("Fisierul primit nu are sfarsitul comenzilor (/END).");
            return false;
        }
        QByteArray raw = bytes.mid(pos, end - pos);
        if (raw.endsWith('\r'))
            raw.chop(1);
        pos = end + 1;
        const QString line = cp1250().decode(raw.constData(), int(raw.size()));
        const QString key = line.section(QLatin1Char(' '), 0, 0).trimmed().toUpper();
        if (key == QLatin1String("/END"))
            break;
        if (key != QLatin1String("#ATTACH")) {
            header->lines << line;
            continue;
        }
        const QString rest = line.mid(7).trimmed();
        const qsizetype colon = rest.lastIndexOf(QLatin1String(" : "));
        bool ok = false;
        const QString name = colon < 0 ? QString() : rest.left(colon).trimmed();
        const qint64 size = colon < 0 ? -1 : rest.mid(colon + 3).trimmed().toLongLong(&ok);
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
    if (total > fileSize - pos) {
        *error = QStringLiteral("Fisierul primit este mai scurt decat atasamentele anuntate.");
        return false;
    }
    return true;
}

bool ReadRemoteHeader(const QString& path, RemoteHeader* header, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Fisierul %1 nu poate fi citit.").arg(path);
        return false;
    }
    return ParseRemoteHeader(file.read(kMaxHeader), file.size(), header, error);
}

bool ExtractAttachments(const QString& path, RemoteHeader* header, const QString& folder,
                        QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Fisierul %1 nu poate fi citit.").arg(path);
        return false;
    }
    qint64 total = 0;
    for (const Attachment& a : header->attachments)
        total += a.size;
    // The attachments are the last bytes of the file, in the order of their lines.
    if (!file.seek(file.size() - total)) {
        *error = QStringLiteral("Fisierul %1 nu poate fi citit.").arg(path);
        return false;
    }
    for (Attachment& a : header->attachments) {
        a.path = QDir(folder).filePath(a.name);
        QSaveFile out(a.path);
        if (!out.open(QIODevice::WriteOnly) || !copyRange(file, a.size, out) || !out.commit()) {
            *error = QStringLiteral("Atasamentul %1 nu poate fi scris.").arg(a.name);
            return false;
        }
    }
    return true;
}

} // namespace remote
