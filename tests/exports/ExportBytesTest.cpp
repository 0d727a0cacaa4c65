// The ANPIS and F2201 files compared byte for byte with the files this program wrote before their
// builders were made faster (tests/exports/golden): every value form of the register, a household
// without members, names with diacritics, characters XML forbids and ties in the people's order.
#include "AnpisXml.h"
#include "ExportWork.h"
#include "F2201Xml.h"
#include "Months.h"
#include "PyRegister.h"
#include "ReportKit.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

// Guards the exact output of the ANPIS and F2201 exports. Small registers are compared with stored
// files, large F2201 files with stored SHA-256 sums, and ANPIS files written by anpis::Export with
// the document anpis::BuildDocument makes in memory from the same request. F2201 goes through
// three calls in order: ReadPeople, BuildDocuments, WriteDocuments. This fixed time is handed to
// BuildDocuments in place of the clock, so a change to it can change the expected bytes.
const QDateTime kNow(QDate(2022, 1, 25), QTime(9, 15, 0));

// The path is joined by the compiler from adjacent literals, so TERMIVA_SOURCE_DIR has to be
// defined as a quoted string.
QByteArray Golden(const char* name) {
    QFile f(QStringLiteral(TERMIVA_SOURCE_DIR "/tests/exports/golden/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts @OUT@ in place of the absolute output folder, so the result does not depend on where the
// tests run. The stored files and sums were made with the same token: changing it, or passing
// another folder than the one exported to, breaks the comparisons.
QByteArray Written(const QString& path, const QString& folder) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The schema location names the folder the files went to.
    return f.readAll().replace(QDir(folder).absolutePath().toUtf8(), "@OUT@");
}

} // namespace

class ExportBytesTest : public PyRegisterTest {
public:
    // The ANPIS register, and households that try the text paths: diacritics, quotes, controls,
    // blanks, a member whose name has no blank, people of one application sharing a name.
    void writeRegister() {
        write(QStringLiteral("anpis"));
        QString error;
        // The first row carries the awkward text: char(1) is forbidden in XML while char(9) is
        // allowed, and blanks surround the address. Its amounts agree with each other: 2000.75 / 4
        // members is 500.19, and 96.5 * 2 months is 193. The second row leaves its dates null and
        // has the lower NR_CERE, 6 against 7, so the order of registration differs from the order
        // of NRCRT.
        const char* apps[] = {
            "INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, SUBSEMN, CNP, LOCALIT, ADRESA, NR_MEMBRI, TVENIT, "
            "VENITM, CUANTUM, NR_LUNI, TOTAL, NR_CERE, DATACERE, DATADISP, NR_DISP, STATUT, CNPE, FURNE, "
            "PODE, "
            "CODCLE, SUMAE, SUMAL, STCIV, SITPROF, NRCAM, COPII14, COPII18) VALUES (20, 24264, 24264, "
            "'ŞTEFĂNESCU ÎON', '1850505123456', 'Târgu \"Nou\"', ' Str. Ţării' || char(1) || char(9) || 'nr. "
            "2 ', "
            "4, 2000.75, 500.19, 96.5, 2, 193, 7, '2022-01-07', '2022-01-31', 'D/7', 'APROBAT', "
            "'2850505123457', "
            "'ELECTRICA <SA>', 'P&E', '', 12.5, 0.49, 'V', 'pensionar', 2, 2, 1)",
            "INSERT INTO Cereri (NRCRT, LUNACRT, LUNADEC, SUBSEMN, CNP, NR_MEMBRI, CUANTUM, NR_CERE, STATUT) "
            "VALUES (21, 24264, 24264, 'FARA DATE', '', 0, 0, 6, 'APROBAT')"};
        for (const char* sql : apps)
            ASSERT_TRUE(db().exec(QString::fromUtf8(sql), {}, &error)) << error.toStdString();
        // Members 21 and 23 share a name within application 20 and differ in CNP, role and income,
        // so an unstable order between them would change the bytes. Incomes of 0.005, 1e6 and -1
        // try the number format at its edges, and member 24 has a single blank for a name and no
        // CNP.
        const struct {
            int nrom, nrcrt;
            const char *name, *cnp, *role;
            double income;
        } members[] = {{20, 20, "ŞTEFĂNESCU ÎON", "1850505123456", "beneficiar", 200.5},
                       {21, 20, "ŞTEFĂNESCU ANA MARIA", "2850505123457", "sotie", 0.005},
                       {22, 20, "ZOE", "6150505123458", "copil", 0},
                       {23, 20, "ŞTEFĂNESCU ANA MARIA", "2850505123459", "bunica", 1e6},
                       {24, 21, " ", "", "", -1}};
        for (const auto& m : members)
            ASSERT_TRUE(
                db().exec(QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, CALITATE, VENIT) "
                                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                          {m.nrom, m.nrcrt, QString::fromUtf8(m.name), QString::fromLatin1(m.cnp),
                           QString::fromLatin1(m.role), m.income},
                          &error))
                << error.toStdString();
    }
};

