// The suggestions book's request text, its reply check, and DownloadToFile.
#include "Suggestions.h"

#include "DbfFormat.h"
#include "TextRoutines.h"

#include <QFile>
#include <QRegularExpression>

namespace suggestions {

// Builds the request path of the suggestions book and judges its reply, both in CP1250.
// SuggestionRequest cleans every field, then passes it through FormEncode; the typed lines are
// first joined by JoinedSuggestion. SuggestionAccepted decodes the reply and looks for one word.
// DownloadToFile stands apart and turns a fetch result into a number.
QByteArray FormEncode(const QString& value) {
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const char c : dbf::TextCodec::forName("windows-1250").encode(value)) {
        // A plain char may be signed; without this cast a byte above 127 could give a negative
        // index into hex.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            // High half first: the CR of a line break is 13, so 13 >> 4 gives "0" and 13 & 15
            // gives "D", which makes %0D.
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

QString JoinedSuggestion(const QStringList& lines) {
    QStringList cleaned;
    for (const QString& line : lines)
        cleaned << CleanText(line);
    return cleaned.join(QStringLiteral("\r\n"));
}

int SuggestionLength(const QStringList& lines) {
    int total = 0;
    for (const QString& line : lines)
        total += int(CleanText(line).size());
    return total;
}

QByteArray SuggestionRequest(const Suggestion& s) {
    return "/sugestii.php?nume=" + FormEncode(CleanText(QStringLiteral("Termiva : ") + s.name)) +
           "&comuna=" + FormEncode(CleanText(s.locality)) + "&telefon_fax=" + FormEncode(CleanText(s.phone)) +
           "&mail=" + FormEncode(CleanText(s.mail)) + "&produs=" + FormEncode(JoinedSuggestion(s.lines));
}

bool SuggestionAccepted(const QByteArray& reply) {
    const QString text = dbf::TextCodec::forName("windows-1250").decode(reply.constData(), int(reply.size()));
    QString joined;
    // CR LF stands first in the pattern so that the pair counts as one break. The pieces are
    // joined without a separator, so a word split over two lines is still found.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        joined += CleanText(line);
    return joined.contains(QLatin1String("SUCCES"));
}

} // namespace suggestions

int DownloadToFile(const net::WebConfig& web, const QUrl& url, const QString& target) {
    net::Download download(web, QStringLiteral("Sugestii"));
    QString error;
    switch (download.fetch(url, target, &error)) {
    case net::FetchResult::Ok:
        return 0;
    case net::FetchResult::WriteError:
        return 1;
    default:
        return 2;
    }
}
