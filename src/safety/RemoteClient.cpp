// One remote backup exchange over QSslSocket, with host-name and certificate checks.
#include "RemoteClient.h"

#include "RemoteProtocol.h"

#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <memory>

#include <optional>
#include <tuple>

namespace remote {

namespace {
constexpr qint64 kInFlight = 4 << 20; // bytes queued for the network while sending
constexpr qint64 kReadPiece = 512 << 10;
} // namespace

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

RemoteExchange::RemoteExchange(RemoteEndpoint endpoint, QString userName, QString roomText, QObject* parent)
    : QObject(parent), endpoint_(std::move(endpoint)), userName_(std::move(userName)),
      roomText_(std::move(roomText)) {}

void RemoteExchange::stop() {
    stopRequested_ = true;
    if (abort_) abort_();
}

bool RemoteExchange::run(MessageSender& request, const QString& replyFolder, RemoteHeader* reply) {
    error_ = ExchangeError::None;
    detail_.clear();
    stopRequested_ = false;
    auto report = [this](const QString& text, qint64 value, qint64 max) {
        if (progress) progress(text, value, max);
    };
    if (endpoint_.host.isEmpty()) {
        error_ = ExchangeError::NoAddress;
        return false;
    }

    enum class Phase { Connecting, Accepting, Sending, Waiting, Receiving, Done };
    Phase phase = Phase::Connecting;
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!endpoint_.caFile.isEmpty()) tls.addCaCertificates(QSslCertificate::fromPath(endpoint_.caFile));
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(tls);
    socket.setPeerVerifyName(endpoint_.host);
    // Received bytes are taken in pieces that stay in the processor's cache through decryption
    // and the write to the file, not in one pass over all the kernel holds.
    socket.setReadBufferSize(kReadPiece);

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
        if (phase == Phase::Done) return;
        error_ = e;
        if (!why.isEmpty() && detail_.isEmpty()) detail_ = why;
        phase = Phase::Done;
        silence.stop();
        socket.abort();
        loop.quit();
    };
    abort_ = [&] { finish(ExchangeError::Stopped); };
    auto pump = [&] {
        // Keeps a few megabytes queued, plain and encrypted together: the TLS layer encrypts
        // whatever it is given at once, so counting only the plain bytes would pull the whole
        // file into memory before the first byte left. The rest follows as the network drains.
        while (phase == Phase::Sending && sent < requestSize &&
               socket.bytesToWrite() + socket.encryptedBytesToWrite() < kInFlight) {
            const QByteArray block = request.next(1 << 20);
            if (block.isEmpty()) {
                finish(ExchangeError::Transfer, QStringLiteral("Fisierul de trimis nu poate fi citit."));
                return;
            }
            socket.write(block);
            sent += block.size();
        }
    };
    // The TLS layer reports every few kilobytes it decrypts; the bytes are taken once per turn of
    // the event loop instead, so each pass moves everything that arrived (often megabytes).
    // The progress callback may run the event loop (the form keeps painting), so a pass is never
    // entered twice: a pass asked for meanwhile runs when the current one ends, and the progress
    // is reported only once the state is whole again.
    bool pending = false, busy = false, again = false, closed = false;
    std::optional<std::tuple<QString, qint64, qint64>> note;
    auto step = [&] {
        inbox += socket.readAll();
        if (phase == Phase::Accepting) {
            if (inbox.isEmpty()) return;
            if (inbox[0] != 'A') {
                finish(ExchangeError::NoAnswer, QString::fromLatin1(inbox.mid(5)));
                return;
            }
            inbox.remove(0, 1);
            phase = Phase::Sending;
            socket.write(BigEndian64(quint64(requestSize)));
            pump();
            note.emplace(QStringLiteral("Transmit comanda..."), 0, requestSize);
        }
        if (phase == Phase::Sending || phase == Phase::Waiting) {
            if (inbox.isEmpty()) return;
            // The server confirms only once it holds the whole request.
            if ((phase == Phase::Sending && sent < requestSize) || inbox[0] != 'K') {
                finish(ExchangeError::Transfer, QStringLiteral("Raspuns neasteptat al serverului."));
                return;
            }
            inbox.remove(0, 1);
            phase = Phase::Receiving;
            note.emplace(QStringLiteral("Astept raspuns..."), 0, 0);
        }
        if (phase == Phase::Receiving) {
            if (!receiver) {
                if (inbox.size() < 8) return;
                replySize = qint64(ReadBigEndian(inbox, 0, 8));
                inbox.remove(0, 8);
                if (replySize <= 0 || replySize > maxReply) {
                    finish(ExchangeError::Transfer,
                           QStringLiteral("Raspunsul anuntat are o marime gresita."));
                    return;
                }
                receiver = std::make_unique<MessageReceiver>(replyFolder, replySize);
            }
            QString why;
            if (!inbox.isEmpty() && !receiver->feed(inbox, &why)) {
                finish(ExchangeError::Transfer, why);
                return;
            }
            inbox.clear();
            note.emplace(QStringLiteral("Primesc raspunsul..."), receiver->received(), replySize);
        }
    };
    auto onData = [&] {
        pending = false;
        if (busy) {
            again = true;
            return;
        }
        busy = true;
        do {
            again = false;
            if (phase == Phase::Done) break;
            silence.start();
            step();
            if (note && phase != Phase::Done) {
                const auto [text, value, max] = *note;
                note.reset();
                report(text, value, max);
            }
        } while (again);
        busy = false;
        if (!closed || phase == Phase::Done) return;
        // The connection closed: whole only with the whole reply.
        if (phase == Phase::Receiving && receiver && receiver->complete()) {
            phase = Phase::Done;
            silence.stop();
            loop.quit();
            return;
        }
        finish(phase == Phase::Connecting || phase == Phase::Accepting ? ExchangeError::NoAnswer
                                                                       : ExchangeError::Transfer,
               socket.errorString());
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
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1); // short messages go at once
    });
    connect(&socket, &QSslSocket::encrypted, &loop, [&] {
        silence.start();
        phase = Phase::Accepting;
        socket.write(LoginFrame(userName_, roomText_));
    });
    connect(&socket, &QSslSocket::readyRead, &loop, [&] {
        if (!pending) {
            pending = true;
            QMetaObject::invokeMethod(&loop, onData, Qt::QueuedConnection);
        }
    });
    // bytesWritten: plain bytes taken by the TLS layer; encryptedBytesWritten: bytes gone out.
    auto onWritten = [&] {
        if (phase != Phase::Sending) return;
        pump();
        const qint64 queued = socket.bytesToWrite() + socket.encryptedBytesToWrite();
        report(QStringLiteral("Transmit comanda..."), qMax<qint64>(0, sent - queued), requestSize);
        if (sent == requestSize && queued == 0) phase = Phase::Waiting;
    };
    connect(&socket, &QSslSocket::bytesWritten, &loop, onWritten);
    connect(&socket, &QSslSocket::encryptedBytesWritten, &loop, [&] {
        silence.start(); // the network moves
        onWritten();
    });
    connect(&socket, &QSslSocket::sslErrors, &loop, [&](const QList<QSslError>& errors) {
        detail_ = errors.isEmpty() ? QString() : errors.first().errorString();
    });
    connect(&socket, &QSslSocket::disconnected, &loop, [&] {
        closed = true;
        onData(); // the last bytes before the close, then the verdict
    });
    connect(&socket, &QSslSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) return; // disconnected() decides
        finish(phase == Phase::Connecting || phase == Phase::Accepting ? ExchangeError::NoAnswer
                                                                       : ExchangeError::Transfer,
               socket.errorString());
    });

    report(QStringLiteral("Conectare Server..."), 0, 0);
    silence.start();
    socket.connectToHostEncrypted(endpoint_.host, endpoint_.port);
    if (phase != Phase::Done) loop.exec();
    abort_ = nullptr;
    if (error_ != ExchangeError::None) return false;
    *reply = receiver->header();
    return true;
}

} // namespace remote