TEST_F(ExportBytesTest, AnpisAndF2201FilesAreTheSameBytes) {
    writeRegister();
    // The place name has a diacritic here, unlike in the other tests, so text from the request is
    // checked for its encoding as well as text from the register.
    const anpis::Request request{QStringLiteral("CLUJ"), QStringLiteral("4305857"),
                                 QStringLiteral("Sâncraiu"), QStringLiteral("01.2022"), 250};
    const anpis::Result r = anpis::Export(db(), request, out);
    ASSERT_EQ(r.status, anpis::Status::Written) << r.message.toStdString();
    EXPECT_EQ(Written(r.path, out), Golden("Date_4305857v2.xml"));

    std::vector<f2201::Person> people;
    QString error;
    ASSERT_TRUE(f2201::ReadPeople(db(), ExportWorkFolder(ctx.tempFolder),
                                  MonthCode(QStringLiteral("01.2022")), &people, &error))
        << error.toStdString();
    const auto docs = f2201::BuildDocuments(people, out, QStringLiteral("4305857"), kNow);
    // The null argument stands where the large test passes a list to collect the written paths;
    // here the file is found by its name, F2201_1.xml.
    ASSERT_TRUE(f2201::WriteDocuments(out, docs, nullptr, &error)) << error.toStdString();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(Written(QDir(out).filePath(QStringLiteral("F2201_1.xml")), out), Golden("F2201_1.xml"));
}

TEST_F(ExportBytesTest, LargeExportsAreTheSameBytes) {
    write(QStringLiteral("people"), {QStringLiteral("1002")});
    std::vector<f2201::Person> people;
    QString error;
    ASSERT_TRUE(f2201::ReadPeople(db(), ExportWorkFolder(ctx.tempFolder),
                                  MonthCode(QStringLiteral("03.2026")), &people, &error))
        << error.toStdString();
    const auto docs = f2201::BuildDocuments(people, out, QStringLiteral("4305857"), kNow);
    QStringList written;
    ASSERT_TRUE(f2201::WriteDocuments(out, docs, &written, &error)) << error.toStdString();
    // Checked with ASSERT because the loop below indexes written and sums up to 2.
    ASSERT_EQ(written.size(), 3);
    // The files are large: their SHA-256 sums, as written by the earlier builder.
    const char* sums[] = {
        "57c7db95bf9e5f017916de9174f371072effdebf388e61019e4081cef9cfd84c",
        "6fc64f532657ffb284c3076039e776870b3fc8ff4aebdf579571191fb1333415",
        "b267edf5f5f7c50d115287ebc9d97ce63d4333cb5edf65eb66affb5ae73a55f2",
    };
    // The sums stand in the order in which WriteDocuments lists its files. The file number is
    // printed from 1, as in the file names.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(QCryptographicHash::hash(Written(written[k], out), QCryptographicHash::Sha256).toHex(),
                  QByteArray(sums[k]))
            << k + 1;
    // Nothing but the files is left in the folder.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // The ANPIS file of as many applications is written in parts: the same bytes as built whole.
    const anpis::Request request{QStringLiteral("CLUJ"), QStringLiteral("4305857"),
                                 QStringLiteral("Sancraiu"), QStringLiteral("03.2026"), 250};
    QByteArray whole;
    int count = 0;
    // The document held in memory is the reference for the file that Export writes below.
    ASSERT_EQ(anpis::BuildDocument(db(), request, &whole, &count, &error), anpis::Status::Written);
    EXPECT_EQ(count, 1002);
    const anpis::Result r = anpis::Export(db(), request, out);
    ASSERT_EQ(r.status, anpis::Status::Written) << r.message.toStdString();
    QFile file(r.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), whole);
    // Equality alone would not notice if both ways stopped early, so the closing tags are checked
    // too.
    EXPECT_TRUE(whole.endsWith("\n  </cereri>\n</date>\n"));
}

