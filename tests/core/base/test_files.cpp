// Work files and folders, moving by copy, embedded files, and the run's folders.
#include "FileRoutines.h"
#include "Resources.h"
#include "TestContext.h"

#include <QFileInfo>
#include <QSysInfo>

#include <gtest/gtest.h>

namespace {

// Checks the file routines against a real temporary folder: naming work files, emptying and
// deleting folders, moving by copy, writing out embedded files and choosing the station folder.
// Each test builds its own TestContext and looks at the disk after the call as well as at the
// result. Failures are provoked with obstacles, such as a folder where a file should go or a
// missing target folder. makeBusy creates the first kind: the folder holds a file, so removing it
// as an empty folder fails too.
void makeBusy(const QString& path) // a name that exists and cannot be deleted as a file
{
    QDir().mkpath(path);
    TestContext::writeAll(path + QStringLiteral("/x"), "x");
}

TEST(WorkFiles, WorkFileNameTakesTheFirstFreeOrFreedName) {
    TestContext t;
    const QString dir = t.ctx.tempFolder + QStringLiteral("/TmpL226");
    const QString first = dir + QStringLiteral("/Lege0.pdf");
    EXPECT_EQ(WorkFileName(t.ctx.tempFolder, QStringLiteral("Lege"), QStringLiteral(".pdf")), first);
    EXPECT_TRUE(QFileInfo(dir).isDir());

    // The same name again once the old file could be deleted.
    TestContext::writeAll(first, "vechi");
    EXPECT_EQ(WorkFileName(t.ctx.tempFolder, QStringLiteral("Lege"), QStringLiteral(".pdf")), first);
    EXPECT_FALSE(QFileInfo::exists(first));

    // Lege0.pdf is now a folder that cannot be cleared away, so the search moves on to number 1.
    makeBusy(first);
    EXPECT_EQ(WorkFileName(t.ctx.tempFolder, QStringLiteral("Lege"), QStringLiteral(".pdf")),
              dir + QStringLiteral("/Lege1.pdf"));
    // Numbering belongs to the name and extension together: a new name starts at 0 even though
    // Lege0.pdf is taken.
    EXPECT_EQ(WorkFileName(t.ctx.tempFolder, QStringLiteral("TmpSv"), QStringLiteral(".sav")),
              dir + QStringLiteral("/TmpSv0.sav"));

    // Blocks all thousand names from Plin0.tmp to Plin999.tmp with folders that are not empty; the
    // search then gives up with an empty name.
    for (int n = 0; n <= 999; ++n)
        QDir().mkpath(dir + QStringLiteral("/Plin%1.tmp/x").arg(n));
    EXPECT_EQ(WorkFileName(t.ctx.tempFolder, QStringLiteral("Plin"), QStringLiteral(".tmp")), QString());

    EXPECT_EQ(WorkFileName(QString(), QStringLiteral("Lege"), QStringLiteral(".pdf")), QString());
}

TEST(WorkFiles, NewTempDirEmptiesAndReusesItsFolder) {
    TestContext t;
    const QString sav0 = t.ctx.tempFolder + QStringLiteral("/SAV0");
    EXPECT_EQ(NewTempDir(t.ctx.tempFolder, QStringLiteral("SAV")), sav0);
    // A leftover file must neither survive nor push the next call on to another number.
    TestContext::writeAll(sav0 + QStringLiteral("/Data.old"), "x");
    EXPECT_EQ(NewTempDir(t.ctx.tempFolder, QStringLiteral("SAV")), sav0);
    EXPECT_TRUE(QDir(sav0).isEmpty());

    // The engine private folder follows the same rule under the program folder.
    EXPECT_EQ(t.ctx.makeEnginePrivateFolder(), t.dir.path() + QStringLiteral("/TMP0"));
    // The call stores the folder in the context as well as returning it.
    EXPECT_TRUE(QFileInfo(t.ctx.enginePrivateFolder).isDir());
}

TEST(WorkFiles, DeleteFolder) {
    TestContext t;
    const QString f = t.ctx.tempFolder + QStringLiteral("/a");
    QDir().mkpath(f + QStringLiteral("/b/c"));
    TestContext::writeAll(f + QStringLiteral("/b/c/d.txt"), "d");
    EXPECT_TRUE(DeleteFolder(f));
    EXPECT_FALSE(QFileInfo::exists(f));
    // A folder that is already gone counts as a failure, so a second delete returns false.
    EXPECT_FALSE(DeleteFolder(f));
    EXPECT_FALSE(DeleteFolder(QString()));
    // The empty path and the root must be refused before anything is removed; the check of the
    // data folder below would show the damage.
    EXPECT_FALSE(DeleteFolder(QStringLiteral("/")));
    EXPECT_TRUE(QFileInfo::exists(t.ctx.dataFolder));
}

TEST(WorkFiles, MoveByCopy) {
    TestContext t;
    QByteArray body;
    // Multiplying by 7 runs through all 256 byte values before repeating, so the body holds zero
    // bytes and line ends that a copy in text mode or by C string would spoil.
    for (int i = 0; i < 2500; ++i)
        body += char(i * 7);
    const QString src = t.ctx.tempFolder + QStringLiteral("/src.sav");
    const QString dst = t.dir.path() + QStringLiteral("/backup.G21");
    TestContext::writeAll(src, body);
    TestContext::writeAll(dst, "an older, longer backup file that must be replaced entirely");
    EXPECT_TRUE(MoveByCopy(src, dst));
    EXPECT_EQ(TestContext::readAll(dst), body);
    EXPECT_FALSE(QFileInfo::exists(src));

    EXPECT_FALSE(MoveByCopy(src, dst)); // source gone
    TestContext::writeAll(src, body);
    EXPECT_FALSE(MoveByCopy(src, t.dir.path() + QStringLiteral("/lipsa/x.G21")));
    EXPECT_EQ(TestContext::readAll(src), body); // kept when the target cannot be made
    // Moving a file onto itself must be refused, since opening the target for writing would empty
    // the source before it was read.
    EXPECT_FALSE(MoveByCopy(src, src));
    EXPECT_EQ(TestContext::readAll(src), body);
}

TEST(EmbeddedFiles, WriteResourceFile) {
    TestContext t;
    const QString path = t.data(QStringLiteral("Proba.rtf"));
    // This text has 53 bytes and the embedded file 26, so a write that did not cut the old file
    // short would leave its tail behind.
    TestContext::writeAll(path, "model editat de utilizator, mai lung decat originalul");
    EXPECT_TRUE(HasResourceFile(QStringLiteral("rtf"), QStringLiteral("Proba")));
    // The file is found under "proba" as well as "Proba", so the case of the name does not matter.
    EXPECT_TRUE(WriteResourceFile(QStringLiteral("rtf"), QStringLiteral("proba"), path));
    EXPECT_EQ(TestContext::readAll(path), QByteArray("{\\rtf1\\ansi Proba [NUME]}\n"));

    EXPECT_FALSE(HasResourceFile(QStringLiteral("RTF"), QStringLiteral("LIPSA")));
    EXPECT_FALSE(
        WriteResourceFile(QStringLiteral("RTF"), QStringLiteral("LIPSA"), t.data(QStringLiteral("x"))));
    const QString busy = t.data(QStringLiteral("ico1.ico"));
    // The target is a folder with something in it, so the write must fail and leave the folder
    // standing.
    makeBusy(busy);
    EXPECT_FALSE(WriteResourceFile(QStringLiteral("ICO"), QStringLiteral("SIGLA"), busy));
    EXPECT_TRUE(QFileInfo(busy).isDir());
}

TEST(RunFolders, StationFolderFallsBackWhenTheConfigFolderCannotTakeTheFile) {
    TestContext t;
    // The variable belongs to the whole process, so its value is kept here and put back before the
    // test ends.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const QString config = t.dir.path() + QStringLiteral("/config");
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    t.ctx.chooseStationFolder();
    EXPECT_EQ(t.ctx.stationFolder, config + QStringLiteral("/Termiva"));
    EXPECT_TRUE(QFileInfo::exists(t.ctx.stationSettingsFile()));
    EXPECT_EQ(TestContext::readAll(t.ctx.stationSettingsFile()), QByteArray()); // TESTUS erased again

    const QString blocked = t.dir.path() + QStringLiteral("/blocked");
    // With a plain file at this path, no Termiva folder can be made below it, which forces the
    // fallback to the program folder.
    TestContext::writeAll(blocked, "a file where the folder should be");
    qputenv("XDG_CONFIG_HOME", blocked.toLocal8Bit());
    t.ctx.chooseStationFolder();
    EXPECT_EQ(t.ctx.stationFolder, t.ctx.programFolder);
    qputenv("XDG_CONFIG_HOME", saved);

    // Choosing the station folder moves only that one; the data and temporary folders stay under
    // the program folder.
    EXPECT_EQ(t.ctx.localDataFolder, t.dir.path() + QStringLiteral("/Data"));
    EXPECT_EQ(t.ctx.tempFolder, t.dir.path() + QStringLiteral("/Temp"));
    EXPECT_TRUE(
        AppContext::computeStationUser().startsWith(QSysInfo::machineHostName() + QStringLiteral(" - ")));
}

} // namespace
