// The backup dialog, the start-up with a .G21 argument and the end-of-run backups, offscreen with scripted
// answers.
#include "AppContext.h"
#include "Archive.h"
#include "Backup.h"
#include "Database.h"
#include "ErrorUnit.h"
#include "RawSettings.h"
#include "SafetySupport.h"
#include "Seams.h"
#include "Settings.h"
#include "StartupBackup.h"
#include "Tables.h"
#include "Unit1.h"
#include "Unit3.h"
#include "Unit6.h"

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// Drives the start-up form, the main window and the backup dialog over real archives in a
// temporary folder, with answers and paths queued in Seams in place of a user. A start-up test
// packs a register with makeBackup, passes it to makeStart, then calls PrepareRun, runAndClose and
// FinishRun in that order and compares the files left behind. BackupDialog instead keeps one open
// register behind AppContext's shared instance and works TForm21 directly. Answers and paths must
// be queued before the call that asks for them.
struct SafetyForms : ::testing::Test {
    QTemporaryDir tmp;
    // Owns the main windows, since a start-up form is handed only a raw pointer. They live until
    // the fixture goes, after the forms local to a test.
    std::vector<std::unique_ptr<TForm3>> mains;
    void SetUp() override {
        Seams::setScripted(true);
        Seams::reset();
        // Qt's standard folders follow these variables on Linux, so settings kept there land in
        // this test's own folder and not in the account running the tests.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath("share")));
    }
    void TearDown() override { Seams::reset(); }

    // A register's three tables and a month list, packed as the program packs them.
    QString makeBackup(const QString& name) {
        // A separate context with its own program folder, so the packed register is not the one a
        // test later works on. "Veche.G21" is built under src_Veche.G21 and packed as Veche.G21
        // directly in tmp.
        AppContext maker;
        maker.setProgramFolder(tmp.filePath("src_" + name));
        maker.stationFolder = maker.programFolder;
        EXPECT_TRUE(maker.createFolders());
        EXPECT_TRUE(maker.openDatabase());
        EXPECT_TRUE(EnsureTables(maker));
        const QString src = maker.dataFolder;
        WriteBytes(src + "/Luni.lst", "01.2022\r\n");
        const QString archive = tmp.filePath(name);
        QStringList files;
        for (const QString& n : ListDataFiles(src))
            files << src + "/" + n;
        EXPECT_TRUE(WriteArchive(files, archive));
        return archive;
    }
    std::unique_ptr<TForm1> makeStart(const QString& program, const QStringList& args = {}) {
        // The vector may move its pointers as it grows, but each window stays at its address, so
        // pointers given to earlier forms remain valid.
        mains.push_back(std::make_unique<TForm3>());
        auto f = std::make_unique<TForm1>();
        f->setProgramFolder(program);
        f->setArguments(args);
        f->setExecutable("/opt/termiva/Termiva");
        f->setMainWindow(mains.back().get());
        // Checks and further runs follow FinishRun in the same process, so the end of a run must
        // not quit the application.
        f->setQuitAtEnd(false);
        StartupHooks hooks;
        hooks.openBackup = &OpenStartupBackup;
        hooks.enterDataFolder = &EnterRunDataFolder;
        hooks.askEndOfRunBackup = &AskEndOfRunBackup;
        hooks.saveEndOfRunBackup = [](AppContext& c, const QString& t) { SaveEndOfRunBackup(c, t); };
        f->setHooks(hooks);
        return f;
    }
    // The main window runs and the user closes it at once.
    void runAndClose(TForm1& f) {
        TForm3* main = f.mainWindow();
        // Queued before the window is shown, because ShowMainWindow keeps control until the window
        // closes. The zero timer fires once events are handled.
        QTimer::singleShot(0, main, [main] { main->close(); });
        f.ShowMainWindow();
    }
    static QStringList rows(const QString& folder, const QString& sqlText) {
        sql::Database db;
        QStringList out;
        // A folder that does not open and a query that fails both give an empty list, the same as
        // a table without rows. Only the first column is read.
        if (!db.open(folder)) return out;
        sql::Query q(db, sqlText);
        if (q.exec())
            while (q.next())
                out << q.value(0).toString();
        return out;
    }
};

