// Backups of the data folder and restores over it: staging under the tables' locks, the register check, the
// folder lock, crashes.
#include "Backup.h"
#include "DbfFormat.h"
#include "FileRoutines.h"
#include "FolderLock.h"
#include "RegisterTestFixture.h"
#include "SafetySupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <thread>

namespace {

// Runs backups and restores on a small register and compares folders as maps from file name to
// contents. RestoreTest makes an archive of one state and then changes the folder to another, so
// old and new can be told apart. CliRestoreTest does the same through the command-line program,
// whose process can be stopped midway. Lock files are dropped before most comparisons, because
// using the folder creates them and they say nothing about its data. The last two tests exercise
// MoveByCopy and DataFolderLock alone.
QMap<QString, QByteArray> withoutLocks(QMap<QString, QByteArray> state) {
    // erase returns the entry after the removed one, so the loop header has no increment. The map
    // was passed by value, and the caller's copy keeps its entries.
    for (auto it = state.begin(); it != state.end();)
        it = it.key().endsWith(QLatin1String(".lck")) ? state.erase(it) : std::next(it);
    return state;
}

// file names something in the folder being saved, outside something in the test's temporary
// folder. Archives go outside, so that making one does not alter the folder being compared.
struct BackupTest : RegisterTestFixture {
    QString data() const { return ctx.dataFolder; }
    QString file(const QString& name) const { return QDir(ctx.dataFolder).filePath(name); }
    QString outside(const QString& name) const { return dir.filePath(name); }

    // A table with a production index: header byte 28 set and its .mdx beside it.
    void giveCereriAnIndex() {
        QFile f(file(QStringLiteral("Cereri.dbf")));
        // ReadWrite keeps the rest of the table; opening for writing alone would empty the file
        // before byte 28 is set.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(28);
        f.write("\x01", 1);
        f.close();
        WriteBytes(file(QStringLiteral("Cereri.mdx")), "index");
    }
};

TEST_F(BackupTest, ArchivesTheFolderAsTheOutsideReaderSeesIt) {
    addApplication(24264, {{QStringLiteral("SUBSEMN"), QStringLiteral("Popescu Ion")}});
    giveCereriAnIndex();
    // Of the things laid out from here on, just Luni.lst belongs in the archive. The empty file,
    // the stale journal, the lock file and the subfolder are absent from the expected list below,
    // as is the index.
    WriteBytes(file(QStringLiteral("Luni.lst")), "01.2022\r\n");
    WriteBytes(file(QStringLiteral("Gol.txt")), "");
    WriteBytes(file(QStringLiteral("Vechi.dbf-journal")), "stale journal of a table long gone");
    WriteBytes(file(QStringLiteral("Termiva.set.lck")), "");
    QDir().mkpath(file(QStringLiteral("Subdosar")));
    const QByteArray tableBefore = ReadBytes(file(QStringLiteral("Cereri.dbf")));

    const QString target = outside(QStringLiteral("copie.G21"));
    // The target exists already, so a successful backup has to replace it.
    WriteBytes(target, "an older backup");
    SafetyMessage failure;
    ASSERT_TRUE(MakeBackupFile(ctx, target, &failure)) << failure.detail.toStdString();

    const QString back = outside(QStringLiteral("back"));
    QDir().mkpath(back);
    const ProcessRun r = Python({G21Tool(), QStringLiteral("read"), target, back});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(back).entryList(QDir::Files),
              (QStringList{QStringLiteral("Cereri.dbf"), QStringLiteral("Log.dbf"),
                           QStringLiteral("Luni.lst"), QStringLiteral("Oameni.dbf")}));
    const QByteArray table = ReadBytes(QDir(back).filePath(QStringLiteral("Cereri.dbf")));
    // The index is not archived, so the saved table must not announce one. Byte 28 was 1 in the
    // folder and is 0 in the copy, and from byte 29 on the two are identical.
    EXPECT_EQ(int(table[28]), 0);
    EXPECT_EQ(table.mid(29), tableBefore.mid(29));
    // The data folder itself keeps its index.
    EXPECT_EQ(ReadBytes(file(QStringLiteral("Cereri.dbf"))), tableBefore);
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("Cereri.mdx"))));
    // The staging folder, whose name contains SaveRA, is removed once the archive is made.
    EXPECT_TRUE(QDir(ctx.tempFolder)
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .filter(QStringLiteral("SaveRA"))
                    .isEmpty());
}

