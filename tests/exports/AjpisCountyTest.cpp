// The county's AJPIS report: file names, CSV files byte for byte, the workbooks read back.
#include "AjpisFixture.h"
#include "RawSettings.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace reports;

// Pins down the county report from its naming rules up to the command-line tool. The first test
// checks the functions that build file names, CSV fields and compensation levels; the next ones
// fill a register, run the builder and compare the CSV files as bytes and the workbooks through an
// outside reader. Two months are in play: the working month selects the rows, and the payment
// month passed to the builder names the files. The last test starts the tool as a separate
// process, so what it needs must first be stored in the data folder.
TEST(CountyNames, FollowTheCountysRules) {
    EXPECT_EQ(CountyAnnexName(2, QStringLiteral("SAT NOU"), 1, 2022),
              QStringLiteral("ANEXA_2_SATNOU_IANUARIE_2022"));
    // Annex names keep plain letters, digits and underscores: the accented letter and the hyphen
    // disappear without a replacement.
    EXPECT_EQ(CountyAnnexName(15, QStringLiteral("T\u00C2RGU-OCNA"), 3, 2022),
              QStringLiteral("ANEXA_15_TRGUOCNA_MARTIE_2022"));
    EXPECT_EQ(CountyAnnexName(14, QStringLiteral("sat_nou 2"), 12, 2023),
              QStringLiteral("ANEXA_14_SAT_NOU2_DECEMBRIE_2023"));
    // The folder name follows a looser rule than the file names: accents, hyphen and blanks stay.
    // A slash becomes an underscore, since it would otherwise split the name into two folders.
    EXPECT_EQ(CountyCsvFolderName(QStringLiteral("T\u00C2RGU-OCNA"), 3, 2022),
              QStringLiteral("T\u00C2RGU-OCNA AJUTOARE INCALZIRE MARTIE 2022"));
    EXPECT_EQ(CountyCsvFolderName(QStringLiteral("A/B"), 3, 2022),
              QStringLiteral("A_B AJUTOARE INCALZIRE MARTIE 2022"));

    // Commas must go because the CSV fields are written without quotes. Slashes, hyphens and
    // accented letters act as blanks, runs of blanks shrink to one and the ends are trimmed, so an
    // accented first letter simply vanishes while one inside a word leaves a gap.
    const struct {
        const char* in;
        const char* out;
    } fields[] = {
        {"Str. Lalelelor, nr. 5", "STR. LALELELOR NR. 5"},
        {"12/05.01.2022", "12 05.01.2022"},
        {"Ion-Vasile  Pop", "ION VASILE POP"},
        {"\u0218tefan \u0102rg\u0103", "TEFAN RG"},
        {"", ""},
    };
    for (const auto& f : fields)
        EXPECT_EQ(CountyCsvField(QString::fromUtf8(f.in)), QString::fromUtf8(f.out)) << f.in;
    // The level is the amount as a percentage of 250: 225 / 250 = 90.
    EXPECT_EQ(CompensationLevel(225), QStringLiteral("90.00"));
    EXPECT_EQ(CompensationLevel(250), QStringLiteral("100.00"));
    // The amount is rounded to whole lei before the division: 62 / 250 = 24.8 percent, where 62.5
    // would have given 25.
    EXPECT_EQ(CompensationLevel(62.5), QStringLiteral("24.80")); // 62.5 rounds to 62 (halves to even)
    EXPECT_EQ(CompensationLevel(63.5), QStringLiteral("25.60")); // 63.5 rounds to 64
}

class AjpisCountyTest : public AjpisFixture {};

