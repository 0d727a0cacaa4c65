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
    // Answers the request of one connection (login user name and room text as sent; its
    // attachments already in workFolder, which also takes the reply's own files). logLine
    // receives what happened, without any password.
    Reply handle(const QString& userName, const QString& roomText, const remote::RemoteHeader& request,
                 const QString& workFolder, QString* logLine);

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
