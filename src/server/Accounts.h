// The backup service's accounts: one folder per e-mail address with its settings, its copies
// and their notes. Passwords are kept only as salted scrypt hashes.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace server {

// "scrypt$N$r$p$salt$hash" (Base64 parts), from 16 random salt bytes.
QByteArray HashPassword(const QString& password);
// Constant-time check of a password against a stored hash.
bool CheckPassword(const QString& password, const QByteArray& stored);
// Six random digits.
QString NewConfirmationCode();
// Eight random upper-case letters and digits (the client types passwords in upper case).
QString NewTemporaryPassword();

struct Account {
    QString email; // lower case
    QByteArray passwordHash;
    QByteArray temporaryHash; // a password sent by e-mail, valid until temporaryExpires
    QDateTime temporaryExpires;
    QDateTime created;
    bool confirmed = false;
    QByteArray codeHash; // the confirmation code's hash
    QDateTime codeExpires;
    int codeAttempts = 0;
    qint64 nextCopyId = 1;
};

struct Copy {
    qint64 id = 0;
    QDateTime at;
    QString note;
    qint64 size = 0;
};

class AccountStore {
public:
    explicit AccountStore(QString folder);
    bool exists(const QString& email) const;
    bool load(const QString& email, Account* account) const;
    bool save(const Account& account, QString* error) const;

    QList<Copy> copies(const QString& email) const; // oldest first
    qint64 usedBytes(const QString& email) const;
    // Moves the archive at source into the account as a new copy; its id comes back.
    bool addCopy(Account& account, const QString& source, const QString& note, qint64* id,
                 QString* error) const;
    bool removeCopy(const QString& email, qint64 id) const;
    QString copyFile(const QString& email, qint64 id) const; // empty when there is no such copy

private:
    QString folderOf(const QString& email) const;
    QString folder_;
};

} // namespace server
