// Update checks and package downloads against a real HTTPS server on loopback.
#include "PackageSignature.h"
#include "TestServer.h"
#include "UpdateRun.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace updater;
using namespace net;

namespace {

// Runs the update check and the package download against a local HTTPS server and looks at what
// stays on disk. SetUp publishes a package and signs it with a fresh key pair. A test then builds
// a Download from the server's address and CA file, passes it to CheckForUpdate or DownloadPackage
// with the temporary folder, and compares the result, the server's request log or the folder's
// contents. The folder has to be empty when a test starts, because leftInFolder is how leftovers
// are detected.
class HttpsDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok) << "the loopback HTTPS server did not start";
        QString error;
        ASSERT_TRUE(GenerateKeyPair(&pem, &pub, &error));
        package = QByteArray("#!/bin/sh\n# package\n") + QByteArray(300000, 'x');
        server.put("UpTermiva", package);
        // SignFile takes a path, so the package is written out under a throwaway name. Closing
        // flushes the bytes before they are signed, and the later removal lets the tests expect an
        // empty folder.
        QFile f(folder.filePath("payload"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(package);
        f.close();
        ASSERT_TRUE(SignFile(folder.filePath("payload"), pem, &sig, &error));
        QFile::remove(folder.filePath("payload"));
    }
    Download download() { return Download({server.baseUrl(), server.caFile()}); }
    // Stands in for a parsed version list: with newerListed already set, a download can be tested
    // for a chosen URL and signature without a check first.
    VersionList listFor(const QString& url, const QByteArray& signature) {
        VersionList list;
        list.newerListed = true;
        list.fileUrl = url;
        list.signature = signature;
        return list;
    }
    QStringList leftInFolder() const { return QDir(folder.path()).entryList(QDir::Files); }

    TestServer server;
    QTemporaryDir folder;
    QByteArray pem, pub, sig, package;
};

const UpdaterArgs kArgs{"93", "1.0065", "3", "SAT NOU", "0", "0", "0"};

} // namespace

TEST_F(HttpsDownload, CheckSendsTheExactQueryAndReadsTheList) {
    server.put("uplist.txt", "[93]\r\nVER=1.0070\r\n// Noutati\r\nFILE=" + server.baseUrl().toUtf8() +
                                 "/files/UpTermiva\r\nSIG=" + sig + "\r\n");
    Download d = download();
    const CheckResult r = CheckForUpdate(d, kArgs, folder.path());
    EXPECT_EQ(r.status, CheckStatus::UpdateAvailable) << r.error.toStdString();
    EXPECT_EQ(r.list.notes, QStringList{"Noutati"});
    ASSERT_FALSE(server.requests().isEmpty());
    // The version is the second argument but comes fourth in the query, after nj and lc; the blank
    // in SAT NOU must arrive as %20.
    EXPECT_EQ(server.requests().first(),
              "/demo/UpList.php?pr=93&nj=3&lc=SAT%20NOU&ver=1.0065&zile=0&idx=0&codc=0");
    EXPECT_TRUE(leftInFolder().isEmpty()) << "info.txt is deleted after reading";
}

TEST_F(HttpsDownload, HtmlRepliesMissingListsAndBadServersAreConnectionErrors) {
    Download d = download();
    // No uplist.txt: the server answers 404 with an HTML page.
    EXPECT_EQ(CheckForUpdate(d, kArgs, folder.path()).status, CheckStatus::ConnectionError);
    // The page holds a [93] section with version 9, newer than the installed 1.0065, so a parser
    // that ignored the markup would report an update here.
    server.put("uplist.txt", "<!DOCTYPE html>\n<html>[93]\nVER=9\n</html>\n");
    EXPECT_EQ(CheckForUpdate(d, kArgs, folder.path()).status, CheckStatus::ConnectionError);
    EXPECT_TRUE(leftInFolder().isEmpty());
    // Plain http, or no server address at all, is never used.
    Download plain({QStringLiteral("http://localhost:%1").arg(server.port), {}});
    EXPECT_EQ(CheckForUpdate(plain, kArgs, folder.path()).status, CheckStatus::ConnectionError);
    Download none({QString(), {}});
    EXPECT_EQ(CheckForUpdate(none, kArgs, folder.path()).status, CheckStatus::ConnectionError);
    // A server whose certificate the workstation does not trust.
    Download untrusted({server.baseUrl(), {}});
    server.put("uplist.txt", "[93]\nVER=2\nFILE=https://x/y\n");
    EXPECT_EQ(CheckForUpdate(untrusted, kArgs, folder.path()).status, CheckStatus::ConnectionError);
    // The two logged requests are the 404 and the HTML page. The http, empty-address and untrusted
    // attempts add none, the last because TLS fails before a request is sent.
    EXPECT_EQ(server.requests().size(), 2) << "the untrusted server never received the query";
}

