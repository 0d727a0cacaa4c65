// The backup service's accounts on disk (one folder each, named by a hash of the address).
#include "Accounts.h"

#include "IniFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>

namespace server {
namespace {

// The scrypt costs for new hashes. They need about 128 * 16384 * 8 bytes, or 16 MiB, for each
// hash, within the 64 MiB limit given in scrypt(). Each hash stores its own costs, so changing
// these leaves existing passwords valid.
constexpr quint64 kN = 16384;
constexpr quint64 kR = 8;
constexpr quint64 kP = 1;

// Derives 32 bytes. Unsuitable costs or a need for more than 64 MiB make it fail, and the result
// is then empty; callers must not take that for a hash.
QByteArray scrypt(const QByteArray& password, const QByteArray& salt, quint64 n, quint64 r, quint64 p) {
    QByteArray out(32, '\0');
    if (EVP_PBE_scrypt(password.constData(), size_t(password.size()),
                       reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()), n, r, p,
                       64 * 1024 * 1024, reinterpret_cast<unsigned char*>(out.data()),
                       size_t(out.size())) != 1)
        return {};
    return out;
}

QByteArray randomBytes(int n) {
    QByteArray b(n, '\0');
    // Ends the process rather than go on with predictable salts, codes or passwords.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), n) != 1) qFatal("no random bytes");
    return b;
}

// The alphabet must hold between 1 and 256 characters, as its size is a divisor and one byte
// selects each character.
QString randomFrom(const char* alphabet, int length) {
    const int size = int(qstrlen(alphabet));
    QString out;
    while (out.size() < length) {
        const auto byte = quint8(randomBytes(1)[0]);
        // Bytes past the last whole multiple of the alphabet size are drawn again. With 10 digits,
        // 256 % 10 is 6, so 250 to 255 are rejected and each digit keeps exactly 25 byte values.
        // With 32 characters nothing is rejected.
        if (byte < 256 - 256 % size) // no bias
            out += QLatin1Char(alphabet[byte % size]);
    }
    return out;
}

const QString kSection = QStringLiteral("CONT");

} // namespace

// The result has six fields divided by '$': the method, three costs, the salt and the hash. Base64
// contains no '$', so the division is unambiguous. The salt is new each time, so hashing one
// password twice gives different texts.
QByteArray HashPassword(const QString& password) {
    const QByteArray salt = randomBytes(16);
    return "scrypt$" + QByteArray::number(kN) + '$' + QByteArray::number(kR) + '$' + QByteArray::number(kP) +
           '$' + salt.toBase64() + '$' + scrypt(password.toUtf8(), salt, kN, kR, kP).toBase64();
}

bool CheckPassword(const QString& password, const QByteArray& stored) {
    const QList<QByteArray> parts = stored.split('$');
    // An empty stored value splits into a single part and is refused here, so an account with no
    // temporary password or code cannot match one.
    if (parts.size() != 6 || parts[0] != "scrypt") return false;
    const quint64 n = parts[1].toULongLong(), r = parts[2].toULongLong(), p = parts[3].toULongLong();
    // Bounds the costs read from the stored text before any work is done with them. Passing is not
    // enough: n = 1048576 with r = 8 would need 1 GiB, so scrypt() refuses it and the check below
    // fails.
    if (n < 2 || n > (1 << 20) || r < 1 || r > 32 || p < 1 || p > 16) return false;
    const QByteArray expected = QByteArray::fromBase64(parts[5]);
    const QByteArray got = scrypt(password.toUtf8(), QByteArray::fromBase64(parts[4]), n, r, p);
    // An empty result means scrypt() failed and must not equal an empty stored hash. The sizes are
    // compared first because CRYPTO_memcmp reads the same length from both; its running time does
    // not reveal where they differ.
    return !got.isEmpty() && got.size() == expected.size() &&
           CRYPTO_memcmp(got.constData(), expected.constData(), size_t(got.size())) == 0;
}

