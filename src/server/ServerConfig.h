// termiva-server's configuration: one INI file.
#pragma once

#include <QString>

namespace server {

struct ServerConfig {
    quint16 backupPort = 1235;                  // [server] port
    quint16 httpsPort = 8443;                   // [server] https_port (0: no web endpoints)
    QString listen = QStringLiteral("0.0.0.0"); // [server] listen
    QString certificate;                        // [server] certificate (PEM chain)
    QString key;                                // [server] key (PEM)
    QString storage;                            // [server] storage: accounts, suggestions, updates, tmp
    QString publicHost;                         // [server] public_host: what adr.txt tells the clients
    qint64 quotaBytes = 2LL << 30;              // [server] quota_mb per account
    qint64 maxUploadBytes = 1LL << 30;          // [server] max_upload_mb per archive
    int silenceSeconds = 120;         // [server] silence_seconds before a quiet connection is dropped
    QString relayHost;                // [mail] relay: empty = messages go to the outbox folder
    quint16 relayPort = 587;          // [mail] relay_port
    QString relayUser, relayPassword; // [mail] user, password (AUTH PLAIN, only over TLS)
    QString mailFrom = QStringLiteral("termiva@localhost"); // [mail] from
    QString outbox;                                         // [mail] outbox (default: storage/outbox)
};

// Reads the file; false with the reason when a required value is missing or wrong.
bool LoadServerConfig(const QString& path, ServerConfig* config, QString* error);

} // namespace server
