// The start-up sequence without windows: its steps in order, its progress, and where it stops.
#include "Startup.h"

#include "AppContext.h"
#include "Clock.h"
#include "Tables.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Recorder {
    QStringList calls;
    QStringList statuses;
    QList<std::pair<int, int>> bars;
    QStringList problems;
    bool handOver = true;

    StartupHooks hooks() {
        StartupHooks h;
        h.updateHandOver = [this] {
            calls << "handOver";
            return handOver;
        };
        h.registerBackupType = [this](const QString&, const QString& icon) {
            calls << "registerType:" + QFileInfo(icon).fileName();
        };
        h.openBackup = [this](AppContext&, const QString& file) {
            calls << "openBackup:" + QFileInfo(file).fileName();
            return true; // opened (the test's hook leaves the data folder where it is)
        };
        h.loadAdministration = [this] { calls << "administration"; };
        h.extractMissingFiles = [this](AppContext&) { calls << "missingFiles"; };
        h.showServerFolder = [this](const QString&) { calls << "serverFolder"; };
        h.startUpdater = [this] { calls << "updater"; };
        return h;
    }
    StartupProgress progress() {
        StartupProgress p;
        p.status = [this](const QString& t) { statuses << t; };
        p.bar = [this](int v, int m) { bars.append({v, m}); };
        p.problem = [this](const QString& title, const QString&) { problems << title; };
        return p;
    }
};

class StartupSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The workstation settings file of each test stays in its own folder, so tests that run
        // at the same time never read each other's network folder.
        oldConfig = qgetenv("XDG_CONFIG_HOME");
        oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/share"));
        Clock::setFixed(QDateTime(QDate(2022, 3, 7), QTime(9, 0)));
    }
    void TearDown() override {
        Clock::setFixed({});
        AppContext::setInstance(nullptr);
        qputenv("XDG_CONFIG_HOME", oldConfig);
        qputenv("XDG_DATA_HOME", oldData);
    }
    QByteArray oldConfig, oldData;
    QTemporaryDir dir;
    AppContext ctx; // handed to the sequence and never installed: no step may look it up
    Recorder rec;
};

TEST_F(StartupSequenceTest, AFirstStartRunsEveryStepInOrderAndReportsItsProgress) {
    StartupSequence s(ctx, rec.hooks(), rec.progress());
    s.setProgramFolder(dir.path());
    s.setArguments({dir.path() + "/no-such-backup.G21"}); // not a file: the type is registered
    StartupFailure failure;
    ASSERT_TRUE(s.run(&failure)) << failure.what.toStdString() << failure.error.toStdString();

    // The upgrade of a new data folder writes the missing files at its refresh steps, step 16
    // once more: in order, repeats taken together.
    QStringList order;
    for (const QString& c : rec.calls)
        if (order.isEmpty() || order.last() != c) order << c;
    EXPECT_EQ(order, (QStringList{"handOver", "registerType:ico1.ico", "administration", "missingFiles",
                                  "updater"}));
    EXPECT_EQ(rec.statuses, QStringList{"Verific baza de date ..."});
    // The bar: reset for the tables, then one step a packed table (the first start of a week).
    ASSERT_GE(rec.bars.size(), 4);
    EXPECT_EQ(rec.bars.first(), std::make_pair(0, 100));
    EXPECT_EQ(rec.bars.last(), std::make_pair(3, 6));
    EXPECT_TRUE(rec.problems.isEmpty());
    EXPECT_EQ(s.workingMode(), "Lucru local.");
    EXPECT_TRUE(IsDataFolder(ctx.dataFolder));
    EXPECT_FALSE(ctx.stationUser.isEmpty());
    EXPECT_FALSE(s.backupOpened());
}

TEST_F(StartupSequenceTest, ABackupThatCannotBeOpenedOrAFolderNotEnteredEndsTheRun) {
    const QString backup = dir.path() + "/Salvare.G21";
    QFile f(backup);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    StartupHooks hooks = rec.hooks();
    hooks.openBackup = [](AppContext&, const QString&) { return false; };
    StartupSequence s(ctx, hooks, rec.progress());
    s.setProgramFolder(dir.path());
    s.setArguments({backup});
    StartupFailure failure;
    EXPECT_FALSE(s.run(&failure));
    EXPECT_TRUE(failure.what.isEmpty()); // the hook has said why
    EXPECT_FALSE(rec.calls.contains("administration"));

    hooks = rec.hooks();
    hooks.enterDataFolder = [](AppContext&) { return false; };
    StartupSequence t(ctx, hooks, rec.progress());
    t.setProgramFolder(dir.path());
    EXPECT_FALSE(t.run(&failure));
    EXPECT_FALSE(QFile::exists(ctx.dataFolder + "/Cereri.dbf"));
}

TEST_F(StartupSequenceTest, TheHandOverEndsTheRunBeforeAnyTableIsOpened) {
    rec.handOver = false;
    StartupSequence s(ctx, rec.hooks(), rec.progress());
    s.setProgramFolder(dir.path());
    StartupFailure failure;
    EXPECT_FALSE(s.run(&failure));
    EXPECT_TRUE(failure.what.isEmpty()); // ending on purpose is no failure to show
    EXPECT_EQ(rec.calls, QStringList{"handOver"});
    EXPECT_FALSE(QFile::exists(ctx.dataFolder + "/Cereri.dbf"));
}

TEST_F(StartupSequenceTest, ABackupArgumentGoesToItsStepAndAnUnreachableServerIsReported) {
    const QString backup = dir.path() + "/Salvare.g21";
    QFile f(backup);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    StartupSequence s(ctx, rec.hooks(), rec.progress());
    s.setProgramFolder(dir.path());
    s.setArguments({backup});
    // A network folder that is not a data folder: a message, and the local folder is used.
    ctx.setProgramFolder(dir.path());
    ctx.chooseStationFolder();
    ASSERT_TRUE(settings::ServerFolder.write(ctx.settingsFiles(), dir.path() + "/lipsa"));
    StartupFailure failure;
    ASSERT_TRUE(s.run(&failure)) << failure.error.toStdString();
    EXPECT_TRUE(rec.calls.contains("openBackup:Salvare.g21"));
    EXPECT_FALSE(rec.calls.join(',').contains("registerType"));
    // An opened backup replaces the network folder: that step is not run at all.
    EXPECT_TRUE(rec.problems.isEmpty());
    EXPECT_TRUE(s.backupOpened());
    EXPECT_EQ(s.workingMode(), "Lucru in salvarea: SALVARE.G21.");

    // Without the backup the unreachable server is reported and the local folder is used.
    StartupSequence again(ctx, rec.hooks(), rec.progress());
    again.setProgramFolder(dir.path());
    ASSERT_TRUE(again.run(&failure)) << failure.error.toStdString();
    EXPECT_EQ(rec.problems, QStringList{"Conectare server"});
    EXPECT_EQ(again.workingMode(), "Lucru local.");
}

TEST_F(StartupSequenceTest, AProgramFolderThatCannotBeMadeStopsWithItsMessage) {
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StartupSequence s(ctx, rec.hooks(), rec.progress());
    s.setProgramFolder(dir.path() + "/file/program"); // under a file: no folder can be made
    StartupFailure failure;
    EXPECT_FALSE(s.run(&failure));
    EXPECT_EQ(failure.what, "Nu pot crea folderele programului!");
    EXPECT_TRUE(rec.calls.isEmpty());
}

} // namespace
