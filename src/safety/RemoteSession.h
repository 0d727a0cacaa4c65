// The remote backup client's exchanges as the form runs them: the server's address from the web
// server, the request file, the exchange, and the reply read into a fresh folder.
#pragma once

#include "HttpDownload.h"
#include "RemoteClient.h"
#include "RemoteFiles.h"
#include "RemoteProtocol.h"

#include <QObject>

namespace remote {

struct RemoteAccount {
    QString email;
    QString password;
    QString uat, county;
};

struct ExchangeResult {
    bool ok = false;
    QString error;  // the exchange's error text ("Nu aveti internet!", ...), when not ok
    QString detail; // what the socket or TLS said
    ReplyInfo info; // the reply's lines
    QString folder; // the fresh folder holding the reply's attachments (empty: none)
    QList<Attachment> files;
};

class RemoteSession final : public QObject {
    Q_OBJECT
public:
    // web: the web server that names the backup server (and the CA file trusted for both).
    // tempFolder: the run's temporary folder, where the replies' folders are made.
    RemoteSession(net::WebConfig web, RemoteAccount account, QString tempFolder, QObject* parent = nullptr);

    // One exchange: commands (and attachments) out, the reply read back. The reply's attachments
    // arrive in a new folder of their own under the temporary folder, never by emptying it.
    [[nodiscard]] ExchangeResult exchange(const QStringList& commands,
                                          const QList<Attachment>& attachments = {});
    void stop();

    // The backup server's address: "/demo/BackUpS/adr.txt" of the web server, read and deleted.
    [[nodiscard]] QString serverAddress();

    std::function<void(const QString&, qint64, qint64)> progress;
    quint16 port = kDefaultPort;
    int silenceMs = 60000;

private:
    net::WebConfig web_;
    RemoteAccount account_;
    QString tempFolder_;
    RemoteExchange* running_ = nullptr;
    bool stopped_ = false;
};

} // namespace remote