TEST_F(SafetyForms, AStartWithABackupWorksOnACopyAndSavesBackIntoIt) {
    const QString archive = makeBackup("Salvare_1.G21");
    auto start = makeStart(tmp.filePath("prog"), {archive});
    ASSERT_TRUE(start->PrepareRun());
    AppContext* ctx = start->context();
    TForm3* main = start->mainWindow();
    // The caption shows the file name in capitals, while openedBackup keeps the path exactly as it
    // was passed.
    EXPECT_EQ(main->workingMode(), "Lucru in salvarea: SALVARE_1.G21.");
    EXPECT_EQ(ctx->openedBackup, archive);
    EXPECT_TRUE(ctx->dataFolder.startsWith(tmp.filePath("prog/Temp/SAV"))) << ctx->dataFolder.toStdString();
    EXPECT_TRUE(QFileInfo::exists(ctx->dataFolder + "/Luni.lst"));
    ASSERT_TRUE(ctx->db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (77, 'Din copie')"));
    // Read after the insert, so the difference found later comes from the save back and not from
    // the change to the working copy.
    const QByteArray before = ReadBytes(archive);

    main->Unlock();
    Seams::pushAnswer(kResDa);
    runAndClose(*start);
    start->FinishRun();
    ASSERT_FALSE(Seams::messages().isEmpty());
    EXPECT_EQ(Seams::messages().first().title, "Salvare modificari");
    EXPECT_EQ(Seams::messages().first().text, "\rDoriti sa salvati modificarile ?");
    EXPECT_NE(ReadBytes(archive), before);
    // The new archive is first written beside the old one under a dot name ending in .tmp. Once
    // the save succeeds, that name must be gone.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(archive).absolutePath() + "/.Salvare_1.G21.tmp"));
    // The archive is unpacked into a fresh folder, so the rows come from what was saved and not
    // from the working copy.
    const QString back = tmp.filePath("back");
    QDir().mkpath(back);
    ASSERT_TRUE(ExtractArchive(archive, back));
    EXPECT_EQ(rows(back, "SELECT SUBSEMN FROM Cereri"), QStringList{"Din copie"});
    // The closing line is written before the save, so the backup holds it.
    EXPECT_EQ(rows(back, "SELECT ACTIUNE FROM Log ORDER BY IDLOG").last(), "Inchidere Program.");
    // FinishRun removes the working copy together with the whole Temp folder above it.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("prog/Temp")));
}

TEST_F(SafetyForms, AFailedSaveBackKeepsTheChangesOutsideTheTemporaryFolder) {
    const QString archive = makeBackup("Salvare_2.G21");
    auto start = makeStart(tmp.filePath("prog"), {archive});
    ASSERT_TRUE(start->PrepareRun());
    ASSERT_TRUE(start->context()->db().exec("INSERT INTO Cereri (NRCRT, SUBSEMN) VALUES (78, 'Schimbare')"));
    const QByteArray before = ReadBytes(archive);
    QDir().mkpath(tmp.filePath(".Salvare_2.G21.tmp")); // the new archive cannot be written beside the old
    start->mainWindow()->Unlock();
    // Taken in order: Da for the question about saving, then Ok for the error message that
    // follows.
    Seams::pushAnswers({kResDa, kResOk});
    runAndClose(*start);
    start->FinishRun();
    ASSERT_EQ(Seams::messages().size(), 2);
    EXPECT_EQ(Seams::messages()[1].title, "Salvare automata");
    EXPECT_EQ(Seams::messages()[1].text, "\rEroare la salvare!\rModificarile sunt in dosarul Nesalvate.");
    // The failure comes before the old archive is replaced, so it keeps every byte.
    EXPECT_EQ(ReadBytes(archive), before);
    const QStringList kept =
        QDir(tmp.filePath("prog/Nesalvate")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(kept.size(), 1);
    // The kept folder starts with the archive's base name. What follows the second underscore is
    // left open here.
    EXPECT_TRUE(kept[0].startsWith("Salvare_2_"));
    EXPECT_EQ(rows(tmp.filePath("prog/Nesalvate/") + kept[0], "SELECT SUBSEMN FROM Cereri"),
              QStringList{"Schimbare"});
}

TEST_F(SafetyForms, ABackupThatCannotBeOpenedEndsTheRunAndStaysAsItWas) {
    const QString archive = makeBackup("Stricata.G21");
    QByteArray cut = ReadBytes(archive);
    // Losing its last seven bytes damages the archive. Later comparisons use this shortened
    // content, not the original.
    cut.chop(7);
    WriteBytes(archive, cut);
    auto start = makeStart(tmp.filePath("prog"), {archive});
    EXPECT_FALSE(start->PrepareRun());
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].title, "Deschidere salvare");
    EXPECT_TRUE(Seams::messages()[0].text.contains("nu poate fi deschisa"));
    // FinishRun is also called after a refused PrepareRun and must leave the damaged file
    // untouched.
    start->FinishRun();
    EXPECT_EQ(ReadBytes(archive), cut);
    // An archive without a register is no better.
    WriteBytes(tmp.filePath("x.txt"), "x");
    // This archive is well formed but holds only x.txt, so the refusal comes from its content and
    // not from damage.
    ASSERT_TRUE(WriteArchive({tmp.filePath("x.txt")}, tmp.filePath("Straina.G21")));
    auto other = makeStart(tmp.filePath("prog2"), {tmp.filePath("Straina.G21")});
    EXPECT_FALSE(other->PrepareRun());
    other->FinishRun();
}

