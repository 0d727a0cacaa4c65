// The VMG and ASF imports over archives whose tables python3-dbf wrote and Python's zlib packed.
#include "Counters.h"
#include "ImportArchive.h"
#include "RegisterTestFixture.h"
#include "SafetySupport.h"

namespace {

// Imports archives built by a Python script and compares the resulting register rows with expected
// text. archive makes the input, ImportFromArchive loads it for a month, and rows turns a query
// into one string that is easy to compare. The tests cover a first import, a repeated one, the
// second source and failures that must leave the tables unchanged. Months are counted as year
// times 12 plus the month from 0, so 01.2022 is 2022 * 12 + 0 = 24264 and one less is December
// 2021.
constexpr int kJanuary = 24264; // 01.2022

struct ImportTest : RegisterTestFixture {
    // The extra word goes both into the file name and to the script as an argument. Thus vmg with
    // bad gives vmgbad.416 and does not overwrite the good vmg.416.
    QString archive(const QString& kind, const QString& extra = {}) {
        const QString path = dir.filePath(
            kind + extra + (kind == QLatin1String("vmg") ? QStringLiteral(".416") : QStringLiteral(".as2")));
        QStringList args{QStringLiteral(TERMIVA_SAFETY_TESTS "/make_import_archive.py"), kind, path};
        if (!extra.isEmpty()) args << extra;
        const ProcessRun r = Python(args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        return path;
    }
    // Joins cells with commas and rows with semicolons, without quoting. An empty cell shows as
    // two commas in a row, and a query that fails gives an empty string, which cannot match an
    // expected row.
    QString rows(const QString& sqlText) {
        sql::Query q(db(), sqlText);
        QStringList out;
        if (q.exec())
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.columnCount(); ++i)
                    cells << q.value(i).toString();
                out << cells.join(u',');
            }
        return out.join(u';');
    }
};

TEST_F(ImportTest, VmgFilesArriveWholeWithTheirMembersInOrder) {
    const ImportResult r =
        ImportFromArchive(ctx, ImportSource::Vmg, archive(QStringLiteral("vmg")), kJanuary);
    ASSERT_TRUE(r.ok) << r.message.toStdString() << r.detail.toStdString();
    EXPECT_EQ(r.title, QStringLiteral("Import din Legea 416"));
    EXPECT_EQ(r.message, QStringLiteral("\rCererile au fost importate cu succes!"));
    // Two files share number 5 and their date: each stays one application.
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT SUBSEMN, TITG, CNP, CNPG, LUNADEC, LUNACRT, ADRESA, NR_MEMBRI, TVENIT, L416, "
                  "ASF, NRCAM, CUANTUM, TOTAL, NR_LUNI, NR_DISP, NR_CERE, DATACERE, STATUT, CUAJUT, "
                  "STCIV, SITSCOL FROM Cereri ORDER BY NRCRT")),
              QStringLiteral(
                  "Popescu Ion,Popescu Ion,1800101010011,1800101010011,24265,24264,STR.LUNGA NR.5 AP.3,3,"
                  "300.75,X,,0,0,0,5,0,5,2022-01-10,APROBAT,X,1,3;"
                  "Ionescu Ana,Ionescu Ana,2800101010022,2800101010022,24265,24264,NR.5 AP.3,2,0,X,X,0,0,0,"
                  "5,0,5,2022-01-10,APROBAT,X,2,1"));
    // The join on NRCRT shows that the members hang on the right application even though both
    // files have number 5 and the same date. NROM gives the order in which they were added.
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT C.SUBSEMN, O.TITULAR, O.CNP, O.VENIT, O.CALITATE FROM Oameni O JOIN Cereri C "
                  "ON C.NRCRT=O.NRCRT ORDER BY O.NROM")),
              QStringLiteral("Popescu Ion,Popescu Ion,1800101010011,111,beneficiar;"
                             "Popescu Ion,Popescu Maria,2800101010055,22,partener;"
                             "Popescu Ion,Popescu Andrei,5100101010066,0,copil;"
                             "Ionescu Ana,Ionescu Ana,2800101010022,6,beneficiar;"
                             "Ionescu Ana,Ionescu Radu,1800101010077,0,partener;"
                             "Ionescu Ana,Ionescu Ilie,1500101010088,0,adult"));
    EXPECT_EQ(logLines().last(), QStringLiteral("Import date din L416."));
}

