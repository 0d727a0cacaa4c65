// Mail from the backup service: through an SMTP relay (STARTTLS when offered) or, when none is
// configured, into an outbox folder, one .eml file per message.
#pragma once

#include "ServerConfig.h"

#include <QString>

namespace server {

class Mailer {
public:
    explicit Mailer(const ServerConfig& config) : config_(config) {}
    bool send(const QString& to, const QString& subject, const QString& body, QString* error) const;

private:
    bool toOutbox(const QByteArray& message, QString* error) const;
    bool toRelay(const QString& to, const QByteArray& message, QString* error) const;
    const ServerConfig& config_;
};

} // namespace server
