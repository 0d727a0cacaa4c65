// The backup service's commands: one request file in, one reply file out.
#pragma once

#include "Accounts.h"
#include "Mailer.h"
#include "ServerConfig.h"

#include <QString>
#include <QStringList>

namespace server {

class RemoteService {
public:
    explicit RemoteService(const ServerConfig& config);

    // Answers the request file of one connection (login user name and room text as sent) with
    // a reply file. logLine receives what happened, without any password.
    bool handle(const QString& userName, const QString& roomText, const QString& requestPath,
                const QString& replyPath, QString* logLine);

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
