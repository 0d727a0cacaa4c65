// termiva-server's configuration file.
#include "ServerConfig.h"

#include "IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace server {

// A missing file leaves c untouched, but the later checks run after c has been filled, so its
// contents are not to be used after false.
bool LoadServerConfig(const QString& path, ServerConfig* c, QString* error) {
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("Fisierul de configurare %1 nu exista.").arg(path);
        return false;
    }
    const ini::Document d = ini::load(path);
    const QString s = QStringLiteral("server"), m = QStringLiteral("mail");
    auto number = [&](const QString& section, const char* key, qint64 fallback) {
        // A missing value and one that is not a whole number both give the fallback: "12x" counts
        // as absent.
        bool ok = false;
        const qint64 v = d.value(section, QLatin1String(key)).toLongLong(&ok);
        return ok ? v : fallback;
    };
    const QDir base = QFileInfo(path).absoluteDir();
    auto file = [&](const QString& section, const char* key) {
        const QString v = d.value(section, QLatin1String(key));
        // Relative paths start from the configuration file's folder, not from the process's
        // working folder. An empty value stays empty, so the checks below can still see that it is
        // missing.
        return v.isEmpty() ? v : QDir::cleanPath(base.absoluteFilePath(v));
    };
    c->backupPort = quint16(number(s, "port", 1235));
    c->httpsPort = quint16(number(s, "https_port", 8443));
    c->listen = d.value(s, QStringLiteral("listen"), QStringLiteral("0.0.0.0"));
    c->certificate = file(s, "certificate");
    c->key = file(s, "key");
    c->storage = file(s, "storage");
    c->publicHost = d.value(s, QStringLiteral("public_host"));
    // Megabytes become bytes by the shift: 2048 << 20 is 2147483648.
    c->quotaBytes = number(s, "quota_mb", 2048) << 20;
    // Capped at the largest int, because RemoteService casts archive sizes to int: 4096 MB becomes
    // 2147483647 bytes.
    c->maxUploadBytes = qMin<qint64>(number(s, "max_upload_mb", 1024) << 20, 2147483647);
    c->silenceSeconds = int(number(s, "silence_seconds", 120));
    c->relayHost = d.value(m, QStringLiteral("relay"));
    c->relayPort = quint16(number(m, "relay_port", 587));
    c->relayUser = d.value(m, QStringLiteral("user"));
    c->relayPassword = d.value(m, QStringLiteral("password"));
    c->mailFrom = d.value(m, QStringLiteral("from"), QStringLiteral("termiva@localhost"));
    c->outbox = file(m, "outbox");
    if (c->certificate.isEmpty() || c->key.isEmpty() || c->storage.isEmpty()) {
        *error = QStringLiteral("Configurarea cere certificate, key si storage in sectiunea [server].");
        return false;
    }
    // Must follow the check above, since the default lies inside the storage folder.
    if (c->outbox.isEmpty()) c->outbox = QDir(c->storage).filePath(QStringLiteral("outbox"));
    if (c->publicHost.size() <= 6 || c->publicHost.size() > 20) {
        *error = QStringLiteral(
            "public_host trebuie sa aiba intre 7 si 20 de caractere (clientii nu citesc altfel adresa).");
        return false;
    }
    return true;
}

} // namespace server
