// One remote backup exchange over QSslSocket, with host-name and certificate checks.
#include "RemoteClient.h"

#include "RemoteProtocol.h"

#include <QEventLoop>
#include <memory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace remote {

QString ExchangeErrorText(ExchangeError error) {
    switch (error) {
    case ExchangeError::None:
        return {};
    case ExchangeError::NoAddress:
        return QStringLiteral("Nu aveti internet!");
    case ExchangeError::Timeout:
        return QStringLiteral("Timp de asteptare prea mare!");
    case ExchangeError::NoAnswer:
        return QStringLiteral("Serverul nu raspunde!");
    case ExchangeError::Transfer:
        return QStringLiteral("Eroare la transmisie.");
    case ExchangeError::Stopped:
        return QStringLiteral("Oprire fortata.");
    }
    return {};
}

RemoteExchange::RemoteExchange(RemoteEndpoint endpoint, QString userName, QString roomText,
                               QObject* parent)
    : QObject(parent), endpoint_(std::move(endpoint)), userName_(std::move(userName)),
      roomText_(std::move(roomText)) {}

void RemoteExchange::stop() {
    stopRequested_ = true;
    if (abort_)
        abort_();
}

bool RemoteExchange::run(MessageSender& request, const QString& replyFolder, RemoteHeader* reply) {
    error_ = ExchangeError::None;
    detail_.clear();
    stopRequested_ = false;
    auto report = [this](const QString& text, qint64 value, qint64 max) {
        if (progress)
            progress(text, value, max);
    };
    if (endpoint_.host.isEmpty()) {
        error_ = ExchangeError::NoAddress;
        return false;
    }

    enum class Phase { Connecting, Accepting, Sending, Waiting, Receiving, Done };
    Phase phase = Phase::Connecting;
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!endpoint_.caFile.isEmpty())
        tls.addCaCertificates(QSslCertificate::fromPath(endpoint_.caFile));
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(tls);
    socket.setPeerVerifyName(endpoint_.host);

    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(silenceMs);
    QByteArray inbox;
    qint64 sent = 0;
    const qint64 requestSize = request.size();
    std::unique_ptr<MessageReceiver> receiver;
    qint64 replySize = -1;

    auto finish = [&](ExchangeError e, const QString& why = {}) {
        if (phase == Phase::Done)
            return;
        error_ = e;
        if (!why.isEmpty() && detail_.isEmpty())
            detail_ = why;
        phase = Phase::Done;
        silence.stop();
        socket.abort();
        loop.quit();
    };
    abort_ = [&] { finish(ExchangeError::Stopped); };
    auto pump = [&] {
        // Keeps a few megabytes queued; the rest follows as the socket drains.
        while (phase == Phase::Sending && sent < requestSize && socket.bytesToWrite() < (4 << 20)) {
            const QByteArray block = request.next(1 << 20);
            if (block.isEmpty()) {
                finish(ExchangeError::Transfer, QStringLiteral("Fisierul de trimis nu poate fi citit."));
                return;
            }
            socket.write(block);
            sent += block.size();
        }
    };
    auto onData = [&] {
        silence.start();
        inbox += socket.readAll();
        if (phase == Phase::Accepting) {
            if (inbox.isEmpty())
                return;
            if (inbox[0] != 'A') {
                finish(ExchangeError::NoAnswer, QString::fromLatin1(inbox.mid(5)));
                return;
            }
            inbox.remove(0, 1);
            phase = Phase::Sending;
            report(QStringLiteral("Transmit comanda..."), 0, requestSize);
            socket.write(BigEndian64(quint64(requestSize)));
            pump();
        }
        if (phase == Phase::Sending || phase == Phase::Waiting) {
            if (inbox.isEmpty())
                return;
            // The server confirms only once it holds the whole request.
            if ((phase == Phase::Sending && sent < requestSize) || inbox[0] != 'K') {
                finish(ExchangeError::Transfer, QStringLiteral("Raspuns neasteptat al serverului."));
                return;
            }
            inbox.remove(0, 1);
            report(QStringLiteral("Astept raspuns..."), 0, 0);
            phase = Phase::Receiving;
        }
        if (phase == Phase::Receiving) {
            if (!receiver) {
                if (inbox.size() < 8)
                    return;
                replySize = qint64(ReadBigEndian(inbox, 0, 8));
                inbox.remove(0, 8);
                if (replySize <= 0 || replySize > maxReply) {
                    finish(ExchangeError::Transfer, QStringLiteral("Raspunsul anuntat are o marime gresita."));
                    return;
                }
                receiver = std::make_unique<MessageReceiver>(replyFolder, replySize);
                report(QStringLiteral("Primesc raspunsul..."), 0, replySize);
            }
            QString why;
            if (!inbox.isEmpty() && !receiver->feed(inbox, &why)) {
                finish(ExchangeError::Transfer, why);
                return;
            }
            inbox.clear();
            report(QStringLiteral("Primesc raspunsul..."), receiver->received(), replySize);
        }
    };

    connect(&silence, &QTimer::timeout, &loop, [&] {
        finish(phase == Phase::Connecting || phase == Phase::Accepting ? ExchangeError::Timeout
                                                                       : ExchangeError::Stopped,
               QStringLiteral("Nicio miscare pe conexiune."));
    });
    connect(&socket, &QSslSocket::connected, &loop, [&] {
        // Large archives: kernel buffers big enough that each wake-up moves megabytes.
        socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4 << 20);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
    });
    connect(&socket, &QSslSocket::encrypted, &loop, [&] {
        silence.start();
        phase = Phase::Accepting;
        socket.write(LoginFrame(userName_, roomText_));
    });
    connect(&socket, &QSslSocket::readyRead, &loop, onData);
    connect(&socket, &QSslSocket::bytesWritten, &loop, [&](qint64) {
        silence.start();
        if (phase == Phase::Sending) {
            pump();
            report(QStringLiteral("Transmit comanda..."), sent - socket.bytesToWrite(), requestSize);
            if (sent == requestSize && socket.bytesToWrite() == 0)
                phase = Phase::Waiting;
        }
    });
    connect(&socket, &QSslSocket::sslErrors, &loop, [&](const QList<QSslError>& errors) {
        detail_ = errors.isEmpty() ? QString() : errors.first().errorString();
    });
    connect(&socket, &QSslSocket::disconnected, &loop, [&] {
        if (phase == Phase::Receiving && receiver && receiver->complete()) {
            phase = Phase::Done;
            silence.stop();
            loop.quit();
            return;
        }
        finish(phase == Phase::Connecting || phase == Phase::Accepting ? ExchangeError::NoAnswer
                                                                       : ExchangeError::Transfer,
               socket.errorString());
    });
    connect(&socket, &QSslSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            return; // disconnected() decides
        finish(phase == Phase::Connecting || phase == Phase::Accepting ? ExchangeError::NoAnswer
                                                                       : ExchangeError::Transfer,
               socket.errorString());
    });

    report(QStringLiteral("Conectare Server..."), 0, 0);
    silence.start();
    socket.connectToHostEncrypted(endpoint_.host, endpoint_.port);
    if (phase != Phase::Done)
        loop.exec();
    abort_ = nullptr;
    if (error_ != ExchangeError::None)
        return false;
    *reply = receiver->header();
    return true;
}

} // namespace remote
