// The payment statement, the lists, the persons table and the bank report, read back by outside readers.
#include "PaymentReports.h"
#include "ReportTestSupport.h"

#include "ExpXLSOLEU.h"
#include "FileRoutines.h"
#include "Resources.h"
#include "TemplateStore.h"

#include <QFileInfo>

#include <unistd.h>

using namespace reports;

namespace {

// Runs each report builder end to end. A test inserts applications and household members for
// December 2021 into the fixture's register, calls a builder, then reads the written file back
// with outside programs. Workbooks go through xlrd for the stored cells and, where formulas
// matter, through LibreOffice for recalculated values; tables go through dbfread and GDAL.
// Builders that start from a template get its path from embedded(), and the workbook builders
// share xls. A refusal comes back as false with its text in error. Rows have to be added before
// the builder is called, because it reads the register at that moment.
class PaymentReports : public RegisterTestFixture {
protected:
    void SetUp() override {
        RegisterTestFixture::SetUp();
        // Done before the test body, so the templates are in place by the time embedded() asks for
        // one.
        InitTemplateResources();
    }
    // An application of December 2021 with the given columns (status APROBAT unless named).
    qint64 add(const QVariantMap& columns) {
        // The defaults go in first because insert() replaces an existing key: {"STATUT",
        // "RESPINS"} overrides APROBAT, and {"CUAJUT", ""} blanks the X.
        QVariantMap c{{"STATUT", "APROBAT"}, {"CUAJUT", "X"}};
        for (auto it = columns.begin(); it != columns.end(); ++it)
            c.insert(it.key(), it.value());
        return addApplication(kDec2021, c);
    }
    // Writes a template out of the resources into the data folder and returns its path, so
    // embedded("STAT") gives STAT.xls there. A failed write is recorded by EXPECT_TRUE but does
    // not stop the test, and the path is returned all the same.
    QString embedded(const char* key) {
        const QString path = QDir(ctx.dataFolder).filePath(QString::fromLatin1(key) + QStringLiteral(".xls"));
        EXPECT_TRUE(WriteResourceFile(QString::fromLatin1(key), QStringLiteral("MODEL"), path));
        return path;
    }
    // The lambda holds this, so ctx.tempFolder is read when a workbook gets its name, after
    // SetUp() has run, and not when the fixture is constructed.
    TExpXLSOLE xls{
        [this](const QString& stem, const QString& ext) { return WorkFileName(ctx.tempFolder, stem, ext); }};
    QString error;
};

// The data rows of a sheet: column 1 (the running number) holds a number.
QList<QJsonArray> DataRows(const QJsonArray& rows) {
    QList<QJsonArray> out;
    // A heading with text in its first cell drops out here. Row order is kept, so an index into
    // the result is the position on the sheet among the numbered rows.
    for (const QJsonValue& r : rows)
        if (r.toArray().size() > 1 && r.toArray()[0].isDouble()) out << r.toArray();
    return out;
}

} // namespace

