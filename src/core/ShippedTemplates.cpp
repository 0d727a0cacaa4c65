// The list of shipped template versions, read once from the resources, and the test of a file against it.
#include "ShippedTemplates.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

namespace {

// File name in lower case -> the SHA-256 (hex) of each version shipped.
const QHash<QString, QSet<QByteArray>>& ShippedList() {
    static QHash<QString, QSet<QByteArray>> list;
    static bool loaded = false;
    if (loaded) return list;
    QFile f(QStringLiteral(":/res/SHIPPED/LIST"));
    if (!f.open(QIODevice::ReadOnly)) return list; // not registered yet: try again on the next call
    loaded = true;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const qsizetype blank = line.indexOf(' ');
        if (blank != 64) continue;
        list[QString::fromLatin1(line.mid(blank + 1).trimmed()).toLower()].insert(line.left(64).toLower());
    }
    return list;
}

} // namespace

bool IsShippedTemplateCopy(const QString& path) {
    const auto& list = ShippedList();
    const auto it = list.constFind(QFileInfo(path).fileName().toLower());
    if (it == list.constEnd()) return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return false;
    return it->contains(hash.result().toHex());
}

bool ReplaceWithResource(const QString& path, const QString& resource) {
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = source.readAll();
    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return false;
    return out.commit();
}
