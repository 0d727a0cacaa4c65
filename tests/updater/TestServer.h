// A loopback HTTPS server for the updater tests: a test CA and certificate made by openssl, and
// https_server.py serving a folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class TestServer {
public:
    TestServer() {
        const QString d = dir.path();
        QFile ext(d + "/ext.cnf");
        if (ext.open(QIODevice::WriteOnly)) ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
        ext.close();
        ok = openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key", "-out",
                      d + "/ca.pem", "-days", "2", "-subj", "/CN=Termiva Test CA"}) &&
             openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/srv.key", "-out",
                      d + "/srv.csr", "-subj", "/CN=localhost"}) &&
             openssl({"x509", "-req", "-in", d + "/srv.csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
                      "-CAcreateserial", "-out", d + "/srv.pem", "-days", "2", "-extfile", d + "/ext.cnf"});
        QDir().mkpath(root());
        if (!ok) return;
        server.setProgram(QStringLiteral(TERMIVA_PYTHON));
        server.setArguments({QStringLiteral(TERMIVA_UPDATER_TESTS) + "/https_server.py", root(),
                             d + "/srv.pem", d + "/srv.key"});
        server.start();
        ok = server.waitForStarted(5000) && server.waitForReadyRead(10000);
        port = ok ? server.readLine().trimmed().toInt() : 0;
        ok = ok && port > 0;
    }
    ~TestServer() {
        server.kill();
        server.waitForFinished(3000);
    }
    QString root() const { return dir.path() + "/www"; }
    QString caFile() const { return dir.path() + "/ca.pem"; }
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

    QTemporaryDir dir;
    QProcess server;
    int port = 0;
    bool ok = false;

private:
    static bool openssl(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};
