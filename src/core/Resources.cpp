// Writing embedded Qt resources ":/res/<TYPE>/<NAME>" to files.
#include "Resources.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Trimming and upper-casing let callers pass " rtf" and "ModCerere" and still reach
// ":/res/RTF/MODCERERE"; resource paths are case-sensitive.
QString resourcePath(const QString& type, const QString& name) {
    return QStringLiteral(":/res/%1/%2").arg(type.trimmed().toUpper(), name.trimmed().toUpper());
}

} // namespace

bool HasResourceFile(const QString& type, const QString& name) {
    return QFileInfo::exists(resourcePath(type, name));
}

bool WriteResourceFile(const QString& type, const QString& name, const QString& path) {
    if (path.isEmpty()) return false;
    if (QFileInfo::exists(path) && !QFile::remove(path)) return false;
    if (QFileInfo::exists(path)) return false;
    // The old file is already deleted here, so an unknown type or name returns false and leaves
    // nothing at path.
    QFile in(resourcePath(type, name));
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = in.readAll();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // QFile buffers writes, so a full disk may only show at flush; the partial file is then
    // removed.
    if (out.write(data) != data.size() || !out.flush()) {
        out.close();
        QFile::remove(path);
        return false;
    }
    return true;
}