TEST_F(BackupTest, WaitsForAWriterToFinishBeforeCopyingTheTables) {
    // Another workstation holds Cereri for a commit; the backup copies it only afterwards.
    QString error;
    auto writer = dbf::DbfFile::open(file(QStringLiteral("Cereri.dbf")), true, &error);
    ASSERT_TRUE(writer) << error.toStdString();
    ASSERT_TRUE(writer->lock(dbf::LockKind::Exclusive, 1000, &error));
    // The lock is given up after 600 ms. The clock starts slightly later than this thread, so the
    // check below asks for 500 ms and leaves a margin of 100.
    std::thread release([&] {
        QThread::msleep(600);
        writer->unlock();
    });
    QElapsedTimer t;
    t.start();
    SafetyMessage failure;
    // Kept in a variable and checked after the join: an ASSERT that returned here would destroy a
    // running std::thread, which ends the whole program.
    const bool ok = MakeBackupFile(ctx, outside(QStringLiteral("w.G21")), &failure);
    const qint64 waited = t.elapsed();
    release.join();
    EXPECT_TRUE(ok) << failure.detail.toStdString();
    EXPECT_GE(waited, 500);

    // A writer that keeps the table: refused as busy after the wait, the target never made.
    ASSERT_TRUE(writer->lock(dbf::LockKind::Exclusive, 1000, &error));
    EXPECT_FALSE(MakeBackupFile(ctx, outside(QStringLiteral("busy.G21")), &failure));
    EXPECT_EQ(failure.text, QStringLiteral("\rBaza de date este ocupata\rde alt calculator!"));
    EXPECT_FALSE(QFileInfo::exists(outside(QStringLiteral("busy.G21"))));
    writer->unlock();

    // An empty data folder: nothing to save, said as the program says it.
    ASSERT_TRUE(ClearFolderFiles(data()));
    EXPECT_FALSE(MakeBackupFile(ctx, outside(QStringLiteral("e.G21")), &failure));
    EXPECT_EQ(failure.text, QStringLiteral("Nu pot scrie pe harddisk!!"));
}

// Prepares two distinguishable states of one folder. newArchive and newState describe the folder
// at the moment of the backup, oldState what a restore will find there. Tests compare now() with
// one of the maps, so a test that changes the folder before restoring must take oldState again.
struct RestoreTest : BackupTest {
    QString newArchive;
    QMap<QString, QByteArray> newState, oldState;
    // The new state: one application and a month list; the old one: no application, another file.
    void SetUp() override {
        BackupTest::SetUp();
        qint64 n = addApplication(24264, {{QStringLiteral("SUBSEMN"), QStringLiteral("Din salvare")}});
        WriteBytes(file(QStringLiteral("Luni.lst")), "01.2022\r\n");
        newArchive = outside(QStringLiteral("nou.G21"));
        SafetyMessage failure;
        ASSERT_TRUE(MakeBackupFile(ctx, newArchive, &failure)) << failure.detail.toStdString();
        // Taken before the deletions below, so it matches what the archive holds.
        newState = withoutLocks(FolderState(data()));
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM Cereri WHERE NRCRT=?1"), {n}));
        QFile::remove(file(QStringLiteral("Luni.lst")));
        // Present in the old state alone. After a restore it may be found in DataBAK but no longer
        // in the data folder.
        WriteBytes(file(QStringLiteral("Vechi.rtf")), "model vechi");
        WriteBytes(file(QStringLiteral("Gol.txt")), "");
        oldState = withoutLocks(FolderState(data()));
        // The restored tables came from an archive: their header byte 28 was cleared, as here.
        newState.remove(QStringLiteral("Gol.txt"));
    }
    QMap<QString, QByteArray> now() { return withoutLocks(FolderState(data())); }
};

