// The treasury report: the payments table byte for byte and by two readers, the annexes, the text statement.
#include "TreasuryReport.h"
#include "RawSettings.h"
#include "ReportTestSupport.h"

#include "RawSettings.h"
#include "Settings.h"
#include "TemplateStore.h"

#include <QFileInfo>

using namespace reports;

namespace {

// Checks the treasury report from the file names up to the command line tool. The tests mostly
// start from threePayments(), build into a folder under the test's own directory, and compare the
// four files with expected bytes or with what outside readers return. The request is a fixture
// member filled in SetUp(), so a test that changes its selection carries the change into its later
// calls. The same three payments of 20 lei explain the figures throughout: 3 payments, 6 persons,
// 60.00 in total.
class Treasury : public RegisterTestFixture {
protected:
    void SetUp() override {
        RegisterTestFixture::SetUp();
        InitTemplateResources();
        request.monthCode = kDec2021;
        request.transferDate = QDate(2021, 12, 5);
    }
    qint64 add(const QVariantMap& columns) {
        // The caller's columns replace the default, since insert() overwrites an existing key.
        QVariantMap c{{"STATUT", "APROBAT"}};
        for (auto it = columns.begin(); it != columns.end(); ++it)
            c.insert(it.key(), it.value());
        return addApplication(kDec2021, c);
    }
    // A file that cannot be opened reads as empty, so a missing report shows up as a failed
    // comparison.
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray model() { return read(QStringLiteral(":/res/MODELTRZ/MODEL")); }
    // Three payments of 20 lei (one modified), and three that stay out.
    void threePayments() {
        add({{"SUBSEMN", QString::fromUtf8("ŞTEFĂNESCU ŢICU")},
             {"CNP", "1550315123456"},
             {"NR_MEMBRI", 3},
             {"SUMAL", 20},
             {"NR_CERE", 1},
             {"LOCALIT", "SAT"}});
        add({{"SUBSEMN", "ALBU ANA"},
             {"CNP", "2550315123456"},
             {"NR_MEMBRI", 1},
             {"SUMAL", 20},
             {"NR_CERE", 2},
             {"STATUT", "MODIFICAT"},
             {"LOCALIT", "SAT"}});
        add({{"SUBSEMN", "BOBOC ION"},
             {"CNP", "1600101123456"},
             {"NR_MEMBRI", 2},
             {"SUMAL", 20},
             {"NR_CERE", 3},
             {"LOCALIT", "SAT NOU"},
             {"ADRESA", "SAT STRAIN NR 2"}});
        add({{"SUBSEMN", "FARA SUPLIMENT"}, {"SUMAL", 0}, {"NR_MEMBRI", 2}, {"LOCALIT", "SAT"}});
        add({{"SUBSEMN", "RESPINS ION"}, {"SUMAL", 20}, {"STATUT", "RESPINS"}, {"LOCALIT", "SAT"}});
        add({{"SUBSEMN", "INCETAT ION"}, {"SUMAL", 20}, {"STATUT", "INCETAT"}, {"LOCALIT", "SAT"}});
    }
    // The builder is given parent() and makes its own folder, o(), inside it.
    QString parent() { return dir.path() + QStringLiteral("/rapoarte"); }
    QString o() { return parent() + QStringLiteral("/Gaz_Trezorerie"); }

    TreasuryRequest request;
    QString error;
};

} // namespace

// The name is the county code padded to two digits, the fiscal code without its RO prefix, and the
// transfer date: "1" and "RO 4321" give 014321. The prefix is dropped in either letter case, and
// blanks go too, even between digits.
TEST(TreasuryNames, TableAndStatementNames) {
    ReportIdentity id = TestIdentity(); // county "1", fiscal code "RO 4321"
    EXPECT_EQ(TreasuryTableName(id, QDate(2021, 12, 5)), "014321_05-12-2021.dbf");
    EXPECT_EQ(TreasuryStatementName("014321_05-12-2021.dbf"), "StatTo_014321_05-12-2021.txt");
    id.codJud = QStringLiteral("26");
    id.codFiscal = QStringLiteral("ro4321 ");
    EXPECT_EQ(TreasuryTableName(id, QDate(2022, 1, 31)), "264321_31-01-2022.dbf");
    EXPECT_EQ(PlainFiscalCode(QStringLiteral(" RO 12 34 ")), "1234");
}