// Three of the five applications are paid: MODIFICAT counts like APROBAT, while RESPINS and
// INCETAT stay out. The amounts are 100, then 0 + 20, then 50 + 20 + 10, which gives the 3 rows
// and the total of 200 expected below.
TEST_F(PaymentReports, StatementSheetsKeepTheirApplications) {
    add({{"SUBSEMN", "POPA ANA"},
         {"CUANTUM", 100},
         {"NR_LUNI", 1},
         {"TOTAL", 100},
         {"NR_DISP", "12"},
         {"DATADISP", QDate(2021, 12, 3)}});
    add({{"SUBSEMN", "BRAN GHEORGHE"}, {"TOTAL", 0}, {"SUMAG", 20}, {"STATUT", "MODIFICAT"}});
    add({{"SUBSEMN", "ZAMFIR DAN"}, {"TOTAL", 50}, {"SUMAL", 20}, {"SUMAE", 10}});
    add({{"SUBSEMN", "RESPINS ION"}, {"TOTAL", 70}, {"STATUT", "RESPINS"}});
    add({{"SUBSEMN", "INCETAT ION"}, {"TOTAL", 70}, {"STATUT", "INCETAT"}});
    ReportIdentity id = TestIdentity();
    id.director = QStringLiteral("DIRECTOR POPESCU");
    StatementRequest r;
    r.monthCode = kDec2021;
    r.period = QStringLiteral("Decembrie 2021");
    WorkbookOutcome out;
    ASSERT_TRUE(BuildPaymentStatement(db(), xls, embedded("STAT"), id, r, false, &out, &error))
        << error.toStdString();
    EXPECT_EQ(out.rows, 3);
    EXPECT_DOUBLE_EQ(out.total, 200.0);

    const QJsonObject book = XlrdBook(out.file);
    ASSERT_EQ(book["sheets"].toArray().size(), 3) << QJsonDocument(book).toJson().toStdString();
    // Names come out in alphabetical order, not in the order of insertion. An application is on
    // Ajutoare when its TOTAL is above zero and on Suplimente when it has a supplement amount, so
    // the one with 50 + 20 + 10 stands on both sheets.
    EXPECT_EQ(NamesOf(book["Cumulat"].toArray()), QStringList({"BRAN GHEORGHE", "POPA ANA", "ZAMFIR DAN"}));
    EXPECT_EQ(NamesOf(book["Ajutoare"].toArray()), QStringList({"POPA ANA", "ZAMFIR DAN"}));
    EXPECT_EQ(NamesOf(book["Suplimente"].toArray()), QStringList({"BRAN GHEORGHE", "ZAMFIR DAN"}));
    // Headings and signatures on every sheet: the director in the mayor's place, no accountant.
    for (const QString sheet : {"Cumulat", "Ajutoare", "Suplimente"}) {
        const QByteArray all = QJsonDocument(book[sheet].toArray()).toJson(QJsonDocument::Compact);
        EXPECT_TRUE(all.contains("Judet   1 - MURES")) << sheet.toStdString();
        EXPECT_TRUE(all.contains("Primaria   RO 4321 - Sâncraiu de Mureş")) << all.toStdString();
        EXPECT_TRUE(all.contains("Luna / perioada: Decembrie 2021"));
        EXPECT_TRUE(all.contains("DIRECTOR,") && all.contains("DIRECTOR POPESCU"));
        EXPECT_FALSE(all.contains("PRIMAR,") || all.contains("ION PRIMARU") || all.contains("Contabil,"));
        // In compact JSON a cell that starts with # shows as a quote followed by #, so this finds
        // a cell that still begins with an unfilled marker.
        EXPECT_FALSE(all.contains("\"#")) << "a marker stayed in " << sheet.toStdString();
    }
    // The first row: the decision number with its slash, the date as a day number.
    const QJsonArray popa = DataRows(book["Cumulat"].toArray())[1];
    EXPECT_EQ(popa[3].toString(), "12/");
    // Workbook dates are stored as days counted from 30 December 1899, so 3 December 2021 is
    // 44533.
    EXPECT_EQ(popa[4].toDouble(), QDate(1899, 12, 30).daysTo(QDate(2021, 12, 3)));

    // The accounts office's check: LibreOffice recalculates the totals of every sheet.
    const auto sheets = LibreOfficeSheets(out.file, dir.path() + QStringLiteral("/lo"));
    auto totalRow = [](const QList<QStringList>& rows) {
        for (const QStringList& r : rows)
            if (r.contains(QStringLiteral("TOTAL GENERAL"))) return r;
        return QStringList();
    };
    const QStringList cumulat = totalRow(sheets.value("Cumulat"));
    ASSERT_FALSE(cumulat.isEmpty());
    // 100 + 0 + 50; the supplements have columns of their own.
    EXPECT_EQ(cumulat.value(8).toDouble(), 150.0);  // TOTAL
    EXPECT_EQ(cumulat.value(9).toDouble(), 20.0);   // SUMAL
    EXPECT_EQ(cumulat.value(10).toDouble(), 20.0);  // SUMAG
    EXPECT_EQ(cumulat.value(12).toDouble(), 10.0);  // SUMAE
    // 150 + 20 + 20 + 10, the same 200 that the builder returned in out.total.
    EXPECT_EQ(cumulat.value(13).toDouble(), 200.0); // total to pay
    EXPECT_EQ(totalRow(sheets.value("Ajutoare")).value(8).toDouble(), 150.0);
    // 20 from the application that has a supplement and no aid, plus 20 + 10 from the one that has
    // both.
    EXPECT_EQ(totalRow(sheets.value("Suplimente")).value(10).toDouble(), 50.0);
}

