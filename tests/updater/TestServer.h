// A loopback HTTPS server for the updater tests: the test CA's localhost certificate and
// https_server.py serving a folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestCa.h"

// Starts the Python server as a child process on a folder inside the test CA's temporary
// directory, and kills it on destruction. Tests must check ok first: it is true only when the CA,
// the process start and the port line all succeeded. put adds files to the served folder, and
// requests reads back the server's log.
class TestServer {
public:
    TestServer() {
        QDir().mkpath(root());
        ok = ca.ok;
        if (!ok) return;
        server.setProgram(QStringLiteral(TERMIVA_PYTHON));
        server.setArguments(
            {QStringLiteral(TERMIVA_UPDATER_TESTS) + "/https_server.py", root(), ca.certificate(), ca.key()});
        server.start();
        ok = server.waitForStarted(5000) && server.waitForReadyRead(10000);
        // The script's first output line is the port; text that is no number gives 0, which clears
        // ok below.
        port = ok ? server.readLine().trimmed().toInt() : 0;
        ok = ok && port > 0;
    }
    ~TestServer() {
        server.kill();
        server.waitForFinished(3000);
    }
    QString root() const { return ca.dir.path() + "/www"; }
    QString caFile() const { return ca.caFile(); }
    QString baseUrl() const { return QStringLiteral("https://localhost:%1").arg(port); }
    void put(const QString& name, const QByteArray& bytes) const {
        QFile f(root() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QStringList requests() const {
        QFile f(root() + "/requests.log");
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    TestCa ca;
    QProcess server;
    int port = 0;
    bool ok = false;
};