TEST_F(RestoreTest, ReplacesTheFolderAndKeepsTheOldFilesInDataBAK) {
    WriteBytes(file(QStringLiteral("Oameni.dbf-journal")), "a journal that must not meet the new table");
    // Taken again because the journal was added after SetUp.
    oldState = now();
    SafetyMessage failure;
    ASSERT_TRUE(RestoreBackup(ctx, newArchive, &failure)) << failure.detail.toStdString();
    // The folder should hold the archived files plus the empty Gol.txt, which is neither archived
    // nor moved away.
    QMap<QString, QByteArray> expected = newState;
    expected.insert(QStringLiteral("Gol.txt"), oldState.value(QStringLiteral("Gol.txt"))); // empty: stays
    EXPECT_EQ(now(), expected);
    const QString bak = QDir(ctx.programFolder).filePath(QStringLiteral("DataBAK"));
    QMap<QString, QByteArray> kept = oldState;
    kept.remove(QStringLiteral("Gol.txt"));
    // The old journal has to move together with its table; left behind, it could be applied to the
    // restored one. Lock files are not filtered out of this comparison, so none may have been
    // moved to DataBAK.
    EXPECT_EQ(FolderState(bak), kept);
    EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder(data())));
    // The folder's lock file stays in place through the exchange of the other files.
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("Termiva.lck"))));
    EXPECT_TRUE(db().tableNames().isEmpty()); // closed: the program ends after a restore
}

TEST_F(RestoreTest, RefusesDamagedForeignAndBusyWithoutTouchingTheFolder) {
    // Damaged: the last entry cut short.
    QByteArray cut = ReadBytes(newArchive);
    // Five bytes off the end damage the last entry while the earlier ones stay readable, so the
    // archive has to be checked whole before the folder is changed.
    cut.chop(5);
    WriteBytes(outside(QStringLiteral("cut.G21")), cut);
    SafetyMessage failure;
    EXPECT_FALSE(RestoreBackup(ctx, outside(QStringLiteral("cut.G21")), &failure));
    EXPECT_EQ(failure.text, QStringLiteral("Restaurare esuata!"));
    EXPECT_EQ(now(), oldState);

    // An archive without a register (a VMG archive's tables, say).
    WriteBytes(outside(QStringLiteral("x.txt")), "nu e registru");
    // This archive is sound in itself; it is refused for what it contains, with a message of its
    // own.
    ASSERT_TRUE(WriteArchive({outside(QStringLiteral("x.txt"))}, outside(QStringLiteral("alt.G21"))));
    EXPECT_FALSE(RestoreBackup(ctx, outside(QStringLiteral("alt.G21")), &failure));
    EXPECT_EQ(failure.text, QStringLiteral("\rSalvarea nu contine\ro baza de date Termiva!"));
    EXPECT_EQ(now(), oldState);

    // Another process works on the folder.
    QProcess holder;
    holder.start(QStringLiteral(TERMIVA_PYTHON),
                 {QStringLiteral(TERMIVA_SAFETY_TESTS "/hold_lock.py"), data()});
    // Waits for the script's first output as the sign that it has the lock. Without this the
    // restore could run before the other process reached the folder.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_FALSE(RestoreBackup(ctx, newArchive, &failure));
    EXPECT_TRUE(failure.text.contains(QStringLiteral("si de alt calculator")));
    EXPECT_EQ(now(), oldState);
    EXPECT_TRUE(db().hasTable(QStringLiteral("Cereri"))); // the run's database is open again
    holder.kill();
    // The lock goes when the process has ended, so the retry has to wait for that.
    holder.waitForFinished();
    // The same archive now goes through, which shows that the three refusals left nothing in the
    // way.
    EXPECT_TRUE(RestoreBackup(ctx, newArchive, &failure)) << failure.detail.toStdString();
}

