// The backup service's eight commands and the replies the client reads.
#include "RemoteService.h"

#include "Archive.h"
#include "Database.h"
#include "RemoteFiles.h"
#include "RemoteProtocol.h"
#include "Validators.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace server {

namespace {
// Used both when a code is issued and when /CHECKCOD compares one, so the stored account holds the
// code only as hex SHA-256.
QByteArray codeHash(const QString& code) {
    return QCryptographicHash::hash(code.toLatin1(), QCryptographicHash::Sha256).toHex();
}
QString msg(const QString& text) {
    return QStringLiteral("/MSG_DLG ") + text;
}

// Day number with fraction since 30 December 1899, as the copies list stores its times.
double dayNumber(const QDateTime& t) {
    // Both ends are built from a plain date and time, and the milliseconds between them are
    // divided by those of a day: 31 December 1899 at 18:00 gives 1.75.
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return double(base.msecsTo(QDateTime(t.date(), t.time()))) / 86400000.0;
}
} // namespace

// The state of one request. It lives inside a single handle() call and is passed to the helpers;
// nothing in it outlasts the reply except what is saved through accounts_.
struct RemoteService::Session {
    Account account;
    // Set when the account was loaded, or was just created and its code mailed; without it
    // handle() runs no command at all.
    bool known = false;
    bool passwordOk = false;
    QString email;
    QList<remote::Attachment> attachments; // what the request carried
    QList<remote::Attachment> replyFiles;  // what the reply carries
};

// The configuration is kept by reference here and in the mailer, so it must outlive the service.
RemoteService::RemoteService(const ServerConfig& config)
    : config_(config), accounts_(config.storage), mailer_(config) {}

// Replaces the confirmation code, gives it one day and resets the count of wrong tries. The
// account is saved before the mail goes out, so a code that reaches the user is already on disk.
// On failure the reason is added to the reply and false comes back, so callers add their own
// message only on true.
bool RemoteService::issueCode(Session& s, QStringList& reply) {
    const QString code = NewConfirmationCode();
    s.account.codeHash = codeHash(code);
    s.account.codeExpires = QDateTime::currentDateTime().addDays(1);
    s.account.codeAttempts = 0;
    QString error;
    if (!accounts_.save(s.account, &error) ||
        !mailer_.send(s.email, QStringLiteral("Cod de verificare"),
                      QStringLiteral("Codul de verificare al contului dvs. de salvari este %1.\n"
                                     "Este valabil 24 de ore.\n")
                          .arg(code),
                      &error)) {
        reply << msg(QStringLiteral("Codul de verificare nu a putut fi trimis: ") + error);
        return false;
    }
    return true;
}

// Says /PASS OK without a test of its own, because handle() reaches it only after the password was
// accepted.
void RemoteService::info(Session& s, QStringList& reply) {
    reply << QStringLiteral("/PASS OK")
          << QStringLiteral("/CODCONF ") + (s.account.confirmed ? QStringLiteral("OK") : QStringLiteral("NO"))
          << QStringLiteral("/DATAIN ") + s.account.created.toString(QStringLiteral("dd.MM.yyyy"));
}

namespace {
QString emailOf(const QString& userName) {
    return userName.startsWith(QLatin1String("093")) ? userName.mid(3).trimmed().toLower() : QString();
}
} // namespace

// Works only on its arguments and never on a RemoteService, which lets a pool thread run it. Every
// early exit returns the default result with known false, and handle() then does its own check.
RemoteService::PasswordCheck RemoteService::CheckLogin(const AccountStore& accounts, const QString& userName,
                                                       const QString& roomText) {
    PasswordCheck c;
    QString password, uat;
    remote::SplitRoomText(roomText, &password, &uat);
    const QString email = emailOf(userName);
    Account account;
    if (email.isEmpty() || !CheckEmail(email) || password.isEmpty() || !accounts.load(email, &account))
        return c;
    c.known = true;
    // The hashes travel with the verdict so that handle() can tell whether the account has changed
    // since.
    c.passwordHash = account.passwordHash;
    c.temporaryHash = account.temporaryHash;
    c.passwordOk = CheckPassword(password, account.passwordHash);
    // The second costly hash is worked out only when the main password did not match. The expiry
    // is not looked at here; handle() tests it against its own clock.
    c.temporaryOk =
        !c.passwordOk && !account.temporaryHash.isEmpty() && CheckPassword(password, account.temporaryHash);
    return c;
}

