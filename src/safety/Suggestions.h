// The suggestions book's request and reply, and the download routine it shares with the remote
// backup client.
#pragma once

#include "HttpDownload.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace suggestions {

struct Suggestion {
    QString name, locality, phone, mail;
    QStringList lines; // the suggestion's lines as typed
};
// Form encoding of one value (CP1250): blank as "+", letters, digits and - _ . ~ as they are,
// every other byte as %XX.
QByteArray FormEncode(const QString& value);
// "/sugestii.php?nume=Termiva : ...&comuna=...&telefon_fax=...&mail=...&produs=..." with every
// value passed through CleanText (the suggestion line by line, joined with CR LF).
QByteArray SuggestionRequest(const Suggestion& s);
// The suggestion's lines, each through CleanText, joined with CR LF.
QString JoinedSuggestion(const QStringList& lines);
// How many characters the cleaned lines hold in all (at least 10 are asked for).
int SuggestionLength(const QStringList& lines);
// The reply's lines, each through CleanText, joined: accepted when they contain "SUCCES".
[[nodiscard]] bool SuggestionAccepted(const QByteArray& reply);

} // namespace suggestions

// Downloads url into target: 0 done, 1 the target cannot be created, 2 no connection, the URL
// cannot be opened or the server did not answer 200. User agent "Sugestii", no cache, https only.
[[nodiscard]] int DownloadToFile(const net::WebConfig& web, const QUrl& url, const QString& target);
