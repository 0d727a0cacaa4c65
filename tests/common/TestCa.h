// A certificate authority of the test's own, made with openssl: a server certificate for
// localhost and one for another host, for TLS tests on loopback.
#pragma once

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class TestCa {
public:
    TestCa() {
        const QString d = dir.path();
        ok = openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/ca.key", "-out",
                      d + "/ca.pem", "-days", "2", "-subj", "/CN=Termiva Test CA"}) &&
             issue("localhost", "DNS:localhost,IP:127.0.0.1") && issue("other", "DNS:other.example");
    }
    QString caFile() const { return dir.path() + "/ca.pem"; }
    // host "localhost" or "other": its certificate chain and key files.
    QString certificate(const QString& host = "localhost") const { return dir.path() + "/" + host + ".pem"; }
    QString key(const QString& host = "localhost") const { return dir.path() + "/" + host + ".key"; }

    QTemporaryDir dir;
    bool ok = false;

private:
    bool issue(const QString& host, const QString& names) {
        const QString d = dir.path();
        QFile ext(d + "/" + host + ".cnf");
        if (!ext.open(QIODevice::WriteOnly)) return false;
        ext.write(("subjectAltName=" + names + "\n").toLatin1());
        ext.close();
        return openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key(host), "-out",
                        d + "/" + host + ".csr", "-subj", "/CN=" + host}) &&
               openssl({"x509", "-req", "-in", d + "/" + host + ".csr", "-CA", caFile(), "-CAkey",
                        d + "/ca.key", "-CAcreateserial", "-out", certificate(host), "-days", "2", "-extfile",
                        ext.fileName()});
    }
    static bool openssl(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};
