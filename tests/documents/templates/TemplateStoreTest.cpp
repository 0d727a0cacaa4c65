// Tests of the template store: writing missing files, keeping edited ones, the menu and its messages.
#include "TemplateStore.h"
#include "AppContext.h"
#include "ErrorUnit.h"
#include "ModeleMenu.h"
#include "RTFReplace.h"
#include "Seams.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Returns "<missing>" for a file that can't be opened, so that a missing file differs from an
// empty one in a comparison.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the whole content of the file, which is closed when f goes out of scope, so the next
// step sees the bytes. A failed ASSERT leaves just this helper; the calling test goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The kind is the last part of the resource path: L226 with kind LEGE is read from
// :/res/L226/LEGE.
QByteArray embedded(const EmbeddedFile& f) {
    InitTemplateResources();
    return readBytes(QStringLiteral(":/res/%1/%2").arg(QLatin1String(f.key), QLatin1String(f.kind)));
}

// Gives each test its own program folder and application context, and switches the seams to
// scripted mode. Messages and opened documents are then recorded for checking, and answers are
// queued in advance instead of being clicked.
class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppContext ctx;
    QString data, program;

    void SetUp() override {
        // The program folder comes first, then the folders are created, and then the context is
        // published. The paths are copied into data and program after that, so they name folders
        // that exist.
        ctx.setProgramFolder(dir.path());
        ASSERT_TRUE(ctx.createFolders());
        AppContext::setInstance(&ctx);
        data = ctx.dataFolder;
        program = ctx.programFolder;
        Seams::setScripted(true);
        Seams::reset();
    }
    // The context belongs to the fixture and dies with it, so the global pointer has to be cleared
    // first or it would dangle.
    void TearDown() override { AppContext::setInstance(nullptr); }
    // Dereferences without a check, so use it just for keys in the table; FindEmbeddedFile returns
    // null for others.
    const EmbeddedFile& entry(const char* key) { return *FindEmbeddedFile(key); }
};

// Pins the order of the table as well as its content, along with the sizes of the two derived
// lists. A new entry therefore needs its key added at the same position here.
TEST_F(StoreTest, TableCarriesEveryKeyWithItsKindAndTarget) {
    const QStringList keys = {"ANCHETA",  "CERERE",     "CERERES",    "REFERAT",   "STABILIRE", "MODIFICARE",
                              "INCETARE", "RESPINGERE", "STABILIREU", "STAT",      "RAPBANCI",  "ANEXA14",
                              "ANEXA15",  "ANEXA16",    "ANEXA17",    "LISTAPERS", "SITMEM",    "CONTROL",
                              "ANEXA2",   "EONGAZ",     "MODELTRZ",   "TREZANX2",  "TREZANX3",  "AJPIS",
                              "ANEXA22",  "ANEXA23",    "ANEXA24",    "ANEXA25",   "ANEXA2BC",  "L226",
                              "HG1073",   "CEREREPDF",  "ICO",        "WINDLL",    "COMF",      "UPDATE"};
    // ASSERT and not EXPECT, because the loop below indexes the table with the length of keys.
    ASSERT_EQ(EmbeddedFiles().size(), keys.size());
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(QLatin1String(EmbeddedFiles()[i].key), keys[i]);
    // Lower case on purpose: the lookup finds REFERAT whatever the letter case.
    EXPECT_STREQ(FindEmbeddedFile("referat")->file, "Referat.rtf");
    EXPECT_STREQ(FindEmbeddedFile("LISTAPERS")->file, "ListP");
    EXPECT_STREQ(FindEmbeddedFile("L226")->kind, "LEGE");
    EXPECT_STREQ(FindEmbeddedFile("ICO")->kind, "POZA");
    EXPECT_EQ(FindEmbeddedFile("NOSUCH"), nullptr);
    EXPECT_EQ(StartupTemplateFiles().size(), 15);
    EXPECT_EQ(EditableTemplates().size(), 11);
    // Every editable template is a start-up template, so restoring it can write it again.
    for (const EditableTemplate& t : EditableTemplates())
        EXPECT_TRUE(StartupTemplateFiles().contains(t.file)) << t.file.toStdString();
}