// termiva-cli run from a copy in the test's folder, so its program folder (DataBAK) is the test's.
struct CliRestoreTest : RestoreTest {
    QString cli;
    void SetUp() override {
        RestoreTest::SetUp();
        cli = outside(QStringLiteral("bin/termiva-cli"));
        QDir().mkpath(outside(QStringLiteral("bin")));
        ASSERT_TRUE(QFile::copy(Cli(), cli));
        // The test's own database lets go of its tables, because putBackOld deletes the folder and
        // other processes will replace the files.
        for (const QString& n : db().tableNames())
            db().detach(n);
        QDir().mkpath(outside(QStringLiteral("orig")));
        // oldState has no lock files, so none are copied to orig or brought back from it.
        for (const QString& n : oldState.keys())
            QFile::copy(file(n), outside(QStringLiteral("orig/")) + n);
    }
    // Gives each round the same starting point. The folder is deleted first because QFile::copy
    // does not overwrite an existing file. The closing comparison makes sure a round does not
    // start from a half-copied state.
    void putBackOld() {
        EXPECT_TRUE(DeleteFolder(data()));
        QDir().mkpath(data());
        for (const QString& n : oldState.keys())
            QFile::copy(outside(QStringLiteral("orig/")) + n, file(n));
        ASSERT_EQ(now(), oldState);
    }
    // What every later start sees: old or new whole, never a mix.
    void expectWhole(const QString& when) {
        // Starting the program is what puts an interrupted restore right, so info has to run
        // before the folder is read.
        const ProcessRun info = RunProgram(cli, {QStringLiteral("--data"), data(), QStringLiteral("info")});
        EXPECT_EQ(info.code, 0) << when.toStdString() << info.err.toStdString();
        QMap<QString, QByteArray> expectedNew = newState;
        expectedNew.insert(QStringLiteral("Gol.txt"), oldState.value(QStringLiteral("Gol.txt")));
        const auto state = now();
        // Both outcomes are accepted: an early stop leads back to the old files, a late one may
        // leave the new ones complete. The work folder must be gone in either case.
        EXPECT_TRUE(state == oldState || state == expectedNew) << when.toStdString();
        EXPECT_FALSE(QFileInfo::exists(RestoreWorkFolder(data()))) << when.toStdString();
    }
};

TEST_F(CliRestoreTest, AnInterruptedRestoreIsPutBackAtTheNextStart) {
    int points = 0;
    // Each round stops the restore one point later, until a number lies beyond the last point and
    // the restore ends normally. If that happens at n = 9, there were 8 points, the fewest
    // accepted below. If it never happens, points stays 0 and the test fails.
    for (int n = 1; n < 200; ++n) {
        putBackOld();
        const ProcessRun r =
            RunProgram(cli, {QStringLiteral("--data"), data(), QStringLiteral("restore"), newArchive},
                       {QStringLiteral("TERMIVA_CRASH_POINT=%1").arg(n)});
        if (r.code == 0) {
            points = n - 1;
            break;
        }
        // 137 is 128 + 9, the usual exit code of a process ended by signal 9. Any other code means
        // the restore failed in some different way.
        ASSERT_EQ(r.code, 137) << n << r.err.toStdString();
        expectWhole(QStringLiteral("crash point %1").arg(n));
    }
    EXPECT_GE(points, 8); // staging, each rename, each stage marker
    // kill -9 at moments nobody chose.
    for (int i = 0; i < 6; ++i) {
        putBackOld();
        QProcess p;
        p.start(cli, {QStringLiteral("--data"), data(), QStringLiteral("restore"), newArchive});
        ASSERT_TRUE(p.waitForStarted());
        // From 5 to 59 ms, since the upper bound is excluded. The restore may already be finished
        // by then, which expectWhole accepts too.
        QThread::msleep(QRandomGenerator::global()->bounded(5, 60));
        p.kill();
        // The process must be gone before info starts, or it could still hold the folder's lock.
        p.waitForFinished();
        expectWhole(QStringLiteral("kill %1").arg(i));
    }
}

TEST_F(CliRestoreTest, TheToolSaysWhatItDidAndRefusesWhatTheProgramRefuses) {
    putBackOld();
    // Not passed through withoutLocks, so a lock file created by info would make the comparison
    // below fail.
    const auto untouched = FolderState(data());
    ProcessRun info = RunProgram(cli, {QStringLiteral("--data"), data(), QStringLiteral("info")});
    EXPECT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_EQ(FolderState(data()), untouched); // not even a lock file
    // The target lies inside the data folder itself, which the tool refuses.
    ProcessRun r = RunProgram(
        cli, {QStringLiteral("--data"), data(), QStringLiteral("backup"), file(QStringLiteral("x.G21"))});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Nu puteti salva aici!"))) << r.err.toStdString();
    // The test does not create Salvari_Date, so the tool has to make the folder for its target.
    const QString cron = outside(QStringLiteral("Salvari_Date/21122026.G21"));
    r = RunProgram(cli, {QStringLiteral("--data"), data(), QStringLiteral("backup"), cron});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Salvare scrisa"))) << r.out.toStdString();
    EXPECT_EQ(now(), oldState); // a backup changes nothing in the folder
    r = RunProgram(cli, {QStringLiteral("unpack"), cron, outside(QStringLiteral("u"))});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Gol.txt is empty and therefore not saved, and Luni.lst was removed in SetUp. The keys come
    // sorted by name, as the list is written.
    EXPECT_EQ(FolderState(outside(QStringLiteral("u"))).keys(),
              (QStringList{QStringLiteral("Cereri.dbf"), QStringLiteral("Log.dbf"),
                           QStringLiteral("Oameni.dbf"), QStringLiteral("Vechi.rtf")}));
    r = RunProgram(cli, {QStringLiteral("--data"), outside(QStringLiteral("nimic")),
                         QStringLiteral("restore"), newArchive});
    EXPECT_NE(r.code, 0);
    // A data folder that does not exist gives one line of explanation and no more.
    EXPECT_EQ(r.err.count(u'\n'), 1) << r.err.toStdString();
    r = RunProgram(cli, {QStringLiteral("--help")});
    for (const char* c : {"info", "backup", "unpack", "restore", "import-vmg", "import-asf"})
        EXPECT_TRUE(r.out.contains(QLatin1String(c))) << c;
    // Last, because it replaces the folder the earlier steps compare with oldState.
    r = RunProgram(cli, {QStringLiteral("--data"), data(), QStringLiteral("restore"), newArchive});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("DataBAK"))) << r.out.toStdString();
}

