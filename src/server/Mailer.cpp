// Mail from the backup service: an outbox folder, or a small SMTP client for a relay.
#include "Mailer.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QSslSocket>
#include <QUuid>

namespace server {
namespace {

QByteArray headerText(const QString& text) {
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// One SMTP reply (all its lines); the code of its last line.
int readReply(QSslSocket& s, QByteArray* text) {
    // Cleared first, so the caller's buffer ends up holding only the latest reply, which toRelay()
    // searches for STARTTLS and quotes in its error.
    text->clear();
    while (true) {
        // Each line gets its own 30 seconds; a timeout or a lost connection gives -1, which
        // matches no code that command() expects.
        while (!s.canReadLine())
            if (!s.waitForReadyRead(30000)) return -1;
        const QByteArray line = s.readLine();
        *text += line;
        if (line.size() < 4) return -1;
        // A hyphen after the code announces more lines: "250-SIZE" is followed by another line,
        // while "250 OK" ends the reply and gives 250.
        if (line[3] != '-') return line.left(3).toInt();
    }
}

// Sends one line and reads its reply; an empty line sends nothing, which is how the server's
// greeting is read. Only the first digit is compared: with 250 expected, 251 passes and 550 does
// not.
bool command(QSslSocket& s, const QByteArray& line, int expected, QByteArray* reply) {
    if (!line.isEmpty()) {
        s.write(line + "\r\n");
        if (!s.waitForBytesWritten(30000)) return false;
    }
    return readReply(s, reply) / 100 == expected / 100;
}

} // namespace

bool Mailer::send(const QString& to, const QString& subject, const QString& body, QString* error) const {
    QByteArray message = "From: " + config_.mailFrom.toUtf8() + "\r\nTo: " + to.toUtf8() +
                         "\r\nSubject: " + headerText(subject) +
                         "\r\nDate: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8() +
                         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                         "Content-Transfer-Encoding: 8bit\r\n\r\n";
    for (QByteArray line : body.toUtf8().split('\n')) {
        // A CR already in the text is dropped, or the CR LF added below would double it.
        if (line.endsWith('\r')) line.chop(1);
        if (line.startsWith('.')) line.prepend('.'); // SMTP transparency
        message += line + "\r\n";
    }
    return config_.relayHost.isEmpty() ? toOutbox(message, error) : toRelay(to, message, error);
}

bool Mailer::toOutbox(const QByteArray& message, QString* error) const {
    if (!QDir().mkpath(config_.outbox)) {
        *error = QStringLiteral("Dosarul de iesire al mesajelor nu poate fi creat.");
        return false;
    }
    const QString name = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz-")) +
                         QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".eml");
    // QSaveFile puts the file under its final name only at commit(), so a reader of the outbox
    // never meets half a message.
    QSaveFile out(QDir(config_.outbox).filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(message) < 0 || !out.commit()) {
        *error = QStringLiteral("Mesajul nu poate fi scris in dosarul de iesire.");
        return false;
    }
    return true;
}

// One blocking conversation: ok is carried from step to step, so the first failure skips
// everything that follows.
bool Mailer::toRelay(const QString& to, const QByteArray& message, QString* error) const {
    QSslSocket s;
    s.connectToHost(config_.relayHost, config_.relayPort);
    QByteArray reply;
    const QByteArray helo = "EHLO termiva-server";
    bool ok = s.waitForConnected(30000) && command(s, {}, 220, &reply) && command(s, helo, 250, &reply);
    if (ok && reply.contains("STARTTLS")) {
        ok = command(s, "STARTTLS", 220, &reply);
        if (ok) {
            s.startClientEncryption();
            // What the relay offered before TLS no longer counts once the connection is encrypted,
            // so EHLO is sent again.
            ok = s.waitForEncrypted(30000) && command(s, helo, 250, &reply);
        }
    }
    if (ok && !config_.relayUser.isEmpty()) {
        // The relay password never crosses the network in the clear.
        ok = s.isEncrypted() &&
             command(
                 s,
                 "AUTH PLAIN " +
                     ('\0' + config_.relayUser.toUtf8() + '\0' + config_.relayPassword.toUtf8()).toBase64(),
                 235, &reply);
    }
    // The message already ends in CR LF, so this "." and the CR LF added by command() form the
    // line that ends DATA.
    ok = ok && command(s, "MAIL FROM:<" + config_.mailFrom.toUtf8() + ">", 250, &reply) &&
         command(s, "RCPT TO:<" + to.toUtf8() + ">", 250, &reply) && command(s, "DATA", 354, &reply) &&
         command(s, message + ".", 250, &reply);
    // The relay has already accepted the message with its 250, so the outcome of QUIT does not
    // change the result.
    if (ok) command(s, "QUIT", 221, &reply);
    if (!ok)
        *error = QStringLiteral("Releul de e-mail a refuzat mesajul: ") + QString::fromUtf8(reply).trimmed();
    return ok;
}

} // namespace server