// Settles the account and the password first, then runs the request's lines in order, collecting
// answer lines and files. A failed command usually adds a message and lets the next one run; a
// wrong password or an unconfirmed address ends the loop.
RemoteService::Reply RemoteService::handle(const QString& userName, const QString& roomText,
                                           const remote::RemoteHeader& header, const QString& workFolder,
                                           QString* logLine, const PasswordCheck* early,
                                           const ArchiveVerdict* checked) {
    Session s;
    QStringList reply;
    QStringList logged;
    QString password, uat;
    remote::SplitRoomText(roomText, &password, &uat);
    s.email = emailOf(userName);

    QString error;
    const QDateTime now = QDateTime::currentDateTime();

    if (s.email.isEmpty() || !CheckEmail(s.email)) {
        // Here and in the next branch known stays false, so the loop below gets an empty list and
        // the reply holds just this line.
        reply << msg(QStringLiteral("Adresa de e-mail nu este corecta."));
    } else if (password.isEmpty()) {
        reply << QStringLiteral("/PASS NO");
    } else {
        s.known = accounts_.load(s.email, &s.account);
        if (!s.known) {
            // The first login with an address opens its account and confirms the address by mail.
            s.account.email = s.email;
            // The password of the first login becomes the account's password. If the code cannot
            // be saved or mailed, known turns false again and no command runs.
            s.account.passwordHash = HashPassword(password);
            s.account.created = now;
            s.known = issueCode(s, reply);
            s.passwordOk = s.known;
            if (s.known)
                reply << msg(
                    QStringLiteral("Contul a fost creat. V-am trimis pe e-mail codul de verificare."));
        } else if (early && early->known && early->passwordHash == s.account.passwordHash &&
                   early->temporaryHash == s.account.temporaryHash) {
            // Reached only when both stored hashes are still those the early check used, so its
            // verdict holds. The temporary password must also be unexpired now, at the time the
            // request is handled.
            s.passwordOk = early->passwordOk || (!s.account.temporaryHash.isEmpty() &&
                                                 now < s.account.temporaryExpires && early->temporaryOk);
        } else {
            // No usable early answer, for example because the password was changed while the
            // request was arriving: the hashes are worked out here.
            s.passwordOk = CheckPassword(password, s.account.passwordHash) ||
                           (!s.account.temporaryHash.isEmpty() && now < s.account.temporaryExpires &&
                            CheckPassword(password, s.account.temporaryHash));
        }
    }
    s.attachments = header.attachments;

    // Each line is a command word, compared in upper case, then a blank and its value: "/del 12"
    // gives the key "/DEL" and the value "12".
    for (const QString& line : s.known ? header.lines : QStringList()) {
        const QString trimmed = line.trimmed();
        const QString key = trimmed.section(QLatin1Char(' '), 0, 0).toUpper();
        const QString value = trimmed.section(QLatin1Char(' '), 1).trimmed();
        logged << (key == QLatin1String("/SET_PASS") ? QStringLiteral("/SET_PASS ***") : trimmed.left(60));
        // Handled before the password test, since a user who forgot the password could not pass
        // it. The mail goes to the account's own address.
        if (key == QLatin1String("/EMAIL_PASS")) {
            // Passwords are kept hashed, so the old one cannot be sent: a temporary one is.
            const QString temporary = NewTemporaryPassword();
            // Only the temporary hash changes; the permanent password keeps working beside it.
            s.account.temporaryHash = HashPassword(temporary);
            s.account.temporaryExpires = now.addDays(1);
            if (accounts_.save(s.account, &error) &&
                mailer_.send(s.email, QStringLiteral("Parola temporara"),
                             QStringLiteral("Parola temporara a contului dvs. de salvari este %1.\n"
                                            "Este valabila 24 de ore; dupa conectare schimbati parola.\n")
                                 .arg(temporary),
                             &error))
                reply << msg(QStringLiteral("Parolele sunt pastrate doar criptat, asa ca parola veche nu "
                                            "poate fi trimisa. V-am trimis pe e-mail o parola temporara, "
                                            "valabila 24 de ore; dupa conectare schimbati-o."));
            else
                reply << msg(QStringLiteral("Mesajul nu a putut fi trimis: ") + error);
            continue;
        }
        // Checked per line, so an /EMAIL_PASS placed earlier has already been answered when a
        // wrong password stops the rest.
        if (!s.passwordOk) {
            reply << QStringLiteral("/PASS NO");
            break;
        }
        if (key == QLatin1String("/INFO")) {
            info(s, reply);
        } else if (key == QLatin1String("/CHECKCOD")) {
            // An account already confirmed has nothing to check, and no line is added to the
            // reply.
            if (s.account.confirmed) continue;
            // After five wrong tries or a day, the value sent is not even compared: a new code
            // goes out and the count starts again at 0.
            if (s.account.codeAttempts >= 5 || now > s.account.codeExpires) {
                if (issueCode(s, reply))
                    reply << msg(QStringLiteral("Codul a expirat; v-am trimis pe e-mail un cod nou."));
                continue;
            }
            // Both outcomes are saved below, so the count of wrong tries carries over to later
            // connections. Neither adds a line of its own; /INFO shows the state in /CODCONF.
            if (codeHash(value) == s.account.codeHash) {
                s.account.confirmed = true;
                s.account.codeHash.clear();
            } else {
                ++s.account.codeAttempts;
            }
            if (!accounts_.save(s.account, &error)) reply << msg(error);
        } else if (key == QLatin1String("/SET_PASS")) {
            if (value.isEmpty() || value.size() > 40) {
                reply << msg(QStringLiteral("Parola noua trebuie sa aiba intre 1 si 40 de caractere."));
                continue;
            }
            s.account.passwordHash = HashPassword(value);
            // A new password also ends the temporary one. The session's passwordOk stays as it
            // was, so later lines of this request still run.
            s.account.temporaryHash.clear();
            reply << msg(accounts_.save(s.account, &error) ? QStringLiteral("Parola a fost schimbata.")
                                                           : error);
        } else if (!s.account.confirmed) {
            // The branches below need a confirmed address; the ones above do not, because the user
            // needs them to get confirmed.
            reply << msg(QStringLiteral("Adresa de e-mail nu este inca verificata."));
            break;
        } else if (key == QLatin1String("/PUT_FILE")) {
            const auto it =
                std::find_if(s.attachments.begin(), s.attachments.end(),
                             [](const remote::Attachment& a) { return a.name == QLatin1String("Srv"); });
            if (it == s.attachments.end()) {
                reply << msg(QStringLiteral("Salvarea lipseste din cerere."));
                continue;
            }
            // One limit is for a single archive, the other for the whole account: with a quota of
            // 2048 MB and 1500 MB used, a 600 MB archive is refused.
            if (it->size > config_.maxUploadBytes ||
                accounts_.usedBytes(s.email) + it->size > config_.quotaBytes) {
                reply << msg(
                    QStringLiteral("Spatiul contului pe server este depasit; stergeti salvari vechi."));
                continue;
            }
            bool archive = false;
            if (checked) {
                // The archive was already checked while it arrived, so the file is not read a
                // second time.
                archive = checked->ok;
            } else {
                QFile file(it->path);
                const uchar* map = file.open(QIODevice::ReadOnly) ? file.map(0, file.size()) : nullptr;
                // fromRawData() does not copy, so the mapping must last until the check returns.
                // The cast to int holds because LoadServerConfig() caps maxUploadBytes at
                // 2147483647 and larger files were refused above. An empty file cannot be mapped
                // and counts as invalid.
                archive = map && ReadArchiveBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(map),
                                                                          int(file.size())),
                                                  &error);
                file.close();
            }
            qint64 id = 0;
            if (!archive)
                reply << msg(QStringLiteral("Fisierul trimis nu este o salvare valida."));
            else if (!accounts_.addCopy(s.account, it->path, value.left(120), &id, &error))
                reply << msg(error);
            else
                reply << msg(QStringLiteral("Salvarea a fost memorata pe server."));
        } else if (key == QLatin1String("/GET_STOC")) {
            // The list is built as a table in a subfolder of the work folder, apart from the
            // request's attachments.
            const QString folder = QDir(workFolder).filePath(QStringLiteral("stoc"));
            QDir().mkpath(folder);
            bool ok = false;
            {
                // The inner block destroys the database object before Stoc.dbf is handed over as a
                // reply file.
                sql::Database db;
                db.setScratchFolder(folder); // a work table: no journal needed
                ok = db.open(folder, &error) &&
                     db.exec(QStringLiteral("CREATE TABLE Stoc (IDSTOC DECIMAL(10,0), DATAORA DECIMAL(18,8), "
                                            "OBS CHAR(120))"),
                             {}, &error);
                // After the first failure ok stays false and the remaining copies are passed over,
                // so error keeps the reason.
                for (const Copy& c : accounts_.copies(s.email))
                    ok =
                        ok &&
                        db.exec(QStringLiteral("INSERT INTO Stoc (IDSTOC, DATAORA, OBS) VALUES (?1, ?2, ?3)"),
                                {c.id, dayNumber(c.at), c.note.left(120)}, &error);
            }
            if (ok)
                s.replyFiles.append(
                    {QStringLiteral("Stoc.dbf"), QDir(folder).filePath(QStringLiteral("Stoc.dbf")), 0});
            else
                reply << msg(QStringLiteral("Lista salvarilor nu poate fi facuta: ") + error);
        } else if (key == QLatin1String("/DEL")) {
            reply << msg(accounts_.removeCopy(s.email, value.toLongLong())
                             ? QStringLiteral("Salvarea a fost stearsa.")
                             : QStringLiteral("Salvarea nu exista."));
        } else if (key == QLatin1String("/GET_FILE")) {
            // A value that is not a number becomes 0, while an account's ids start at 1.
            const qint64 id = value.toLongLong();
            // The copy is sent straight from the account's storage and named by its id: "/GET_FILE
            // 7" answers with an attachment called "7".
            const QString file = accounts_.copyFile(s.email, id);
            if (file.isEmpty())
                reply << msg(QStringLiteral("Salvarea nu exista."));
            else
                s.replyFiles.append({QString::number(id), file, 0});
        }
    }
    *logLine = (s.email.isEmpty() ? QStringLiteral("-") : s.email) + QLatin1Char(' ') +
               (s.passwordOk ? QStringLiteral("parola buna ") : QStringLiteral("parola gresita ")) +
               logged.join(QLatin1Char(' '));
    return {reply, s.replyFiles};
}

} // namespace server
