// Tests of the start-up routine: folders, settings, tables, working mode, arguments, end of the run.
#include "AppContext.h"
#include "BackupFileType.h"
#include "ErrorUnit.h"
#include "Seams.h"
#include "Unit1.h"
#include "Unit3.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A file that cannot be opened gives an empty string, so a missing file fails the caller's
// contains() check instead of needing its own test. Latin-1 maps every byte to one character, so
// no content is lost in decoding.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Missing parent folders are created and earlier content is replaced. A failed ASSERT leaves only
// this helper, not the test that called it.
void writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The ACTIUNE texts of a Log.dbf, read by an outside dBASE reader.
QStringList logActions(const QString& logPath) {
    QProcess p;
    // The log path travels as an argument, not inside the script text. Decoding is strict, so a
    // byte that is not valid cp1250 stops the reader, and the shortened output then fails the
    // caller's comparison. The column is found by its first letters in either case.
    p.start(QStringLiteral(TERMIVA_PYTHON),
            {"-c",
             "import sys, dbfread\n"
             "t = dbfread.DBF(sys.argv[1], encoding='cp1250', char_decode_errors='strict')\n"
             "f = [n for n in t.field_names if n.upper().startswith('ACT')][0]\n"
             "for r in t: print(r[f].strip())\n",
             logPath});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Every test works in its own temporary folder, which holds the program folder and the user's
// configuration and data folders. A test builds a start-up form with makeStart(), then calls
// PrepareRun(), which sets up folders, settings and tables and picks local or network work. Some
// go on to show the main window, and FinishRun() ends the run and removes Temp. Messages are
// recorded by the seams instead of waiting for a click.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        Seams::reset();
        // Both variables are set before a form exists, so station settings and file type
        // registration land in the temporary folder and not in the account running the tests.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath("share")));
        program = tmp.filePath("prog");
        QDir().mkpath(program);
    }

    // A start-up form with its own main window, not ending the application.
    std::unique_ptr<TForm1> makeStart(const QString& folder, const QStringList& args = {}) {
        // The fixture owns the main window and the start-up form gets a plain pointer. The form is
        // a local of the test, so it is destroyed first and its pointer stays valid throughout its
        // life.
        mains.push_back(std::make_unique<TForm3>());
        auto f = std::make_unique<TForm1>();
        f->setProgramFolder(folder);
        f->setArguments(args);
        // This path need not exist; it is the text expected in the Exec line of the desktop entry.
        f->setExecutable("/opt/termiva/Termiva");
        f->setMainWindow(mains.back().get());
        // The tests share one QApplication, so the end of a run must not quit it.
        f->setQuitAtEnd(false);
        return f;
    }

    // Step 20 with a user who closes the main window at once (what it showed is kept).
    void runMainWindowAndClose(TForm1& f, QString* monthShown = nullptr) {
        TForm3* main = f.mainWindow();
        // ShowMainWindow() returns only after the window closes, so the close has to be queued
        // beforehand; it runs once events are processed inside that call. The month is copied
        // before closing, and the caller can read it as soon as this helper returns.
        QTimer::singleShot(0, main, [main, monthShown] {
            if (monthShown) *monthShown = main->LunaLucru->text();
            main->close();
        });
        f.ShowMainWindow();
    }

    // The path follows XDG_CONFIG_HOME as set in SetUp(). Writing this file before PrepareRun() is
    // how a test gives the station a network folder.
    QString stationFile() const { return tmp.filePath("config/Termiva/GMT.dII"); }

    QTemporaryDir tmp;
    QString program;
    // Members are destroyed in reverse order, so the main windows go before the temporary folder
    // is deleted.
    std::vector<std::unique_ptr<TForm3>> mains;
};

