// Workbook editor: faithful round trips, cell edits, sheet operations, refusals.
#include "TestSupport.h"

using namespace xlstest;

namespace {

// The parameter is a fixture's file name. The class holds no state, so each fixture gets its own
// workbook and temporary folder inside the test body.
class RoundTrip : public ::testing::TestWithParam<const char*> {};

// Saved without edits, every outside reader sees the same workbook; a second save is identical.
TEST_P(RoundTrip, OutsideReadersSeeTheSameWorkbook) {
    const QString src = fixture(QString::fromLatin1(GetParam()));
    QTemporaryDir dir;
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(src, &err)) << err.toStdString();
    const QString out = saveChecked(wb, dir, QStringLiteral("out.xls"));
    // Whole JSON documents are compared, so a change in anything the script reports counts. Two
    // failed runs could both give an empty document and compare equal, but oracle() records a
    // failure itself when the exit code is not 0.
    EXPECT_EQ(oracle(QStringLiteral("xlrd"), src), oracle(QStringLiteral("xlrd"), out));
    EXPECT_EQ(oracle(QStringLiteral("formulas"), src), oracle(QStringLiteral("formulas"), out));

    // The second pass starts from the saved stream, not from the fixture. The first save may lay
    // out the records differently from the source, but from then on the bytes must not change.
    const QByteArray first = workbookStream(out);
    xls::Workbook again;
    ASSERT_TRUE(again.parseStream(first, &err)) << err.toStdString();
    EXPECT_EQ(again.serialize(), first);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTrip,
                         ::testing::Values("stat-template.xls", "three-sheets.xls", "xlwt-list.xls"));

// The editor counts sheets, rows and columns from 0, so (0, 11, 3) is cell D12 of the first sheet.
// The xlrdCell() helper used in later cases counts rows and columns from 1.
TEST(Workbook, ReadsCellsAndSheets) {
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("stat-template.xls")), &err)) << err.toStdString();
    ASSERT_EQ(wb.sheetCount(), 3);
    EXPECT_EQ(wb.sheetName(1), QStringLiteral("Rezumat"));
    EXPECT_EQ(wb.text(0, 1, 0), QStringLiteral("Judetul: [JUDET]"));
    EXPECT_EQ(wb.value(0, 4, 3).number, 100.0);
    EXPECT_TRUE(wb.isFormula(0, 11, 3));
    EXPECT_EQ(wb.lastRow(0), 20);
    EXPECT_EQ(wb.lastRow(2), 699);
    EXPECT_EQ(wb.text(2, 7, 0).left(4), QStringLiteral("Țară"));
    // Row 200 lies within the sheet's used rows, yet this cell holds nothing: reading it gives the
    // Empty kind, not an error.
    EXPECT_EQ(wb.value(0, 200, 3).kind, xls::CellValue::Empty);
}

