// The remote backup protocol's rules shared by the client and the server: the login data, the
// server's address file, the reply lines, and the framing of one exchange over TLS.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace remote {

inline constexpr quint16 kDefaultPort = 1235;

// "093" + the e-mail address.
QString LoginUserName(const QString& email);
// The password padded with blanks to 40 characters, then CleanText(uat + "/" + county), then
// blanks up to 140 characters.
QString LoginRoomText(const QString& password, const QString& uat, const QString& county);
// The two back from a room text: the password (blanks at its end cut) and the U.A.T. text.
void SplitRoomText(const QString& room, QString* password, QString* uatCounty);

// The backup server's address from the web server's address file: the whole text, trimmed,
// longer than 6 and at most 20 characters; its first line. Empty means no address.
[[nodiscard]] QString ParseServerAddress(const QByteArray& text);

// "/CHECKCOD " + the code with six digits.
QString CheckCodeCommand(qint64 code);

// What a reply's lines say (key = the text before the first blank, upper case; value = the
// rest, trimmed). Reading stops at "/PASS NO".
struct ReplyInfo {
    bool wrongPassword = false;
    std::optional<bool> codeNeeded; // "/CODCONF": NO = true, another value = false
    QString createdOn;              // "/DATAIN"
    QStringList messages;           // "/MSG_DLG" values, in order
};
ReplyInfo InterpretReply(const QStringList& lines);

// The framing of one exchange (TLS carries it):
//   client: "TRMV" 0x01, u32 length, login (CP1250: user name, LF, room text)
//   server: 'A' (accepted), or 'R', u32 length, a message, and the connection closes
//   client: u64 length, the request file
//   server: 'K' once the whole request has arrived
//   server: u64 length, the reply file, and the connection closes
// Integers big-endian.
inline constexpr char kMagic[] = "TRMV\x01";
inline constexpr int kMagicSize = 5;
inline constexpr qint64 kMaxLogin = 4096;
QByteArray LoginFrame(const QString& userName, const QString& roomText);
// Parses a whole login payload (after the length).
[[nodiscard]] bool ParseLogin(const QByteArray& payload, QString* userName, QString* roomText);
QByteArray BigEndian32(quint32 v);
QByteArray BigEndian64(quint64 v);
quint64 ReadBigEndian(const QByteArray& bytes, int offset, int size);

} // namespace remote