// A letter with a diacritic counts as its base letter, both for the range and for the order. Ă
// sorts as A, so the name in CĂ comes before the one in CZ, and Î is found under I.
TEST_F(PaymentReports, LetterRangesFoldDiacritics) {
    for (const char* name : {"CZAR ION", "CĂLIN ANA", "DAN MIHAI", "BOGDAN RARES", "ANTON A", "ŞTEFAN ION",
                             "ŢURCANU T", "ÎONESCU I", "SAVA S"})
        add({{"SUBSEMN", QString::fromUtf8(name)}, {"TOTAL", 10}, {"LOCALIT", "SAT"}});
    struct Case {
        const char* from;
        const char* to;
        QStringList names;
    } cases[] = {
        {"B", "C", {"BOGDAN RARES", "CĂLIN ANA", "CZAR ION"}},
        {"S", "T", {"SAVA S", "ŞTEFAN ION", "ŢURCANU T"}},
        {"I", "I", {"ÎONESCU I"}},
        {"A",
         "Z",
         {"ANTON A", "BOGDAN RARES", "CĂLIN ANA", "CZAR ION", "DAN MIHAI", "ÎONESCU I", "SAVA S",
          "ŞTEFAN ION", "ŢURCANU T"}},
    };
    for (const Case& c : cases) {
        StatementRequest r;
        r.monthCode = kDec2021;
        r.selection.fromLetter = QString::fromLatin1(c.from);
        r.selection.toLetter = QString::fromLatin1(c.to);
        WorkbookOutcome out;
        ASSERT_TRUE(
            BuildPaymentStatement(db(), xls, embedded("STAT"), TestIdentity(), r, false, &out, &error));
        QStringList expected;
        for (const QString& n : c.names)
            expected << n;
        EXPECT_EQ(NamesOf(XlrdBook(out.file)["Cumulat"].toArray()), expected) << c.from << "-" << c.to;
    }
    // A locality other than the first entry keeps its own rows only.
    add({{"SUBSEMN", "ALTUL"}, {"TOTAL", 10}, {"LOCALIT", "SAT NOU"}});
    StatementRequest r;
    r.monthCode = kDec2021;
    // The locality has to match whole: the nine rows in "SAT" stay out although "SAT NOU" begins
    // with the same word. With both letters left empty the names are not limited.
    r.selection.locality = QStringLiteral("SAT NOU");
    WorkbookOutcome out;
    ASSERT_TRUE(BuildPaymentStatement(db(), xls, embedded("STAT"), TestIdentity(), r, false, &out, &error));
    EXPECT_EQ(NamesOf(XlrdBook(out.file)["Cumulat"].toArray()), QStringList({"ALTUL"}));
}

