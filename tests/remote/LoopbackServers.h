// termiva-server's two listeners in the test's process on loopback, with a test CA, a throwaway
// storage folder and an outbox for the mail; and a program folder installed as the run's context.
#pragma once

#include "AppContext.h"
#include "HttpDownload.h"
#include "Servers.h"
#include "TestCa.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>

class LoopbackServers {
public:
    LoopbackServers() {
        if (!ca.ok) return;
        ctx.setProgramFolder(program.path());
        EXPECT_TRUE(ctx.createFolders());
        AppContext::setInstance(&ctx);
        config.backupPort = 0;
        config.httpsPort = 0;
        config.listen = "127.0.0.1";
        config.certificate = ca.certificate();
        config.key = ca.key();
        config.storage = storage.path();
        config.outbox = storage.filePath("outbox");
        config.publicHost = "localhost";
        QString error;
        ok = server::LoadTls(config, &tls, &error);
        backup = std::make_unique<server::BackupServer>(config, tls, &logStream);
        web = std::make_unique<server::WebServer>(config, tls, &logStream);
        ok = ok && backup->listen(&error) && web->listen(&error);
    }
    ~LoopbackServers() { AppContext::setInstance(nullptr); }

    net::WebConfig webConfig() const {
        return {QStringLiteral("https://localhost:%1").arg(web->port()), ca.caFile()};
    }
    // The newest message in the outbox, and the code or password it carries.
    QString lastMailSecret() const {
        const QStringList files = QDir(config.outbox).entryList({"*.eml"}, QDir::Files, QDir::Name);
        if (files.isEmpty()) return {};
        QFile f(QDir(config.outbox).filePath(files.last()));
        const QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        const QRegularExpressionMatch m = QRegularExpression(" este ([0-9A-Z]{6,8})\\.").match(text);
        return m.hasMatch() ? m.captured(1) : QString();
    }

    TestCa ca;
    QTemporaryDir program, storage;
    AppContext ctx;
    server::ServerConfig config;
    QSslConfiguration tls;
    QString log;
    QTextStream logStream{&log};
    std::unique_ptr<server::BackupServer> backup;
    std::unique_ptr<server::WebServer> web;
    bool ok = false;
};
