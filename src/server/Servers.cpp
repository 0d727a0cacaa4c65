// termiva-server's listeners: one connection at a time per socket, each a small state machine
// driven by the event loop; silence, not the length of an exchange, ends a connection.
#include "Servers.h"

#include "Archive.h"
#include "DbfFormat.h"
#include "RemoteFiles.h"
#include "RemoteProtocol.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUrlQuery>

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace server {

namespace {
void writeLog(QTextStream* log, const QString& peer, const QString& text) {
    // A null log turns logging off; callers need no test of their own.
    if (!log) return;
    *log << QDateTime::currentDateTime().toString(Qt::ISODate) << ' ' << peer << ' ' << text << '\n';
    // Flushed line by line, so the log is current even if the process ends abruptly.
    log->flush();
}
QString peerOf(QSslSocket* s) {
    return s->peerAddress().toString();
}

// The parent owns the server. A client that does not finish its TLS handshake within 30 seconds
// never reaches the accept() functions.
QSslServer* makeServer(const QSslConfiguration& tls, QObject* parent) {
    auto* server = new QSslServer(parent);
    server->setSslConfiguration(tls);
    server->setHandshakeTimeout(30000);
    return server;
}

bool listenOn(QSslServer* server, const QString& address, quint16 port, QString* error) {
    if (!server->listen(QHostAddress(address), port)) {
        *error =
            QStringLiteral("Nu pot asculta pe %1:%2: %3").arg(address).arg(port).arg(server->errorString());
        return false;
    }
    return true;
}

// Drops a connection that stays silent too long.
QTimer* silenceTimer(QSslSocket* socket, int seconds) {
    // A child of the socket, so the timer goes away with it and cannot fire on a deleted one.
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    timer->setInterval(seconds * 1000);
    // abort() closes at once and discards what is still queued, since a silent peer might never
    // take it.
    QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->abort(); });
    // Every arrival and every departure of bytes starts the count again, so a slow transfer that
    // keeps moving is never cut.
    QObject::connect(socket, &QSslSocket::readyRead, timer, qOverload<>(&QTimer::start));
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, timer, qOverload<>(&QTimer::start));
    timer->start();
    return timer;
}
// Checks an uploaded archive on a worker thread while its bytes arrive, so the verdict is ready
// when the last byte is: the same checks as on the whole file.
class ArchiveWatch {
public:
    // The worker pulls blocks through take() and treats an empty one as the end of the stream. The
    // caller's thread adds blocks and then calls finish(), and the mutex guards everything they
    // share.
    explicit ArchiveWatch(qint64 size)
        : worker_([this, size] {
              const std::function<QByteArray()> more = [this] { return take(); };
              QString error;
              const bool ok = CheckArchiveStream(size, more, &error);
              {
                  std::lock_guard lock(m_);
                  verdict_ = {ok, error};
              }
              // The check may stop early, for example on a bad archive. Blocks are still taken and
              // thrown away until finish() closes the queue, or add() would wait for room forever.
              while (!take().isEmpty()) {
              } // what follows the last entry
          }) {}
    // Covers a connection dropped in the middle of an upload: destroying a thread that was not
    // joined would end the process.
    ~ArchiveWatch() { finish(); }
    void add(const QByteArray& block) {
        std::unique_lock lock(m_);
        // The check keeps up with the network; should the disk-side slow it, the connection waits.
        room_.wait(lock, [this] { return queued_ < kMaxQueued; });
        blocks_.push_back(block);
        queued_ += block.size();
        ready_.notify_one();
    }
    // Ends the stream, waits for the worker to use up what is queued and returns its verdict. A
    // second call, such as the destructor's, finds nothing to join and returns the same verdict.
    RemoteService::ArchiveVerdict finish() {
        {
            std::lock_guard lock(m_);
            closed_ = true;
        }
        ready_.notify_one();
        if (worker_.joinable()) worker_.join();
        // Read without the lock, because the worker that wrote it has ended.
        return verdict_;
    }

private:
    // 64 << 20 is 67108864 bytes, the most that waits in memory before add() holds the sender
    // back.
    static constexpr qint64 kMaxQueued = 64 << 20;
    QByteArray take() {
        std::unique_lock lock(m_);
        // Blocks still queued are handed out even after closing; the empty result comes only when
        // the queue is both closed and used up.
        ready_.wait(lock, [this] { return !blocks_.empty() || closed_; });
        if (blocks_.empty()) return {};
        QByteArray block = std::move(blocks_.front());
        blocks_.pop_front();
        // Taken off the count under the same lock, then add() is woken in case it waits for room.
        queued_ -= block.size();
        room_.notify_one();
        return block;
    }
    std::mutex m_;
    std::condition_variable ready_, room_;
    std::deque<QByteArray> blocks_;
    qint64 queued_ = 0;
    bool closed_ = false;
    RemoteService::ArchiveVerdict verdict_;
    std::thread worker_; // last: starts once the rest is built
};

} // namespace