// Edits keep the cell's format; long texts cross record boundaries in the string table.
TEST(Workbook, EditsKeepFormatsAndLongTextsSurvive) {
    QTemporaryDir dir;
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("stat-template.xls")), &err));
    // A BIFF8 record holds at most 8224 bytes of data. With ș in it the text needs two bytes per
    // character, so 9000 characters take 18000 bytes and spread over at least three records.
    QString longText;
    for (int i = 0; i < 9000; ++i)
        longText += QChar(i % 3 == 0 ? 0x0219 : 'a' + i % 26); // ș among ASCII: two-byte characters
    ASSERT_TRUE(wb.setNumber(0, 10, 4, 45292, &err));          // E11: date-formatted cell
    ASSERT_TRUE(wb.setText(0, 10, 1, longText, &err));
    // The sheet's last row is 20, so row 30 has no cells yet and the edit has to create the row as
    // well as the cell.
    ASSERT_TRUE(wb.setText(0, 30, 2, QStringLiteral("nou"), &err)); // a new cell in a new row
    ASSERT_TRUE(wb.setBlank(0, 10, 0, &err));
    ASSERT_TRUE(wb.setNumber(0, 11, 3, 12.5, &err)); // a formula replaced by a number
    const QString out = saveChecked(wb, dir, QStringLiteral("edit.xls"));
    const QJsonObject s = xlrdSheet(oracle(QStringLiteral("xlrd"), out), 0);
    // The cell written as (10, 4) is read back as (11, 5), since xlrdCell() counts from 1. The
    // keys of the formats object count from 0, so the same cell is "10,4" there.
    EXPECT_EQ(xlrdCell(s, 11, 5).toDouble(), 45292.0);
    EXPECT_EQ(s[QStringLiteral("formats")].toObject()[QStringLiteral("10,4")].toString(),
              QStringLiteral("dd\\.mm\\.yyyy"));
    EXPECT_EQ(xlrdCell(s, 11, 2).toString(), longText);
    EXPECT_EQ(xlrdCell(s, 31, 3).toString(), QStringLiteral("nou"));
    EXPECT_TRUE(isEmptyCell(s, 11, 1));
    EXPECT_EQ(xlrdCell(s, 12, 4).toDouble(), 12.5);
    // The other sheets' texts, spread over several records, are still whole.
    const QJsonObject texte = xlrdSheet(oracle(QStringLiteral("xlrd"), out), 2);
    // This is the last row of the third sheet, index 699 in the editor. Its text sits in the same
    // string table as the long one, so a wrong split or a shifted index would show here.
    EXPECT_EQ(xlrdCell(texte, 700, 1).toString(),
              QStringLiteral("Beneficiar numarul 0699 din lista de control"));
}