TEST_F(PaymentReports, PersonsListBirthDatesByTheSharedRoutine) {
    // The five members belong to one application and share one name, and their rows are expected
    // in the order of insertion. The loop below relies on this when it pairs rows[i] with
    // cases[i].
    const qint64 a = add({{"SUBSEMN", "POP ION"}});
    // In these codes the first digit settles the century and the next six are year, month and day:
    // 1 550315 is 15 March 1955 and 5 030704 is 4 July 2003. The code 2 991399 would need a month
    // 13, so it has no date.
    struct Case {
        const char* cnp;
        QDate born;
    } cases[] = {{"1550315123456", {1955, 3, 15}},
                 {"5030704123456", {2003, 7, 4}},
                 {"7800101123456", {1980, 1, 1}}, // a resident's code: 1980, never 2080
                 {"2991399123456", {}},           // no real date: blank
                 {"", {}}};
    for (const Case& c : cases)
        insertMember(a, {{"TITULAR", "POP ION"}, {"CNP", c.cnp}, {"CALITATE", "beneficiar"}, {"VENIT", 100}});
    // Neither of these two applications may add a row: one is rejected, the other is approved but
    // has an empty CUAJUT. Their members have a valid code, so a leak would show as more than 5
    // rows.
    const qint64 r = add({{"SUBSEMN", "RESPINS"}, {"STATUT", "RESPINS"}});
    insertMember(r, {{"TITULAR", "RESPINS"}, {"CNP", "1550315123456"}});
    const qint64 n = add({{"SUBSEMN", "FARA AJUTOR"}, {"CUAJUT", ""}});
    insertMember(n, {{"TITULAR", "FARA AJUTOR"}, {"CNP", "1550315123456"}});

    WorkbookOutcome out;
    ASSERT_TRUE(BuildPersonsList(db(), xls, kDec2021, false, &out, &error)) << error.toStdString();
    EXPECT_EQ(out.rows, 5);
    const QList<QJsonArray> rows = DataRows(XlrdBook(out.file)["ListaPers"].toArray());
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const QJsonValue born = rows[i][6];
        // A default QDate is invalid and marks the cases where the cell must be blank text. The
        // others are day numbers, for example 29221 for 1 January 1980.
        if (cases[i].born.isValid())
            EXPECT_EQ(born.toDouble(), QDate(1899, 12, 30).daysTo(cases[i].born)) << cases[i].cnp;
        else
            EXPECT_EQ(born.toString(), "") << cases[i].cnp;
    }
    // LibreOffice computes the ages from those dates; a code without a date has none.
    const auto sheets = LibreOfficeSheets(out.file, dir.path() + QStringLiteral("/lo"));
    const QList<QStringList> lo = sheets.value("ListaPers");
    int seen = 0;
    for (const QStringList& row : lo) {
        if (row.value(2) == QLatin1String("1550315123456")) {
            // The age depends on the day the test runs, so the expected number is worked out from
            // the current date: days since birth divided by 365.25, with the fraction cut off.
            const int age = int(QDate(1955, 3, 15).daysTo(QDate::currentDate()) / 365.25);
            EXPECT_EQ(row.value(5).toInt(), age);
            ++seen;
        }
        if (row.value(2) == QLatin1String("2991399123456")) {
            EXPECT_EQ(row.value(5), "");
            ++seen;
        }
    }
    // One match for each of the two codes. Without this count, an empty or missing sheet would let
    // the loop finish with nothing compared.
    EXPECT_EQ(seen, 2);
}

// A household gives one row per member, with the applicant's cells repeated on each. A household
// without members still gives one row, with the member cells blank, so 1 + 2 rows are expected.
TEST_F(PaymentReports, MembersListSplitsNamesAndKeepsEmptyHouseholds) {
    const qint64 a = add({{"SUBSEMN", "POP ION VASILE"}, {"CNP", "1111"}, {"LOCALIT", "SAT"}});
    insertMember(a, {{"TITULAR", "POP MARIA"}, {"CNP", "2222"}});
    insertMember(a, {{"TITULAR", "POP ION VASILE"}, {"CNP", "1111"}});
    add({{"SUBSEMN", "ANONIM"}, {"CNP", "3333"}, {"LOCALIT", "SAT"}});
    WorkbookOutcome out;
    ASSERT_TRUE(BuildMembersList(db(), xls, kDec2021, false, &out, &error)) << error.toStdString();
    const QList<QJsonArray> rows = DataRows(XlrdBook(out.file)["Situatia Membrilor"].toArray());
    ASSERT_EQ(rows.size(), 3);
    // toString() on a numeric cell gives an empty string, so the comparison also requires the
    // personal codes to be stored as text.
    auto cells = [](const QJsonArray& r) {
        QStringList s;
        for (int c = 1; c <= 7; ++c)
            s << r[c].toString();
        return s;
    };
    // A name is split at its first space. With a single word there is nothing to split, and it
    // goes into the second name column while the first stays blank.
    EXPECT_EQ(cells(rows[0]), QStringList({"", "ANONIM", "3333", "", "", "", "SAT"}));
    // Inside a household the members are sorted by name; these two were inserted the other way
    // round.
    EXPECT_EQ(cells(rows[1]), QStringList({"POP", "ION VASILE", "1111", "POP", "ION VASILE", "1111", "SAT"}));
    EXPECT_EQ(cells(rows[2]), QStringList({"POP", "ION VASILE", "1111", "POP", "MARIA", "2222", "SAT"}));
}