// Builds the TLS settings that both servers share. tls is written only once the certificate and
// the key have been read, so a failure leaves it as it was.
bool LoadTls(const ServerConfig& config, QSslConfiguration* tls, QString* error) {
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(config.certificate);
    QFile keyFile(config.key);
    if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Certificatul sau cheia TLS nu pot fi citite.");
        return false;
    }
    // QSslKey must be told the algorithm, so RSA is tried first and EC second.
    QSslKey key(&keyFile, QSsl::Rsa);
    if (key.isNull()) {
        // The first attempt has read the file to its end; without going back, the second would see
        // nothing.
        keyFile.seek(0);
        key = QSslKey(&keyFile, QSsl::Ec);
    }
    if (key.isNull()) {
        *error = QStringLiteral("Cheia TLS nu poate fi citita (RSA sau EC, PEM).");
        return false;
    }
    *tls = QSslConfiguration::defaultConfiguration();
    tls->setLocalCertificateChain(chain);
    tls->setPrivateKey(key);
    tls->setPeerVerifyMode(QSslSocket::VerifyNone); // clients authenticate by their login
    return true;
}

// ---- the backup protocol ----

BackupServer::BackupServer(const ServerConfig& config, QSslConfiguration tls, QTextStream* log,
                           QObject* parent)
    : QObject(parent), config_(config), tls_(std::move(tls)), log_(log), service_(config) {
    // Few at a time: each takes tens of milliseconds and megabytes by design.
    passwordChecks_.setMaxThreadCount(2);
}

bool BackupServer::listen(QString* error) {
    // Made before listening, because each connection creates its own work folder inside it.
    QDir().mkpath(QDir(config_.storage).filePath(QStringLiteral("tmp")));
    server_ = makeServer(tls_, this);
    connect(server_, &QSslServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (server_->hasPendingConnections())
            accept(static_cast<QSslSocket*>(server_->nextPendingConnection()));
    });
    return listenOn(server_, config_.listen, config_.backupPort, error);
}

quint16 BackupServer::port() const {
    // The port really in use, which differs from the configured one when that is 0 and the system
    // picks a free port; 0 before listen().
    return server_ ? server_->serverPort() : 0;
}