// Puts two edited templates in place before the first extraction, runs it twice and compares files
// byte for byte. An existing file must win over the embedded one, or a start of the program would
// wipe out the office's changes.
TEST_F(StoreTest, ExtractMissingFilesWritesWhatIsMissingAndNeverTouchesAnEditedTemplate) {
    writeBytes(data + "/Referat.rtf", "edited by the office");
    writeBytes(data + "/STAT.XLS", "edited, other letter case");
    ASSERT_TRUE(ExtractMissingFiles(program, data));
    EXPECT_EQ(readBytes(data + "/Referat.rtf"), "edited by the office");
    EXPECT_EQ(readBytes(data + "/STAT.XLS"), "edited, other letter case");
    // STAT.XLS counts as the existing Stat.xls, so no second copy may appear beside it under the
    // other spelling.
    EXPECT_FALSE(QFile::exists(data + "/Stat.xls"));
    for (const QString& file : StartupTemplateFiles()) {
        // These two were edited above and so differ from the embedded bytes.
        if (file == "Referat.rtf" || file == "Stat.xls") continue;
        const EmbeddedFile* e = nullptr;
        // Finds the table entry by file name, since the start-up list holds names and not keys.
        for (const EmbeddedFile& f : EmbeddedFiles())
            if (file == QLatin1String(f.file)) e = &f;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(readBytes(data + "/" + file), embedded(*e)) << file.toStdString();
    }
    // The icon goes to the program folder, not to the data folder with the templates.
    EXPECT_EQ(readBytes(program + "/ico1.ico"), embedded(entry("ICO")));
    // Deleting a template and starting again brings the embedded one back; the edit survives.
    QFile::remove(data + "/Incetare.rtf");
    ASSERT_TRUE(ExtractMissingFiles(program, data));
    EXPECT_EQ(readBytes(data + "/Incetare.rtf"), embedded(entry("INCETARE")));
    EXPECT_EQ(readBytes(data + "/Referat.rtf"), "edited by the office");
}

// Checks templates that are written out when used instead of at start-up. TREZANX3 becomes
// Anx30.rtf, which is Anx3 followed by the number 0. Keys that are unknown or belong to the data
// folder give an empty path.
TEST_F(StoreTest, PerUseTemplatesGoToFreshWorkFiles) {
    const QString first = WriteTemplateWorkFile(ctx.tempFolder, "TREZANX3");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.endsWith("/TmpL226/Anx30.rtf")) << first.toStdString();
    EXPECT_EQ(readBytes(first), embedded(entry("TREZANX3")));
    EXPECT_TRUE(WriteTemplateWorkFile(ctx.tempFolder, "REFERAT").isEmpty()); // lives in the data folder
    EXPECT_TRUE(WriteTemplateWorkFile(ctx.tempFolder, "NOSUCH").isEmpty());
}

// The first menu whose title is text, searched depth first.
QMenu* findMenu(QMenu* root, const QString& text) {
    for (QAction* a : root->actions()) {
        if (QMenu* m = a->menu()) {
            // Looks inside a submenu before moving to its next sibling. Entries without a submenu
            // have a null menu() and are passed over.
            if (m->title() == text) return m;
            if (QMenu* deeper = findMenu(m, text)) return deeper;
        }
    }
    // Null means not found. trigger checks for it, while the menu test below uses the result
    // directly.
    return nullptr;
}

// Runs one action of one template's submenu. The submenu has to be found first, because the action
// texts are the same under different templates and would not identify one alone.
void trigger(QMenu* root, const QString& entry, const QString& action) {
    QMenu* m = findMenu(root, entry);
    ASSERT_NE(m, nullptr) << entry.toStdString();
    for (QAction* a : m->actions())
        if (a->text() == action) {
            a->trigger();
            return;
        }
    FAIL() << action.toStdString();
}

