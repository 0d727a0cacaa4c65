// One exchange with the remote backup server: connect over TLS with the login data, send the
// request, receive the reply.
#pragma once

#include "RemoteFiles.h"
#include <QObject>

#include <QString>

#include <functional>

namespace remote {

struct RemoteEndpoint {
    QString host;
    quint16 port = 1235;
    QString caFile; // CA certificates trusted besides the system's; empty = the system's only
};

enum class ExchangeError { None, NoAddress, Timeout, NoAnswer, Transfer, Stopped };
// "Nu aveti internet!", "Timp de asteptare prea mare!", "Serverul nu raspunde!",
// "Eroare la transmisie.", "Oprire fortata."
QString ExchangeErrorText(ExchangeError error);

class RemoteExchange final : public QObject {
    Q_OBJECT
public:
    RemoteExchange(RemoteEndpoint endpoint, QString userName, QString roomText, QObject* parent = nullptr);

    // Sends the request and receives the reply, its attachments written into replyFolder. Waits
    // in a local event loop, so the form stays responsive and stop() is seen.
    [[nodiscard]] bool run(MessageSender& request, const QString& replyFolder, RemoteHeader* reply);
    void stop();

    ExchangeError error() const { return error_; }
    QString errorText() const { return ExchangeErrorText(error_); }
    QString detail() const { return detail_; } // what TLS or the socket said, for the log

    // (text, value, maximum) as the exchange moves: "Conectare Server...", "Transmit comanda...",
    // "Astept raspuns...", "Primesc raspunsul..."
    std::function<void(const QString&, qint64, qint64)> progress;
    // Silence this long (nothing sent or received) ends the exchange; a slow line that keeps
    // moving is never cut. Before the server's acceptance it is "Timp de asteptare prea mare!".
    int silenceMs = 60000;
    // The largest reply accepted (an archive of the largest size plus its lines).
    qint64 maxReply = (qint64(1) << 31) + (1 << 20);

private:
    RemoteEndpoint endpoint_;
    QString userName_;
    QString roomText_;
    ExchangeError error_ = ExchangeError::None;
    QString detail_;
    bool stopRequested_ = false;
    std::function<void()> abort_;
};

} // namespace remote
