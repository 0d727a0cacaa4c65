// The update check's pure rules: arguments, fixed-point versions, the query and the version list.
#include "UpdateCheck.h"

#include "DbfFormat.h"

#include <QRegularExpression>

namespace updater {

// Arguments are taken by position, in the order UpdaterArguments builds them. With fewer than
// seven, out is left untouched; extra ones are ignored.
bool ParseUpdaterArgs(const QStringList& arguments, UpdaterArgs* out) {
    if (arguments.size() < 7) return false;
    *out = {arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5], arguments[6]};
    return true;
}

// Versions become whole ten-thousandths, so they compare exactly as integers: "2.5" and "2.5000"
// both give 25000. Text that is not a version gives 0.
qint64 VersionValue(const QString& text) {
    // Accepts "12", "12." and "12.34"; a sign, a missing whole part or a second dot fails the
    // match.
    static const QRegularExpression number(QStringLiteral("^([0-9]+)(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const qint64 whole = m.captured(1).toLongLong(&ok);
    // The limit keeps the multiplication by 10000 far inside 64 bits.
    if (!ok || whole > 100000000) return 0;
    QString decimals = m.captured(2);
    // Four decimals kept; a fifth rounds half up, as the stored versions never carry more.
    const bool roundUp = decimals.size() > 4 && decimals[4] >= QLatin1Char('5');
    // Padding gives the digits their place value: "5" becomes 5000, not 5. A rounding carry passes
    // into the whole part by plain addition: "1.99995" gives 10000 + 9999 + 1 = 20000, version 2.
    decimals = decimals.left(4).leftJustified(4, QLatin1Char('0'));
    return whole * 10000 + decimals.toLongLong() + (roundUp ? 1 : 0);
}

// The fraction is zero-padded to four digits, so 10005 gives "1.0005" and not "1.5". Expects a
// non-negative value, as VersionValue returns.
QString VersionText(qint64 value) {
    return QStringLiteral("%1.%2").arg(value / 10000).arg(value % 10000, 4, 10, QLatin1Char('0'));
}

QString ShortVersion(qint64 value) {
    QString text = VersionText(value);
    // The dot stops this loop before it reaches the whole part: 100000 goes from "10.0000" to
    // "10." and then "10", while 12500 gives "1.25".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

// Works on bytes already in the target encoding. A space becomes %20, and an existing percent sign
// is escaped again, so values must arrive unescaped.
QByteArray EncodeQueryValue(const QByteArray& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    static const QByteArray special = QByteArrayLiteral("&=+#%\"<>\\^`{|}[]");
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // break both the range test and the hex index.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || special.contains(c)) {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Text is converted to windows-1250 before escaping, so an accented letter in that code page is
// sent as one escaped byte. The version is normalised first: "2.5000" is sent as "2.5", and
// malformed text as "0".
QByteArray UpdateQuery(const UpdaterArgs& a) {
    const dbf::TextCodec& cp1250 = dbf::TextCodec::forName("windows-1250");
    auto value = [&](const QString& text) { return EncodeQueryValue(cp1250.encode(text)); };
    return "pr=" + value(a.program) + "&nj=" + value(a.county) + "&lc=" + value(a.townHall) +
           "&ver=" + value(ShortVersion(VersionValue(a.version))) + "&zile=" + value(a.x1) +
           "&idx=" + value(a.x2) + "&codc=" + value(a.x3);
}

QByteArray UpdateRequestPath(const UpdaterArgs& args) {
    return "/demo/UpList.php?" + UpdateQuery(args);
}

namespace {
// The value after "KEY=" when the line begins with it, letter case ignored.
bool keyValue(const QString& line, const QLatin1String key, QString* value) {
    // The key includes its equals sign, so "VERSION=" does not match "VER=". Later equals signs
    // stay in the value, which keeps addresses with a query intact.
    if (!line.startsWith(key, Qt::CaseInsensitive)) return false;
    *value = line.mid(key.size()).trimmed();
    return true;
}
} // namespace

// Reads only the program's own section, down to the first version that is not newer than
// installed. A repeated FILE, SIG or SIZE replaces the earlier value, while notes accumulate.
VersionList ParseVersionList(const QByteArray& reply, const QString& program, qint64 installed) {
    VersionList list;
    const QString text = dbf::TextCodec::forName("windows-1250").decode(reply.constData(), int(reply.size()));
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A web page in place of the list is flagged and not parsed further.
    if (!lines.isEmpty() && lines.first().trimmed().startsWith(QLatin1String("<!"))) {
        list.html = true;
        return list;
    }
    // The closing bracket is part of the match, so program "9" does not find section "[93]"; text
    // after the bracket is allowed.
    const QString head = QLatin1Char('[') + program + QLatin1Char(']');
    int i = 0;
    for (; i < lines.size(); ++i) {
        if (lines[i].trimmed().startsWith(head)) {
            list.hasSection = true;
            ++i;
            break;
        }
    }
    if (!list.hasSection) return list;
    bool firstVersion = true;
    for (; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1Char('['))) break;
        QString value;
        if (keyValue(line, QLatin1String("VER="), &value)) {
            const qint64 version = VersionValue(value);
            // Recorded before the comparison, so newest is filled in even when nothing newer
            // exists.
            if (firstVersion) list.newest = version;
            firstVersion = false;
            // Relies on versions being listed newest first: with 2.5 installed and 2.7, 2.6, 2.5,
            // 2.4 listed, reading ends at 2.5 and newest is 27000.
            if (version <= installed) break; // this version and every older one are installed already
            list.newerListed = true;
        } else if (keyValue(line, QLatin1String("FILE="), &value)) {
            list.fileUrl = value;
        } else if (keyValue(line, QLatin1String("SIG="), &value)) {
            list.signature = value.toLatin1();
        } else if (keyValue(line, QLatin1String("SIZE="), &value)) {
            bool ok = false;
            const int size = value.toInt(&ok);
            // A SIZE that is not a whole number falls back to 10000.
            list.sizeKb = ok ? size : 10000;
        } else if (line.startsWith(QLatin1String("//"))) {
            list.notes << line.mid(2).trimmed();
        }
    }
    return list;
}

QString StatusText(CheckStatus status) {
    switch (status) {
    case CheckStatus::UpdateAvailable:
        return QStringLiteral("Actualizare program...");
    case CheckStatus::UpToDate:
        return QStringLiteral("Aveti deja ultima versiune a programului.");
    case CheckStatus::ConnectionError:
        return QStringLiteral("Eroare de conectare.");
    case CheckStatus::Stopped:
        return QStringLiteral("Oprire fortata.");
    case CheckStatus::WriteError:
        return QStringLiteral("Eroare scriere fisier.");
    }
    // Reached only for a value outside the enumeration; without a default case, compilers can warn
    // about an unhandled new status.
    return {};
}

// RunUpdateHandOver looks for the package under this name in the program folder, so a package
// saved under another name is not found.
QString PackageFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("UpTermiva.exe");
#else
    return QStringLiteral("UpTermiva");
#endif
}

QString PackageSignatureFileName() {
    return PackageFileName() + QStringLiteral(".sig");
}

// StartUpdater deletes the file of this name before writing a fresh one, so it must differ from
// the package's name.
QString UpdaterFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("UpGrade.exe");
#else
    return QStringLiteral("UpGrade");
#endif
}

} // namespace updater