TEST_F(Treasury, FourFilesForThePaymentsOfTheMonth) {
    threePayments();
    TreasuryResult result;
    // The transfer date is the 5th, while the day passed here as the date of writing is the 6th;
    // the checks below show where each ends up.
    ASSERT_TRUE(
        BuildTreasuryReport(db(), TestIdentity(), request, parent(), QDate(2021, 12, 6), &result, &error))
        << error.toStdString();
    EXPECT_EQ(result.folder, o());
    EXPECT_EQ(result.payments, 3);
    EXPECT_DOUBLE_EQ(result.total, 60.0);
    QStringList files = QDir(o()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(files, QStringList({"014321_05-12-2021.dbf", "Anexa2_Supliment_Lemne.xls",
                                  "Anexa3_Supliment_Lemne.rtf", "StatTo_014321_05-12-2021.txt"}));
    // Nothing else may remain beside the report folder, hidden folders included.
    EXPECT_TRUE(QDir(parent()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot) ==
                QStringList({"Gaz_Trezorerie"}));

    // The table: the shipped header byte for byte but for the date and the count; 117-byte records.
    const QByteArray table = read(o() + QStringLiteral("/014321_05-12-2021.dbf"));
    const QByteArray m = model();
    // A header of 584 bytes, three records of 117 and one closing byte make 936.
    ASSERT_EQ(table.size(), 584 + 3 * 117 + 1);
    EXPECT_EQ(table.at(0), m.at(0));
    EXPECT_EQ(table.mid(1, 3), QByteArray("\x79\x0c\x06", 3)); // 6 December 2021 (years since 1900)
    // The record count is a four-byte number, lowest byte first. The explicit length is needed
    // because the text would otherwise end at its first zero byte.
    EXPECT_EQ(table.mid(4, 4), QByteArray("\x03\0\0\0", 4));
    // From byte 8 to the end of the header nothing may differ from the model: 8 + 576 = 584.
    EXPECT_EQ(table.mid(8, 576), m.mid(8, 576));
    EXPECT_EQ(table.back(), '\x1a');
    // The first record is a deletion flag, left blank, followed by fields of 2, 10, 13, 3, 60, 2,
    // 10, 8 and 8 characters, 117 with the flag. Text is padded on the right, so the 8-letter name
    // takes 52 blanks, while numbers are padded on the left. Both dates are the transfer date.
    EXPECT_EQ(table.mid(584, 117), QByteArray(" 1 4321      2550315123456074ALBU ANA") + QByteArray(52, ' ') +
                                       " 1     20.002021120520211205");

    // The reader decodes strictly, so with ascii a single letter with a diacritic left in the
    // table would make it fail. Names therefore have to be folded to plain letters here.
    const QJsonObject t =
        DbfreadTable(o() + QStringLiteral("/014321_05-12-2021.dbf"), QStringLiteral("ascii"));
    EXPECT_EQ(t["version"].toInt(), 0x30);
    EXPECT_EQ(t["headerlen"].toInt(), 584);
    EXPECT_EQ(t["recordlen"].toInt(), 117);
    EXPECT_EQ(t["ldid"].toInt(), 3);
    EXPECT_EQ(QJsonDocument(t["fields"].toArray()).toJson(QJsonDocument::Compact),
              R"([["CODJUD","C",2,0],["CODFISC","C",10,0],["CNP","C",13,0],["CODAJUT","C",3,0],)"
              R"(["NUMEPREN","C",60,0],["NRPERS","N",2,0],["SUMA","N",10,2],["DTPLATCRT","D",8,0],)"
              R"(["DATA_PREL","D",8,0]])");
    // Ordered by name, with the folded form in the last row. Both date columns hold the 5th; the
    // 6th appears in the header alone.
    EXPECT_EQ(QString::fromUtf8(QJsonDocument(t["rows"].toArray()).toJson(QJsonDocument::Compact)),
              R"([["1","4321","2550315123456","074","ALBU ANA",1,20,"2021-12-05","2021-12-05"],)"
              R"(["1","4321","1600101123456","074","BOBOC ION",2,20,"2021-12-05","2021-12-05"],)"
              R"(["1","4321","1550315123456","074","STEFANESCU TICU",3,20,"2021-12-05","2021-12-05"]])");
    const QString info =
        RunTool(QStringLiteral("ogrinfo"), {"-al", "-so", o() + QStringLiteral("/014321_05-12-2021.dbf")});
    for (const char* field : {"CODJUD: String (2.0)", "CODFISC: String (10.0)", "CNP: String (13.0)",
                              "CODAJUT: String (3.0)", "NUMEPREN: String (60.0)", "NRPERS: Integer (2.0)",
                              "SUMA: Real (10.2)", "DTPLATCRT: Date", "DATA_PREL: Date", "Feature Count: 3"})
        EXPECT_TRUE(info.contains(QLatin1String(field))) << field << "\n" << info.toStdString();
    const QString values =
        RunTool(QStringLiteral("ogrinfo"), {"-al", "-q", o() + QStringLiteral("/014321_05-12-2021.dbf")});
    EXPECT_TRUE(values.contains("NUMEPREN (String) = STEFANESCU TICU")) << values.toStdString();
    EXPECT_TRUE(values.contains("DTPLATCRT (Date) = 2021/12/05"));

    // The text statement, byte for byte.
    const QByteArray statement = read(o() + QStringLiteral("/StatTo_014321_05-12-2021.txt"));
    // Unlike the table, the statement keeps diacritics, in Windows-1250: \xc2 is Â and \xaa is Ş.
    // Lines end in \r\n, and the trailing blanks count in the comparison.
    const QByteArray expected =
        " 1 4321    COMUNA S\xc2NCRAIU DE MURE\xaa\r\n"
        " Data Trezor:  05-12-2021\r\n"
        " \r\n"
        " \r\n"
        "   Cod      Nr      Suma totala\r\n"
        " Ajutor  titulari    / ajutor          Denumire ajutor\r\n" +
        QByteArray(70, '_') + "\r\n" +
        " 074           3          60.00   -074 - Supliment combustibili solizi/petrolieri "
        "- Legea nr.226/2021, art. 25 alin.(1) lit.d) \r\n" +
        QByteArray(70, '_') + "\r\n" + " Total:        3          60.00\r\n";
    EXPECT_EQ(statement, expected);

    // Annex 2: one row per payment, the count and the totals.
    const QJsonObject book = XlrdBook(o() + QStringLiteral("/Anexa2_Supliment_Lemne.xls"));
    const QJsonArray rows = book["Anexa2"].toArray();
    // The annex keeps the names as they are in the register, with diacritics, in the same order as
    // the table.
    EXPECT_EQ(NamesOf(rows), QStringList({"ALBU ANA", "BOBOC ION", QString::fromUtf8("ŞTEFĂNESCU ŢICU")}));
    const QByteArray all = QJsonDocument(rows).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(all.contains("JUDETUL: 4321  JUDETUL MURES")) << all.toStdString();
    EXPECT_TRUE(all.contains("4321  Comuna  SÂNCRAIU DE MUREŞ"));
    EXPECT_TRUE(all.contains("in ziua 05 luna 12 anul 2021"));
    EXPECT_TRUE(all.contains("SITUATIA 074 - Supliment combustibili solizi/petrolieri - Legea nr.226/2021"));
    EXPECT_TRUE(all.contains("[\"\",3,\"persoane\"")) << all.toStdString();
    const auto sheets = LibreOfficeSheets(o() + QStringLiteral("/Anexa2_Supliment_Lemne.xls"),
                                          dir.path() + QStringLiteral("/lo"));
    bool totals = false;
    for (const QStringList& r : sheets.value("Anexa2"))
        if (r.value(1) == QLatin1String("TOTAL")) {
            // 3 + 1 + 2 persons, against the 3 payments counted above.
            EXPECT_EQ(r.value(2).toInt(), 6);
            EXPECT_EQ(r.value(4).toDouble(), 60.0);
            totals = true;
        }
    // Without this flag a missing total row would leave both sums unchecked.
    EXPECT_TRUE(totals);

    // Annex 3 through LibreOffice to text: the cash count and sum, no bank orders.
    const QString lo = dir.path() + QStringLiteral("/lo3");
    RunTool(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=file://") + lo + QStringLiteral("/profile"), "--headless",
             "--convert-to", "txt:Text", "--outdir", lo,
             o() + QStringLiteral("/Anexa3_Supliment_Lemne.rtf")});
    const QString text = QString::fromUtf8(read(lo + QStringLiteral("/Anexa3_Supliment_Lemne.txt")));
    // The template marks its fields with square brackets, so one left in the text means a field
    // that was not filled.
    EXPECT_FALSE(text.contains(u'[')) << text.toStdString();
    for (const char* piece :
         {"074", "MURES", "4321", "05.12.2021", "ION PRIMARU", "Supliment combustibili solizi/petrolieri"})
        EXPECT_TRUE(text.contains(QLatin1String(piece))) << piece << "\n" << text.toStdString();
    // Runs of tabs, line breaks and blanks become one space, so cells that the conversion puts on
    // separate lines can be matched as one phrase: 3 payments, 60 lei.
    const QString flat =
        QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    EXPECT_TRUE(flat.contains(QStringLiteral("CEC 3 60"))) << flat.toStdString();
}