TEST(Workbook, NeverOverwritesAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("exists.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("three-sheets.xls")), &err));
    // The refusal has to come before the target is opened for writing, as opening could already
    // empty it. Reading the bytes back below proves the file was left alone.
    EXPECT_FALSE(wb.save(path, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("exista deja")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

TEST(Workbook, SaveIntoAMissingFolderFailsCleanly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lipsa/out.xls"));
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("three-sheets.xls")), &err));
    // The folder "lipsa" does not exist and save() does not create it; the error names the file
    // that could not be made.
    EXPECT_FALSE(wb.save(path, &err));
    EXPECT_TRUE(err.contains(QStringLiteral("Nu pot crea fisierul"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    // The same book still saves where it can.
    const QString good = dir.filePath(QStringLiteral("out.xls"));
    // A failed save must not use up or change the workbook in memory, so the same object is saved
    // again and the result reopened.
    ASSERT_TRUE(wb.save(good, &err)) << err.toStdString();
    xls::Workbook back;
    ASSERT_TRUE(back.open(good, &err)) << err.toStdString();
    EXPECT_EQ(back.sheetCount(), wb.sheetCount());
}

TEST(Workbook, BadFilesGiveClearErrors) {
    QTemporaryDir dir;
    // Returns the full path. The QFile closes when the lambda ends, so the bytes are on disk
    // before a case opens the file.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray good = workbookStream(fixture(QStringLiteral("stat-template.xls")));
    struct Case {
        QString path;
        QString expect;
    };
    // The first file is absent and the second exists but is not a workbook. Only a fragment of
    // each message is compared, so the rest of the wording may change.
    const std::vector<Case> cases{
        {dir.filePath(QStringLiteral("missing.xls")), QStringLiteral("Nu gasesc")},
        {write(QStringLiteral("text.xls"), "this is no workbook"), QStringLiteral("nu este un registru")},
    };
    for (const auto& c : cases) {
        xls::Workbook wb;
        QString err;
        EXPECT_FALSE(wb.open(c.path, &err)) << c.path.toStdString();
        EXPECT_TRUE(err.contains(c.expect)) << err.toStdString();
    }
    // The cuts fall at different depths: 3 bytes is less than one four-byte record header, 100
    // stops near the start, the third halves the stream and the last drops just its final ten
    // bytes. Each must give an error text, not a partly read workbook.
    for (int cut : {3, 100, int(good.size()) / 2, int(good.size()) - 10}) {
        xls::Workbook wb;
        QString err;
        EXPECT_FALSE(wb.parseStream(good.left(cut), &err)) << cut;
        EXPECT_FALSE(err.isEmpty());
    }
}

// Inputs the fuzzer found: a formula pointing at a shared formula that is not there. Such a
// workbook is refused at open as damaged, never opened to fail the check at save.
TEST(Workbook, FormulaWithoutItsSharedFormulaIsRefusedAtOpen) {
    const QDir corpus(QStringLiteral(XLS_FUZZ_CORPUS));
    const QStringList inputs = corpus.entryList({QStringLiteral("crash-*")}, QDir::Files);
    // The count is fixed so that a missing or empty folder fails here; otherwise the loop would
    // run zero times and the test would pass.
    ASSERT_EQ(inputs.size(), 4);
    for (const QString& name : inputs) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        xls::Workbook wb;
        QString err;
        // The inputs come in two forms. Those with the OLE signature are whole files and go
        // through openBytes(); the others are bare workbook streams for parseStream(). Both ways
        // in must refuse with the same word in the message.
        const bool ole = bytes.startsWith("\xD0\xCF\x11\xE0");
        const bool opened = ole ? wb.openBytes(bytes, &err) : wb.parseStream(bytes, &err);
        EXPECT_FALSE(opened) << name.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String("deteriorat")))
            << name.toStdString() << ": " << err.toStdString();
        if (opened) { // what the fuzzer did next, to show where it failed
            EXPECT_EQ(xls::checkStructure(wb.serialize()).join(u';').toStdString(), "") << name.toStdString();
        }
    }
}

TEST(Workbook, SheetNamesAreChecked) {
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("three-sheets.xls")), &err));
    // The refused names are, in order: empty, already used by another sheet, the same name in
    // another case, one with a forbidden slash, and one of 32 characters where 31 is the limit.
    for (const QString& bad : {QString(), QStringLiteral("Doi"), QStringLiteral("doi"), QStringLiteral("a/b"),
                               QString(32, QLatin1Char('x'))})
        EXPECT_FALSE(wb.setSheetName(0, bad, &err)) << bad.toStdString();
    EXPECT_TRUE(wb.setSheetName(0, QStringLiteral("Banca Transilvania"), &err));
    // The outer spaces go, each of the characters : [ ] / becomes an underscore, and the result is
    // cut to 31 characters. The "]/" pair therefore gives two underscores, and "Mures" is cut to
    // "Mur".
    EXPECT_EQ(
        xls::Workbook::fitSheetName(QStringLiteral(" BCR: sucursala [centru]/Tg. Mures, judetul Mures ")),
        QStringLiteral("BCR_ sucursala _centru__Tg. Mur"));
}