TEST_F(ImportTest, ASecondImportReplacesTheFlaggedRowsAndTheirDocuments) {
    // Typed in by hand with "Ajutor de incluziune": replaced as well, with its stored document.
    const qint64 typed = addApplication(kJanuary, {{QStringLiteral("SUBSEMN"), QStringLiteral("De mana")},
                                                   {QStringLiteral("L416"), QStringLiteral("X")}});
    insertMember(typed, {{QStringLiteral("TITULAR"), QStringLiteral("De mana")}});
    // Two rows that must survive: this one is of the same month but has no flag, the next is
    // flagged but belongs to the month before.
    const qint64 other =
        addApplication(kJanuary, {{QStringLiteral("SUBSEMN"), QStringLiteral("Fara ajutor")}});
    const qint64 lastMonth = addApplication(kJanuary - 1, {{QStringLiteral("L416"), QStringLiteral("X")}});
    // A stored document is tied to its application by the number in its name, so it has to go when
    // the row goes.
    WriteBytes(QDir(ctx.dataFolder).filePath(QStringLiteral("A%1.rtf").arg(typed)), "ancheta");
    ASSERT_TRUE(ResetCounters(ctx)); // as every start does: new rows numbered after these
    const QString a = archive(QStringLiteral("vmg"));
    ASSERT_TRUE(ImportFromArchive(ctx, ImportSource::Vmg, a, kJanuary).ok);
    const ImportResult again = ImportFromArchive(ctx, ImportSource::Vmg, a, kJanuary);
    ASSERT_TRUE(again.ok) << again.detail.toStdString();
    // The first import already removed the typed row, so the second finds just the two
    // applications the first one added.
    EXPECT_EQ(again.removed, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE LUNACRT=?1 AND L416='X'"), {kJanuary}),
              2);
    // Two imports without removal would leave 12 members, and the one typed by hand would make 13.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Oameni")), 6);
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM Cereri WHERE NRCRT IN (?1, ?2)"), {other, lastMonth}), 2);
    EXPECT_FALSE(QFileInfo::exists(QDir(ctx.dataFolder).filePath(QStringLiteral("A%1.rtf").arg(typed))));
}

TEST_F(ImportTest, AsfTakesTheLatestInquirysMembers) {
    const ImportResult r =
        ImportFromArchive(ctx, ImportSource::Asf, archive(QStringLiteral("asf")), kJanuary);
    ASSERT_TRUE(r.ok) << r.detail.toStdString();
    EXPECT_EQ(r.title, QStringLiteral("Import din ASF"));
    // Here the totals agree with the members below: 15.5 + 20 = 35.5 for Marin Elena and 7 for
    // Dobre Ana. ASF is marked on both, L416 on the second alone.
    EXPECT_EQ(
        rows(QStringLiteral(
            "SELECT SUBSEMN, ADRESA, NR_MEMBRI, TVENIT, L416, ASF, NRCAM, ASIG FROM Cereri ORDER BY NRCRT")),
        QStringLiteral("Marin Elena,STR.MARE NR.10 BL.A1 SC.B ET.2 AP.7,2,35.5,,X,2,;"
                       "Dobre Ana,STR.MICA NR.1,1,7,X,X,3,X"));
    EXPECT_EQ(rows(QStringLiteral("SELECT TITULAR, VENIT, CALITATE FROM Oameni ORDER BY NROM")),
              QStringLiteral("Marin Elena,15.5,beneficiar;Marin Fiica,20,copil;Dobre Ana,7,beneficiar"));
    EXPECT_EQ(logLines().last(), QStringLiteral("Import date din ASF."));
}