TEST_F(AjpisCountyTest, WritesWorkbooksAndCsvFilesOfTheWorkingMonth) {
    in.monthLabel = QStringLiteral("02.2022");
    in.identity.primaria = QStringLiteral("T\u00C2RGU-OCNA");
    in.identity.judet = QStringLiteral("BACAU");
    in.identity.codjud = QStringLiteral("04");
    // Compensation 225 puts this row in annex 2 and the gas sum 20 puts it in annex 15. Status
    // MODIFICAT counts like APROBAT.
    add("02.2022", {{"SUBSEMN", "POPESCU ION"},
                    {"CNP", "1800101123456"},
                    {"LOCALIT", "T\u00C2RGU-OCNA"},
                    {"ADRESA", "Str. Lalelelor, nr. 5"},
                    {"CODCLG", "CL-1"},
                    {"PODG", "P1"},
                    {"NR_MEMBRI", 3},
                    {"VENITM", 250.5},
                    {"CUANTUM", 225},
                    {"NR_DISP", "12"},
                    {"DATADISP", QDate(2022, 1, 5)},
                    {"SUMAG", 20},
                    {"STATUT", "MODIFICAT"}});
    // Added second but expected first in annex 2, so the rows are ordered by name. Income and
    // household size are not given, so the fixture's 100 and 1 appear in the files.
    add("02.2022", {{"SUBSEMN", "ANTON ANA"},
                    {"CNP", "2800101123456"},
                    {"ADRESA", "Nr. 1"},
                    {"CUANTUM", 250},
                    {"SUMAL", 40},
                    {"STATUT", "APROBAT"}});
    // Neither this rejected application nor the one of the other month below may reach an annex,
    // although both hold amounts that would qualify.
    add("02.2022", {{"SUBSEMN", "RESPINS"}, {"CUANTUM", 250}, {"SUMAL", 40}, {"STATUT", "RESPINS"}});
    add("01.2022", {{"SUBSEMN", "ALTA LUNA"}, {"CUANTUM", 250}, {"SUMAL", 40}});

    QStringList captions;
    int steps = 0;
    // The 3 and 2022 are the payment month, March, while the rows come from 02.2022. The callback
    // adds the step flag as 0 or 1, so steps counts the calls where it was true.
    const ReportResult r = BuildAjpisCountyReport(db(), in, 3, 2022, out, [&](const QString& c, bool step) {
        captions << c;
        steps += step;
    });
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Annex 16 is announced although it ends up with no file, and the file announced as Annex 14
    // is named ANEXA_2.
    EXPECT_EQ(captions, (QStringList{" Generez Anexa 14...", " Generez Anexa 15...", " Generez Anexa 16...",
                                     " Generez Anexa 17..."}));
    EXPECT_EQ(steps, 3);
    const QString csvDir = QStringLiteral("T\u00C2RGU-OCNA AJUTOARE INCALZIRE MARTIE 2022");
    // Each workbook is followed by its CSV file, which sits in the county's subfolder. The paths
    // are relative to the output folder.
    EXPECT_EQ(
        r.files,
        (QStringList{"ANEXA_2_TRGUOCNA_MARTIE_2022.xls", csvDir + "/ANEXA_2_TRGUOCNA_MARTIE_2022.csv",
                     "ANEXA_15_TRGUOCNA_MARTIE_2022.xls", csvDir + "/ANEXA_15_TRGUOCNA_MARTIE_2022.csv",
                     "ANEXA_17_TRGUOCNA_MARTIE_2022.xls", csvDir + "/ANEXA_17_TRGUOCNA_MARTIE_2022.csv"}));
    // Opened without text mode, so the line ends are compared as they were written. It uses EXPECT
    // because an ASSERT cannot stand in a function that returns a value.
    auto bytes = [&](const QString& name) {
        QFile f(out + u'/' + csvDir + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    };
    // The place is put before the street when it is known, and its accented letter leaves a blank:
    // T RGU OCNA. ANTON ANA has no place, code, CLC or decision, so her address is just NR. 1 and
    // the other columns stay empty but keep their commas.
    EXPECT_EQ(bytes("ANEXA_2_TRGUOCNA_MARTIE_2022.csv").toStdString(),
              std::string(
                  "Nr,Titular,CNP,Adresa,Cod_furnizor_client,CLC,Nr_membrii,Venit_lunar_membru,DISPOZITIE,"
                  "Nivel _compensare,Cuantum_luna\r\n"
                  "1,2,3,4,5,6,7,8,9,10,11\r\n"
                  "1,ANTON ANA,2800101123456,NR. 1,,,1,100,,100.00,250\r\n"
                  "2,POPESCU ION,1800101123456,T RGU OCNA STR. LALELELOR NR. 5,CL 1,P1,3,250.5,12 05.01.2022,"
                  "90.00,225\r\n"));
    // Only the row with a gas sum is listed, numbered from 1 again, and the last column holds that
    // sum, 20, instead of the compensation of 225.
    EXPECT_EQ(
        bytes("ANEXA_15_TRGUOCNA_MARTIE_2022.csv").toStdString(),
        std::string("Nr,Titular,CNP,Adresa,Cod_furnizor_client,CLC,Nr_membrii,Venit_lunar_membru,DISPOZITIE,"
                    "Cuantum_max_luna\r\n"
                    "1,2,3,4,5,6,7,8,9,10\r\n"
                    "1,POPESCU ION,1800101123456,T RGU OCNA STR. LALELELOR NR. 5,CL 1,P1,3,250.5,12 "
                    "05.01.2022,20\r\n"));
    // This annex has no columns for supplier code and CLC, so its numbering row ends at 8.
    EXPECT_EQ(bytes("ANEXA_17_TRGUOCNA_MARTIE_2022.csv").toStdString(),
              std::string("Nr,Titular,CNP,Adresa,Dispozitie,Nr_membrii,Venit_lunar_membru,Cuantum_luna\r\n"
                          "1,2,3,4,5,6,7,8\r\n"
                          "1,ANTON ANA,2800101123456,NR. 1,,1,100,40\r\n"));

    const QJsonArray a2 = read(out + QStringLiteral("/ANEXA_2_TRGUOCNA_MARTIE_2022.xls"));
    EXPECT_EQ(text(a2, 1, 2, 1), QStringLiteral("Judet: BACAU"));
    EXPECT_EQ(text(a2, 1, 8, 1), QStringLiteral("luna 02 anul 2022")); // the data's month
    EXPECT_EQ(text(a2, 1, 11, 2), QStringLiteral("ANTON ANA"));
    // The workbook keeps the slash between decision number and date that the CSV file replaces
    // with a blank.
    EXPECT_EQ(text(a2, 1, 12, 9), QStringLiteral("12/05.01.2022"));
    const QJsonArray a15 = read(out + QStringLiteral("/ANEXA_15_TRGUOCNA_MARTIE_2022.xls"));
    ASSERT_EQ(a15.size(), 1); // the supplier sheet is dropped
    EXPECT_EQ(text(a15, 1, 2, 1), QStringLiteral("Judetul 04   BACAU"));
    EXPECT_EQ(text(a15, 1, 10, 2), QStringLiteral("POPESCU ION"));
    // Read a second time in the recalc mode, because the cells checked next are formulas.
    const QJsonArray c2 =
        read(out + QStringLiteral("/ANEXA_2_TRGUOCNA_MARTIE_2022.xls"), QStringLiteral("recalc"));
    // 250 / 250 is 100 percent and, on the next row, 225 / 250 is 90.
    EXPECT_EQ(number(c2, 1, 11, 10), 100); // the template's compensation formula
    EXPECT_EQ(number(c2, 1, 12, 10), 90);
    // The total stands directly below the two data rows, in row 13: 250 + 225 = 475.
    EXPECT_EQ(number(c2, 1, 13, 11), 475); // total of the month's amounts
}

TEST_F(AjpisCountyTest, AMonthWithoutAidStillHasItsAnnex2) {
    in.monthLabel = QStringLiteral("02.2022");
    const ReportResult r = BuildAjpisCountyReport(db(), in, 2, 2022, out);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // No application was added, yet annex 2 is written as a workbook and a CSV file; the other
    // annexes are left out when empty.
    EXPECT_EQ(r.files.size(), 2);
    QFile f(out +
            QStringLiteral("/SAT NOU AJUTOARE INCALZIRE FEBRUARIE 2022/ANEXA_2_SATNOU_FEBRUARIE_2022.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Ending with the numbering row proves that no data row follows it.
    EXPECT_TRUE(f.readAll().endsWith("1,2,3,4,5,6,7,8,9,10,11\r\n"));
}

// The command-line tool runs the same builders over the settings of the data folder.
class AjpisCliTest : public AjpisFixture {
public:
    // Runs the tool on the test's data folder, waits up to two minutes and returns its exit code.
    // Both output texts are replaced on each call, so a message checked after a run belongs to
    // that run.
    int cli(const QStringList& args, QString* out, QString* err) {
        QProcess p;
        p.start(QStringLiteral(TERMIVA_BINARY_DIR "/bin/termiva-cli"),
                QStringList{QStringLiteral("--data"), ctx.dataFolder} + args);
        p.waitForFinished(120000);
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
};

TEST_F(AjpisCliTest, WritesBothReportsAndRefusesWhatIsMissing) {
    // The slash in the supplier's name must turn into an underscore in the file name expected
    // below, Anexa25_A_B.xls.
    add("01.2023", {{"SUBSEMN", "POP"}, {"CUANTUM", 250}, {"CUAJUT", "X"}, {"FURNG", "A/B"}, {"SUMAG", 10}});
    QString out, err;
    // The refusals are met in the order of the tool's checks: working month, town hall name, then
    // period. Each missing setting is stored before the next run, so each run gets one check
    // further.
    EXPECT_EQ(cli({"ajpis", dir.path(), "--from", "11.2022", "--to", "03.2023"}, &out, &err), 1);
    EXPECT_EQ(err.trimmed(), QStringLiteral("Alegeti mai intai luna de la butonul Perioada!"));
    ASSERT_TRUE(
        WriteSetting(QStringLiteral("VARIABILE"), QStringLiteral("LUNA_LUCRU"), QStringLiteral("01.2023")));
    EXPECT_EQ(cli({"ajpis", dir.path(), "--from", "11.2022", "--to", "03.2023"}, &out, &err), 1);
    EXPECT_EQ(err.trimmed(), QStringLiteral("Completati la Administrare denumirea UAT!"));
    // The fixture's identity exists only in this process until it is saved; the tool reads it from
    // the settings files.
    AdminIdentity id = in.identity;
    ASSERT_TRUE(SaveAdminIdentity(ctx.settingsFiles(), id));

    // Both settings are in place now, so only the reversed period can be the cause of this
    // refusal.
    EXPECT_EQ(cli({"ajpis", dir.path(), "--from", "03.2023", "--to", "11.2022"}, &out, &err), 1);
    EXPECT_EQ(err.trimmed(), QStringLiteral("Perioada incorecta!"));
    ASSERT_EQ(cli({"ajpis", dir.path(), "--from", "11.2022", "--to", "03.2023"}, &out, &err), 0)
        << err.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("GAZ_AJPIS/Anexa25_A_B.xls"))) << out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/GAZ_AJPIS/Anexa2_21.xls")));

    EXPECT_EQ(cli({"ajpis-county", dir.path(), "--payment-month", "02.2009"}, &out, &err), 1);
    EXPECT_EQ(err.trimmed(), QStringLiteral("An incorect!"));
    // The payment month, February, names the files, while the rows still come from the working
    // month 01.2023.
    ASSERT_EQ(cli({"ajpis-county", dir.path(), "--payment-month", "02.2023"}, &out, &err), 0)
        << err.toStdString();
    EXPECT_TRUE(out.contains(
        QStringLiteral("SAT NOU AJUTOARE INCALZIRE FEBRUARIE 2023/ANEXA_15_SATNOU_FEBRUARIE_2023.csv")))
        << out.toStdString();
    EXPECT_FALSE(
        QFileInfo::exists(dir.path() + QStringLiteral("/GAZ_AJPIS/Anexa2_21.xls"))); // replaced whole
}