TEST_F(SafetyForms, TheAutomaticBackupIsAskedOnTheServerAfterTheLoginOnly) {
    const QString folder = tmp.filePath("Salvari_Date");
    // The fixed clock makes the file names predictable: 21 December 2026 gives 21122026, and the
    // runs of that day add _0, _1 and _2.
    Seams::setNow(QDateTime(QDate(2026, 12, 21), QTime(17, 0)));
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        auto start = makeStart(tmp.filePath("prog"));
        ASSERT_TRUE(start->PrepareRun());
        ASSERT_TRUE(WriteStationSetting("CALESALVARI", folder));
        if (run < 3) start->mainWindow()->Unlock(); // the last run closes before the login: no question
        // Messages pile up over the four runs, so each run is measured against the count before
        // it.
        const int before = Seams::messages().size();
        Seams::pushAnswer(kResDa);
        runAndClose(*start);
        start->FinishRun();
        if (run < 3) {
            ASSERT_EQ(Seams::messages().size(), before + 1);
            EXPECT_EQ(Seams::messages().last().title, "Salvare Automata");
        } else {
            EXPECT_EQ(Seams::messages().size(), before);
        }
        // In the last run nobody asks, so the queued Da is still there and is dropped here.
        Seams::takeAnswer();
    }
    // QDir sorts by name by default, so the list can be compared in order. Three files from four
    // runs show that the run without a login saved nothing.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{"21122026_0.G21", "21122026_1.G21", "21122026_2.G21"}));
}

struct BackupDialog : SafetyForms {
    AppContext ctx;
    void SetUp() override {
        SafetyForms::SetUp();
        ctx.setProgramFolder(tmp.filePath("prog"));
        ctx.stationFolder = tmp.filePath("prog");
        ASSERT_TRUE(ctx.createFolders());
        // TForm21 is built without a context, so the register has to be reachable through the
        // shared instance before a test makes the form.
        AppContext::setInstance(&ctx);
        ASSERT_TRUE(ctx.openDatabase());
        ASSERT_TRUE(EnsureTables(ctx));
    }
    void TearDown() override {
        // Cleared while ctx still exists, so the shared pointer never outlives the object it
        // points to.
        AppContext::setInstance(nullptr);
        SafetyForms::TearDown();
    }
};