// The request is reused, so the locality is cleared before the letters are tried; otherwise both
// conditions would apply. The row list is refilled at each call, not appended to, which is why one
// row is expected each time.
TEST_F(Treasury, SelectionByLocalityColumnAndLetters) {
    threePayments();
    std::vector<TreasuryPayment> rows;
    request.selection.locality = QStringLiteral("SAT NOU");
    ASSERT_TRUE(ReadTreasuryPayments(db(), request, &rows, &error));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, "BOBOC ION"); // its address does not begin with the locality
    request.selection.locality.clear();
    // The same letter at both ends selects one initial. Ş is found under S, yet the name read
    // keeps its diacritics; they are folded only for the table.
    request.selection.fromLetter = request.selection.toLetter = QStringLiteral("S");
    ASSERT_TRUE(ReadTreasuryPayments(db(), request, &rows, &error));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QString::fromUtf8("ŞTEFĂNESCU ŢICU"));
    request.selection.fromLetter = request.selection.toLetter = QStringLiteral("B");
    ASSERT_TRUE(ReadTreasuryPayments(db(), request, &rows, &error));
    ASSERT_EQ(rows.size(), 1u);
}

// NRPERS is two characters wide, so 99 is the largest count it can hold and 100 must stop the
// report. The check has to come before the existing folder is touched: the old file is still there
// afterwards and no work folder is left beside it.
TEST_F(Treasury, ACountThatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
    threePayments();
    add({{"SUBSEMN", "FAMILIE MARE"}, {"SUMAL", 20}, {"NR_MEMBRI", 100}, {"NR_CERE", 44}});
    QDir().mkpath(o());
    QFile old(o() + QStringLiteral("/vechi.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("raportul de luna trecuta");
    old.close();
    EXPECT_FALSE(
        BuildTreasuryReport(db(), TestIdentity(), request, parent(), QDate(2021, 12, 6), nullptr, &error));
    // The message names the application by number and applicant, so the user can find the record
    // to correct.
    EXPECT_TRUE(error.contains("Cererea nr. 44 (FAMILIE MARE)") && error.contains("NRPERS"))
        << error.toStdString();
    EXPECT_EQ(QDir(o()).entryList(QDir::Files), QStringList({"vechi.txt"}));
    EXPECT_EQ(QDir(parent()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Gaz_Trezorerie"}));
}

// The previous folder is not merged into: its stray file disappears and exactly the four new files
// remain.
TEST_F(Treasury, AnExistingReportIsReplacedWhole) {
    threePayments();
    QDir().mkpath(o());
    QFile old(o() + QStringLiteral("/vechi.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(
        BuildTreasuryReport(db(), TestIdentity(), request, parent(), QDate(2021, 12, 6), nullptr, &error));
    EXPECT_FALSE(QFileInfo::exists(o() + QStringLiteral("/vechi.txt")));
    EXPECT_EQ(QDir(o()).entryList(QDir::Files).size(), 4);
}

// termiva-cli runs the same builders: the treasury folder printed, a table inside the data folder refused.
TEST_F(Treasury, CommandLineTool) {
    threePayments();
    // The tool is a separate process and does not see TestIdentity() or the request, so month and
    // identity have to be in the settings before it starts.
    ASSERT_TRUE(WriteSetting("VARIABILE", "LUNA_LUCRU", "12.2021"));
    ASSERT_TRUE(WriteSetting("SETARI", "PRIMARIA", "Sancraiu") &&
                WriteSetting("SETARI", "SIRUES", "RO4321") && WriteSetting("SETARI", "JUDET", "MURES") &&
                WriteSetting("SETARI", "CODJUD", "1"));
    const QString cli = QStringLiteral(TERMIVA_BINARY_DIR "/bin/termiva-cli");
    QProcess p;
    p.start(cli, {"--data", ctx.dataFolder, "treasury", parent(), "--transfer-date", "05.12.2021"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The tool prints the path of the table and the same count and total that the builder returns:
    // 3 payments of 20.
    EXPECT_TRUE(out.contains(o() + "/014321_05-12-2021.dbf") && out.contains("plati: 3, total: 60.00"))
        << out.toStdString();

    // The same QProcess is started again, which is possible because the first run has finished.
    p.start(cli, {"--data", ctx.dataFolder, "persons-dbf", ctx.dataFolder + "/Oameni.dbf"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The dialog form of this message is divided by \r; on the command line it is a single line,
    // with a space between the sentences and one newline at the end.
    EXPECT_EQ(err, "Fisierul ales este in dosarul de date al programului! Alegeti un fisier in alt dosar.\n");
}
