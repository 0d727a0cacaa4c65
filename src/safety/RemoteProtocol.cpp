// The remote backup protocol's shared rules and framing.
#include "RemoteProtocol.h"

#include "DbfFormat.h"
#include "TextRoutines.h"

namespace remote {
namespace {
// Converts between the values the program works with and the text and bytes that travel in an
// exchange. Login data is laid out in fixed columns, joined with a line feed and framed behind a
// magic and a length; ParseLogin and SplitRoomText undo those steps in reverse order. The
// functions keep no state between calls.
const dbf::TextCodec& cp1250() {
    return dbf::TextCodec::forName("windows-1250");
}
} // namespace

QString LoginUserName(const QString& email) {
    return QStringLiteral("093") + email;
}

QString LoginRoomText(const QString& password, const QString& uat, const QString& county) {
    // The password fills columns 0 to 39 and the text starts at 40, where SplitRoomText cuts.
    // leftJustified pads but does not shorten, so the password must fit in 40 characters.
    return (password.leftJustified(40, QLatin1Char(' ')) + CleanText(uat + QLatin1Char('/') + county))
        .leftJustified(140, QLatin1Char(' '));
}

void SplitRoomText(const QString& room, QString* password, QString* uatCounty) {
    QString p = room.left(40);
    while (p.endsWith(QLatin1Char(' ')))
        p.chop(1);
    *password = p;
    *uatCounty = room.mid(40).trimmed();
}

QString ParseServerAddress(const QByteArray& text) {
    const QString whole = QString::fromLatin1(text).trimmed();
    // The length test covers all lines together: "host01" alone has 6 characters and is refused,
    // while "host01", a line feed and "ab" make 9 and give "host01".
    if (whole.size() <= 6 || whole.size() > 20) return {};
    return whole.section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString CheckCodeCommand(qint64 code) {
    return QStringLiteral("/CHECKCOD %1").arg(code, 6, 10, QLatin1Char('0'));
}

ReplyInfo InterpretReply(const QStringList& lines) {
    ReplyInfo info;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
        const QString key = (blank < 0 ? trimmed : trimmed.left(blank)).toUpper();
        const QString value = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
        if (key == QLatin1String("/PASS")) {
            if (value.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0) {
                // Values read from earlier lines stay in info; later ones, messages included, are
                // ignored.
                info.wrongPassword = true;
                break;
            }
        } else if (key == QLatin1String("/CODCONF")) {
            info.codeNeeded = value.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0;
        } else if (key == QLatin1String("/DATAIN")) {
            info.createdOn = value;
        } else if (key == QLatin1String("/MSG_DLG")) {
            info.messages << value;
        }
    }
    return info;
}

QByteArray BigEndian32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xFF);
    return b;
}

QByteArray BigEndian64(quint64 v) {
    QByteArray b(8, '\0');
    for (int i = 7; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xFF);
    return b;
}

quint64 ReadBigEndian(const QByteArray& bytes, int offset, int size) {
    quint64 v = 0;
    // The cast to quint8 matters where char is signed: 0xFF would otherwise widen to -1 and set
    // all the higher bits. The caller keeps offset + size within bytes, and size at most 8.
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(bytes[offset + i]);
    return v;
}

QByteArray LoginFrame(const QString& userName, const QString& roomText) {
    const QByteArray payload = cp1250().encode(userName) + '\n' + cp1250().encode(roomText);
    // The explicit size leaves out the literal's closing zero. The length counts encoded payload
    // bytes only: a 20-byte name and 140-byte room text give 161, and a frame of 5 + 4 + 161 = 170
    // bytes.
    return QByteArray(kMagic, kMagicSize) + BigEndian32(quint32(payload.size())) + payload;
}

bool ParseLogin(const QByteArray& payload, QString* userName, QString* roomText) {
    const qsizetype lf = payload.indexOf('\n');
    if (lf < 0 || payload.size() > kMaxLogin) return false;
    *userName = cp1250().decode(payload.constData(), int(lf));
    *roomText = cp1250().decode(payload.constData() + lf + 1, int(payload.size() - lf - 1));
    return true;
}

} // namespace remote