TEST_F(StartupTest, EmptyProgramFolderGetsFoldersTablesAndSettingsAndWorksLocally) {
    auto start = makeStart(program);
    ASSERT_TRUE(start->PrepareRun());
    const QDir prog(program);
    for (const char* name : {"Data", "Temp"})
        EXPECT_TRUE(QFileInfo(prog.filePath(name)).isDir()) << name;
    for (const char* table : {"Data/Cereri.dbf", "Data/Oameni.dbf", "Data/Log.dbf"})
        EXPECT_TRUE(QFileInfo::exists(prog.filePath(table))) << table;

    // Two settings files are involved: the shared one lies beside the tables in Data, the
    // station's own under the user's configuration. Both carry the version, and the station's also
    // records the program folder.
    const QString shared = readAll(prog.filePath("Data/Termiva.set"));
    EXPECT_TRUE(shared.contains("[93]")) << shared.toStdString();
    EXPECT_TRUE(shared.contains("VER=1.0065")) << shared.toStdString();
    const QString station = readAll(stationFile());
    EXPECT_TRUE(station.contains("CALE=" + QDir::toNativeSeparators(program))) << station.toStdString();
    EXPECT_TRUE(station.contains("VER=1.0065"));

    TForm3* main = start->mainWindow();
    EXPECT_EQ(main->workingMode(), "Lucru local.");
    EXPECT_EQ(main->windowTitle(), "Termiva  ver.1.0065");
    EXPECT_FALSE(main->unlocked());
    // Working locally means that the data folder in use is the local one; the network tests below
    // compare the same two fields.
    EXPECT_EQ(start->context()->dataFolder, start->context()->localDataFolder);
    EXPECT_TRUE(Seams::messages().isEmpty());
    EXPECT_FALSE(start->isVisible());

    runMainWindowAndClose(*start);
    start->FinishRun();
    EXPECT_FALSE(QFileInfo::exists(prog.filePath("Temp")));
    EXPECT_TRUE(QFileInfo::exists(prog.filePath("Data/Cereri.dbf")));
    // The log is read after the run has ended, because the closing entry is among its last
    // actions. Exactly two rows are expected, in this order.
    EXPECT_EQ(logActions(prog.filePath("Data/Log.dbf")),
              (QStringList{"Pornire program", "Inchidere Program."}));
}

TEST_F(StartupTest, NetworkFolderLackingATableGivesMessageAndLocalWork) {
    const QString server = tmp.filePath("server");
    // Two of the table names exist as empty files and Log.dbf is absent, which is enough for the
    // folder to be refused.
    writeText(server + "/Cereri.dbf", "");
    writeText(server + "/Oameni.dbf", "");
    writeText(stationFile(), "[93]\r\nSERVER=" + QFile::encodeName(server) + "\r\n");

    auto start = makeStart(program);
    // An unusable network folder is not fatal: PrepareRun() still succeeds, with one message and a
    // fall back to local data.
    ASSERT_TRUE(start->PrepareRun());
    ASSERT_EQ(Seams::messages().size(), 1);
    const Seams::Message& m = Seams::messages().first();
    EXPECT_EQ(m.title, "Conectare server");
    EXPECT_EQ(m.text, "Baza de date " + server +
                          "\rNU este accesibila sau este incompleta!"
                          "\rVerificati conexiunea si baza si reporniti programul!");
    EXPECT_EQ(m.kind, kMsgError);
    EXPECT_EQ(m.buttons, kBtnOk);
    EXPECT_EQ(start->context()->dataFolder, start->context()->localDataFolder);
    EXPECT_EQ(start->mainWindow()->workingMode(), "Lucru local.");
    EXPECT_TRUE(QFileInfo::exists(program + "/Data/Log.dbf"));
    EXPECT_FALSE(QFileInfo::exists(server + "/Log.dbf")); // the share is left alone
    start->FinishRun();
}

TEST_F(StartupTest, CompleteNetworkFolderBecomesTheDataFolder) {
    const QString serverProgram = tmp.filePath("serverprog");
    {
        // A complete run in another program folder creates real tables to serve as the network
        // data. The block ends that run and destroys its form before the second one opens the same
        // files.
        auto first = makeStart(serverProgram);
        ASSERT_TRUE(first->PrepareRun());
        first->FinishRun();
    }
    const QString server = serverProgram + "/Data";
    // This replaces the settings written by the first run, so the month checked below can be
    // traced to the network folder.
    writeText(server + "/Termiva.set", "[VARIABILE]\r\nLUNA_LUCRU=03.2022\r\n");
    writeText(stationFile(), "[93]\r\nSERVER=" + QFile::encodeName(server) + "\r\n");

    QString shownFolder;
    auto start = makeStart(program);
    StartupHooks hooks;
    // The hook is called during PrepareRun(), so it is installed first. It writes to a local
    // captured by reference, which is declared before the form and outlives it.
    hooks.showServerFolder = [&](const QString& f) { shownFolder = f; };
    start->setHooks(hooks);
    ASSERT_TRUE(start->PrepareRun());
    EXPECT_TRUE(Seams::messages().isEmpty());
    // The two paths may be spelled differently, so their canonical forms are compared. The caption
    // and the hook are checked against the stored spelling.
    EXPECT_EQ(QDir(start->context()->dataFolder).canonicalPath(), QDir(server).canonicalPath());
    EXPECT_EQ(start->mainWindow()->workingMode(),
              "Lucru in retea: " + QDir::toNativeSeparators(start->context()->dataFolder));
    EXPECT_EQ(shownFolder, start->context()->dataFolder);

    QString month;
    runMainWindowAndClose(*start, &month);
    EXPECT_EQ(month, "03.2022"); // read from the shared settings of the network folder
    start->FinishRun();
}

