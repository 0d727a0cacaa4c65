// The two listeners of termiva-server: the backup protocol over TLS and the HTTPS endpoints.
#pragma once

#include "RemoteService.h"
#include "ServerConfig.h"

#include <QObject>
#include <QSslConfiguration>
#include <QThreadPool>

class QSslServer;
class QSslSocket;
class QTextStream;

namespace server {

// TLS configuration of both listeners from the certificate chain and key files.
bool LoadTls(const ServerConfig& config, QSslConfiguration* tls, QString* error);

class BackupServer final : public QObject {
    Q_OBJECT
public:
    BackupServer(const ServerConfig& config, QSslConfiguration tls, QTextStream* log,
                 QObject* parent = nullptr);
    bool listen(QString* error);
    quint16 port() const;

private:
    void accept(QSslSocket* socket);
    const ServerConfig& config_;
    QSslConfiguration tls_;
    QTextStream* log_;
    RemoteService service_;
    QThreadPool passwordChecks_; // logins' password hashes, checked while their requests arrive
    QSslServer* server_ = nullptr;
};

class WebServer final : public QObject {
    Q_OBJECT
public:
    WebServer(const ServerConfig& config, QSslConfiguration tls, QTextStream* log, QObject* parent = nullptr);
    bool listen(QString* error);
    quint16 port() const;

    // The reply to one GET (status, content type, body); public for the tests.
    struct Response {
        int status = 404;
        QByteArray type = "text/plain; charset=windows-1250";
        QByteArray body;
        QString file; // a file to send instead of body
    };
    Response answer(const QByteArray& target, const QString& peer);

private:
    void accept(QSslSocket* socket);
    const ServerConfig& config_;
    QSslConfiguration tls_;
    QTextStream* log_;
    QSslServer* server_ = nullptr;
    int suggestions_ = 0;
};

} // namespace server
