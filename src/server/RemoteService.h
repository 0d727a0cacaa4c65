// The backup service's commands: one request file in, one reply file out.
#pragma once

#include "Accounts.h"
#include "Mailer.h"
#include "RemoteFiles.h"
#include "ServerConfig.h"

#include <QString>
#include <QStringList>

namespace server {

class RemoteService {
public:
    explicit RemoteService(const ServerConfig& config);

    struct Reply {
        QStringList lines;
        QList<remote::Attachment> files; // sent after the lines, read from their paths
    };
    // A login's password checked against the account's stored hashes, on any thread, while its
    // request is still arriving: the memory-hard hash then costs the clerk nothing on a large
    // upload. It holds the hashes it was checked against; handle() uses it only if they are still
    // the account's.
    struct PasswordCheck {
        bool known = false; // the account existed
        QByteArray passwordHash, temporaryHash;
        bool passwordOk = false, temporaryOk = false;
    };
    static PasswordCheck CheckLogin(const AccountStore& accounts, const QString& userName,
                                    const QString& roomText);

    // Answers the request of one connection (login user name and room text as sent; its
    // attachments already in workFolder, which also takes the reply's own files). logLine
    // receives what happened, without any password. early: CheckLogin's answer for this login,
    // when it was worked out beforehand.
    // archive: the verdict on the "Srv" attachment when it was checked as it arrived.
    struct ArchiveVerdict {
        bool ok = false;
        QString error;
    };
    Reply handle(const QString& userName, const QString& roomText, const remote::RemoteHeader& request,
                 const QString& workFolder, QString* logLine, const PasswordCheck* early = nullptr,
                 const ArchiveVerdict* archive = nullptr);

    const AccountStore& accounts() const { return accounts_; }

private:
    struct Session;
    void info(Session& s, QStringList& reply);
    bool issueCode(Session& s, QStringList& reply);

    const ServerConfig& config_;
    AccountStore accounts_;
    Mailer mailer_;
};

} // namespace server