// Ten top entries cover eleven templates because "Model Cerere" splits into a full and a short
// form. The submenu check takes one nested and one top-level template as examples.
TEST_F(StoreTest, MenuHoldsElevenTemplatesEachWithItsTwoEntries) {
    QWidget parent;
    QMenu menu;
    FillModeleMenu(&menu, &parent);
    QStringList top;
    for (QAction* a : menu.actions())
        top << a->text();
    EXPECT_EQ(top, (QStringList{"Model Cerere", "Model Ancheta", "Model Referat", "Stat de plata",
                                "Model Dispozitie Unica Stabilire", "Model Dispozitie Separata Stabilire",
                                "Model Dispozitie de Modificare", "Model Dispozitie de Incetare",
                                "Model Dispozitie Respingere", "Model Raport Banci"}));
    QStringList cerere;
    for (QAction* a : findMenu(&menu, "Model Cerere")->actions())
        cerere << a->text();
    EXPECT_EQ(cerere, (QStringList{"Forma completa", "Forma prescurtata"}));
    for (const QString& leaf : {QString("Forma completa"), QString("Model Raport Banci")}) {
        QStringList sub;
        for (QAction* a : findMenu(&menu, leaf)->actions())
            sub << a->text();
        EXPECT_EQ(sub, (QStringList{"Modifica modelul", "Refa modelul initial"}));
    }

    // "Modifica modelul": the warning, then the data-folder file handed to the desktop.
    ASSERT_TRUE(ExtractMissingFiles(program, data));
    // The answer must be queued before the action runs, as the message is shown and answered
    // inside trigger.
    Seams::pushAnswer(kResOk);
    trigger(&menu, "Model Referat", "Modifica modelul");
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].title, "Modificare formulare");
    EXPECT_TRUE(Seams::messages()[0].text.startsWith("Dupa modificare, apasati SAVE!\r"));
    EXPECT_EQ(Seams::openedDocuments(), QStringList{data + "/Referat.rtf"});
}

// Tries the restore three times on the same edited file: refused by the user, blocked by a lock,
// and finally carried out. The content is compared after each, so an early overwrite would show.
TEST_F(StoreTest, RefaModeleRestoresOnDaOnlyAndRefusesAnOpenTemplate) {
    QWidget parent;
    QMenu menu;
    FillModeleMenu(&menu, &parent);
    ASSERT_TRUE(ExtractMissingFiles(program, data));
    const QString referat = data + "/Referat.rtf";
    const QByteArray original = readBytes(referat);

    writeBytes(referat, "edited");
    Seams::pushAnswer(kResNu);
    trigger(&menu, "Model Referat", "Refa modelul initial");
    EXPECT_EQ(readBytes(referat), "edited");
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].title, "Refacere model");
    EXPECT_EQ(Seams::messages()[0].text,
              "Doriti readucerea modelului de Referat la forma initiala?\r( Acesta trebuie sa fie inchis! )");

    { // Open in a word processor: another process holds a record lock on it.
        // The lock has to come from another process, because record locks of one process do not
        // conflict with each other.
        QProcess holder;
        holder.start(TERMIVA_PYTHON, {"-c",
                                      "import fcntl,sys,time\n"
                                      "f=open(sys.argv[1],'r+'); fcntl.lockf(f, fcntl.LOCK_EX)\n"
                                      "print('locked', flush=True); time.sleep(60)",
                                      referat});
        // The script prints a word once it holds the lock. Waiting for that output keeps the
        // restore from running before the file is locked.
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        // Clears the message of the first attempt, so the count of 2 below means the question and
        // the error.
        Seams::reset();
        Seams::pushAnswers({kResDa, kResOk});
        trigger(&menu, "Model Referat", "Refa modelul initial");
        // Ending the process releases its lock, and waiting for it makes sure the file is free
        // before the last attempt.
        holder.kill();
        holder.waitForFinished();
    }
    EXPECT_EQ(readBytes(referat), "edited");
    ASSERT_EQ(Seams::messages().size(), 2);
    EXPECT_EQ(Seams::messages()[1].title, "Initializare model");
    EXPECT_EQ(Seams::messages()[1].text,
              "\rModelul de Referat este deschis!\rInchideti-l si mai incercati odata!");
    EXPECT_EQ(Seams::messages()[1].kind, kMsgError);

    Seams::reset();
    Seams::pushAnswers({kResDa, kResOk});
    trigger(&menu, "Model Referat", "Refa modelul initial");
    EXPECT_EQ(readBytes(referat), original);
    ASSERT_EQ(Seams::messages().size(), 2);
    EXPECT_EQ(Seams::messages()[1].title, "Refacere Model");
    EXPECT_EQ(Seams::messages()[1].text, "\rModelul de Referat a fost refacut!");
}