TEST_F(PaymentReports, RiskControlNeedsTheCountyAndPrintsTheMonth) {
    add({{"SUBSEMN", "POP ION"},
         {"NR_CERE", 7},
         {"ADRESA", "STR. MARE 1"},
         {"LOCALIT", "SAT"},
         {"NR_MEMBRI", 3},
         {"CUANTUM", 120}});
    ReportIdentity id = TestIdentity();
    // The month whose applications are read and the period that is printed are separate: December
    // 2021 is read, while the last two columns show 01 and 2022.
    RiskControlRequest r{kDec2021, QStringLiteral("01"), 2022};
    id.countyAbbreviation.clear();
    // The refusal needs no outcome object, so null is passed for it. The county abbreviation is
    // the one field that differs from the identity accepted below.
    EXPECT_FALSE(BuildRiskControl(db(), xls, id, r, false, nullptr, &error));
    EXPECT_EQ(error, "\rNu ati ales la Administrare Judetul!");
    id = TestIdentity();
    WorkbookOutcome out;
    ASSERT_TRUE(BuildRiskControl(db(), xls, id, r, false, &out, &error)) << error.toStdString();
    const QList<QJsonArray> rows = DataRows(XlrdBook(out.file)["CSL"].toArray());
    ASSERT_EQ(rows.size(), 1);
    // One cell joins the address, the locality and the county, in that order.
    EXPECT_EQ(rows[0][3].toString(), "STR. MARE 1 SAT JUD MURES");
    EXPECT_EQ(rows[0][5].toDouble(), 3);
    EXPECT_EQ(rows[0][8].toDouble(), 120);
    EXPECT_EQ(rows[0][9].toDouble(), 0); // local budget, the template's own 0
    EXPECT_EQ(rows[0][10].toString(), "MS");
    EXPECT_EQ(rows[0][11].toString(), QString::fromUtf8("Sâncraiu de Mureş"));
    EXPECT_EQ(rows[0][12].toString(), "01");
    EXPECT_EQ(rows[0][13].toString(), "2022");
}

// The status does not filter here: a rejected application still gives its persons. The second
// person is entered twice with the same code, so three members become two rows, and of the two
// roles "partener" is the one in the table.
TEST_F(PaymentReports, PersonsTableOneRowPerPersonAndApplication) {
    const qint64 a = add({{"SUBSEMN", "POP ION"}, {"NR_CERE", 5}, {"STATUT", "RESPINS"}});
    insertMember(a, {{"TITULAR", "POP ION"}, {"CNP", "1550315123456"}, {"CALITATE", "beneficiar"}});
    insertMember(a, {{"TITULAR", "POP ANA"}, {"CNP", "2550315123456"}, {"CALITATE", "adult"}});
    insertMember(a, {{"TITULAR", "POP ANA"}, {"CNP", "2550315123456"}, {"CALITATE", "partener"}});
    const QString target = dir.path() + QStringLiteral("/out/Persoane.dbf");
    QDir().mkpath(dir.path() + QStringLiteral("/out"));
    // The target already exists with other content, so the builder has to replace it whole for the
    // readers below to accept it as a table.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();
    int rows = 0;
    ASSERT_TRUE(
        BuildPersonsTable(db(), kDec2021, target, {ctx.dataFolder, ctx.localDataFolder}, &rows, &error))
        << error.toStdString();
    EXPECT_EQ(rows, 2);
    const QJsonObject t = DbfreadTable(target);
    // Name, type, length and decimals of each field, in order. A changed width would alter the
    // record layout for whoever reads the table.
    EXPECT_EQ(QJsonDocument(t["fields"].toArray()).toJson(QJsonDocument::Compact),
              R"([["NUME","C",32,0],["CNP","C",13,0],["NR_CERE","N",10,0],["TIPC","C",24,0]])");
    EXPECT_EQ(
        QJsonDocument(t["rows"].toArray()).toJson(QJsonDocument::Compact),
        R"([["POP ANA","2550315123456",5,"Gaz - partener"],["POP ION","1550315123456",5,"Gaz - beneficiar"]])");
    // GDAL reads the same table.
    const QString info = RunTool(QStringLiteral("ogrinfo"), {"-al", "-q", target});
    EXPECT_TRUE(info.contains("TIPC (String) = Gaz - partener")) << info.toStdString();
    // The reader may present a ten-digit number as a 64-bit or a 32-bit integer, so either form is
    // accepted.
    EXPECT_TRUE(info.contains("NR_CERE (Integer64) = 5") || info.contains("NR_CERE (Integer) = 5"))
        << info.toStdString();
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // be noticed.
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/out")).entryList(QDir::Files | QDir::Hidden) ==
                QStringList({"Persoane.dbf"}))
        << "work files left beside the table";
}

