// Safe file and sheet names, the report snapshot, output folders and whole-file writes.
#include "ReportKit.h"
#include "RegisterTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace reports;

// Checks the helpers the reports write through: stored texts turned into file and sheet names, a
// query copied into a snapshot table, and writers that replace old output only with complete new
// output. OutputFolder and NewFiles share one order of calls: begin or create, then write, then
// commit; an object that goes out of scope without commit must leave the old output as it was and
// remove its own. The tests therefore use inner blocks to end these objects at a chosen point,
// then list the folder, hidden entries included, to catch leftovers.
TEST(SafeFileName, TurnsStoredTextsIntoNames) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"E.ON ENERGIE ROMANIA", "E.ON ENERGIE ROMANIA"},
        {"A/B", "A_B"},
        {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
        {"tab\there\nline", "tab_here_line"},
        {"FURNIZOR SRL. . ", "FURNIZOR SRL"},
        {"", "nespecificat"},
        {"   ", "nespecificat"},
        {"...", "nespecificat"},
        {". .", "nespecificat"},
        {"..", "nespecificat"},
        {"O'Neil", "O'Neil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Diacritics are kept: they are legal in file names everywhere.
    EXPECT_EQ(SafeFileName(QStringLiteral("T\u00C2RGU-OCNA")), QStringLiteral("T\u00C2RGU-OCNA"));
}

// One SheetNames object remembers the names it has given and compares them after cleaning,
// ignoring case. A/B becomes A_B; a/b becomes a_b, which collides and gets (2); a later A_B gets
// (3). Spreadsheet programs refuse two sheets whose names differ only in case.
TEST(SheetNames, CleansCutsAndNumbersRepeats) {
    SheetNames names;
    EXPECT_EQ(names.take(QStringLiteral("A/B")), QStringLiteral("A_B"));
    EXPECT_EQ(names.take(QStringLiteral("a/b")), QStringLiteral("a_b (2)")); // same ignoring case
    EXPECT_EQ(names.take(QStringLiteral("A_B")), QStringLiteral("A_B (3)"));
    // Each forbidden character becomes its own underscore and is not merged with its neighbours:
    // seven characters go in and seven come out.
    EXPECT_EQ(names.take(QStringLiteral("[x]:*?\\")), QStringLiteral("_x_____"));
    EXPECT_EQ(names.take(QStringLiteral("   ")), QStringLiteral("nespecificata"));
    EXPECT_EQ(names.take(QString()), QStringLiteral("nespecificata (2)"));
    // The second argument replaces the default name for an empty text. Foaie was not taken before,
    // so it gets no number.
    EXPECT_EQ(names.take(QString(), QStringLiteral("Foaie")), QStringLiteral("Foaie"));
    EXPECT_EQ(names.take(QStringLiteral("'citat'")), QStringLiteral("citat"));

    const QString longName = QStringLiteral("SOCIETATEA NATIONALA DE GAZE NATURALE SA");
    // The text has 40 characters and a sheet name may have 31. The repeat must make room for its
    // suffix: 27 characters of the text plus the 4 of " (2)".
    const QString first = names.take(longName);
    EXPECT_EQ(first, longName.left(31));
    const QString second = names.take(longName);
    EXPECT_EQ(second.size(), 31);
    EXPECT_TRUE(second.endsWith(QStringLiteral(" (2)"))) << second.toStdString();
    EXPECT_NE(first.toCaseFolded(), second.toCaseFolded());
    // From the tenth use on the suffix has 5 characters, as in " (10)", so the text must be cut to
    // 26; a fixed cut of 27 would give 32.
    for (int i = 3; i <= 12; ++i)
        EXPECT_LE(names.take(longName).size(), 31);
}

class SnapshotTest : public RegisterTestFixture {};

TEST_F(SnapshotTest, CopiesOnceWithBoundValuesAndDropsTheCopy) {
    // Only this application passes the query below: the second has the excluded supplier and the
    // third another month. Its apostrophe checks that the supplier's name comes through the copy
    // whole.
    addApplication(
        24263,
        {{"SUBSEMN", "POPESCU ION"}, {"FURNG", "O'GAZ"}, {"CUANTUM", 250}, {"DATADISP", QDate(2022, 1, 5)}});
    addApplication(24263, {{"SUBSEMN", "IONESCU ANA"}, {"FURNG", "ALT FURNIZOR"}, {"CUANTUM", 180.5}});
    addApplication(24264, {{"SUBSEMN", "ALTA LUNA"}, {"FURNG", "O'GAZ"}, {"CUANTUM", 100}});
    QString path;
    {
        // The inner block ends the snapshot's life, so the checks after it can see that both its
        // file and its table are gone. The path is kept outside for that reason.
        ReportSnapshot snap(db(), ctx.tempFolder + QStringLiteral("/raport"));
        QString error;
        ASSERT_TRUE(
            snap.copy(QStringLiteral("SELECT NRCRT, SUBSEMN AS TITULAR, FURNG, CUANTUM, DATADISP FROM Cereri "
                                     "WHERE LUNACRT=?1 AND FURNG<>?2"),
                      {24263, QStringLiteral("ALT FURNIZOR")}, &error))
            << error.toStdString();
        EXPECT_EQ(snap.rowCount(), 1);
        path = snap.path();
        EXPECT_TRUE(QFileInfo::exists(path));
        // The copy does not follow later saves of another workstation.
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE Cereri SET CUANTUM=999 WHERE LUNACRT=24263")));
        // Reads the copy after the original was changed to 999, so CUANTUM must still be 250. The
        // query is declared after snap and is therefore destroyed first, before the snapshot drops
        // the table it reads.
        sql::Query q(db(),
                     QStringLiteral("SELECT TITULAR, FURNG, CUANTUM, DATADISP FROM %1").arg(snap.table()));
        ASSERT_TRUE(q.exec());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text("TITULAR"), QStringLiteral("POPESCU ION"));
        EXPECT_EQ(q.text("FURNG"), QStringLiteral("O'GAZ"));
        EXPECT_EQ(q.integer("CUANTUM"), 250);
        EXPECT_EQ(q.date("DATADISP"), QDate(2022, 1, 5));
        EXPECT_FALSE(q.next());
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    for (const QString& t : db().tableNames())
        EXPECT_FALSE(t.startsWith(QStringLiteral("Snap"), Qt::CaseInsensitive)) << t.toStdString();
}

// A computed column is refused even when its alias is the name of a real one, and the error names
// that column. After a failed copy table() stays empty, so there is no half-made table to query.
TEST_F(SnapshotTest, RefusesComputedColumnsAndBadSql) {
    ReportSnapshot snap(db(), ctx.tempFolder);
    QString error;
    EXPECT_FALSE(snap.copy(QStringLiteral("SELECT LOCALIT||' '||ADRESA AS ADRESA FROM Cereri"), {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ADRESA"))) << error.toStdString();
    EXPECT_FALSE(snap.copy(QStringLiteral("SELECT NIMIC FROM Cereri"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(snap.table().isEmpty());
}

TEST(OutputFolder, ReplacesTheOldFolderOnlyWhenTheNewOneIsWhole) {
    QTemporaryDir dir;
    // The parent folder iesire does not exist yet, and the writer has to cope with that on its
    // first run.
    const QString target = dir.path() + QStringLiteral("/iesire/GAZ_AJPIS");
    QString error;
    {
        OutputFolder out(target);
        ASSERT_TRUE(out.begin(&error)) << error.toStdString();
        ASSERT_TRUE(WriteFileAtomically(out.path() + QStringLiteral("/vechi.xls"), "1", &error));
        EXPECT_FALSE(QFileInfo::exists(target)); // not there until commit
        ASSERT_TRUE(out.commit(&error)) << error.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/vechi.xls")));
    {
        OutputFolder out(target);
        // This block ends without commit on purpose: nou.xls must disappear with the object and
        // vechi.xls must remain.
        ASSERT_TRUE(out.begin(&error));
        ASSERT_TRUE(WriteFileAtomically(out.path() + QStringLiteral("/nou.xls"), "2", &error));
        EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/vechi.xls"))); // old one intact meanwhile
        // An unfinished run leaves the old folder as it was.
    }
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/vechi.xls")));
    // Hidden entries are listed too, so a working folder left beside the target would show up as a
    // second name.
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/iesire"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("GAZ_AJPIS")});
    {
        OutputFolder out(target);
        ASSERT_TRUE(out.begin(&error));
        ASSERT_TRUE(WriteFileAtomically(out.path() + QStringLiteral("/nou.xls"), "2", &error));
        ASSERT_TRUE(out.commit(&error));
        // Before commit path() gives the working folder, afterwards the target itself; a caller
        // that keeps the earlier value would hold an outdated path.
        EXPECT_EQ(out.path(), QDir::cleanPath(target));
    }
    // The folder is replaced as a whole and not merged, so a file that only the old report had is
    // gone.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/vechi.xls")));
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/nou.xls")));
    EXPECT_EQ(QDir(dir.path() + QStringLiteral("/iesire"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("GAZ_AJPIS")});
}

TEST(OutputFolder, AFileInTheWayIsNotReplaced) {
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/GAZ_AJPIS");
    ASSERT_TRUE(WriteFileAtomically(target, "nu e dosar", nullptr));
    OutputFolder out(target);
    QString error;
    // begin succeeds although a plain file has the target's name; the refusal comes at commit, so
    // callers have to check that result as well.
    ASSERT_TRUE(out.begin(&error));
    EXPECT_FALSE(out.commit(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("nu poate fi inlocuit"))) << error.toStdString();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("nu e dosar"));
}

TEST(WriteFileAtomically, ReplacesWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/a.csv");
    QString error;
    ASSERT_TRUE(WriteFileAtomically(target, "unu\r\n", &error));
    ASSERT_TRUE(WriteFileAtomically(target, "doi\r\n", &error));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("doi\r\n"));
    // A missing folder is not created but reported as an error, and the listing below shows that
    // no temporary file stays behind from any of the three writes.
    EXPECT_FALSE(WriteFileAtomically(dir.path() + QStringLiteral("/lipsa/a.csv"), "x", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Nu pot scrie")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.csv")});
}

TEST(NewFiles, TargetsChangeOnlyAtCommitAndNothingElseIsLeft) {
    QTemporaryDir dir;
    const QString a = dir.path() + QStringLiteral("/F2201_1.xml"),
                  b = dir.path() + QStringLiteral("/F2201_2.xml");
    ASSERT_TRUE(WriteFileAtomically(a, "vechi", nullptr));
    // Narrowed to the owner here, so that the end of the test can tell whether the new file took
    // over the old one's permissions.
    QFile(a).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // A file that cannot be opened reads as "(lipsa)", which keeps a missing file apart from an
    // empty one.
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(lipsa)");
    };
    const auto names = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); };
    QString error;
    {
        NewFiles files;
        // create returns a number that append uses to name the file; a negative one means failure,
        // with the reason in error.
        const int one = files.create(a, &error), two = files.create(b, &error);
        ASSERT_TRUE(one >= 0 && two >= 0) << error.toStdString();
        ASSERT_TRUE(files.append(one, "nou ", &error) && files.append(one, "1", &error));
        ASSERT_TRUE(files.append(two, QByteArray(3 << 20, 'x'), &error)); // past the part the disk starts on
        EXPECT_EQ(read(a), QByteArray("vechi"));
        EXPECT_EQ(names().size(), 3); // the two new files beside the old one
        // Not committed: the old file stays as it was and the new ones go.
    }
    EXPECT_EQ(names(), QStringList{QStringLiteral("F2201_1.xml")});
    EXPECT_EQ(read(a), QByteArray("vechi"));
    // A replaced file left under its hidden name by a run that ended before removing it.
    ASSERT_TRUE(WriteFileAtomically(dir.path() + QStringLiteral("/.F2201_1.xml.vechi0"), "ramas", nullptr));
    {
        // The replacement runs with the hidden name .F2201_1.xml.vechi0 already taken. commit must
        // still succeed, and that leftover has to be gone by the final listing.
        NewFiles files;
        const int one = files.create(a, &error), two = files.create(b, &error);
        ASSERT_TRUE(files.append(one, "nou 1", &error) && files.append(two, "nou 2", &error));
        QStringList renamed;
        ASSERT_TRUE(files.commit(&renamed, &error)) << error.toStdString();
        // The renamed files are reported with their target paths, in the order they were created.
        EXPECT_EQ(renamed, (QStringList{a, b}));
    }
    // The replaced file goes in the background.
    WaitForReplacedFiles();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("F2201_1.xml"), QStringLiteral("F2201_2.xml")}));
    EXPECT_EQ(read(a), QByteArray("nou 1"));
    EXPECT_EQ(read(b), QByteArray("nou 2"));
    // The replaced file keeps its permissions (no reading by others).
    EXPECT_FALSE(QFile(a).permissions() & (QFile::ReadGroup | QFile::ReadOther));
    // F2201_2.xml replaced nothing and so had no permissions to take over; its owner must still be
    // able to read it.
    EXPECT_TRUE(QFile(b).permissions() & QFile::ReadOwner);
    // A folder that does not exist: refused, with the file's name.
    NewFiles files;
    EXPECT_LT(files.create(dir.path() + QStringLiteral("/nu/exista.xml"), &error), 0);
    EXPECT_TRUE(error.contains(QStringLiteral("exista.xml"))) << error.toStdString();
}