TEST_F(ImportTest, FailuresSayWhyAndLeaveTheRegisterAsItWas) {
    const QString good = archive(QStringLiteral("vmg"));
    ASSERT_TRUE(ImportFromArchive(ctx, ImportSource::Vmg, good, kJanuary).ok);
    // Taken after a successful import, so there are flagged rows for a failing import to remove.
    // They have to come back too, not just the new rows disappear.
    const QString before = rows(QStringLiteral("SELECT * FROM Cereri ORDER BY NRCRT")) +
                           rows(QStringLiteral("SELECT * FROM Oameni ORDER BY NROM"));
    auto unchanged = [&] {
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM Cereri ORDER BY NRCRT")) +
                      rows(QStringLiteral("SELECT * FROM Oameni ORDER BY NROM")),
                  before);
    };
    // A second file whose income no column can hold: the first file's rows go back out too.
    ImportResult r = ImportFromArchive(ctx, ImportSource::Vmg,
                                       archive(QStringLiteral("vmg"), QStringLiteral("bad")), kJanuary);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, QStringLiteral("Preluare L416"));
    unchanged();

    QByteArray cut = ReadBytes(good);
    cut.chop(4);
    WriteBytes(dir.filePath(QStringLiteral("cut.416")), cut);
    r = ImportFromArchive(ctx, ImportSource::Vmg, dir.filePath(QStringLiteral("cut.416")), kJanuary);
    EXPECT_EQ(r.message, QStringLiteral("\rArhiva este defecta!"));
    // A VMG archive is not an ASF register: no Anchete.
    r = ImportFromArchive(ctx, ImportSource::Asf, good, kJanuary);
    EXPECT_EQ(r.message, QStringLiteral("\rBaza de date ASF incompleta!"));
    EXPECT_EQ(r.title, QStringLiteral("Preluare ASF"));
    // An ASF archive read as VMG: its columns are not a VMG register's.
    r = ImportFromArchive(ctx, ImportSource::Vmg, archive(QStringLiteral("asf")), kJanuary);
    EXPECT_EQ(r.message, QStringLiteral("\rBaza de date L416 incompleta!"));
    unchanged();
    // Failed imports clear their unpacking folders as well.
    EXPECT_TRUE(QDir(ctx.tempFolder)
                    .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                    .filter(QStringLiteral("VMG"))
                    .isEmpty());
}

TEST(ImportRules, RolesAndAddresses) {
    // Codes 2 and 3 share one role, and codes without a role of their own, such as 7 and 0, become
    // adult.
    const QList<QPair<int, const char*>> roles = {{1, "beneficiar"}, {2, "partener"}, {3, "partener"},
                                                  {4, "copil"},      {7, "adult"},    {0, "adult"}};
    for (const auto& [code, role] : roles)
        EXPECT_EQ(KinshipRole(code), QLatin1String(role)) << code;
    // Empty parts are left out together with their labels: a street, number 5 and apartment 3 give
    // three parts, and without the street the text begins at NR.
    EXPECT_EQ(ImportAddress(QStringLiteral("Lunga"), QStringLiteral("5"), {}, {}, {}, QStringLiteral("3")),
              QStringLiteral("STR.LUNGA NR.5 AP.3"));
    EXPECT_EQ(ImportAddress({}, QStringLiteral("5"), {}, {}, {}, QStringLiteral("3")),
              QStringLiteral("NR.5 AP.3"));
    // Outer spaces and quotation marks are dropped, inner runs of spaces become one, and the name
    // is put in capitals.
    EXPECT_EQ(ImportAddress(QStringLiteral("  Mihai  \"Bravu\" "), {}, {}, {}, {}, {}),
              QStringLiteral("STR.MIHAI BRAVU"));
}

} // namespace
