// The UpGrade program itself, against the loopback server: it checks, closes and removes itself.
#include "TestServer.h"
#include "UpdateCheck.h"

#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// A program folder with a copy of UpGrade, and a home whose workstation settings name the server.
struct UpGradeRun {
    // UpGrade is run from a copy because it deletes its own file, which would otherwise destroy
    // the built binary for the next test.
    explicit UpGradeRun(const TestServer& server) {
        program = folder.filePath(updater::UpdaterFileName());
        EXPECT_TRUE(QFile::copy(QStringLiteral(TERMIVA_UPGRADE_BINARY), program));
        QDir().mkpath(home.filePath(".config/Termiva"));
        // The file object closes at the end of the constructor, so the settings are on disk before
        // run starts the program.
        QFile ini(home.filePath(".config/Termiva/GMT.dII"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[93]\r\nWEBURL=" + server.baseUrl().toUtf8() + "\r\nWEBCA=" + server.caFile().toUtf8() +
                  "\r\n");
    }
    // Gives the program's exit code, -1 when it could not start or has not finished within 60
    // seconds, and -2 when it crashed, so neither failure passes for the expected 0.
    int run(const QStringList& arguments) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path()); // its own instance socket, apart from other tests
        env.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        // The offscreen platform lets the program's windows open on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(folder.path());
        p.start(program, arguments);
        if (!p.waitForFinished(60000)) {
            p.kill();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
    QTemporaryDir folder, home;
    QString program;
};

} // namespace

TEST(UpGradeProgram, UpToDateShowsItsStatusThenRemovesItsOwnFile) {
    TestServer server;
    ASSERT_TRUE(server.ok);
    // The listed version equals the installed 1.0065 passed below, so there is nothing newer to
    // offer.
    server.put("uplist.txt", "[93]\r\nVER=1.0065\r\nFILE=https://localhost/files/UpTermiva\r\n");
    UpGradeRun upgrade(server);
    EXPECT_EQ(upgrade.run({"93", "1.0065", "3", "SAT NOU", "0", "0", "0"}), 0);
    EXPECT_EQ(server.requests(),
              QStringList{"/demo/UpList.php?pr=93&nj=3&lc=SAT%20NOU&ver=1.0065&zile=0&idx=0&codc=0"});
    EXPECT_FALSE(QFileInfo::exists(upgrade.program)) << "the updater removes its own file";
    EXPECT_EQ(QDir(upgrade.folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{});
}

TEST(UpGradeProgram, FewerThanSevenArgumentsEndWithoutARequest) {
    TestServer server;
    ASSERT_TRUE(server.ok);
    UpGradeRun upgrade(server);
    // Three arguments are too few: the program still ends with 0, but sends nothing and leaves its
    // file in place, unlike the completed check above.
    EXPECT_EQ(upgrade.run({"93", "1.0065", "3"}), 0);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(upgrade.program));
}