// Copies of a sheet keep its cells and print area; deleting sheets keeps the rest readable.
TEST(Workbook, SheetCopiesAndDeletion) {
    QTemporaryDir dir;
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("three-sheets.xls")), &err));
    // Copies sheet 0 twice, starting at position 1, so the order becomes Unu, its two copies, Doi,
    // Trei. The indexes used below depend on this.
    ASSERT_TRUE(wb.insertSheetCopies(0, 1, 2, &err)) << err.toStdString();
    ASSERT_EQ(wb.sheetCount(), 5);
    // Only the first copy is renamed, which is why the list of names further down has "Unu (3)"
    // but no "Unu (2)".
    ASSERT_TRUE(wb.setSheetName(1, QStringLiteral("BRD"), &err));
    // Only one copy is edited. The original and the other copy must keep their text, which shows
    // that the three sheets do not share cells.
    ASSERT_TRUE(wb.setText(1, 0, 0, QStringLiteral("copia"), &err));
    ASSERT_TRUE(wb.deleteSheet(4, &err)); // "Trei"
    const QString out = saveChecked(wb, dir, QStringLiteral("copies.xls"));
    const QJsonDocument d = oracle(QStringLiteral("xlrd"), out);
    QStringList names;
    for (const auto& s : d.object()[QStringLiteral("sheets")].toArray())
        names << s.toObject()[QStringLiteral("name")].toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Unu"), QStringLiteral("BRD"), QStringLiteral("Unu (3)"),
                                  QStringLiteral("Doi")}));
    EXPECT_EQ(xlrdCell(xlrdSheet(d, 0), 1, 1).toString(), QStringLiteral("Foaia Unu [BANCA]"));
    EXPECT_EQ(xlrdCell(xlrdSheet(d, 1), 1, 1).toString(), QStringLiteral("copia"));
    EXPECT_EQ(xlrdCell(xlrdSheet(d, 2), 1, 1).toString(), QStringLiteral("Foaia Unu [BANCA]"));
    // One print area per remaining sheet, each on its own sheet.
    std::map<int, QJsonArray> printAreas;
    // The areas are keyed by the sheet each name belongs to. Two print areas on one sheet would
    // collapse into one entry, and the count of four would fail.
    for (const auto& n : d.object()[QStringLiteral("names")].toArray()) {
        const QJsonObject o = n.toObject();
        if (o[QStringLiteral("name")].toString() == QLatin1String("Print_Area"))
            printAreas[o[QStringLiteral("scope")].toInt()] = o[QStringLiteral("area")].toArray();
    }
    ASSERT_EQ(printAreas.size(), 4u);
    // The first number of an area is the sheet it points at. It must equal the name's own scope,
    // so a copy that still pointed at the original's cells, or an index left unshifted by the
    // deletion, would fail.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(printAreas[s][0].toArray()[0].toInt(), s) << "sheet " << s;
    const QJsonDocument r = oracle(QStringLiteral("recalc"), out);
    EXPECT_EQ(recalcAt(r, 2, 3, 2), QStringLiteral("1"));
    // Four sheets remain, with indexes 0 to 3, so 7 is out of range and is refused with a return
    // value.
    EXPECT_FALSE(wb.deleteSheet(7, &err));
}

// A copied sheet brings its own picture and note; rows inserted in the copy move only its drawings.
TEST(Workbook, CopiesCarryTheirDrawings) {
    QTemporaryDir dir;
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("stat-template.xls")), &err));
    // Taken before copying, as the baseline for the count below. The fixture has a single image.
    const std::vector<uint32_t> refs = imageRefCounts(wb);
    ASSERT_EQ(refs.size(), 1u);
    ASSERT_TRUE(wb.insertSheetCopies(0, 1, 2, &err)) << err.toStdString();
    // The copies' pictures use the same image: it is referenced once more for each.
    EXPECT_EQ(imageRefCounts(wb), std::vector<uint32_t>{refs[0] + 2});
    // Removes the second copy, so index 1 is still "Stat (2)" for the row insertion that follows.
    ASSERT_TRUE(wb.deleteSheet(2, &err)) << err.toStdString();
    // Row index 10 is sheet row 11, and its three copies become rows 12 to 14. Everything below
    // moves down by three on this sheet only: the object at A21 goes to A24, while the original's
    // stays at A21.
    ASSERT_TRUE(wb.insertRowCopies(1, 10, 3, &err)) << err.toStdString();
    const QString out = saveChecked(wb, dir, QStringLiteral("drawings.xls"));
    const QJsonObject f = oracle(QStringLiteral("formulas"), out).object();
    const QJsonObject original = f[QStringLiteral("Stat")].toObject(),
                      copy = f[QStringLiteral("Stat (2)")].toObject();
    EXPECT_EQ(original[QStringLiteral("objects")].toArray(), QJsonArray{QStringLiteral("A21")});
    EXPECT_EQ(copy[QStringLiteral("objects")].toArray(), QJsonArray{QStringLiteral("A24")});
    ASSERT_EQ(copy[QStringLiteral("imageTops")].toArray().size(), 1);
    // Only the direction is checked, because the exact distance depends on the heights of the
    // inserted rows.
    EXPECT_GT(copy[QStringLiteral("imageTops")].toArray()[0].toDouble(),
              original[QStringLiteral("imageTops")].toArray()[0].toDouble());
    // The total now stands in row 15, and its range has grown to take in the new rows 12 to 14.
    EXPECT_EQ(formulaAt(oracle(QStringLiteral("formulas"), out), QStringLiteral("Stat (2)"), 15, 4),
              QStringLiteral("=SUM(D10:D14)"));
}