// Sets up one connection and returns; the rest happens in the handlers connected here. They share
// one State, which lives until the socket and its handlers are gone.
void BackupServer::accept(QSslSocket* socket) {
    struct State {
        // The phases only move forward. The client sends its login and gets "A", then an 8-byte
        // length and the request, and gets "K"; the reply follows with its own 8-byte length, and
        // the connection closes.
        enum { Login, Length, Body, Sending, Done } phase = Login;
        // Bytes received but not yet used; what follows the login stays here for the next phase.
        QByteArray buffer;
        QString user, room;
        std::unique_ptr<QTemporaryDir> work; // the request's attachments and the reply's own files
        std::unique_ptr<remote::MessageReceiver> request;
        remote::MessageSender reply;
        // Bytes of the announced reply not yet handed to the socket.
        qint64 toSend = 0;
        // A shared future, because its get() returns a reference that stays valid as long as the
        // state, and handle() is given a pointer to it.
        std::shared_future<RemoteService::PasswordCheck> passwordCheck;
        std::unique_ptr<ArchiveWatch> archive; // the "Srv" attachment, checked as it arrives
        bool pending = false;                  // a pass over the received bytes is queued
    };
    auto state = std::make_shared<State>();
    const QString peer = peerOf(socket);
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4 << 20);
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);
    // Received bytes in pieces that stay in the processor's cache through decryption and the file.
    socket->setReadBufferSize(512 << 10);
    // Every write is a whole message or a large block: a short answer ("A", "K") must not wait
    // for the acknowledgement of what went before.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    silenceTimer(socket, config_.silenceSeconds);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // The connection's work folder goes with the socket.
    connect(socket, &QObject::destroyed, this, [state] { state->work.reset(); });
    const QString tmp = QDir(config_.storage).filePath(QStringLiteral("tmp"));
    // A request is its header plus the archive, so the limit allows for both.
    const qint64 maxRequest = config_.maxUploadBytes + remote::kMaxHeader;

    // Sends "R", a 4-byte length and the reason. disconnectFromHost() still delivers what was
    // written; the caller sets the phase to Done so that later input is ignored.
    auto refuse = [this, socket, peer](const QString& why) {
        const QByteArray text = why.toLatin1();
        socket->write("R" + remote::BigEndian32(quint32(text.size())) + text);
        socket->disconnectFromHost();
        writeLog(log_, peer, QStringLiteral("refuzat: ") + why);
    };
    auto pump = [socket, state] {
        // A few megabytes in flight, plain and encrypted together (the TLS layer encrypts all
        // it is given at once); the rest as the network drains.
        while (state->phase == State::Sending && state->toSend > 0 &&
               socket->bytesToWrite() + socket->encryptedBytesToWrite() < (4 << 20)) {
            // At most 1 MB is read at a time, and only while less than 4 MB waits in the socket,
            // so a large copy never sits in memory whole.
            const QByteArray block = state->reply.next(1 << 20);
            // The reply ended before its announced length. Aborting lets the client see a broken
            // transfer instead of a short reply closed in the normal way.
            if (block.isEmpty()) {
                socket->abort();
                return;
            }
            socket->write(block);
            state->toSend -= block.size();
        }
        if (state->phase == State::Sending && state->toSend == 0) {
            // Set before disconnecting, so further write signals find nothing left to do.
            state->phase = State::Done;
            socket->disconnectFromHost(); // after what is queued has gone
        }
    };
    // Both signals are needed, as the limit counts plain and encrypted bytes together and either
    // may be the one that drains.
    connect(socket, &QSslSocket::bytesWritten, socket, pump);
    connect(socket, &QSslSocket::encryptedBytesWritten, socket, pump);
    // The TLS layer reports every few kilobytes it decrypts; the bytes are taken once per turn of
    // the event loop instead, so each pass moves everything that arrived.
    auto process = [=, this] {
        // Cleared before reading, so bytes that arrive during this pass queue another one.
        state->pending = false;
        if (state->phase == State::Login) {
            state->buffer += socket->readAll();
            // The magic and the 4-byte length must be there before anything can be judged; until
            // then the bytes wait in the buffer.
            if (state->buffer.size() < remote::kMagicSize + 4) return;
            const qint64 len = qint64(remote::ReadBigEndian(state->buffer, remote::kMagicSize, 4));
            // Both are tested before waiting for the rest, so a stranger or an oversized login is
            // refused without collecting its data.
            if (!state->buffer.startsWith(QByteArray(remote::kMagic, remote::kMagicSize)) ||
                len > remote::kMaxLogin) {
                refuse(QStringLiteral("cerere de conectare necunoscuta"));
                state->phase = State::Done;
                return;
            }
            if (state->buffer.size() < remote::kMagicSize + 4 + len) return;
            if (!remote::ParseLogin(state->buffer.mid(remote::kMagicSize + 4, int(len)), &state->user,
                                    &state->room)) {
                refuse(QStringLiteral("date de conectare gresite"));
                state->phase = State::Done;
                return;
            }
            // Only the login is removed. Request bytes that came with it are handled in this same
            // pass, because the phase set below leads straight into the next test.
            state->buffer.remove(0, int(remote::kMagicSize + 4 + len));
            // The password is checked in the pool while the request is still arriving. The promise
            // sits behind a shared pointer because it cannot be copied along with the task.
            auto check = std::make_shared<std::promise<RemoteService::PasswordCheck>>();
            state->passwordCheck = check->get_future().share();
            // The task holds its own copies of the store and the login, and only a weak pointer to
            // the state, so it does not keep a closed connection's state and work folder alive.
            passwordChecks_.start([check, alive = std::weak_ptr<State>(state), accounts = service_.accounts(),
                                   user = state->user, room = state->room] {
                // Not for a connection already gone.
                check->set_value(alive.expired() ? RemoteService::PasswordCheck()
                                                 : RemoteService::CheckLogin(accounts, user, room));
            });
            socket->write("A");
            state->phase = State::Length;
        } else if (state->phase == State::Length || state->phase == State::Body) {
            state->buffer += socket->readAll();
        } else {
            // Read and dropped, so stray input does not pile up while the reply goes out.
            socket->readAll(); // nothing more is expected
            return;
        }
        if (state->phase == State::Length) {
            if (state->buffer.size() < 8) return;
            const qint64 length = qint64(remote::ReadBigEndian(state->buffer, 0, 8));
            state->buffer.remove(0, 8);
            // QTemporaryDir removes the folder and everything in it when the state lets go of it,
            // whatever way the connection ends.
            state->work =
                std::make_unique<QTemporaryDir>(QDir(tmp).filePath(QStringLiteral("cerere-XXXXXX")));
            // The length is read as a signed number, so a value with the top bit set turns
            // negative and is refused here as well.
            if (length <= 0 || length > maxRequest || !state->work->isValid()) {
                writeLog(log_, peer, QStringLiteral("cerere refuzata: %1 octeti").arg(length));
                socket->abort();
                return;
            }
            state->request = std::make_unique<remote::MessageReceiver>(
                state->work->path(), length, remote::MessageReceiver::Durability::Synced);
            // A plain pointer on purpose: a shared one, stored in an object that the state owns,
            // would form a circle and the state would never be freed.
            State* st = state.get(); // the receiver is the state's own
            state->request->onBytes = [st](const remote::Attachment& a, const QByteArray& bytes) {
                if (a.name != QLatin1String("Srv")) return;
                // Started with the first bytes of "Srv", whose full size is already known. If no
                // bytes come there is no watch, and handle() checks the file itself.
                if (!st->archive) st->archive = std::make_unique<ArchiveWatch>(a.size);
                st->archive->add(bytes);
            };
            state->phase = State::Body;
        }
        if (state->phase == State::Body) {
            QString why;
            // The buffer can be empty on entering this phase, when just the length has arrived so
            // far.
            if (!state->buffer.isEmpty() && !state->request->feed(state->buffer, &why)) {
                writeLog(log_, peer, QStringLiteral("cerere refuzata: ") + why);
                socket->abort();
                return;
            }
            state->buffer.clear();
            if (!state->request->complete()) return;
            // Confirms the whole request before the slow part. It is flushed now because the work
            // below keeps the event loop from sending it.
            socket->write("K");
            socket->flush();
            QString logLine;
            std::optional<RemoteService::ArchiveVerdict> archive;
            // No more bytes will come, so this waits only for the check to work through what is
            // still queued.
            if (state->archive) archive = state->archive->finish();
            // get() waits if the password check is still running. The command itself runs to its
            // end on this thread, so two requests never change accounts at the same time.
            const RemoteService::Reply reply =
                service_.handle(state->user, state->room, state->request->header(), state->work->path(),
                                &logLine, &state->passwordCheck.get(), archive ? &*archive : nullptr);
            state->request.reset();
            writeLog(log_, peer, logLine);
            QString error;
            if (!state->reply.open(reply.lines, reply.files, &error)) {
                writeLog(log_, peer, QStringLiteral("raspunsul nu poate fi trimis: ") + error);
                socket->abort();
                return;
            }
            state->toSend = state->reply.size();
            // The client learns the reply's full length first; toSend counts the same bytes down
            // to the close.
            socket->write(remote::BigEndian64(quint64(state->toSend)));
            state->phase = State::Sending;
            // The first blocks go out from here, and the write signals call for the rest.
            pump();
        }
    };
    connect(socket, &QSslSocket::readyRead, socket, [socket, state, process] {
        if (!state->pending) {
            state->pending = true;
            // Queued with the socket as its context, so a pass still waiting when the socket is
            // deleted is dropped.
            QMetaObject::invokeMethod(socket, process, Qt::QueuedConnection);
        }
    });
}