// Without a file of its own in the data folder, the embedded text is written to a work file and
// opened. Once HG1073.pdf exists there, that path is opened directly, which its different content
// and path make visible.
TEST_F(StoreTest, ShowPdfPrefersTheOfficialTextInTheDataFolder) {
    ShowPDF("L226");
    ASSERT_EQ(Seams::openedDocuments().size(), 1);
    const QString own = Seams::openedDocuments()[0];
    EXPECT_TRUE(own.endsWith("/TmpL226/Lege0.pdf")) << own.toStdString();
    EXPECT_TRUE(readBytes(own).startsWith("%PDF"));
    EXPECT_EQ(readBytes(own), embedded(entry("L226")));

    writeBytes(data + "/HG1073.pdf", "%PDF official");
    ShowPDF("HG1073");
    EXPECT_EQ(Seams::openedDocuments().last(), data + "/HG1073.pdf");
    ShowPDF("CEREREPDF");
    EXPECT_EQ(readBytes(Seams::openedDocuments().last()), embedded(entry("CEREREPDF")));
    EXPECT_TRUE(Seams::messages().isEmpty());
}

// The opener is installed before OpenDoc is called, and the document then shows up in the recorded
// list under its own path.
TEST_F(StoreTest, RtfDocumentsOpenThroughTheDesktopSeam) {
    InstallRtfDocumentOpener();
    TRTFReplace rtf;
    rtf.RTFDest = data + "/C12.rtf";
    writeBytes(rtf.RTFDest, "{}");
    EXPECT_TRUE(rtf.OpenDoc());
    EXPECT_EQ(Seams::openedDocuments(), QStringList{data + "/C12.rtf"});
}

// When no program opens a document or a PDF, the clerk is told so, with the file named.
TEST_F(StoreTest, NoProgramToOpenADocumentIsSaid) {
    InstallRtfDocumentOpener();
    // Makes the desktop report failure, which should reach the caller as false and the user as a
    // single warning.
    Seams::setOpenResult(false);
    TRTFReplace rtf;
    rtf.RTFDest = data + "/C12.rtf";
    writeBytes(rtf.RTFDest, "{}");
    EXPECT_FALSE(rtf.OpenDoc());
    ASSERT_EQ(Seams::messages().size(), 1);
    EXPECT_EQ(Seams::messages()[0].kind, kMsgWarning);
    EXPECT_EQ(Seams::messages()[0].buttons, kBtnOk);
    EXPECT_EQ(Seams::messages()[0].text,
              "\rNu exista niciun program care sa deschida fisierele RTF!\rDocumentul a fost scris "
              "in\r" +
                  QDir::toNativeSeparators(rtf.RTFDest));

    ShowPDF("L226");
    // Messages add up within a test, so the PDF warning is the second one and has index 1.
    ASSERT_EQ(Seams::messages().size(), 2);
    EXPECT_TRUE(
        Seams::messages()[1].text.startsWith("\rNu exista un program pentru afisarea fisierelor PDF!"));
}

// Finds the menu by its object name among the button's children, so both the name "Pop1" and the
// ownership are fixed by this test. The 10 actions match the top level checked in the menu test.
TEST_F(StoreTest, ModeleButtonShowsItsMenuBelowIt) {
    QWidget form;
    QPushButton* b = MakeModeleButton(&form);
    EXPECT_EQ(b->objectName(), "ModeleB");
    EXPECT_EQ(b->text(), "Modifica modele de listare");
    auto* pop = b->findChild<QMenu*>("Pop1");
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->actions().size(), 10);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // test discovery runs without the CTest setting
    // The tests create widgets and menus, which need a QApplication. It lives on the stack of
    // main, so it exists before the first test and outlasts the last.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
