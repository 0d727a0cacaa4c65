// termiva-server: the remote backup service and the web endpoints of the program's clients.
#include "Servers.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--config"));
    if (at < 0 || at + 1 >= args.size()) {
        err << "termiva-server --config FISIER.ini\n";
        return 2;
    }
    server::ServerConfig config;
    QString error;
    QSslConfiguration tls;
    if (!server::LoadServerConfig(args[at + 1], &config, &error) || !server::LoadTls(config, &tls, &error)) {
        err << error << "\n";
        return 1;
    }
    // Every request is logged to standard error (the journal under systemd), never a password.
    server::BackupServer backup(config, tls, &err);
    server::WebServer web(config, tls, &err);
    if (!backup.listen(&error) || (config.httpsPort != 0 && !web.listen(&error))) {
        err << error << "\n";
        return 1;
    }
    err << "termiva-server: salvari pe portul " << backup.port() << ", HTTPS pe portul " << web.port()
        << "\n";
    err.flush();
    return app.exec();
}