TEST_F(ExportBytesTest, MembersReadWhileTheFileIsWrittenLandUnderTheirApplications) {
    // 1500 applications, the first 700 registered in the reverse order of their rows, so a part of
    // the file waits for members read late; 0 to 3 members each, in batches across several parts.
    write(QStringLiteral("people"), {QStringLiteral("1500")});
    QString error;
    // Maps 1 to 700 and 700 to 1, so the numbers stay unique and those from 701 on are untouched.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE Cereri SET NR_CERE = 701 - NR_CERE WHERE NR_CERE <= 700"),
                          {}, &error))
        << error.toStdString();
    // Each application gets NRCRT % 4 members, so one in four has none. NROM stays unique because
    // k is at most 2: application 7 gets 70, 69 and 68, with k = 0, the beneficiar, on the
    // highest. Income follows NRCRT % 7, so application 5 has one member with 502.5. Members put
    // under the wrong application would therefore show in their names and mostly in their incomes.
    ASSERT_TRUE(db().exec(
        QStringLiteral("INSERT INTO Oameni (NROM, NRCRT, TITULAR, CNP, VENIT, CALITATE) "
                       "SELECT 10 * NRCRT - k, NRCRT, SUBSEMN || ' ' || k, CNP, (NRCRT % 7) * 100.5, "
                       "CASE k WHEN 0 THEN 'beneficiar' ELSE 'copil' END FROM Cereri, "
                       "(SELECT 0 AS k UNION ALL SELECT 1 UNION ALL SELECT 2) WHERE k < NRCRT % 4"),
        {}, &error))
        << error.toStdString();
    const anpis::Request request{QStringLiteral("CLUJ"), QStringLiteral("4305857"),
                                 QStringLiteral("Sancraiu"), QStringLiteral("03.2026"), 250};
    QByteArray whole;
    ASSERT_EQ(anpis::BuildDocument(db(), request, &whole, nullptr, &error), anpis::Status::Written);
    // Every four consecutive applications have 0 + 1 + 2 + 3 = 6 members, and 375 such groups make
    // 2250. The blank after the tag name keeps closing tags and longer names out of the count.
    EXPECT_EQ(whole.count("<persoaneM "), 1500 / 4 * 6);
    // Written twice: the second time over the first file.
    for (int run = 0; run < 2; ++run) {
        const anpis::Result r = anpis::Export(db(), request, out);
        ASSERT_EQ(r.status, anpis::Status::Written) << r.message.toStdString();
        QFile file(r.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), whole) << run;
    }
    // Comes before the folder is listed because the second run replaced the first file, and the
    // list, hidden files included, may hold nothing but the final name.
    reports::WaitForReplacedFiles();
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Date_4305857v2.xml")});
}

TEST_F(ExportBytesTest, MembersThatDoNotComeInTheOrderOfTheirApplicationsAreReadAgainWhole) {
    write(QStringLiteral("textkeys"));
    const anpis::Request request{QStringLiteral("CLUJ"), QStringLiteral("4305857"),
                                 QStringLiteral("Sancraiu"), QStringLiteral("01.2022"), 250};
    QByteArray whole;
    QString error;
    ASSERT_EQ(anpis::BuildDocument(db(), request, &whole, nullptr, &error), anpis::Status::Written)
        << error.toStdString();
    // The count and the name below tie the reference to known content; comparing it with the file
    // alone would miss a member lost in both.
    EXPECT_EQ(whole.count("<persoaneM "), 18);
    EXPECT_TRUE(whole.contains("nume=\"FAMILIA10\" prenume=\"MEMBRU 0\""));
    const anpis::Result r = anpis::Export(db(), request, out);
    ASSERT_EQ(r.status, anpis::Status::Written) << r.message.toStdString();
    QFile file(r.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Export must reach the same bytes although the members do not arrive in the order of the
    // applications it is writing.
    EXPECT_EQ(file.readAll(), whole);
}
