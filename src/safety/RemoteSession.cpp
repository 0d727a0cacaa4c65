// The remote backup client's exchanges: address, request, exchange, reply.
#include "RemoteSession.h"

#include "FileRoutines.h"
#include "Suggestions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace remote {

RemoteSession::RemoteSession(net::WebConfig web, RemoteAccount account, QString tempFolder, QObject* parent)
    : QObject(parent), web_(std::move(web)), account_(std::move(account)),
      tempFolder_(std::move(tempFolder)) {}

void RemoteSession::stop() {
    stopped_ = true;
    if (running_) running_->stop();
}

QString RemoteSession::serverAddress() {
    const QString file = WorkFileName(tempFolder_, QStringLiteral("Down"), QStringLiteral(".txt"));
    net::Download probe(web_);
    const QUrl url = probe.urlFor("/demo/BackUpS/adr.txt");
    if (file.isEmpty() || !url.isValid() || DownloadToFile(web_, url, file) != 0) return {};
    QFile f(file);
    const QByteArray text = f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
    f.close();
    QFile::remove(file);
    return ParseServerAddress(text);
}

ExchangeResult RemoteSession::exchange(const QStringList& commands, const QList<Attachment>& attachments) {
    ExchangeResult r;
    stopped_ = false;
    if (progress) progress(QStringLiteral("Verific conexiunea..."), 0, 0);
    const QString host = serverAddress();
    if (host.isEmpty()) {
        r.error = ExchangeErrorText(ExchangeError::NoAddress);
        return r;
    }
    MessageSender request;
    QString error;
    // The reply's attachments arrive in a folder of their own, never by emptying the temporary
    // folder (the clerk may have documents open there).
    // A new name each time: a numbered folder would be emptied and reused while an earlier
    // reply's files (the copies list) are still in use.
    QString folder;
    if (!tempFolder_.isEmpty()) {
        QTemporaryDir made(QDir(tempFolder_).filePath(QStringLiteral("Primit-XXXXXX")));
        made.setAutoRemove(false);
        if (made.isValid()) folder = made.path();
    }
    if (!request.open(commands, attachments, &error) || folder.isEmpty()) {
        r.error = ExchangeErrorText(ExchangeError::Transfer);
        r.detail = error;
        return r;
    }
    RemoteExchange exchange({host, port, web_.caFile}, LoginUserName(account_.email),
                            LoginRoomText(account_.password, account_.uat, account_.county));
    exchange.silenceMs = silenceMs;
    exchange.progress = progress;
    running_ = &exchange;
    RemoteHeader reply;
    const bool ok = !stopped_ && exchange.run(request, folder, &reply);
    running_ = nullptr;
    if (!ok) {
        r.error = stopped_ ? ExchangeErrorText(ExchangeError::Stopped) : exchange.errorText();
        r.detail = exchange.detail();
        (void)DeleteFolder(folder); // the reply's work folder only; the error is what counts
        return r;
    }
    r.info = InterpretReply(reply.lines);
    r.files = reply.attachments;
    if (r.files.isEmpty())
        (void)DeleteFolder(folder); // an empty work folder; nothing of the reply is in it
    else
        r.folder = folder;
    r.ok = true;
    return r;
}

} // namespace remote