QString NewConfirmationCode() {
    // Kept as text, so leading zeros survive: "004217" is a valid code.
    return randomFrom("0123456789", 6);
}
QString NewTemporaryPassword() {
    // The alphabet leaves out I, O, 0 and 1, which are easily confused when the password is copied
    // by hand.
    return randomFrom("ABCDEFGHJKLMNPQRSTUVWXYZ23456789", 8);
}

AccountStore::AccountStore(QString folder) : folder_(std::move(folder)) {}

QString AccountStore::folderOf(const QString& email) const {
    const QByteArray key =
        QCryptographicHash::hash(email.trimmed().toLower().toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    return QDir(folder_).filePath(QStringLiteral("accounts/") + QString::fromLatin1(key));
}

bool AccountStore::exists(const QString& email) const {
    return QFileInfo::exists(folderOf(email) + QStringLiteral("/account.ini"));
}

bool AccountStore::load(const QString& email, Account* a) const {
    const QString path = folderOf(email) + QStringLiteral("/account.ini");
    if (!QFileInfo::exists(path)) return false;
    const ini::Document d = ini::load(path);
    auto v = [&](const char* key) { return d.value(kSection, QLatin1String(key)); };
    a->email = v("EMAIL");
    a->passwordHash = v("PAROLA").toLatin1();
    a->temporaryHash = v("TEMPORARA").toLatin1();
    // A missing or unreadable date gives an invalid QDateTime, not an error.
    a->temporaryExpires = QDateTime::fromString(v("TEMPEXP"), Qt::ISODate);
    a->created = QDateTime::fromString(v("CREAT"), Qt::ISODate);
    a->confirmed = v("CONFIRMAT") == QLatin1String("DA");
    a->codeHash = v("COD").toLatin1();
    a->codeExpires = QDateTime::fromString(v("CODEXP"), Qt::ISODate);
    a->codeAttempts = v("INCERCARI").toInt();
    // A missing or damaged counter reads as 0 and is raised to 1, because copies() and
    // removeCopy() treat ids below 1 as invalid.
    a->nextCopyId = qMax<qint64>(1, v("URMATOAREA").toLongLong());
    // A file with no address does not count as an account, although the other fields of a have
    // been filled by then.
    return !a->email.isEmpty();
}

bool AccountStore::save(const Account& a, QString* error) const {
    // The folder follows from a.email, so an account saved under a changed address goes to a
    // different folder. The error pointer must not be null.
    const QString dir = folderOf(a.email);
    if (!QDir().mkpath(dir + QStringLiteral("/copies"))) {
        *error = QStringLiteral("Dosarul contului nu poate fi creat.");
        return false;
    }
    ini::Document d;
    d.setValue(kSection, QStringLiteral("EMAIL"), a.email);
    d.setValue(kSection, QStringLiteral("PAROLA"), QString::fromLatin1(a.passwordHash));
    d.setValue(kSection, QStringLiteral("TEMPORARA"), QString::fromLatin1(a.temporaryHash));
    d.setValue(kSection, QStringLiteral("TEMPEXP"), a.temporaryExpires.toString(Qt::ISODate));
    d.setValue(kSection, QStringLiteral("CREAT"), a.created.toString(Qt::ISODate));
    d.setValue(kSection, QStringLiteral("CONFIRMAT"),
               a.confirmed ? QStringLiteral("DA") : QStringLiteral("NU"));
    d.setValue(kSection, QStringLiteral("COD"), QString::fromLatin1(a.codeHash));
    d.setValue(kSection, QStringLiteral("CODEXP"), a.codeExpires.toString(Qt::ISODate));
    d.setValue(kSection, QStringLiteral("INCERCARI"), QString::number(a.codeAttempts));
    d.setValue(kSection, QStringLiteral("URMATOAREA"), QString::number(a.nextCopyId));
    // QSaveFile writes a temporary file and replaces account.ini at commit(), so a failed write
    // leaves the previous account intact.
    QSaveFile out(dir + QStringLiteral("/account.ini"));
    if (!out.open(QIODevice::WriteOnly) || out.write(d.toBytes()) < 0 || !out.commit()) {
        *error = QStringLiteral("Contul nu poate fi scris.");
        return false;
    }
    return true;
}

QList<Copy> AccountStore::copies(const QString& email) const {
    QList<Copy> list;
    const QDir dir(folderOf(email) + QStringLiteral("/copies"));
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files)) {
        const ini::Document d = ini::load(f.filePath());
        Copy c;
        // The id comes from the file name: "12.ini" gives 12, and a name that is not a number
        // gives 0 and is dropped below.
        c.id = f.completeBaseName().toLongLong();
        c.at = QDateTime::fromString(d.value(QStringLiteral("COPIE"), QStringLiteral("DATA")), Qt::ISODate);
        c.note = d.value(QStringLiteral("COPIE"), QStringLiteral("OBS"));
        // A missing archive has size 0, so a note left without its archive is not listed.
        c.size = QFileInfo(dir.filePath(QString::number(c.id) + QStringLiteral(".G21"))).size();
        if (c.id > 0 && c.size > 0) list.append(c);
    }
    // The folder is listed by name, where 10 comes before 2; sorting by number puts the oldest id
    // first.
    std::sort(list.begin(), list.end(), [](const Copy& a, const Copy& b) { return a.id < b.id; });
    return list;
}

