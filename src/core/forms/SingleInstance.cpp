// SingleInstance: a local socket per user; the first start listens, later ones knock and end.
#include "SingleInstance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");

// Asks a running instance to raise itself; false when none answers.
bool knock(const QString& key) {
    QLocalSocket socket;
    socket.connectToServer(key);
    if (!socket.waitForConnected(1000)) return false;
    socket.write(kRaise);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}
} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

QString SingleInstance::defaultKey() {
    const QByteArray home = QDir::homePath().toUtf8();
    return QStringLiteral("Termiva-") +
           QString::fromLatin1(QCryptographicHash::hash(home, QCryptographicHash::Sha1).toHex().left(12));
}

bool SingleInstance::start() {
    if (server_) return true;
    // The lock makes "nobody answers, so listen" one step even when two starts race.
    QLockFile lock(QDir::temp().filePath(key_ + QStringLiteral(".lock")));
    lock.setStaleLockTime(10000);
    lock.tryLock(3000);
    if (knock(key_)) return false;
    QLocalServer::removeServer(key_); // a socket file left by a run that crashed
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(key_)) {
        // Cannot listen (odd file system): run anyway rather than refuse to start.
        delete server;
        return true;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->readAll().contains("raise")) emit raiseRequested();
        });
        if (socket->bytesAvailable() > 0 && socket->readAll().contains("raise")) emit raiseRequested();
    }
}

void RaiseRunningWindow() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w) {
        const auto tops = QApplication::topLevelWidgets();
        for (QWidget* t : tops)
            if (t->isVisible() && t->isWindow() && !(t->windowFlags() & Qt::ToolTip)) {
                w = t;
                break;
            }
    }
    if (!w) return;
    if (w->isMinimized()) w->showNormal();
    w->raise();
    w->activateWindow();
}