// A copied sheet brings its charts: a series over the sheet's own cells draws the copy's cells,
// one over another sheet keeps drawing that sheet; outside readers see both charts.
TEST(Workbook, CopiesCarryTheirCharts) {
    QTemporaryDir dir;
    QString err;
    struct Case {
        const char* fixture;
        int sheet;
        const char* copyName;
        QJsonArray originalSeries, copySeries;
    };
    // The first chart draws its own sheet, so the copy's series must name the copy, in quotes
    // because that name has a space and parentheses. The second draws cells of Stat from the sheet
    // Rezumat, so both its series stay the same.
    const Case cases[] = {
        {"chart-sheet.xls",
         0,
         "Grafic (2)",
         {QStringLiteral("Grafic!$A$1:$A$3")},
         {QStringLiteral("'Grafic (2)'!$A$1:$A$3")}},
        {"stat-template.xls",
         1,
         "Rezumat (2)",
         {QStringLiteral("Stat!$D$10:$D$11")},
         {QStringLiteral("Stat!$D$10:$D$11")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        xls::Workbook wb;
        ASSERT_TRUE(wb.open(fixture(QString::fromLatin1(c.fixture)), &err));
        const QString name = wb.sheetName(c.sheet);
        ASSERT_TRUE(wb.insertSheetCopies(c.sheet, c.sheet + 1, 1, &err)) << err.toStdString();
        // The names are the keys used to look up the series below, so a wrong one stops the test
        // here instead of showing up later as an empty list.
        ASSERT_EQ(wb.sheetName(c.sheet + 1), QString::fromLatin1(c.copyName));
        // Both cases share one folder, and save() refuses a file that exists. Naming the output
        // after the fixture keeps them apart.
        const QString out = saveChecked(wb, dir, QString::fromLatin1(c.fixture));
        const QJsonObject f = oracle(QStringLiteral("formulas"), out).object();
        EXPECT_EQ(f[name].toObject()[QStringLiteral("series")].toArray(), c.originalSeries);
        EXPECT_EQ(f[QString::fromLatin1(c.copyName)].toObject()[QStringLiteral("series")].toArray(),
                  c.copySeries);
    }
}

// A sheet deleted under a 3D reference turns the reference into #REF!, never into another sheet.
TEST(Workbook, DeletingAReferencedSheet) {
    QTemporaryDir dir;
    xls::Workbook wb;
    QString err;
    ASSERT_TRUE(wb.open(fixture(QStringLiteral("stat-template.xls")), &err));
    // Sheet 0 is Stat, which both the first cell of Rezumat and its chart refer to. After the
    // deletion Rezumat takes index 0, so a reference kept by number alone would silently point at
    // the wrong sheet.
    ASSERT_TRUE(wb.deleteSheet(0, &err)) << err.toStdString();
    const QString out = saveChecked(wb, dir, QStringLiteral("deleted.xls"));
    const QJsonDocument f = oracle(QStringLiteral("formulas"), out);
    EXPECT_TRUE(formulaAt(f, QStringLiteral("Rezumat"), 1, 1).contains(QStringLiteral("#REF!")))
        << QJsonDocument(f.object()[QStringLiteral("Rezumat")].toObject()).toJson().toStdString();
    EXPECT_EQ(f.object()[QStringLiteral("Rezumat")].toObject()[QStringLiteral("series")].toArray(),
              QJsonArray{QStringLiteral("#REF!")}); // the chart's series too
    xls::Workbook one;
    ASSERT_TRUE(one.open(fixture(QStringLiteral("xlwt-list.xls")), &err));
    // A workbook must keep at least one sheet, so deleting the only one is refused.
    EXPECT_FALSE(one.deleteSheet(0, &err));
}

} // namespace