TEST_F(CliRestoreTest, TwoWorkstationsImportingAtOnceLeaveOneCopy) {
    putBackOld();
    const QString vmg = outside(QStringLiteral("v.416"));
    const ProcessRun made =
        Python({QStringLiteral(TERMIVA_SAFETY_TESTS "/make_import_archive.py"), QStringLiteral("vmg"), vmg});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    const QStringList args{QStringLiteral("--data"),     data(),
                           QStringLiteral("--month"),    QStringLiteral("01.2022"),
                           QStringLiteral("import-vmg"), vmg};
    QProcess a, b;
    // Both are started before either is waited for, so that they can overlap.
    a.start(cli, args);
    b.start(cli, args);
    ASSERT_TRUE(a.waitForFinished(60000) && b.waitForFinished(60000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    sql::Database check;
    ASSERT_TRUE(check.open(data()));
    sql::Query q(
        check,
        QStringLiteral("SELECT (SELECT COUNT(*) FROM Cereri WHERE L416='X'), (SELECT COUNT(*) FROM Oameni)"));
    ASSERT_TRUE(q.exec() && q.next());
    // The later import removes the flagged rows of the earlier one before adding its own. Two
    // applications and six members remain; two copies side by side would give 4 and 12.
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 6);
}

TEST(SafeMove, MoveByCopyKeepsTheTargetWhenTheCopyCannotBeMade) {
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("s.sav")), dst = dir.filePath(QStringLiteral("t.G21"));
    WriteBytes(src, "new");
    WriteBytes(dst, "old backup");
    QDir().mkpath(dir.filePath(QStringLiteral(".t.G21.tmp"))); // the copy's place is taken
    EXPECT_FALSE(MoveByCopy(src, dst));
    EXPECT_EQ(ReadBytes(dst), QByteArray("old backup"));
    // The source is still there after the failure, so nothing is lost if the copy cannot be made.
    EXPECT_EQ(ReadBytes(src), QByteArray("new"));
    QDir(dir.filePath(QStringLiteral(".t.G21.tmp"))).removeRecursively();
    EXPECT_TRUE(MoveByCopy(src, dst));
    EXPECT_EQ(ReadBytes(dst), QByteArray("new"));
}

TEST(FolderLockTest, SharedHoldersExcludeARestore) {
    QTemporaryDir dir;
    DataFolderLock a, b;
    ASSERT_TRUE(a.acquire(dir.path(), DataFolderLock::Shared, 0));
    ASSERT_TRUE(b.acquire(dir.path(), DataFolderLock::Shared, 0));
    // The other shared holder blocks the conversion, and b gives up after 100 ms.
    EXPECT_FALSE(b.acquire(dir.path(), DataFolderLock::Exclusive, 100));
    EXPECT_TRUE(b.held() && !b.exclusive()); // a refused conversion keeps the shared lock
    a.release();
    // With a gone, b is the sole holder and its shared lock can become exclusive.
    EXPECT_TRUE(b.acquire(dir.path(), DataFolderLock::Exclusive, 100));
    QString error;
    EXPECT_FALSE(a.acquire(dir.path(), DataFolderLock::Shared, 100, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("restaurare")));
}

} // namespace