TEST_F(StartupTest, CommandLineArgumentIsRememberedOnlyWhenAnExistingBackup) {
    writeText(tmp.filePath("in/Salvare_1.G21"), "x");
    writeText(tmp.filePath("in/lista.txt"), "x");
    // The two flags are independent. An existing file of either type prevents registration, but
    // only an existing .G21 is remembered. A missing .G21 counts like no argument: nothing is
    // remembered and the type is registered.
    const struct {
        QString argument;
        bool remembered;
        bool registers;
    } cases[] = {
        {tmp.filePath("in/Salvare_1.G21"), true, false},
        {tmp.filePath("in/lista.txt"), false, false}, // an existing file: no registration
        {tmp.filePath("in/lipsa.G21"), false, true},
        {QString(), false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        // Each case has its own data folder, or a registration from an earlier case would still be
        // there. The number is used here and raised only when the program folder is named, so
        // share0 goes with p0.
        const QString share = tmp.filePath(QString("share%1").arg(n));
        qputenv("XDG_DATA_HOME", QFile::encodeName(share));
        // No argument is passed as an empty list, which differs from a list holding one empty
        // string.
        auto start = makeStart(tmp.filePath(QString("p%1").arg(n++)),
                               c.argument.isEmpty() ? QStringList{} : QStringList{c.argument});
        ASSERT_TRUE(start->PrepareRun());
        EXPECT_EQ(start->backupArgument(), c.remembered ? c.argument : QString());
        const QString entry = share + "/applications/termiva.desktop";
        EXPECT_EQ(QFileInfo::exists(entry), c.registers);
        EXPECT_EQ(QFileInfo::exists(share + "/mime/packages/termiva-g21.xml"), c.registers);
        if (c.registers) {
            EXPECT_TRUE(readAll(entry).contains("Exec=\"/opt/termiva/Termiva\" %f\n"));
        }
        EXPECT_EQ(start->mainWindow()->workingMode(), "Lucru local.");
        start->FinishRun();
    }
}

TEST_F(StartupTest, BackupTypeIsWrittenOnceAndPathsAreQuoted) {
    const QString share = tmp.filePath("reg");
    // The path holds a space and a dollar sign to exercise the quoting. Inside a quoted Exec value
    // the dollar needs a backslash, and the desktop file format escapes that backslash again, so
    // the file holds two; the C++ literal below spells them as four.
    ASSERT_TRUE(RegisterBackupFileType(share, "/opt/My $Apps/Termiva", "/opt/ico1.ico", false));
    const QString entry = share + "/applications/termiva.desktop";
    const QString text = readAll(entry);
    EXPECT_TRUE(text.contains("Exec=\"/opt/My \\\\$Apps/Termiva\" %f\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("MimeType=application/x-termiva-backup;\n"));
    EXPECT_TRUE(readAll(share + "/mime/packages/termiva-g21.xml").contains("<glob pattern=\"*.g21\"/>"));
    const QDateTime written = QFileInfo(entry).lastModified();
    QFile::setPermissions(entry, QFile::ReadOwner); // unchanged content is not written again
    // With the entry made read-only, an ordinary second write would fail and return false. The
    // unchanged modification time is a second sign that the file was left alone.
    EXPECT_TRUE(RegisterBackupFileType(share, "/opt/My $Apps/Termiva", "/opt/ico1.ico", false));
    EXPECT_EQ(QFileInfo(entry).lastModified(), written);
    QFile::setPermissions(entry, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(StartupTest, StartupWindowShowsVersionAndFiresItsTimerOnce) {
    // The label has exactly four decimals, so 1.01 becomes 1.0100 and 2 becomes 2.0000.
    EXPECT_EQ(TForm1::VersionLabel(1.0065), "ver. 1.0065");
    EXPECT_EQ(TForm1::VersionLabel(1.01), "ver. 1.0100");
    EXPECT_EQ(TForm1::VersionLabel(2), "ver. 2.0000");

    auto start = makeStart(program);
    EXPECT_EQ(start->windowTitle(), "Start...");
    EXPECT_EQ(start->LabelVer->text(), "ver. 1.0065");
    EXPECT_EQ(start->Status->text(), "Incarcare date");
    EXPECT_EQ(start->cursor().shape(), Qt::WaitCursor);
    start->show();
    EXPECT_TRUE(start->Timer1->isActive());
    EXPECT_TRUE(start->Timer1->isSingleShot());
    EXPECT_EQ(start->Timer1->interval(), 1000);
    start->hide();
    start->show();
    // The whole run happens from the timer; closing the main window ends it.
    QTimer::singleShot(1500, start->mainWindow(), [&] { start->mainWindow()->close(); });
    // The close is queued for 1500 ms, after the 1000 ms start-up timer, so that the main window
    // has had time to open. The wait ends as soon as the run reports that it has finished.
    EXPECT_TRUE(QTest::qWaitFor([&] { return start->finished(); }, 10000));
    EXPECT_EQ(start->Status->text(), "Verific baza de date ...");
    EXPECT_FALSE(QFileInfo::exists(program + "/Temp"));
}

TEST_F(StartupTest, FolderThatCannotBeMadeStopsTheStartWithAMessage) {
    // A plain file occupies the name Data, so the folder of that name cannot be created.
    writeText(program + "/Data", "not a folder");
    auto start = makeStart(program);
    EXPECT_FALSE(start->PrepareRun());
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages().first().kind, kMsgError);
    EXPECT_EQ(Seams::messages().first().title, "Pornire program");
    // Ending the run must also work after a failed preparation, and must leave no Temp folder
    // behind.
    start->FinishRun();
    EXPECT_FALSE(QFileInfo::exists(program + "/Temp"));
}

// Two processes: the second start finds the first running, asks it forward and ends at once.
TEST_F(StartupTest, SecondProgramStartEndsAndLeavesTheFirstRunning) {
    // The program works in the folder of its executable, so a copy is started here and its Data
    // folder appears inside the temporary folder.
    const QString exe = program + "/Termiva";
    ASSERT_TRUE(QFile::copy(TERMIVA_BINARY_DIR "/bin/Termiva", exe));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", tmp.filePath("home")); // its own instance key
    env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
    env.insert("XDG_DATA_HOME", tmp.filePath("share"));
    QDir().mkpath(tmp.filePath("home"));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(exe);
    ASSERT_TRUE(first.waitForStarted());
    // The start-up routine has run once the log holds a row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(program + "/Data/Log.dbf").size() > 200; }, 20000));
    // The second process starts only after the wait for the first one's log; started together,
    // either could become the running instance.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(exe);
    EXPECT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Giving way to a running instance counts as a normal end, hence exit code 0.
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    // The killed process has to be gone before its QProcess is destroyed and the temporary folder
    // is removed.
    first.waitForFinished();
}

// On a real X display the desktop shows each caption exactly as the program sets it (nothing
// appended by the toolkit). Runs the program under a virtual X server when one is installed.
TEST_F(StartupTest, DesktopShowsTheCaptionsUnchanged) {
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (xvfb.isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty() ||
        QStandardPaths::findExecutable("xprop").isEmpty())
        GTEST_SKIP() << "no virtual X server tools";
    const QString exe = program + "/Termiva";
    ASSERT_TRUE(QFile::copy(TERMIVA_BINARY_DIR "/bin/Termiva", exe));
    QDir().mkpath(tmp.filePath("home"));
    // Prints the desktop name of the start-up window, then of the main window.
    writeText(tmp.filePath("probe.sh"), "\"$1\" >/dev/null 2>&1 &\n"
                                        "pid=$!\n"
                                        "for w in '^Start' 'ver[.]'; do\n"
                                        "  id=$(timeout 20 xdotool search --sync --name \"$w\" | head -1)\n"
                                        "  [ -n \"$id\" ] && xprop -id \"$id\" _NET_WM_NAME\n"
                                        "done\n"
                                        "kill $pid\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Captions can be read with xprop only from real X windows, so this run uses xcb and not the
    // offscreen platform.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", tmp.filePath("home"));
    env.insert("XDG_CONFIG_HOME", tmp.filePath("config"));
    env.insert("XDG_DATA_HOME", tmp.filePath("share"));
    QProcess run;
    run.setProcessEnvironment(env);
    // The process number spreads parallel test runs over displays 200 to 699: 1234 gives 200 + 234
    // = 434. With -a a busy number is replaced by a free one. The script receives the program's
    // path as its first argument.
    run.start(xvfb, {"-a", "-n", QString::number(200 + QCoreApplication::applicationPid() % 500), "sh",
                     tmp.filePath("probe.sh"), exe});
    // The two window searches may take 20 seconds each, so 60 seconds leaves time for the server
    // to start and stop.
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    // The program's own output is discarded by the script, so only the xprop lines remain. A
    // window that was not found leaves its line out and the comparison fails. The two spaces
    // before "ver." belong to the caption.
    EXPECT_EQ(out.toStdString(), "_NET_WM_NAME(UTF8_STRING) = \"Start...\"\n"
                                 "_NET_WM_NAME(UTF8_STRING) = \"Termiva  ver.1.0065\"\n")
        << QString::fromUtf8(run.readAllStandardError()).toStdString();
}

} // namespace
