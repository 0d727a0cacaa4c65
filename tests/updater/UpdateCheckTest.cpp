// The updater's rules without a network: arguments, versions, the query, the version list, signatures.
#include "UpdateCheck.h"
#include "PackageSignature.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace updater;

namespace {
// Checks the updater's rules on in-memory text and local files. Argument lists go through
// ParseUpdaterArgs to UpdateRequestPath, and list replies go through ParseVersionList together
// with the installed version. The signature tests sign a temporary file and then vary the key, the
// signature or the content; the last test drives the termiva-sign program instead. This helper
// records a parse failure but still returns the struct, so it suits lists of seven arguments.
UpdaterArgs args(const QStringList& list) {
    UpdaterArgs a;
    EXPECT_TRUE(ParseUpdaterArgs(list, &a));
    return a;
}
} // namespace

TEST(UpdateQuery, ExactTextOfTheRequest) {
    struct Case {
        QStringList arguments;
        QByteArray path;
    };
    // The seven arguments are pr, version, nj, lc, zile, idx and codc, in that order. In the last
    // row ă becomes %E3, ţ %FE and Ș %AA, one CP1250 byte per letter rather than the two of UTF-8.
    const Case cases[] = {
        {{"93", "1.0065", "3", "SAT NOU", "0", "0", "0"},
         "/demo/UpList.php?pr=93&nj=3&lc=SAT%20NOU&ver=1.0065&zile=0&idx=0&codc=0"},
        // The version goes in its shortest form.
        {{"93", "1.0070", "0", "x", "0", "0", "0"},
         "/demo/UpList.php?pr=93&nj=0&lc=x&ver=1.007&zile=0&idx=0&codc=0"},
        {{"93", "2.0000", "0", "x", "0", "0", "0"},
         "/demo/UpList.php?pr=93&nj=0&lc=x&ver=2&zile=0&idx=0&codc=0"},
        // Delimiters of a query are encoded so the server reads the name back exactly; the
        // town-hall name goes in CP1250 (a-breve is 0xE3).
        {{"93", "1.0065", "1", "A&B=C+D#E%F", "1", "2", "3"},
         "/demo/UpList.php?pr=93&nj=1&lc=A%26B%3DC%2BD%23E%25F&ver=1.0065&zile=1&idx=2&codc=3"},
        {{"93", "1.0065", "1", QString::fromUtf8("Bălţ-Ș"), "0", "0", "0"},
         "/demo/UpList.php?pr=93&nj=1&lc=B%E3l%FE-%AA&ver=1.0065&zile=0&idx=0&codc=0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateRequestPath(args(c.arguments)), c.path) << c.arguments.join('|').toStdString();
}

TEST(UpdateQuery, FewerThanSevenArgumentsMeanNothingToDo) {
    UpdaterArgs a;
    EXPECT_FALSE(ParseUpdaterArgs({"93", "1.0065", "3", "SAT NOU", "0", "0"}, &a));
    EXPECT_FALSE(ParseUpdaterArgs({}, &a));
}

TEST(Versions, FixedPointWithFourDecimals) {
    // A version is held as an integer in ten-thousandths: 1.0065 is 1 * 10000 + 65 = 10065, so
    // versions compare exactly. Text that is no number, or that has a decimal comma, gives 0.
    EXPECT_EQ(VersionValue("1.0065"), 10065);
    EXPECT_EQ(VersionValue(" 1.007 "), 10070);
    EXPECT_EQ(VersionValue("2"), 20000);
    EXPECT_EQ(VersionValue("abc"), 0);
    EXPECT_EQ(VersionValue("1,0065"), 0);
    EXPECT_EQ(VersionText(10070), "1.0070");
    EXPECT_EQ(ShortVersion(10065), "1.0065");
}

TEST(VersionList, ReadsTheSectionUntilAnInstalledVersion) {
    const QByteArray list =
        "[12]\r\nVER=9.0000\r\nFILE=https://x/other\r\n"
        "[93]\r\n"
        "VER=1.0070\r\n// Raport nou\r\nFILE=https://h/files/UpTermiva\r\nSIG=abc\r\nSIZE=250\r\n"
        "VER=1.0068\r\n//  Corectura la anexa 2  \r\n"
        "VER=1.0065\r\n// deja instalata\r\nFILE=https://h/old\r\n"
        "[94]\r\nVER=5\r\n";
    // With 10065 installed, reading starts at [93], takes 1.0070 and 1.0068, and stops at 1.0065.
    // The notes of both newer entries are gathered without slashes and outer blanks. Sections 12
    // and 94 do not count, although their versions are higher.
    const VersionList v = ParseVersionList(list, "93", 10065);
    EXPECT_TRUE(v.hasSection);
    EXPECT_TRUE(v.updateAvailable());
    EXPECT_EQ(v.newest, 10070);
    EXPECT_EQ(v.notes, (QStringList{"Raport nou", "Corectura la anexa 2"}));
    EXPECT_EQ(v.fileUrl, "https://h/files/UpTermiva"); // the one after 1.0065 is not read
    EXPECT_EQ(v.signature, "abc");
    EXPECT_EQ(v.sizeKb, 250);
}

TEST(VersionList, Statuses) {
    struct Case {
        QByteArray reply;
        qint64 installed;
        bool available;
        bool html;
    };
    // An update needs the section, a version above the installed one and a FILE line; rows here
    // take these away in turn. The HTML row offers version 2 over 0 and is still refused, even
    // with blanks before the doctype.
    const Case cases[] = {
        {"[93]\nVER=1.0070\nFILE=https://h/p\n", 10070, false, false}, // equal is up to date
        {"[93]\nver=1.0071\nfile=https://h/p\n", 10070, true, false},  // keys in any case
        {"[93]\nVER=1.0071\n// no file line\n", 10070, false, false},  // no FILE= read
        {"[92]\nVER=1.0071\nFILE=https://h/p\n", 10070, false, false}, // no section
        {"  <!DOCTYPE html>\n<html>[93]\nVER=2\nFILE=https://h/p\n", 0, false, true},
        {"[93]\nSIZE=mult\nVER=1.1\nFILE=https://h/p\n", 10070, true, false},
    };
    for (const Case& c : cases) {
        const VersionList v = ParseVersionList(c.reply, "93", c.installed);
        EXPECT_EQ(v.updateAvailable(), c.available) << c.reply.toStdString();
        EXPECT_EQ(v.html, c.html) << c.reply.toStdString();
    }
    // A SIZE that is no number falls back to 10000 and, as the last row above shows, does not
    // spoil the rest of the list.
    EXPECT_EQ(ParseVersionList("[93]\nSIZE=mult\n", "93", 0).sizeKb, 10000);
}

TEST(PackageSignature, OnlyTheSignedBytesUnderTheRightKeyPass) {
    QTemporaryDir dir;
    const QString file = dir.filePath("pkg");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\necho installed\n");
    f.close();
    QByteArray pem, pub, otherPem, otherPub, sig;
    QString error;
    ASSERT_TRUE(GenerateKeyPair(&pem, &pub, &error)) << error.toStdString();
    ASSERT_TRUE(GenerateKeyPair(&otherPem, &otherPub, &error));
    QByteArray derived;
    ASSERT_TRUE(PublicKeyOf(pem, &derived, &error));
    EXPECT_EQ(derived, pub);
    ASSERT_TRUE(SignFile(file, pem, &sig, &error)) << error.toStdString();
    EXPECT_TRUE(VerifyFile(file, sig, pub, &error)) << error.toStdString();
    EXPECT_FALSE(VerifyFile(file, sig, otherPub, &error));
    EXPECT_FALSE(VerifyFile(file, "", pub, &error));
    EXPECT_FALSE(VerifyFile(file, "not base64 at all!", pub, &error));
    // The signed bytes stay in front and a line is added after them, so the refusal shows that the
    // signature covers the whole file and not just its start. Closing flushes the line before the
    // check reads it.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("rm -rf ~\n");
    f.close();
    EXPECT_FALSE(VerifyFile(file, sig, pub, &error));
    EXPECT_EQ(BuiltInPublicKey().size(), 44); // a real key is built in
}

TEST(SignTool, KeyPairSignatureAndCheck) {
    QTemporaryDir dir;
    const QString tool = QStringLiteral(TERMIVA_BINARY_DIR "/bin/termiva-sign");
    // Runs the tool and returns its exit code, or -1 after a crash. The output is trimmed because
    // the printed key and SIG line are passed back as arguments.
    auto run = [&](const QStringList& a, QByteArray* out = nullptr) {
        QProcess p;
        p.start(tool, a);
        p.waitForFinished(30000);
        if (out) *out = p.readAllStandardOutput().trimmed();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString key = dir.filePath("release.pem");
    const QString pkg = dir.filePath("UpTermiva");
    QFile f(pkg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    QByteArray pub, sigLine, said;
    ASSERT_EQ(run({"keygen", key}, &pub), 0);
    // Masking leaves just the group and other read bits, so the private key file passes when
    // neither is set, whatever the owner's bits are.
    EXPECT_EQ(QFile::permissions(key) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_NE(run({"keygen", key}), 0) << "an existing key is never overwritten";
    ASSERT_EQ(run({"sign", key, pkg}, &sigLine), 0);
    ASSERT_TRUE(sigLine.startsWith("SIG="));
    EXPECT_EQ(run({"verify", pkg, QString::fromLatin1(sigLine), QString::fromLatin1(pub)}, &said), 0);
    // The program's own key did not make this signature.
    EXPECT_NE(run({"verify", pkg, QString::fromLatin1(sigLine)}), 0);
}