qint64 AccountStore::usedBytes(const QString& email) const {
    qint64 total = 0;
    // Counts the archives that copies() lists; the notes and account.ini are not included.
    for (const Copy& c : copies(email))
        total += c.size;
    return total;
}

bool AccountStore::addCopy(Account& account, const QString& source, const QString& note, qint64* id,
                           QString* error) const {
    // The caller's account is changed: its counter advances even if a later step fails. source is
    // moved into the account, not copied, and since rename() does not cross file systems it must
    // lie on the same one.
    const QString dir = folderOf(account.email) + QStringLiteral("/copies");
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("Dosarul copiilor nu poate fi creat.");
        return false;
    }
    *id = account.nextCopyId++;
    const QString stem = QDir(dir).filePath(QString::number(*id));
    ini::Document d;
    d.setValue(QStringLiteral("COPIE"), QStringLiteral("DATA"),
               QDateTime::currentDateTime().toString(Qt::ISODate));
    d.setValue(QStringLiteral("COPIE"), QStringLiteral("OBS"), note);
    QSaveFile meta(stem + QStringLiteral(".ini"));
    // The archive first, its note last: a copy without a note is never listed.
    const bool ok = std::rename(QFile::encodeName(source).constData(),
                                QFile::encodeName(stem + QStringLiteral(".G21")).constData()) == 0 &&
                    meta.open(QIODevice::WriteOnly) && meta.write(d.toBytes()) >= 0 && meta.commit() &&
                    save(account, error);
    // The chain stops at its first failure, the last link being the save of the advanced counter.
    // Both files are removed, so a copy whose number was not recorded does not stay listed.
    if (!ok) {
        QFile::remove(stem + QStringLiteral(".G21"));
        QFile::remove(stem + QStringLiteral(".ini"));
        *error = QStringLiteral("Copia nu poate fi memorata.");
    }
    return ok;
}

bool AccountStore::removeCopy(const QString& email, qint64 id) const {
    const QString stem = folderOf(email) + QStringLiteral("/copies/") + QString::number(id);
    if (id <= 0 || !QFileInfo::exists(stem + QStringLiteral(".ini"))) return false;
    // The note goes first, as it is what makes a copy visible: an interruption between the two
    // leaves an unlisted archive, not a listed copy without data. The counter is untouched, so the
    // id is not given out again.
    QFile::remove(stem + QStringLiteral(".ini"));
    QFile::remove(stem + QStringLiteral(".G21"));
    return true;
}

QString AccountStore::copyFile(const QString& email, qint64 id) const {
    const QString path =
        folderOf(email) + QStringLiteral("/copies/") + QString::number(id) + QStringLiteral(".G21");
    // The note decides whether the copy exists, as in removeCopy(); an unknown or non-positive id
    // gives an empty path.
    return id > 0 && QFileInfo::exists(folderOf(email) + QStringLiteral("/copies/") + QString::number(id) +
                                       QStringLiteral(".ini"))
               ? path
               : QString();
}

} // namespace server
