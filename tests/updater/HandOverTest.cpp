// The main program's side: the hand-over to a downloaded package and the start of the updater.
#include "HandOver.h"
#include "PackageSignature.h"
#include "SingleInstance.h"
#include "UpdateCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace updater;

namespace {

bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(20);
    }
    return true;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder holding a signed package that records how it was started and holds the
// lock a running package keeps on its own file until the test lets it go.
class HandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(GenerateKeyPair(&pem, &pub, &error));
        writePackage("#!/bin/sh\n"
                     "exec 9<\"$0\"\n"
                     "flock 9\n"
                     "printf '%s\\n' \"$@\" > started.args\n"
                     "pwd > started.cwd\n"
                     "while [ ! -f release ]; do sleep 0.05; done\n");
        context.programFolder = folder.path();
        context.mainProgram = folder.filePath("Termiva");
        context.publicKey = pub;
        context.readLaunched = [this] { return launched; };
        context.writeLaunched = [this](const QString& v) {
            launched = v;
            return writable;
        };
    }
    void writePackage(const QByteArray& script, bool sign = true) {
        QFile f(package());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(script);
        f.close();
        QByteArray sig;
        QString error;
        ASSERT_TRUE(SignFile(package(), pem, &sig, &error));
        QFile s(folder.filePath(PackageSignatureFileName()));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly | QIODevice::Truncate));
        s.write(sign ? sig : QByteArray(88, 'A'));
    }
    QString package() const { return folder.filePath(PackageFileName()); }
    bool packageGone() const {
        return !QFileInfo::exists(package()) &&
               !QFileInfo::exists(folder.filePath(PackageSignatureFileName()));
    }

    QTemporaryDir folder;
    QByteArray pem, pub;
    QString launched;
    bool writable = true;
    HandOverContext context;
};

} // namespace

TEST_F(HandOverTest, TwoStartsAfterADownloadThenAPlainOne) {
    QString message;
    // First start: the flag is set, the package started with the main program's path, in the
    // program folder, and the run ends.
    EXPECT_EQ(RunUpdateHandOver(context, &message), HandOver::EndRun);
    EXPECT_EQ(launched, "DA");
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(folder.filePath("started.cwd")); }));
    EXPECT_EQ(readAll(folder.filePath("started.args")), QFile::encodeName(context.mainProgram) + "\n");
    EXPECT_EQ(readAll(folder.filePath("started.cwd")).trimmed(), QFile::encodeName(folder.path()));

    // A start while the package still runs leaves it alone.
    EXPECT_TRUE(PackageIsRunning(package()));
    EXPECT_EQ(RunUpdateHandOver(context, &message), HandOver::Continue);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(package()));

    // Once it has finished, the next start deletes it; the one after resets the flag.
    QFile(folder.filePath("release")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitFor([&] { return !PackageIsRunning(package()); }));
    EXPECT_EQ(RunUpdateHandOver(context, &message), HandOver::Continue);
    EXPECT_TRUE(packageGone());
    EXPECT_EQ(launched, "DA");
    EXPECT_EQ(RunUpdateHandOver(context, &message), HandOver::Continue);
    EXPECT_EQ(launched, "NU");
    EXPECT_EQ(RunUpdateHandOver(context, &message), HandOver::Continue);
    EXPECT_EQ(launched, "NU");
}

TEST_F(HandOverTest, APackageThatFailsItsCheckOrItsStartIsDeletedAndTheStartGoesOn) {
    int starts = 0;
    context.start = [&](const QString&, const QStringList&, const QString&) {
        ++starts;
        return false;
    };
    QString message;
    // A signature that does not verify: never run, deleted, the clerk told, the flag untouched.
    writePackage("#!/bin/sh\nexit 0\n", false);
    EXPECT_EQ(RunUpdateHandOver(context, &message), HandOver::Continue);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(packageGone());
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(launched, "");

    // A package that cannot be started: the flag goes back, the package goes.
    writePackage("#!/bin/sh\nexit 0\n");
    EXPECT_EQ(RunUpdateHandOver(context, &message), HandOver::Continue);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(launched, "NU");
    EXPECT_TRUE(packageGone());
    EXPECT_FALSE(message.isEmpty());

    // The flag cannot be written: nothing is started, the package waits for a later start.
    writePackage("#!/bin/sh\nexit 0\n");
    writable = false;
    EXPECT_EQ(RunUpdateHandOver(context, &message), HandOver::Continue);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(QFileInfo::exists(package()));
    EXPECT_FALSE(message.isEmpty());
}

TEST(StartUpdater, WrittenAfreshAndStartedWithSevenArguments) {
    QTemporaryDir folder;
    const QString path = folder.filePath(UpdaterFileName());
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old updater");
    old.close();
    QStringList started;
    QString startedFolder;
    UpdaterStartContext c;
    c.programFolder = folder.path();
    c.baseUrl = "https://example.invalid";
    c.arguments = UpdaterArguments("1.0065", 3, "  ");
    c.writeUpdater = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write("new updater") > 0;
    };
    c.updaterRunning = [] { return false; };
    c.start = [&](const QString& program, const QStringList& args, const QString& dir) {
        started = QStringList{program} + args;
        startedFolder = dir;
        return true;
    };
    EXPECT_EQ(StartUpdater(c), UpdaterStart::Started);
    EXPECT_EQ(started, (QStringList{path, "93", "1.0065", "3", "nespecificata", "0", "0", "0"}));
    EXPECT_EQ(startedFolder, folder.path());
    EXPECT_EQ(readAll(path), "new updater");
    EXPECT_TRUE(QFileInfo(path).isExecutable());

    // An updater still running (it holds its instance socket) is left alone.
    started.clear();
    c.updaterRunning = [] { return true; };
    EXPECT_EQ(StartUpdater(c), UpdaterStart::StillRunning);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(readAll(path), "new updater");

    // No update server for this workstation: nothing written, nothing started.
    c.updaterRunning = [] { return false; };
    c.baseUrl.clear();
    EXPECT_EQ(StartUpdater(c), UpdaterStart::NoServer);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(StartUpdater, ARunningUpdaterIsSeenByItsInstanceSocket) {
    EXPECT_FALSE(UpdaterIsRunning());
    SingleInstance running(UpdaterInstanceKey());
    ASSERT_TRUE(running.start());
    EXPECT_TRUE(UpdaterIsRunning());
}