// ---- the HTTPS endpoints ----

WebServer::WebServer(const ServerConfig& config, QSslConfiguration tls, QTextStream* log, QObject* parent)
    : QObject(parent), config_(config), tls_(std::move(tls)), log_(log) {}

bool WebServer::listen(QString* error) {
    server_ = makeServer(tls_, this);
    connect(server_, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (server_->hasPendingConnections())
            accept(static_cast<QSslSocket*>(server_->nextPendingConnection()));
    });
    return listenOn(server_, config_.listen, config_.httpsPort, error);
}

quint16 WebServer::port() const {
    return server_ ? server_->serverPort() : 0;
}

namespace {
// Form decoding of one value: "+" is a blank, %XX a byte; the bytes are CP1250.
QString formDecode(const QByteArray& raw) {
    QByteArray bytes = raw;
    // Must come before the percent decoding, or an encoded plus would turn into a blank as well:
    // "a+b%2Bc" gives "a b+c".
    bytes.replace('+', ' ');
    const QByteArray decoded = QByteArray::fromPercentEncoding(bytes);
    return dbf::TextCodec::forName("windows-1250").decode(decoded.constData(), int(decoded.size()));
}
} // namespace

// Picks the answer by the path alone. Short texts go into body; for a file only its path is set
// here, and accept() reads it.
WebServer::Response WebServer::answer(const QByteArray& target, const QString& peer) {
    Response r;
    const qsizetype q = target.indexOf('?');
    const QByteArray path = q < 0 ? target : target.left(q);
    const QByteArray query = q < 0 ? QByteArray() : target.mid(q + 1);
    const QDir storage(config_.storage);
    if (path == "/demo/BackUpS/adr.txt") {
        r.status = 200;
        r.body = config_.publicHost.toLatin1() + "\r\n";
    } else if (path == "/sugestii.php") {
        QStringList fields;
        QString name, text;
        for (const QByteArray& pair : query.split('&')) {
            const qsizetype eq = pair.indexOf('=');
            const QByteArray key = eq < 0 ? pair : pair.left(eq);
            const QString value = eq < 0 ? QString() : formDecode(pair.mid(eq + 1));
            // These two are picked out for the completeness test, while every named field is kept
            // for the stored text in the order sent.
            if (key == "nume") name = value;
            if (key == "produs") text = value;
            if (!key.isEmpty()) fields << QString::fromLatin1(key) + QStringLiteral(": ") + value;
        }
        const QString dir = storage.filePath(QStringLiteral("suggestions"));
        // Only names the file; nothing is created until open() below. The running number keeps two
        // suggestions of the same millisecond apart.
        QFile out(
            QDir(dir).filePath(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                               QStringLiteral("-%1.txt").arg(++suggestions_)));
        // Tested before the folder or file is made, so an incomplete suggestion leaves nothing on
        // disk. The status is still 200, and the body carries the outcome.
        if (name.isEmpty() || text.trimmed().size() < 10) {
            r.status = 200;
            r.body = "EROARE: sugestia este incompleta.\r\n";
        } else if (!QDir().mkpath(dir) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
                   out.write((fields.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0) {
            r.status = 500;
            r.body = "EROARE: sugestia nu a putut fi memorata.\r\n";
        } else {
            r.status = 200;
            r.body = "SUCCES\r\n";
        }
    } else if (path == "/demo/UpList.php") {
        r.file = storage.filePath(QStringLiteral("updates/UpList.txt"));
    } else if (path.startsWith("/files/")) {
        // Decoded before the name is tested, so the test sees exactly what becomes part of the
        // path: "a%2Fb" is judged as "a/b". The 7 is the length of "/files/".
        const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(path.mid(7)));
        if (remote::IsBareAttachmentName(name)) {
            r.file = storage.filePath(QStringLiteral("updates/files/") + name);
            r.type = "application/octet-stream";
        }
    }
    if (!r.file.isEmpty()) {
        if (QFileInfo(r.file).isFile()) {
            r.status = 200;
        } else {
            // Emptied so that accept() sends the 404 page below instead of trying to read the
            // file.
            r.file.clear();
            r.status = 404;
        }
    }
    if (r.status == 404) {
        r.type = "text/html";
        r.body = "<!DOCTYPE html><html><body>404</body></html>";
    }
    // Only the path is logged, not the query, so the text of a suggestion stays out of the log.
    writeLog(log_, peer, QStringLiteral("GET %1 %2").arg(QString::fromLatin1(path)).arg(r.status));
    return r;
}

// Serves one request per connection. The silence limit is a fixed 30 seconds here, not the
// configured one.
void WebServer::accept(QSslSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    silenceTimer(socket, 30);
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        // The request counts as complete at the blank line after its headers; until then the bytes
        // collect, and past 16384 of them without that line the connection is dropped.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            if (buffer->size() > 16384) socket->abort();
            return;
        }
        // Only the first line matters: "GET /files/a.bin HTTP/1.0" splits into exactly three
        // parts. Any other count or method gets 400.
        const QList<QByteArray> request = buffer->left(buffer->indexOf("\r\n")).split(' ');
        Response r;
        if (request.size() == 3 && request[0] == "GET")
            r = answer(request[1], peerOf(socket));
        else
            r.status = 400;
        QByteArray body = r.body;
        if (!r.file.isEmpty()) {
            QFile f(r.file);
            body = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
        const QByteArray reason = r.status == 200 ? "OK" : r.status == 404 ? "Not Found" : "Error";
        // Content-Length is taken from the body actually sent, after a file has been read in.
        socket->write("HTTP/1.0 " + QByteArray::number(r.status) + ' ' + reason + "\r\nContent-Type: " +
                      r.type + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nCache-Control: no-cache\r\nConnection: close\r\n\r\n" + body);
        // Emptied so that more input arriving before the close does not answer the same request
        // twice.
        buffer->clear();
        socket->disconnectFromHost();
    });
}

} // namespace server