TEST_F(BackupDialog, SavingAsksWhereRefusesTheDataFolderAndAsksBeforeReplacing) {
    TForm21 form;
    form.prepareDialog();
    EXPECT_EQ(form.windowTitle(), "Copie - inlocuieste baza de date");
    EXPECT_TRUE(form.LoadB->isEnabled());
    EXPECT_FALSE(form.ServBut->isEnabled());

    // A path inside the data folder is refused after it has been chosen, so the dialog is recorded
    // as well as the message.
    Seams::pushPath(ctx.dataFolder + "/aici.G21");
    form.SaveDate();
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].title, "Salvare date");
    EXPECT_EQ(Seams::messages()[0].text, "\rNu puteti salva aici!");
    EXPECT_EQ(Seams::dialogs()[0].caption, "Unde salvam datele ?");
    EXPECT_TRUE(Seams::dialogs()[0].filter.contains("*.G21"));

    const QString target = tmp.filePath("copie");
    Seams::pushPath(target); // no extension given: .G21 is added
    Seams::pushAnswer(kResOk);
    form.SaveDate();
    EXPECT_EQ(Seams::messages().last().text, "\rSalvare incheiata cu succes !");
    ASSERT_TRUE(QFileInfo::exists(target + ".G21"));
    const QByteArray first = ReadBytes(target + ".G21");

    // Changes the register so that a new archive must differ from the first. Without it, a refused
    // and an accepted replacement could look the same.
    ASSERT_TRUE(ctx.db().exec("INSERT INTO Cereri (NRCRT) VALUES (5)"));
    Seams::pushPath(target + ".G21");
    Seams::pushAnswer(kResNu);
    form.SaveDate();
    EXPECT_EQ(Seams::messages().last().title, "Atentionare");
    EXPECT_EQ(ReadBytes(target + ".G21"), first);
    Seams::pushPath(target + ".G21");
    // Da allows the replacement and Ok closes the success message. The refusal above needed only
    // Nu, as nothing was saved.
    Seams::pushAnswers({kResDa, kResOk});
    form.SaveDate();
    EXPECT_NE(ReadBytes(target + ".G21"), first);
}

TEST_F(BackupDialog, LoadingRestoresAndTheMainWindowCloses) {
    const QString archive = makeBackup("Veche.G21");
    TForm21 form;
    TForm3 main;
    main.Unlock();
    // The menu command runs this callback, and its true result tells the main window to close. The
    // answers are Da for the warning about losing current data and Ok for the closing message.
    main.setBackupDialog([&form] {
        form.prepareDialog();
        Seams::pushAnswers({kResDa, kResOk});
        form.LoadDate();
        return form.restored();
    });
    Seams::pushPath(archive);
    main.show();
    main.action(MainCommand::SalvareIncarcare)->trigger();
    EXPECT_TRUE(form.restored());
    EXPECT_EQ(Seams::messages().last().text,
              "Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !");
    EXPECT_TRUE(QFileInfo::exists(ctx.dataFolder + "/Luni.lst"));
    EXPECT_TRUE(main.MBut1->isHidden()); // so no backup question follows
    EXPECT_FALSE(main.isVisible());

    // With a backup open, loading another over it is not offered.
    ctx.openedBackup = archive;
    // prepareDialog reads openedBackup on each call, so the same form can be checked in both
    // states.
    form.prepareDialog();
    EXPECT_FALSE(form.LoadB->isEnabled());
    // A damaged archive: said so, nothing restored.
    ctx.openedBackup.clear();
    // The restore replaced the database files, so the register is opened again before the next
    // attempt.
    ASSERT_TRUE(ctx.openDatabase());
    QByteArray cut = ReadBytes(archive);
    cut.chop(3);
    WriteBytes(tmp.filePath("cut.G21"), cut);
    form.prepareDialog();
    // Called directly, past the file dialog and the warning, so no path or answer is queued.
    EXPECT_FALSE(form.RestoreBackup(tmp.filePath("cut.G21")));
    EXPECT_EQ(Seams::messages().last().title, "Restaurare date");
    EXPECT_TRUE(Seams::messages().last().text.startsWith("Restaurare esuata!"));
    // It was true after the first restore, so false here shows that the old result does not carry
    // over.
    EXPECT_FALSE(form.restored());
}

} // namespace
