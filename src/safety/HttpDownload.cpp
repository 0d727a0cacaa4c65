// HTTPS downloads over Qt Network: system proxy, no cache, the caller's user agent.
#include "HttpDownload.h"

#include "Settings.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace net {

// Fetches one https address into a file, with the server's address and extra certificates read
// from the settings. urlFor builds the address, and fetch runs the request in its own event loop
// while one routine, drain, moves arriving bytes to disk. The outcome starts as Ok; a stop or
// write error sets it during the transfer, and the remaining cases are judged once the reply has
// ended. The stop flag outlives a fetch, so clearStop must be called before the next one.
WebConfig StationWebConfig(const settings::Files& files) {
    return {settings::UpdateServer.read(files), settings::UpdateServerCertificate.read(files)};
}

Download::Download(WebConfig config, QString userAgent, QObject* parent)
    : QObject(parent), config_(std::move(config)), userAgent_(std::move(userAgent)),
      manager_(new QNetworkAccessManager(this)) {
    // This setting is process-wide: it applies to other Qt network users in the program too.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // Redirects may only stay on https.
    manager_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Download::~Download() = default;

// Trailing slashes of the base are dropped, so pathAndQuery must bring its own leading one: a base
// ending in "//" plus "/x" gives a single slash. Text that fails strict parsing has no scheme and
// comes back invalid as well.
QUrl Download::urlFor(const QByteArray& pathAndQuery) const {
    QByteArray base = config_.baseUrl.trimmed().toUtf8();
    while (base.endsWith('/'))
        base.chop(1);
    if (base.isEmpty()) return {};
    const QUrl url = QUrl::fromEncoded(base + pathAndQuery, QUrl::StrictMode);
    return url.scheme() == QLatin1String("https") ? url : QUrl();
}

// error must point to a string, since the failure paths write to it directly. A refused address
// returns before the file is opened, so a file already at path survives that case alone.
FetchResult Download::fetch(const QUrl& url, const QString& path, QString* error) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        *error = QStringLiteral("Adresa %1 nu este o adresa https.").arg(url.toString());
        return FetchResult::NotHttps;
    }
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("Fisierul %1 nu poate fi scris.").arg(path);
        return FetchResult::WriteError;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent_);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    if (!config_.caFile.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // An unreadable certificate file yields an empty list, which leaves just the default
        // authorities.
        tls.addCaCertificates(QSslCertificate::fromPath(config_.caFile));
        request.setSslConfiguration(tls);
    }

    QNetworkReply* reply = manager_->get(request);
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(silenceMs);
    FetchResult result = FetchResult::Ok;
    qint64 received = 0;
    qint64 blocks = 0;
    bool timedOut = false;

    // Each call restarts the silence timer. The result is set before abort(), because abort()
    // emits finished at once and the code after the loop must find the real cause.
    auto drain = [&] {
        silence.start();
        while (reply->bytesAvailable() > 0 && result == FetchResult::Ok) {
            if (stopRequested_) {
                result = FetchResult::Stopped;
                reply->abort();
                return;
            }
            const QByteArray block = reply->read(1024);
            if (out.write(block) != block.size()) {
                result = FetchResult::WriteError;
                *error = QStringLiteral("Fisierul %1 nu poate fi scris.").arg(path);
                reply->abort();
                return;
            }
            received += block.size();
            // A read brings at most 1024 bytes, so the count grows by one at a time. Two reads of
            // 700 bytes give 700 / 1024 = 0, then 1400 / 1024 = 1: one call of onBlock.
            const qint64 whole = received / 1024;
            if (whole != blocks) {
                blocks = whole;
                if (onBlock) onBlock(blocks);
            }
        }
    };
    connect(reply, &QNetworkReply::readyRead, &loop, drain);
    // The flag tells this abort apart from other network errors, as the reply itself would report
    // just a cancelled operation.
    connect(&silence, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start();
    // If the reply had already finished, quit would have come too early and exec would wait with
    // nothing to end it.
    if (!reply->isFinished()) loop.exec();
    // Takes the bytes still buffered when finished arrived; without them a good file would fall
    // short of its announced length.
    if (result == FetchResult::Ok) drain();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // The order decides the verdict. A status other than 200 is tested before the general error,
    // since Qt reports a 404 as an error too and the code makes the clearer message. Status 0
    // means no HTTP answer came, so the network error speaks first. Last, an announced 5000 bytes
    // with 4096 received counts as Cut.
    if (result == FetchResult::Ok) {
        if (timedOut) {
            result = FetchResult::ConnectionError;
            *error = QStringLiteral("Serverul nu a mai raspuns.");
        } else if (reply->error() == QNetworkReply::RemoteHostClosedError && received > 0) {
            result = FetchResult::Cut;
            *error = QStringLiteral("Transferul a fost intrerupt.");
        } else if (status != 0 && status != 200) {
            result = FetchResult::HttpError;
            *error = QStringLiteral("Serverul a raspuns cu codul %1.").arg(status);
        } else if (reply->error() != QNetworkReply::NoError) {
            result = FetchResult::ConnectionError;
            *error = reply->errorString();
        } else if (status != 200) {
            result = FetchResult::HttpError;
            *error = QStringLiteral("Raspuns HTTP necunoscut.");
        } else if (length.isValid() && length.toLongLong() != received) {
            result = FetchResult::Cut;
            *error = QStringLiteral("Transferul a fost intrerupt.");
        }
    } else if (result == FetchResult::Stopped) {
        *error = QStringLiteral("Oprire fortata.");
    }
    reply->deleteLater();
    // Buffered data may reach the disk only here, so a full disk can still turn a complete
    // transfer into a failure.
    if (result == FetchResult::Ok && !out.flush()) {
        result = FetchResult::WriteError;
        *error = QStringLiteral("Fisierul %1 nu poate fi scris.").arg(path);
    }
    out.close();
    // Removal follows close because Windows does not delete a file that is still open this way.
    if (result != FetchResult::Ok) QFile::remove(path);
    return result;
}

} // namespace net