// The builder gets both data folders and has to refuse a target that leads into either, however
// the path is written, with the register's own table left untouched.
TEST_F(PaymentReports, PersonsTableNeverInsideTheDataFolders) {
    add({{"SUBSEMN", "POP ION"}});
    // Taken after the application is added, so a later difference can come only from the table
    // builder.
    const QByteArray cereri = [&] {
        QFile f(ExistingTableFile(ctx.dataFolder + QStringLiteral("/Cereri.dbf")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Two empty reads would compare equal at the end and prove nothing.
    ASSERT_FALSE(cereri.isEmpty());
    const QString outside = dir.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(outside);
    QFile::link(ctx.dataFolder, outside + QStringLiteral("/linkdir"));
    QFile::link(ctx.dataFolder + QStringLiteral("/Cereri.dbf"), outside + QStringLiteral("/cereri-link.dbf"));
    // The targets cover an existing table, its name in other letter case, a new file, the folder
    // in capitals, a path through "..", a linked folder, a linked file, and a subfolder of the
    // local data folder.
    const QString targets[] = {
        ctx.dataFolder + QStringLiteral("/Cereri.dbf"),
        ctx.dataFolder + QStringLiteral("/CERERI.DBF"),
        ctx.dataFolder + QStringLiteral("/nou.dbf"),
        ctx.dataFolder.toUpper() + QStringLiteral("/Oameni.dbf"),
        outside + QStringLiteral("/../Data/Log.dbf"),
        outside + QStringLiteral("/linkdir/Cereri.dbf"),
        outside + QStringLiteral("/cereri-link.dbf"),
        ctx.localDataFolder + QStringLiteral("/sub/x.dbf"),
    };
    for (const QString& t : targets) {
        EXPECT_FALSE(
            BuildPersonsTable(db(), kDec2021, t, {ctx.dataFolder, ctx.localDataFolder}, nullptr, &error))
            << t.toStdString();
        EXPECT_TRUE(error.contains("dosarul de date")) << error.toStdString();
    }
    QFile f(ExistingTableFile(ctx.dataFolder + QStringLiteral("/Cereri.dbf")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), cereri);
    EXPECT_FALSE(QFileInfo::exists(ctx.dataFolder + QStringLiteral("/nou.dbf")));
    EXPECT_TRUE(QFileInfo(outside + QStringLiteral("/cereri-link.dbf")).isSymLink());

    // A hard link elsewhere is another name of the same file: the new table takes the name's
    // place and the register's file keeps its bytes.
    const QString hard = outside + QStringLiteral("/cereri-hard.dbf");
    // link() returns 0 on success. A hard link has no target path to follow, so this name lies
    // outside the data folders and the builder is expected to accept it.
    ASSERT_EQ(
        ::link(
            QFile::encodeName(ExistingTableFile(ctx.dataFolder + QStringLiteral("/Cereri.dbf"))).constData(),
            QFile::encodeName(hard).constData()),
        0);
    EXPECT_TRUE(
        BuildPersonsTable(db(), kDec2021, hard, {ctx.dataFolder, ctx.localDataFolder}, nullptr, &error))
        << error.toStdString();
    // Writing into the existing file in place would have changed these bytes too, because both
    // names led to the same content. Equal bytes mean that a new file took over the other name.
    QFile again(ExistingTableFile(ctx.dataFolder + QStringLiteral("/Cereri.dbf")));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), cereri);
    EXPECT_EQ(DbfreadTable(hard)["fields"].toArray().size(), 4);
}

// The sheets are grouped by BANCA and hold applications with SUMAL above zero. The last two added
// share a bank that must get no sheet: one is rejected and the other has no supplement.
TEST_F(PaymentReports, BankReportOneSheetPerBank) {
    add({{"SUBSEMN", "POP ION"}, {"SUMAL", 20}, {"BANCA", "BANCA TRANSILVANIA SA"}, {"CONT", "RO49AAAA"}});
    add({{"SUBSEMN", "ALB ANA"}, {"SUMAL", 30}, {"BANCA", "BANCA TRANSILVANIA SA"}});
    add({{"SUBSEMN", "DAN DAN"},
         {"SUMAL", 15},
         {"BANCA", "CEC: BANK / SUCURSALA [MURES] CU UN NUME FOARTE LUNG"},
         {"STATUT", "MODIFICAT"}});
    add({{"SUBSEMN", "ENE ENE"}, {"SUMAL", 5}, {"BANCA", "BRD"}});
    add({{"SUBSEMN", "FARA BANCA"}, {"SUMAL", 7}, {"BANCA", ""}});
    add({{"SUBSEMN", "RESPINS"}, {"SUMAL", 7}, {"BANCA", "ALTA"}, {"STATUT", "RESPINS"}});
    add({{"SUBSEMN", "FARA SUPLIMENT"}, {"SUMAL", 0}, {"BANCA", "ALTA"}});
    WorkbookOutcome out;
    ASSERT_TRUE(BuildBankReport(db(), xls, embedded("RAPBANCI"), TestIdentity(), QStringLiteral("12.2021"),
                                false, &out, &error))
        << error.toStdString();
    const QJsonObject book = XlrdBook(out.file);
    const QStringList names = [&] {
        QStringList s;
        for (const QJsonValue& v : book["sheets"].toArray())
            s << v.toString();
        return s;
    }();
    // The empty bank comes first under a substitute name, the others follow alphabetically. A
    // sheet name cannot contain a colon, slash or square bracket and holds at most 31 characters,
    // so those characters become underscores and the long name is cut after the first letter of
    // its seventh word part, at exactly 31.
    ASSERT_EQ(names, QStringList({"nespecificata", "BANCA TRANSILVANIA SA", "BRD",
                                  "CEC_ BANK _ SUCURSALA _MURES_ C"}))
        << names.join('|').toStdString();
    EXPECT_EQ(NamesOf(book["BANCA TRANSILVANIA SA"].toArray()), QStringList({"ALB ANA", "POP ION"}));
    EXPECT_EQ(NamesOf(book["nespecificata"].toArray()), QStringList({"FARA BANCA"}));
    const QByteArray bt =
        QJsonDocument(book["BANCA TRANSILVANIA SA"].toArray()).toJson(QJsonDocument::Compact);
    // The request's "12.2021" is split into month and year for the heading.
    EXPECT_TRUE(bt.contains("U.A.T. Sâncraiu de Mureş") && bt.contains("luna 12 anul 2021") &&
                bt.contains("Banca: BANCA TRANSILVANIA SA"))
        << bt.toStdString();
    const auto sheets = LibreOfficeSheets(out.file, dir.path() + QStringLiteral("/lo"));
    for (const QStringList& r : sheets.value("BANCA TRANSILVANIA SA")) {
        if (r.value(1) == QLatin1String("TOTAL")) {
            // 20 + 30, the two supplements paid through this bank.
            EXPECT_EQ(r.value(5).toDouble(), 50.0);
        }
    }
}

// With no supplement to pay the report still succeeds: the template's one sheet keeps its own
// name, Raport, and is written with its markers cleared.
TEST_F(PaymentReports, BankReportWithoutBanksFillsTheFirstSheet) {
    add({{"SUBSEMN", "FARA SUPLIMENT"}, {"SUMAL", 0}, {"BANCA", "BRD"}});
    WorkbookOutcome out;
    ASSERT_TRUE(BuildBankReport(db(), xls, embedded("RAPBANCI"), TestIdentity(), QStringLiteral("12.2021"),
                                false, &out, &error))
        << error.toStdString();
    const QJsonObject book = XlrdBook(out.file);
    ASSERT_EQ(book["sheets"].toArray().size(), 1);
    const QByteArray all = QJsonDocument(book["Raport"].toArray()).toJson(QJsonDocument::Compact);
    // Here # may not occur anywhere in the sheet, and the bank and row number placeholders must be
    // gone as well, although there was no bank or row to fill them with.
    EXPECT_FALSE(all.contains("#") || all.contains("[BANCA]") || all.contains("%NRCRT")) << all.toStdString();
    EXPECT_TRUE(all.contains("TOTAL"));
}