TEST_F(HttpsDownload, OnlyAWholeSignedPackageIsKept) {
    struct Case {
        const char* name;
        QString url;
        QByteArray signature;
        bool kept;
    };
    QByteArray otherPem, otherPub, otherSig;
    QString error;
    ASSERT_TRUE(GenerateKeyPair(&otherPem, &otherPub, &error));
    // Flipping one bit of the decoded bytes and encoding again leaves well-formed base64 of the
    // same length, so the refusal comes from the signature check and not from the decoding.
    QByteArray tampered = QByteArray::fromBase64(sig);
    tampered[10] = char(tampered[10] ^ 1);
    const QString base = server.baseUrl();
    const Case cases[] = {
        {"signed", base + "/files/UpTermiva", sig, true},
        {"bad signature", base + "/files/UpTermiva", tampered.toBase64(), false},
        {"no signature", base + "/files/UpTermiva", QByteArray(), false},
        {"cut download", base + "/cut/UpTermiva", sig, false},
        {"404 page", base + "/files/Absent", sig, false},
        {"plain http", QStringLiteral("http://localhost:%1/files/UpTermiva").arg(server.port), sig, false},
    };
    for (const Case& c : cases) {
        Download d = download();
        const bool ok = DownloadPackage(d, listFor(c.url, c.signature), folder.path(), pub, &error);
        EXPECT_EQ(ok, c.kept) << c.name << ": " << error.toStdString();
        if (c.kept) {
            QFile f(folder.filePath(PackageFileName()));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
            EXPECT_EQ(f.readAll(), package) << c.name;
            EXPECT_TRUE(QFileInfo(f).isExecutable());
            QFile s(folder.filePath(PackageSignatureFileName()));
            ASSERT_TRUE(s.open(QIODevice::ReadOnly));
            EXPECT_EQ(s.readAll().trimmed(), sig);
            // The folder is shared by the cases, so the kept pair has to go before the emptiness
            // check below and before the next case.
            QFile::remove(folder.filePath(PackageFileName()));
            QFile::remove(folder.filePath(PackageSignatureFileName()));
        }
        EXPECT_TRUE(leftInFolder().isEmpty()) << c.name << " left " << leftInFolder().join(',').toStdString();
    }
}

TEST_F(HttpsDownload, TheTargetIsTheFixedPackageNameWhateverTheUrlSays) {
    // A URL ending in ../Termiva must not name the file written.
    server.put("Termiva", package);
    QString error;
    Download d = download();
    const QString url = server.baseUrl() + "/files/../files/Termiva";
    ASSERT_TRUE(DownloadPackage(d, listFor(url, sig), folder.path(), pub, &error)) << error.toStdString();
    // entryList sorts by name, so this comparison also needs the package's name to sort before the
    // signature's.
    EXPECT_EQ(leftInFolder(), (QStringList{PackageFileName(), PackageSignatureFileName()}));
}

TEST_F(HttpsDownload, AStopRequestEndsTheDownloadAndRemovesThePart) {
    Download d = download();
    // Stopping at block 3 needs a package long enough to reach that block, hence the 300020 bytes
    // from SetUp. The lambda holds d by reference, so d must outlive the download.
    d.onBlock = [&d](qint64 blocks) {
        if (blocks == 3) d.stop();
    };
    QString error;
    bool stopped = false;
    EXPECT_FALSE(DownloadPackage(d, listFor(server.baseUrl() + "/files/UpTermiva", sig), folder.path(), pub,
                                 &error, &stopped));
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(leftInFolder().isEmpty());
}
