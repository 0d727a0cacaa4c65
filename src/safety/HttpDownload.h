// HTTPS downloads (updater, suggestions, the backup server's address): block by block, a stop
// request, a silence timeout, no cache.
#pragma once

#include "Settings.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace net {

// Where the program talks to: the base URL of the web server (https only; empty = no network
// use) and an optional file of CA certificates trusted besides the system's.
struct WebConfig {
    QString baseUrl;
    QString caFile;
};
// WEBURL and WEBCA of the workstation settings (section "93").
WebConfig StationWebConfig(const settings::Files& files);

enum class FetchResult { Ok, NotHttps, ConnectionError, HttpError, Cut, WriteError, Stopped };

class Download final : public QObject {
    Q_OBJECT
public:
    // userAgent: "Actualizare" for the updater, "Sugestii" for the suggestions and downloads.
    explicit Download(WebConfig config, QString userAgent = QStringLiteral("Actualizare"),
                      QObject* parent = nullptr);
    ~Download() override;

    // GET url into path (created afresh). Waits in a local event loop, so windows keep painting
    // and stop() is seen. Anything but a whole 200 reply is a failure, and path is then removed.
    [[nodiscard]] FetchResult fetch(const QUrl& url, const QString& path, QString* error);
    // Asks the running fetch to end before its next block (FetchResult::Stopped).
    void stop() { stopRequested_ = true; }
    void clearStop() { stopRequested_ = false; }

    // Called after each whole block of 1024 bytes with the number of blocks so far.
    std::function<void(qint64 blocks)> onBlock;
    // A reply silent for this long is abandoned (silence, not the whole exchange, is timed).
    int silenceMs = 30000;

    const WebConfig& config() const { return config_; }
    // base URL + path-and-query (already encoded); invalid when the base is empty or not https.
    [[nodiscard]] QUrl urlFor(const QByteArray& pathAndQuery) const;

private:
    WebConfig config_;
    QString userAgent_;
    QNetworkAccessManager* manager_ = nullptr;
    bool stopRequested_ = false;
};

} // namespace net
